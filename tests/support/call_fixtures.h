#pragma once
// Recordings with planted calls and terminals cut from them, for the matching
// and scanning tests.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/records.h"
#include "temp_dir.h"

namespace stridula {
class AppState;
}

namespace stridula::testing {

inline constexpr int kSps = 48000;
// Start times (s) of the calls planted by writeCalls.
inline const std::vector<double> kCalls = {1.0, 2.5, 4.0, 7.3};

// Ten seconds of faint noise (seeded) with a 60 ms rising call (4 -> 6 kHz)
// at each of `calls`; 16-bit mono 48 kHz. Returns the file name (below tmp, or
// `rel` when given).
std::string writeCalls(const TempDir& tmp, const std::string& rel = "calls.wav", std::uint32_t seed = 7,
                       const std::vector<double>& calls = kCalls);

// View parameters: "DFT", dB, BlackmanStd, DFTWW 512, the whole band.
TCH viewOf(const TWH& wh, std::int64_t t1, std::int64_t dt, int columns);

// A terminal cut from a view's matrix: model rectangle columns ml..mr, bins
// mb..mt; positive points above thp, negative points below thn with a loud
// cell within two columns and bins.
TTERMINAL cut(const TCH& ch, const TSINGLEAA& m, int ml, int mr, int mb, int mt, double thp, double thn,
              const std::string& name);

// The standard call terminal: cut from the first call of writeCalls' file in a
// one-second view, PRCTH 0.08.
TTERMINAL callTerminal(const std::string& audioDir, const std::string& wave, const std::string& name);

// The call terminal as the terminal editor holds it: its header over the
// whole view's matrix (the points are those the editor derives from it, the
// neutral ones included).
TMODEL callModel(const std::string& audioDir, const std::string& wave, const std::string& name);

// Writes writeCalls' standard file as "calls.wav" below tmp and the call
// terminal cut from it into the open project's Terminals folder as name.
bool writeCallTerminal(const TempDir& tmp, AppState& st, const std::string& name = "call.trm");

// A root constituent of terminal at 0 and its child of the same terminal at
// childStart, default header, terminals read (false when CREATETIL fails).
bool pairPredicate(AppState& st, const std::string& terminal, std::int32_t childStart, TPREDICATE& p);

// One field of every constituent, in constituent order.
template <class Field>
auto constituentFields(const TPREDICATE& p, Field field) {
  std::vector<std::decay_t<decltype(field(p.PISQ.front()))>> out;
  for (const TTINST& k : p.PISQ) out.push_back(field(k));
  return out;
}

}  // namespace stridula::testing
