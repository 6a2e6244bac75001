/*
 * Merges predicates, read as instance sequences, into class predicates, and cleans merged
 * predicates by a minimum count. SIMILARI and MERGEI work on single instances. MERGEDISQ overlays
 * two sequences at one offset, and MERGEISQ tries every anchor pair and keeps the first overlay
 * that succeeds. MERGEPSET clusters a set greedily around prototypes and writes each class.
 * MERGEPREDICATES0 repeats that clustering for each match fraction, and MERGEPREDICATES checks the
 * settings, asks for the folder and cuts the list into batches, while the cleaning path reads,
 * filters and writes back.
 */
#include "predicates/predicate_merging.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "commands/registry.h"
#include "files/object_files.h"
#include "predicates/predicate_conversions.h"
#include "predicates/predicate_structure.h"
#include "sequences/instance_sequences.h"
#include "state/app_state.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "util/series.h"

namespace stridula {

namespace {

// Missing and non-finite values (NaN, infinity) both count as absent, so the caller refuses all of
// them with one message.
std::optional<double> finiteReal(const SettingsTable& settings, const std::string& key) {
  const auto v = settings.realValue(key);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

}  // namespace

bool SIMILARI(const TTINST& e1, const TTINST& e2, const TMFS& mfs) {
  if (e1.TRMNAME != e2.TRMNAME) return false;
  // The starts are subtracted as doubles, so the difference of two int32 starts cannot overflow.
  // The tolerance scales with e1's duration only, so the test is not symmetric: with TTOL 0.3,
  // starts 100 and 350 are similar when e1 lasts 1000 frames (250 <= 300) but not when it lasts
  // 800 (250 > 240).
  const double gap = std::fabs(static_cast<double>(e1.ICOO.T1) - static_cast<double>(e2.ICOO.T1));
  return gap <= mfs.TTOL * e1.ICOO.DT;
}

void MERGEI(TTINST& e1, const TTINST& e2) {
  const double a0 = e1.PCI.NOM, a1 = e2.PCI.NOM;
  // Example: e1 with NOM 3 at 100 and e2 with NOM 1 at 200 give (300 + 200) / 4 = 125 and NOM 4.
  // The guard keeps two zero counts from dividing by zero.
  if (a0 + a1 > 0)
    e1.ICOO.T1 = static_cast<std::int32_t>(roundEven((a0 * e1.ICOO.T1 + a1 * e2.ICOO.T1) / (a0 + a1)));
  else
    e1.ICOO.T1 = 0;
  e1.PCI.NOM = e1.PCI.NOM + e2.PCI.NOM;
}

TISQ MERGEDISQ(const TISQ& a, const TISQ& b, std::int64_t dt, const TMFS& mfs) {
  TISQ c = a;
  TISQ d = b;
  // Shifting a copy of b by dt puts the anchor instance of b onto its partner in a, so SIMILARI
  // compares starts in a's frame.
  for (TTINST& t : d) t.ICOO.T1 = static_cast<std::int32_t>(t.ICOO.T1 + dt);

  struct Pair {
    std::size_t i, j;
  };
  std::vector<Pair> pairs;
  // failed counts the instances of a without a partner. Once it exceeds RTOL, length(a) - RTOL
  // pairs can no longer be reached, so the scan stops early.
  std::int64_t failed = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const auto partner = std::find_if(d.begin(), d.end(), [&](const TTINST& e) { return SIMILARI(c[i], e, mfs); });
    if (partner != d.end()) {
      pairs.push_back({i, static_cast<std::size_t>(partner - d.begin())});
    } else if (++failed > mfs.RTOL) {
      break;
    }
  }
  // Example: a of 5 instances with RTOL 1 needs at least 4 pairs. An early break always ends here,
  // because it leaves too few pairs.
  if (static_cast<std::int64_t>(pairs.size()) < static_cast<std::int64_t>(c.size()) - mfs.RTOL) return {};

