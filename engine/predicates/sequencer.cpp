#include "predicates/sequencer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "audio/wave_header.h"
#include "commands/registry.h"
#include "commands/settings_table.h"
#include "coords/coords.h"
#include "database/annotation_tables.h"
#include "predicates/predicate_conversions.h"
#include "sequences/instance_sequences.h"
#include "sequences/instance_sorting.h"
#include "state/app_state.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"

namespace stridula {

namespace {

std::int64_t startOf(const TISQ& isq, std::int32_t i) { return isq[static_cast<std::size_t>(i)].ICOO.T1; }

// The last start index both methods try: count - lmin, never past the last
// instance (-1 for an empty sequence).
std::int32_t lastStartIndex(const TISQ& isq, std::int32_t lmin) {
  const std::int64_t count = static_cast<std::int64_t>(isq.size());
  return static_cast<std::int32_t>(std::min(count - lmin, count - 1));
}

// The sequencer's settings as read from the table; frequency limits in Hz,
// time limits in ms (converted per table with its recording's rate).
struct SequencerSettings {
  std::int32_t lmin = 0;
  double dtMinMs = 0, dtMaxMs = 0, dfMin = 0, dfMax = 0;
  std::string method;
  bool predicates = false, annotations = false;
};

std::optional<double> finiteReal(const SettingsTable& s, const std::string& key) {
  const auto v = s.realValue(key);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::optional<SequencerSettings> readSettings(const SettingsTable& s) {
  const auto lmin = parseInteger(s.valueOr("Length min", ""));
  const auto dtMin = finiteReal(s, "dt min (ms)");
  const auto dtMax = finiteReal(s, "dt max (ms)");
  const auto dfMin = finiteReal(s, "df min (Hz)");
  const auto dfMax = finiteReal(s, "df max (Hz)");
  if (!lmin || !dtMin || !dtMax || !dfMin || !dfMax) return std::nullopt;
  if (*lmin < std::numeric_limits<std::int32_t>::min() || *lmin > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  SequencerSettings r;
  r.lmin = static_cast<std::int32_t>(*lmin);
  r.dtMinMs = *dtMin;
  r.dtMaxMs = *dtMax;
  r.dfMin = *dfMin;
  r.dfMax = *dfMax;
  r.method = s.valueOr("Sequencer", "");
  r.predicates = s.boolValue("Create Predicates");
  r.annotations = s.boolValue("Create Predicate-Annotations");
  return r;
}

// Frames of a time limit, held in the 32-bit fields of TIFS.
std::int32_t limitFrames(double ms, std::int32_t sps) {
  const std::int64_t t = MS2T(ms, sps);
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(t, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The sequences of one recording's instances by the chosen method, cleaned.
TISQSET findSequences(const TISQ& isq, const TIFS& ifs, const std::string& method) {
  TISQSET found;
  if (method == "Tuple")
    found = SEQUENCERTUPLES(isq, ifs);
  else if (method == "Chain")
    found = SEQUENCERCHAINS(isq, ifs);
  CLEANISQSET_LENGTH(found, ifs.LMIN);
  CLEANISQSET_IDENTICALS(found, ifs.LMIN);
  return found;
}

}  // namespace

// --- neighbours -------------------------------------------------------------------

bool TNEIGHBOURI(const TTINST& e1, const TTINST& e2, const TIFS& ifs) {
  const std::int64_t d = std::int64_t{e2.ICOO.T1} - e1.ICOO.T1;
  return d >= 0 && ifs.DTMIN <= d && d <= ifs.DTMAX;
}

bool FNEIGHBOURI(const TTINST& e1, const TTINST& e2, const TIFS& ifs) {
  const double d = std::abs(e1.ICOO.FTOP - e2.ICOO.FTOP);
  return ifs.DFMIN <= d && d <= ifs.DFMAX;
}

bool NEIGHBOURI(const TTINST& e1, const TTINST& e2, const TIFS& ifs) {
  return TNEIGHBOURI(e1, e2, ifs) && FNEIGHBOURI(e1, e2, ifs);
}

std::int32_t NEXTI(std::int32_t n, const TISQ& isq, const TIFS& ifs) {
  const auto count = static_cast<std::int32_t>(isq.size());
  for (std::int32_t p = n + 1; p < count && startOf(isq, p) - startOf(isq, n) <= ifs.DTMAX; ++p)
    if (NEIGHBOURI(isq[static_cast<std::size_t>(n)], isq[static_cast<std::size_t>(p)], ifs)) return p;
  return -1;
}

bool FIRSTI(std::int32_t n, const TISQ& isq, const TIFS& ifs) {
  for (std::int32_t p = n - 1; p >= 0 && startOf(isq, n) - startOf(isq, p) <= ifs.DTMAX; --p)
    if (NEIGHBOURI(isq[static_cast<std::size_t>(p)], isq[static_cast<std::size_t>(n)], ifs)) return false;
  return true;
}

// --- the tuple method ----------------------------------------------------------------

TISQ TUPLE(std::int32_t i, std::int32_t n, const TISQ& isq, const TIFS& ifs) {
  TISQ run{isq[static_cast<std::size_t>(i)]};
  std::int32_t last = i;
  for (std::int32_t k = 1; k < n; ++k) {
    last = NEXTI(last, isq, ifs);
    if (last < 0) break;
    run.push_back(isq[static_cast<std::size_t>(last)]);
  }
  if (static_cast<std::int32_t>(run.size()) != n) run.clear();
  return run;
}

namespace {

// A sequence being grown by CONNECTTUPLES, with the keys and starts of its
// instances so that joining a tuple costs about the tuple, not the sequence.
// While every start in the sequence differs, the union CONNECTISQ would sort is
// the sequence with the tuple's new instances put at their places; as soon as
// two starts are equal (where the order of a sort is not unique) it joins with
// CONNECTISQ itself.
class GrowingSequence {
 public:
  explicit GrowingSequence(TISQ first) : isq_(std::move(first)) { index(); }

  // CONNECTISQ(a, isq_), same result.
  bool join(const TISQ& a) {
    if (!distinct_) return rejoin(a);
    if (a.empty() || isq_.empty()) return false;
    if (isq_.back().ICOO.T1 < a.front().ICOO.T1 || isq_.back().WAVE != a.front().WAVE) return false;
    std::vector<const TTINST*> fresh;
    bool shared = false;
    std::unordered_set<std::string> keysOfA;
    for (const TTINST& t : a) {
      const std::string k = instanceKey(t);
      if (!keysOfA.insert(k).second) return rejoin(a);  // a repeats an instance
      if (!keys_.count(k)) {
        fresh.push_back(&t);
        continue;
      }
      // The union keeps a's copy of a shared instance: the fast way holds only
      // while both copies are the same.
      if (!sameInstance(at(t.ICOO.T1), t)) return rejoin(a);
      shared = true;
    }
    if (!shared) return false;
    std::unordered_set<std::int32_t> freshStarts;
    for (const TTINST* t : fresh)
      if (starts_.count(t->ICOO.T1) || !freshStarts.insert(t->ICOO.T1).second) return rejoin(a);
    for (const TTINST* t : fresh) {
      const auto at = std::upper_bound(isq_.begin(), isq_.end(), t->ICOO.T1,
                                       [](std::int32_t v, const TTINST& e) { return v < e.ICOO.T1; });
      isq_.insert(at, *t);
      keys_.insert(instanceKey(*t));
      starts_.insert(t->ICOO.T1);
    }
    return true;
  }

  TISQ take() { return std::move(isq_); }

 private:
  // The instance of the sequence that starts at t1 (starts are distinct).
  const TTINST* at(std::int32_t t1) const {
    const auto i =
        std::lower_bound(isq_.begin(), isq_.end(), t1, [](const TTINST& e, std::int32_t v) { return e.ICOO.T1 < v; });
    return i != isq_.end() && i->ICOO.T1 == t1 ? &*i : nullptr;
  }
  static bool sameInstance(const TTINST* x, const TTINST& y) {
    return x && x->WAVE == y.WAVE && x->CCH == y.CCH && x->TRMNAME == y.TRMNAME && x->SIM == y.SIM &&
           x->ICOO == y.ICOO && x->PCI.ID.raw == y.PCI.ID.raw && x->PCI.PARENT.raw == y.PCI.PARENT.raw &&
           x->PCI.VMODE == y.PCI.VMODE && x->PCI.STATE == y.PCI.STATE && x->PCI.VISIBLE == y.PCI.VISIBLE &&
           x->PCI.OP == y.PCI.OP && x->PCI.NOM == y.PCI.NOM && x->PCI.TRELATIVE == y.PCI.TRELATIVE;
  }
  void index() {
    keys_.clear();
    starts_.clear();
    distinct_ = true;
    for (std::size_t i = 0; i < isq_.size(); ++i) {
      keys_.insert(instanceKey(isq_[i]));
      distinct_ = starts_.insert(isq_[i].ICOO.T1).second && distinct_;
      if (i > 0 && isq_[i].ICOO.T1 < isq_[i - 1].ICOO.T1) distinct_ = false;  // not in time order
    }
  }
  bool rejoin(const TISQ& a) {
    if (!CONNECTISQ(a, isq_)) return false;
    index();
    return true;
  }

  TISQ isq_;
  std::unordered_set<std::string> keys_;
  std::unordered_set<std::int32_t> starts_;
  bool distinct_ = true;
};

}  // namespace

TISQSET CONNECTTUPLES(const TISQSET& tuples) {
  TISQSET connected;
  if (tuples.size() < 2) return connected;
  TISQSET remaining = tuples;
  while (!remaining.empty()) {
    GrowingSequence sequence(std::move(remaining.front()));
    TISQSET next;
    for (std::size_t j = 1; j < remaining.size(); ++j)
      if (!sequence.join(remaining[j])) next.push_back(std::move(remaining[j]));
    connected.push_back(sequence.take());
    remaining = std::move(next);
  }
  return connected;
}

TISQSET SEQUENCERTUPLES(const TISQ& isq, const TIFS& ifs) {
  TISQSET tuples;
  const std::int32_t last = lastStartIndex(isq, ifs.LMIN);
  for (std::int32_t i = 0; i <= last; ++i) APPENDISQ2ISQSET(TUPLE(i, 2, isq, ifs), tuples);
  return CONNECTTUPLES(tuples);
}

// --- the chain method ------------------------------------------------------------------

TISQ CHAIN(std::int32_t i, std::int32_t lmin, const TISQ& isq, const TIFS& ifs) {
  TISQ run;
  for (std::int32_t k = i; k >= 0; k = NEXTI(k, isq, ifs)) run.push_back(isq[static_cast<std::size_t>(k)]);
  if (static_cast<std::int32_t>(run.size()) < lmin) run.clear();
  return run;
}

TISQSET SEQUENCERCHAINS(const TISQ& isq, const TIFS& ifs) {
  TISQSET chains;
  const std::int32_t last = lastStartIndex(isq, ifs.LMIN);
  for (std::int32_t i = 0; i <= last; ++i)
    if (FIRSTI(i, isq, ifs)) APPENDISQ2ISQSET(CHAIN(i, ifs.LMIN, isq, ifs), chains);
  return chains;
}

// --- cleaning ----------------------------------------------------------------------------

void CLEANISQSET_LENGTH(TISQSET& set, std::int32_t lmin) {
  std::erase_if(set, [lmin](const TISQ& isq) { return static_cast<std::int64_t>(isq.size()) < lmin; });
}

void CLEANISQSET_IDENTICALS(TISQSET& set, std::int32_t lmin) {
  if (set.size() <= 1) return;
  bool joined = true;
  while (joined) {
    joined = false;
    TISQSET reduced;
    std::size_t i = 0;
    while (i + 1 < set.size()) {
      TISQ common = INTERSECTIONISQ(set[i], set[i + 1]);
      if (common.size() > 1) {
        reduced.push_back(std::move(common));
        joined = true;
        i += 2;
      } else {
        reduced.push_back(std::move(set[i]));
        i += 1;
      }
    }
    for (; i < set.size(); ++i) reduced.push_back(std::move(set[i]));
    set = std::move(reduced);
  }
  CLEANISQSET_LENGTH(set, lmin);
}

// --- the batch command ----------------------------------------------------------------------

bool SEQUENCER(AppState& st, const std::vector<std::string>& tables, const SettingsTable& settings) {
  const auto s = readSettings(settings);
  if (!s) {
    EEE(st.ui(), "ws");
    return false;
  }
  std::string folder;
  if (!askOutputFolder(st.ui(), "Sequences", folder)) return false;
  BusyCursor busy(st.ui());
  // Predicates made from runs are flat and keep their times exactly but for
  // the time tolerance.
  const TMFS mfs{0, 0, 0.1};
  // Tables are named by the recording's file name; recordings of the same
  // name in other folders (recorders name files by time) get "name (2).csv",
  // "name (3).csv", ... instead of replacing a table written by this run.
  std::set<std::string> tablesWritten;
  const auto uniqueTableName = [&](const std::string& base) {
    std::string name = folder + base + ".csv";
    for (int n = 2; tablesWritten.count(name) != 0; ++n) name = folder + base + " (" + std::to_string(n) + ").csv";
    tablesWritten.insert(name);
    return name;
  };

  std::size_t processed = 0;  // tables read whose recording could be read, or without rows
  for (const std::string& table : tables) {
    TISQ isq;
    if (lowerExtension(table) != ".csv" || !EXTRACTTISRBYNAME(st, table, isq)) continue;
    SORTISQBYTIME(isq);
    if (isq.empty()) {
      ++processed;
      continue;
    }
    const std::string& firstWave = isq.front().WAVE;
    if (!isContainedName(firstWave)) {
      st.ui().message("Name not valid: " + firstWave);
      continue;
    }
    TWH wh;
    if (!READWH(st, firstWave, wh)) continue;
    ++processed;
    TIFS ifs;
    ifs.LMIN = s->lmin;
    ifs.DTMIN = limitFrames(s->dtMinMs, wh.SPS);
    ifs.DTMAX = limitFrames(s->dtMaxMs, wh.SPS);
    ifs.DFMIN = s->dfMin;
    ifs.DFMAX = s->dfMax;

    TISQSET recordings;
    ISQ2ISQSETBYWC(isq, recordings);
    std::string tableFolder = EXTRACTLASTSUBDIR(table);
    if (!tableFolder.empty()) tableFolder += "\\";
    for (const TISQ& recording : recordings) {
      const std::string& wave = recording.front().WAVE;
      if (!isContainedName(wave)) {
        st.ui().message("Name not valid: " + wave);
        continue;
      }
      TISQSET sequences = findSequences(recording, ifs, s->method);
      if (sequences.empty()) continue;
      if (s->annotations) {
        ISQSET2PISR(st, sequences);
        ADDPISR2DB(st, uniqueTableName(fileStem(sequences.front().front().WAVE)), st.PISR);
        st.PISR.clear();
      }
      if (s->predicates) {
        NORMALIZETIMEISQSET(sequences);
        ISQSET2PSET(st, folder + tableFolder + fileStem(table) + "\\" + sequences.front().front().WAVE + "\\",
                    sequences, mfs);
      }
    }
  }
  return processedAny(processed, tables.size());
}

void registerSequencerCommands(CommandRegistry& registry) {
  registry.add({"Terminal-Annotations Sequencer", 2, ObjectSet::Datasets, ObjectSet::None,
                [](AppState&, const CommandInput&) {
                  SettingsTable s;
                  s.addBool("Create Predicate-Annotations", true);
                  s.addBool("Create Predicates", true);
                  s.add({"Sequencer", "Tuple", {"Chain", "Tuple"}});
                  s.add({"df max (Hz)", "100000", {}});
                  s.add({"df min (Hz)", "0", {}});
                  s.add({"dt max (ms)", "100", {}});
                  s.add({"dt min (ms)", "10", {}});
                  s.add({"Length min", "3", {}});
                  return s;
                },
                [](AppState& st, JobContext&, const CommandInput& in) { return SEQUENCER(st, in.a, in.settings); }});
}

}  // namespace stridula
