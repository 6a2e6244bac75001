#pragma once
// Predicate resolution: finds the occurrences of one predicate in one channel
// of one recording. Hits of the roots' terminals in a window become seeds
// (hypotheses of the predicate's start); each seed is checked against the
// other roots, then grown ply by ply, depth first, every parent's children
// being searched in a short window placed by their relative times. NAND
// constituents must be absent; up to PH.ITOL failures are accepted.
//
// All times are sample frames of the recording. Where the hits come from is a
// HitSource: scans use the terminal matcher over the recording; anything that
// can list hits of given terminals in a window will do. One Resolution is
// used by one thread at a time; separate Resolutions may run concurrently.
#include <cstdint>
#include <functional>
#include <string>

#include "core/records.h"
#include "state/app_state.h"

namespace stridula {

struct ScanEnvironment;
struct ScanContext;

// Appends to `out` the hits of `terminals` whose start lies in frames a .. b of
// channel cch (1-based) of `wave`. Order does not matter: resolution sorts.
using HitSource = std::function<void(const std::string& wave, std::int64_t a, std::int64_t b, std::int64_t cch,
                                     const TTIL& terminals, TISQ& out)>;

// The hit source of a scan: the terminals grouped by compatible parameters,
// each group matched over the window with GENTISR. env and ctx must outlive
// the source; ctx is the calling thread's own.
HitSource matcherHits(const ScanEnvironment& env, ScanContext& ctx);

// Feedback of a screen scan: at the screen column of every window hit the
// vector holds `value` (1 / NOK of the predicate on screen).
struct ResolutionFeedback {
  TDOUBLEA* FLCSA = nullptr;
  TCH view;
  Geometry geometry;
  double value = 0;
};

// Working list and switches of one resolution.
struct Resolution {
  TPISET TMPPISR;  // hypotheses of the current predicate; empty between calls
  bool PFEEDBACK = false;
  ResolutionFeedback feedback;
};

// --- the steps, exposed for the edge cases they decide --------------------------

// Placeholder for model constituent pk expected at thyp (SIM 0, PCI defaults
// but TRELATIVE of pk).
TTINST VIRTUALINSTANCE(std::int64_t thyp, std::int32_t vmode, std::int64_t cch, const std::string& wave,
                       const TTINST& pk);
// Not falsified and at most PH.ITOL failures: VMODE 1 of an AND constituent,
// VMODE 3 or VMODE 0 of a NAND constituent (so a NAND entry of a ply not yet
// grown counts as a failure).
bool PIISVALID(const TPINST& s, const TPREDICATE& p);
// Same WAVE, CCH and PRDNAME, and every VMODE 0 entry of a has the start of
// b's entry at that index.
bool ISSUBSET(const TPINST& a, const TPINST& b);
// Sum of SIM over VMODE 0 entries divided by the number of entries; 0 when
// empty.
double CUMULATEDSIM(const TISQ& isq);
// The ply member with the smallest model start, and with the largest model
// end; the first in ply order on ties; -1 for an empty ply.
int FIRSTKINPLY(const TPREDICATE& p, const TLONGINTA& ply);
int LASTKINPLY(const TPREDICATE& p, const TLONGINTA& ply);
// The ply members' terminals, each name once, in ply order (shared objects).
TTIL EXTRACTPLYTIL(const TPREDICATE& p, const TLONGINTA& ply);

// Resolves p in channel cch of wave: seeds between t1 and t2, no window past
// tmax (the recording's length); t0 is not used. The valid hypotheses are
// appended to `accepted` in the order they were made, each with its SIM set;
// r.TMPPISR is empty afterwards. Nothing for a bad predicate.
void resolvePredicate(Resolution& r, const HitSource& hits, const std::string& wave, const TPREDICATE& p,
                      std::int64_t t0, std::int64_t t1, std::int64_t t2, std::int64_t tmax, std::int64_t cch,
                      TPISET& accepted);
// resolvePredicate into st.PISR, then st.PISR sorted by start (not stable).
void GENPISR(AppState& st, Resolution& r, const HitSource& hits, const std::string& wave, const TPREDICATE& p,
             std::int64_t t0, std::int64_t t1, std::int64_t t2, std::int64_t tmax, std::int64_t cch);

}  // namespace stridula