  // A partner that served several instances of a is collected once.
  TLONGINTA collected;
  // Pairs merge into c in order, so a partner shared by several instances of a adds its count to
  // each of them.
  for (const Pair& p : pairs) {
    MERGEI(c[p.i], d[p.j]);
    if (!MEMBERL(static_cast<std::int32_t>(p.j), collected)) APPENDL(static_cast<std::int32_t>(p.j), collected);
  }
  // When every instance of b was used, c keeps a's order and times. Otherwise the leftovers are
  // appended and NORMALIZETIMEISQ sorts the whole sequence and makes it start at 0.
  if (collected.size() != d.size()) {
    for (std::size_t j = 0; j < d.size(); ++j)
      if (!MEMBERL(static_cast<std::int32_t>(j), collected)) APPENDINST2ISQ(d[j], c);
    NORMALIZETIMEISQ(c);
  }
  return c;
}

bool MERGEISQ(const TISQ& a, TISQ& b, const TMFS& mfs) {
  const std::int64_t la = static_cast<std::int64_t>(a.size()), lb = static_cast<std::int64_t>(b.size());
  const std::int64_t m = std::min(la, lb);
  TMFS pair = mfs;
  // Example: lengths 10 and 8 with ITOL 70 give m = 8 and RTOL = 8 - round(5.6) = 2. The lengths,
  // 2 apart, may merge, and up to 2 instances of the shorter one may go unpaired.
  pair.RTOL = static_cast<std::int32_t>(m - roundEven(static_cast<double>(mfs.ITOL) * static_cast<double>(m) / 100.0));
  if (std::abs(la - lb) > pair.RTOL) return false;
  for (const TTINST& x : a) {
    for (const TTINST& y : b) {
      if (x.TRMNAME != y.TRMNAME) continue;
      // offset moves y onto x. The longer sequence (a when the lengths are equal) is shifted onto
      // the shorter one, and the result, built on the shorter one, replaces b.
      const std::int64_t offset = std::int64_t{x.ICOO.T1} - y.ICOO.T1;
      TISQ c = lb > la ? MERGEDISQ(a, b, offset, pair) : MERGEDISQ(b, a, -offset, pair);
      if (!c.empty()) {
        b = std::move(c);
        return true;
      }
    }
  }
  return false;
}

float EXTRACTCR(const TISQ& isq) { return compressionRate(isq); }

int MERGEPSET(AppState& st, TISQSET& set, const std::string& folder, const TMFS& mfs, bool saveMembers) {
  // A set of fewer than two sequences cannot form a class with members, so it is cleared and
  // nothing is written.
  if (set.size() < 2) {
    set.clear();
    return 0;
  }
  int k = 0;
  while (!set.empty()) {
    // The prototype is a copy that each successful MERGEISQ replaces with the merged sequence, so
    // later candidates are compared with the class built so far.
    TISQ prototype = set.front();
    std::vector<std::size_t> members;
    TISQSET kept;
    // Each pass removes the front and every member, so the loop ends. Sequences that did not merge
    // go to kept and wait for the next class.
    for (std::size_t q = 1; q < set.size(); ++q) {
      if (MERGEISQ(set[q], prototype, mfs))
        members.push_back(q);
      else
        kept.push_back(set[q]);
    }
    // The class file is named after the merged prototype's compression rate and the class number
    // k, counted from 0.
    const std::string classFile = classFileName(EXTRACTCR(prototype), k);
    // A predicate whose recording cannot be read comes back empty (the
    // reader has said why) and is not written.
    const TPREDICATE classPredicate = ISQ2PREDICATE(st, prototype, mfs);
    if (!BADP(classPredicate)) WRITEPREDICATE(st, folder + classFile, classPredicate);
    if (saveMembers) {
      const std::string memberFolder = folder + changeExtension(classFile, "") + "\\";
      for (std::size_t j = 0; j < members.size(); ++j) {
        // Members are taken from set, which still holds them as they were read, because set is
        // replaced only after this loop.
        const TISQ& member = set[members[j]];
        TPREDICATE p = ISQ2PREDICATE(st, member, mfs);
        p.PH.ITOL = 0;
        p.PH.PTTOL = 0.1;
        if (!BADP(p)) WRITEPREDICATE(st, memberFolder + classFileName(EXTRACTCR(member), static_cast<int>(j)), p);
      }
    }
    set = std::move(kept);
    ++k;
  }
  return k;
}

int MERGEPREDICATES0(AppState& st, const std::vector<std::string>& predicates, const std::string& folder, double smin,
                     double smax, double incr, TMFS mfs, bool saveMembers) {
  int passes = 0;
  for (const double s : thresholdSeries(smin, smax, incr)) {
    // Example: S 0.55 gives ITOL 55 and the folder "sim 0.55\". ITOL is the only field that
    // changes per pass; RTOL is derived per pair in MERGEISQ.
    mfs.ITOL = static_cast<std::int32_t>(roundEven(s * 100.0));
    // The set is read again for every S because MERGEPSET consumes it. A pass with fewer than two
    // readable predicates writes nothing and is not counted.
    TISQSET set = PSET2ISQSET(st, predicates);
    if (set.size() >= 2) ++passes;
    MERGEPSET(st, set, folder + "sim " + printfText("%3.2f", s) + "\\", mfs, saveMembers);
  }
  return passes;
}

bool MERGEPREDICATES(AppState& st, const std::vector<std::string>& predicates, const SettingsTable& settings) {
  UI& ui = st.ui();
  if (predicates.size() < 2) {
    EEE(ui, "Merging needs at least two predicates!");
    return false;
  }
  const auto ttol = finiteReal(settings, "Time Tolerance");
  auto smin = finiteReal(settings, "Min. Distance");
  auto smax = finiteReal(settings, "Max. Distance");
  const auto incr = finiteReal(settings, "Increment");
  const auto count = parseInteger(settings.valueOr("Max. Batch Count", ""));
  if (!ttol || !smin || !smax || !incr || !count) {
    EEE(ui, "ws");
    return false;
  }
  if (*count < 1) {
    EEE(ui, "Max. Batch Count must be at least 1!");
    return false;
  }
  *smin = std::max(*smin, 0.0);
  *smax = std::max(*smax, 0.0);
  // After clamping, the series always has its first value. Example: a minimum of 0.8 and a maximum
  // of 0.6 start the series at 0.6.
  if (*smin > *smax) *smin = *smax;
  std::string folder;
  if (!askOutputFolder(st.ui(), "Merged", folder)) return false;
  // The warning comes after the folder dialog, so a cancelled dialog leaves it unsaid.
  if (*incr <= 0) EEE(ui, "Increment is not positive: only the first match fraction is merged.");
  const bool saveMembers = settings.boolValue("Save Class Members");
  // ITOL and RTOL start at 0. MERGEPREDICATES0 sets ITOL per pass, and MERGEISQ derives RTOL per
  // pair.
  const TMFS mfs{0, 0, *ttol};

  BusyCursor busy(ui);
  const std::size_t batch = static_cast<std::size_t>(*count);
  const bool batched = predicates.size() > batch;
  // base drops the folder's closing separator, so each batch gets a sibling folder named after the
  // chosen one.
  const std::string base = folder.substr(0, folder.size() - 1);
  int merged = 0;
  // Example: 2500 predicates with a batch count of 1000 give the ranges 0-999, 1000-1999 and
  // 2000-2499, numbered 1 to 3 ("%2lld" writes " 1"). A last batch of a single predicate adds no
  // pass.
  for (std::size_t first = 0, n = 1; first < predicates.size(); first += batch, ++n) {
    const std::vector<std::string> part(
        predicates.begin() + static_cast<std::ptrdiff_t>(first),
        predicates.begin() + static_cast<std::ptrdiff_t>(std::min(first + batch, predicates.size())));
    const std::string out = batched ? base + " batch " + printfText("%2lld", static_cast<long long>(n)) + "\\" : folder;
    merged += MERGEPREDICATES0(st, part, out, *smin, *smax, *incr, mfs, saveMembers);
  }
  if (merged == 0) {
    // Every batch held fewer than two predicates that could be read.
    EEE(ui, "Merging needs at least two predicates!");
    return false;
  }
  return true;
}

bool CLEANISQ_NMIN(TISQ& isq, std::int32_t nmin) {
  const std::size_t before = isq.size();
  // Example: with nmin 2, instances of NOM 1 are removed and instances of NOM 2 or more stay.
  std::erase_if(isq, [nmin](const TTINST& t) { return t.PCI.NOM < nmin; });
  if (isq.size() == before) return false;
  // Rebasing runs only after a removal, so an untouched sequence stays exactly as it was read.
  NORMALIZETIMEISQ(isq);
  return true;
}

void CLEANISQSET_NMIN(TISQSET& set, std::int32_t nmin) {
  for (TISQ& isq : set) CLEANISQ_NMIN(isq, nmin);
  std::erase_if(set, [](const TISQ& isq) { return isq.empty(); });
}

bool CLEANPREDICATES(AppState& st, const std::vector<std::string>& predicates, const SettingsTable& settings) {
  UI& ui = st.ui();
  if (predicates.empty()) {
    EEE(ui, "Count = 0");
    return false;
  }
  const auto nmin = parseInteger(settings.valueOr("Min. Number of Merged", ""));
  // The range check comes before the narrowing cast, so a value outside int32 is refused instead
  // of wrapping.
  if (!nmin || *nmin < std::numeric_limits<std::int32_t>::min() || *nmin > std::numeric_limits<std::int32_t>::max()) {
    EEE(ui, "ws");
    return false;
  }
  std::string folder;
  if (!askOutputFolder(st.ui(), "Cleaned", folder)) return false;
  BusyCursor busy(ui);
  TISQSET set = PSET2ISQSET(st, predicates);
  if (set.empty()) return false;  // none could be read; each reader has said why
  CLEANISQSET_NMIN(set, static_cast<std::int32_t>(*nmin));
  ISQSET2PSET(st, folder, set, TMFS{0, 0, 0.1});
  return true;
}

void registerPredicateMergingCommands(CommandRegistry& registry) {
  registry.add(
      {"Merge Predicates", 2, ObjectSet::Predicates, ObjectSet::None,
       [](AppState&, const CommandInput&) {
         // With these defaults the match fractions 0.5, 0.6 and 0.7 run with a time tolerance of
         // 0.3, in batches of up to 1000 predicates.
         SettingsTable s;
         s.addBool("Save Class Members", false);
         s.add({"Min. Distance", "0.5", {}});
         s.add({"Max. Distance", "0.7", {}});
         s.add({"Increment", "0.1", {}});
         s.add({"Max. Batch Count", "1000", {}});
         s.add({"Time Tolerance", "0.3", {}});
         return s;
       },
       [](AppState& st, JobContext&, const CommandInput& in) { return MERGEPREDICATES(st, in.a, in.settings); }});
  registry.add(
      {"Clean up Predicates", 2, ObjectSet::Predicates, ObjectSet::None,
       [](AppState&, const CommandInput&) {
         SettingsTable s;
         // The default of 2 keeps only instances merged from at least two examples.
         s.add({"Min. Number of Merged", "2", {}});
         return s;
       },
       [](AppState& st, JobContext&, const CommandInput& in) { return CLEANPREDICATES(st, in.a, in.settings); }});
}

}  // namespace stridula
