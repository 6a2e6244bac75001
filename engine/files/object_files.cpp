#include "files/object_files.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <fstream>
#include <limits>
#include <span>
#include <system_error>

#include "core/le.h"
#include "core/record_checks.h"
#include "core/record_layout.h"
#include "state/app_state.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"

namespace fs = std::filesystem;

namespace stridula {
namespace {

// Offsets inside one predicate entry. The two names keep only their length
// byte and first 254 characters.
constexpr std::size_t kEntryWave = 0;
constexpr std::size_t kEntryTrmName = 255;
constexpr std::size_t kEntryIcoo = 510;
constexpr std::size_t kEntryPci = 534;
constexpr std::size_t kEntryNameBytes = 255;

constexpr std::size_t kTmhAt = layout::kTCHSize;                          // 480
constexpr std::size_t kTphAt = layout::kTCHSize;                          // 480
constexpr std::size_t kPredIcooAt = layout::kTCHSize + layout::kTPHSize;  // 504

// Stores a name in a 255-byte entry field: length byte (at most 255), then
// the first 254 characters; unused bytes are zero.
void putEntryName(std::span<std::uint8_t> out, const std::string& s) {
  const std::size_t len = std::min<std::size_t>(s.size(), 255);
  std::fill_n(out.begin(), kEntryNameBytes, std::uint8_t{0});
  out[0] = static_cast<std::uint8_t>(len);
  std::copy_n(s.begin(), std::min<std::size_t>(len, kEntryNameBytes - 1), out.begin() + 1);
}

// A stored length of 255 names 254 characters that are present; the 255th
// was never stored.
std::string getEntryName(std::span<const std::uint8_t> in) {
  const std::size_t len = std::min<std::size_t>(in[0], kEntryNameBytes - 1);
  return std::string(reinterpret_cast<const char*>(in.data() + 1), len);
}

// A name to read or write must stay inside its folder: "Name not valid: NAME"
// otherwise.
bool nameInside(AppState& st, const std::string& name) {
  if (isContainedName(name)) return true;
  st.ui().message("Name not valid: " + name);
  return false;
}

// A name stored inside an object that must stay inside its folder.
std::string storedNameProblem(const std::string& what, const std::string& name) {
  return leavesFolder(name) ? what + " \"" + name + "\" leaves its folder" : std::string();
}

// Writes an object file below folder; refuses names that leave the folder.
bool writeObject(AppState& st, const std::string& folder, const std::string& name,
                 const std::vector<std::uint8_t>& bytes) {
  if (!nameInside(st, name)) return false;
  const std::string path = joinPath(folder, name);
  bool existed = false;
  if (!replaceFile(path, bytes, &existed)) {
    st.ui().message("File cannot be written: " + path);
    return false;
  }
  if (!existed) st.GUPDATE = true;
  return true;
}

// "File read error! NAME", with what is wrong when that is known; false.
bool readFailed(AppState& st, const std::string& name, const std::string& problem = {}) {
  st.ui().message(K2S("fre") + " " + name + (problem.empty() ? "" : ": " + problem));
  return false;
}

// Reads an existing object file; "File read error! NAME" when it cannot be read.
bool readObject(AppState& st, const std::string& path, const std::string& name, std::vector<std::uint8_t>& bytes) {
  if (!readWholeFile(path, bytes)) return readFailed(st, name);
  return true;
}

}  // namespace

// --- visualizations ---------------------------------------------------------

bool WRITECUE(AppState& st, const std::string& name, const TCH& ch) {
  std::vector<std::uint8_t> bytes(layout::kTCHSize);
  layout::encode(ch, bytes);
  return writeObject(st, st.GPR.CUEDIR.str(), name, bytes);
}

bool READCUE(AppState& st, const std::string& name, TCUE& cue) {
  if (!nameInside(st, name)) return false;
  const std::string path = joinPath(st.GPR.CUEDIR.str(), name);
  if (!FILEEXISTS(path)) return false;
  std::vector<std::uint8_t> bytes;
  if (!readObject(st, path, name, bytes)) return false;
  if (bytes.size() < layout::kTCHSize) return readFailed(st, name, "shorter than its record");
  TCH ch;
  layout::decode(bytes, ch);
  if (auto problem = channelProblem(ch); !problem.empty()) return readFailed(st, name, problem);
  cue.CH = ch;
  cue.NAME = name;
  return true;
}

bool FILEISCUE(const std::string& path) { return lowerExtension(path) == ".vis"; }

// --- terminals ----------------------------------------------------------------

bool WRITETERMINAL(AppState& st, const std::string& name, TTERMINAL& t) {
  [[maybe_unused]] constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  assert(t.PPA.size() <= kMax && t.NPA.size() <= kMax && t.YPA.size() <= kMax);
  t.MH.PP = static_cast<std::int32_t>(t.PPA.size());
  t.MH.NP = static_cast<std::int32_t>(t.NPA.size());
  t.MH.YP = static_cast<std::int32_t>(t.YPA.size());

  const std::size_t points = t.PPA.size() + t.NPA.size() + t.YPA.size();
  std::vector<std::uint8_t> bytes(kTerminalFileHeader + layout::kTPFSize * points);
  std::span<std::uint8_t> out(bytes);
  layout::encode(t.CH, out);
  layout::encode(t.MH, out.subspan(kTmhAt, layout::kTMHSize));
  std::size_t at = kTerminalFileHeader;
  for (const TPA* list : {&t.PPA, &t.NPA, &t.YPA}) {
    for (const TPF& p : *list) {
      layout::encode(p, out.subspan(at, layout::kTPFSize));
      at += layout::kTPFSize;
    }
  }
  return writeObject(st, st.GPR.MODDIR.str(), name, bytes);
}

// A file shorter than its header and the point counts it announces, with a
// negative count, or whose records fail terminalProblem is "File read error!
// NAME"; the terminal is then left as it was.
bool READTERMINAL(AppState& st, const std::string& name, const std::string& /*location*/, TTERMINAL& t) {
  if (!nameInside(st, name)) return false;
  const std::string path = joinPath(st.GPR.MODDIR.str(), name);
  if (!FILEEXISTS(path) || !FILEISTERMINAL(name)) return false;
  std::vector<std::uint8_t> bytes;
  if (!readObject(st, path, name, bytes)) return false;
  if (bytes.size() < kTerminalFileHeader) return readFailed(st, name, "shorter than its header");

  std::span<const std::uint8_t> in(bytes);
  TTERMINAL read;
  layout::decode(in.subspan(kTmhAt, layout::kTMHSize), read.MH);
  const TMH& mh = read.MH;
  if (mh.PP < 0 || mh.NP < 0 || mh.YP < 0) return readFailed(st, name, "negative point count");
  const std::int64_t points = std::int64_t{mh.PP} + mh.NP + mh.YP;
  const std::int64_t needed =
      static_cast<std::int64_t>(kTerminalFileHeader) + static_cast<std::int64_t>(layout::kTPFSize) * points;
  if (static_cast<std::int64_t>(bytes.size()) < needed) return readFailed(st, name, "shorter than its points");

  layout::decode(in, read.CH);
  std::size_t at = kTerminalFileHeader;
  for (auto [list, n] : {std::pair{&read.PPA, mh.PP}, std::pair{&read.NPA, mh.NP}, std::pair{&read.YPA, mh.YP}}) {
    list->assign(static_cast<std::size_t>(n), TPF{});
    for (TPF& p : *list) {
      layout::decode(in.subspan(at, layout::kTPFSize), p);
      at += layout::kTPFSize;
    }
  }
  if (auto problem = terminalProblem(read); !problem.empty()) return readFailed(st, name, problem);
  read.NAME = name;
  t = std::move(read);
  return true;
}

bool FILEISTERMINAL(const std::string& path) { return lowerExtension(path) == ".trm"; }

// --- predicates ---------------------------------------------------------------

bool WRITEPREDICATE(AppState& st, const std::string& name, const TPREDICATE& p) {
  std::vector<std::uint8_t> bytes(kPredicateFileHeader + kPredicateEntrySize * p.PISQ.size());
  std::span<std::uint8_t> out(bytes);
  layout::encode(p.CH, out);
  layout::encode(p.PH, out.subspan(kTphAt, layout::kTPHSize));
  layout::encode(p.ICOO, out.subspan(kPredIcooAt, layout::kTICOOSize));
  std::size_t at = kPredicateFileHeader;
  for (const TTINST& inst : p.PISQ) {
    auto entry = out.subspan(at, kPredicateEntrySize);
    putEntryName(entry.subspan(kEntryWave, kEntryNameBytes), inst.WAVE);
    putEntryName(entry.subspan(kEntryTrmName, kEntryNameBytes), inst.TRMNAME);
    layout::encode(inst.ICOO, entry.subspan(kEntryIcoo, layout::kTICOOSize));
    layout::encode(inst.PCI, entry.subspan(kEntryPci, layout::kTPCISize));
    at += kPredicateEntrySize;
  }
  return writeObject(st, st.GPR.PREDDIR.str(), name, bytes);
}

// NOK is checked against the file length before PISQ is sized, so a damaged
// count cannot make the reader allocate. A short file, one whose records fail
// predicateProblem or whose constituents name a recording or terminal outside
// their folders is "File read error! NAME" and the predicate is left as it was. TIL is emptied: the terminals of the
// instances are not stored and are loaded by the predicate model.
bool READPREDICATE(AppState& st, const std::string& name, TPREDICATE& p) {
  if (!FILEISPREDICATE(name) || !nameInside(st, name)) return false;
  const std::string path = joinPath(st.GPR.PREDDIR.str(), name);
  if (!FILEEXISTS(path)) return false;
  std::vector<std::uint8_t> bytes;
  if (!readObject(st, path, name, bytes)) return false;
  if (bytes.size() < kPredicateFileHeader) return readFailed(st, name, "shorter than its header");

  std::span<const std::uint8_t> in(bytes);
  TPREDICATE read;
  layout::decode(in.subspan(kTphAt, layout::kTPHSize), read.PH);
  const TPH& ph = read.PH;
  if (ph.NOK < 0) return readFailed(st, name, "negative constituent count");
  const std::int64_t needed =
      static_cast<std::int64_t>(kPredicateFileHeader) + static_cast<std::int64_t>(kPredicateEntrySize) * ph.NOK;
  if (static_cast<std::int64_t>(bytes.size()) < needed) return readFailed(st, name, "shorter than its constituents");

  layout::decode(in, read.CH);
  layout::decode(in.subspan(kPredIcooAt, layout::kTICOOSize), read.ICOO);
  read.PISQ.assign(static_cast<std::size_t>(ph.NOK), TTINST{});
  std::size_t at = kPredicateFileHeader;
  for (TTINST& inst : read.PISQ) {
    auto entry = in.subspan(at, kPredicateEntrySize);
    inst.WAVE = getEntryName(entry.subspan(kEntryWave, kEntryNameBytes));
    inst.TRMNAME = getEntryName(entry.subspan(kEntryTrmName, kEntryNameBytes));
    layout::decode(entry.subspan(kEntryIcoo, layout::kTICOOSize), inst.ICOO);
    layout::decode(entry.subspan(kEntryPci, layout::kTPCISize), inst.PCI);
    at += kPredicateEntrySize;
  }
  std::string problem = predicateProblem(read);
  for (std::size_t i = 0; i < read.PISQ.size() && problem.empty(); ++i) {
    problem = storedNameProblem("recording", read.PISQ[i].WAVE);
    if (problem.empty()) problem = storedNameProblem("terminal", read.PISQ[i].TRMNAME);
  }
  if (!problem.empty()) return readFailed(st, name, problem);
  read.NAME = name;
  p = std::move(read);
  return true;
}

bool FILEISPREDICATE(const std::string& path) { return lowerExtension(path) == ".prd"; }

}  // namespace stridula
