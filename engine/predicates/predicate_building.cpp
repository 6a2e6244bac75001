/*
 * Turns annotation tables into predicate files and audio snippets, applies stored profiles to
 * predicate files, and grows the open predicate from a terminal scan of the open visualization;
 * the last function registers each of these as a command. The batch functions share one path: ask
 * for the output folder, hold a busy cursor, load each table into st.PISR with EXTRACTPISRBYNAME,
 * work on its rows, then clear PISR before the next table. INTERPRETESCREEN must run its steps
 * between INITTISCAN and ENDTISCAN, and it hands the hits on while they are still in TISR.
 */
#include "predicates/predicate_building.h"

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "audio/wave_header.h"
#include "commands/profile_rows.h"
#include "commands/registry.h"
#include "coords/coords.h"
#include "database/annotation_tables.h"
#include "files/object_files.h"
#include "files/profiles.h"
#include "predicates/predicate_conversions.h"
#include "predicates/predicate_editing.h"
#include "predicates/predicate_structure.h"
#include "processing/extraction.h"
#include "state/app_state.h"
#include "terminals/matching.h"
#include "terminals/scanning.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "view/channel_ops.h"

namespace stridula {

namespace {

// Setting names used both to build the settings rows at registration and to read the chosen
// profile back in APPLYPREDP, so the two uses must keep the same string.
constexpr const char* kPredicateProfile = "Predicate Profile";
constexpr const char* kVisualizationProfile = "Visualization Profile";

}  // namespace

// --- one predicate per instance ---------------------------------------------------

std::string extractedPredicateName(const TPINST& pi) {
  // The name has no folder; callers put the output folder in front. For example, WAVE "rec\a.wav",
  // PRDNAME "calls\x.prd", CCH 2 and T1 1500 give "a x ch2     1500.prd", with 1500 padded to
  // eight characters.
  return fileStem(pi.WAVE) + " " + fileStem(pi.PRDNAME) + " ch" + std::to_string(pi.CCH) + " " +
         rightAligned(pi.ICOO.T1, 8) + ".prd";
}

namespace {

// Why rows of a table gave no predicate: their predicate names, in first-seen
// order, with the number of rows naming each.
class UnreadPredicates {
 public:
  // A linear search keeps names in first-seen order; a repeated name only raises its count.
  void add(const std::string& name) {
    for (auto& [n, count] : names_)
      if (n == name) {
        ++count;
        return;
      }
    names_.emplace_back(name, 1);
  }
  bool empty() const { return names_.empty(); }
  std::string reasons() const {
    std::string text;
    for (const auto& [name, count] : names_) {
      if (!text.empty()) text += "; ";
      // The count picks the grammar: 1 gives "1 row names "x.prd"" and 3 gives "3 rows name
      // "x.prd"".
      text += std::to_string(count) + (count == 1 ? " row names " : " rows name ") + "\"" + name + "\"";
      text += name == kVirtualPredicate
                  ? ", a sequence found by the Terminal-Annotations Sequencer, which has no predicate file (the "
                    "sequencer writes the predicates of its sequences with \"Create Predicates\")"
                  : ", a predicate that cannot be read";
    }
    return text;
  }

 private:
  std::vector<std::pair<std::string, std::size_t>> names_;
};

}  // namespace

bool EXTRACTPREDICATES(AppState& st, const std::vector<std::string>& tables) {
  if (tables.empty()) return false;
  // Hits of an earlier terminal scan are dropped before the first table is read.
  st.TISR.clear();
  std::string folder;
  // Cancel or a refused name ends the command before any table is read.
  if (!askOutputFolder(st.ui(), "Found", folder)) return false;
  BusyCursor busy(st.ui());
  std::size_t processed = 0;
  for (const auto& table : tables) {
    // A table counts when it was read and a predicate came of it, or it had no
    // rows to extract (none, or only those of scans without a stored predicate).
    if (EXTRACTPISRBYNAME(st, table, st.PISR)) {
      std::size_t tried = 0, written = 0;
      UnreadPredicates unread;
      for (const TPINST& pi : st.PISR) {
        // Scanned instances are neither tried nor reported, so a table of only such rows counts as
        // processed with nothing written.
        if (pi.PRDNAME == kScannedPredicate) continue;
        ++tried;
        // "virtual.prd" has no file, so it is counted as unread without an attempt to read it. A
        // failed write counts neither as written nor as unread; the writer reports it.
        const auto p = pi.PRDNAME == kVirtualPredicate ? std::nullopt : PI2PREDICATE(st, pi);
        if (!p)
          unread.add(pi.PRDNAME);
        else if (WRITEPREDICATE(st, folder + extractedPredicateName(pi), *p))
          ++written;
      }
      // The report appears only when some predicate was unread. For example, 5 tried, 3 written
      // and 2 unread give "3 of 5 predicates extracted from T: …". A failed write also lowers the
      // first number.
      if (!unread.empty())
        st.ui().message((written == 0 ? "Nothing extracted from " + table
                                      : std::to_string(written) + " of " + std::to_string(tried) +
                                            " predicates extracted from " + table) +
                        ": " + unread.reasons() + ".");
      // A table whose tries all failed does not count; one with nothing to try does.
      if (tried == 0 || written > 0) ++processed;
    }
    // PISR is cleared even when the table could not be read, so no rows leak into the next table.
    st.PISR.clear();
  }
  return processedAny(processed, tables.size());
}

// --- averaged predicates -------------------------------------------------------------

bool EXTRACTMERGEDPREDICATES(AppState& st, const std::vector<std::string>& predicates,
                             const std::vector<std::string>& tables) {
  if (predicates.empty() || tables.empty()) return false;
  std::string folder;
  if (!askOutputFolder(st.ui(), "Merged Instances", folder)) return false;
  std::size_t processed = 0;
  {
    BusyCursor busy(st.ui());
    for (const auto& path : predicates) {
      TPREDICATE p;
      // CREATETIL needs the predicate read first; a predicate failing either step is skipped
      // silently.
      if (!READPREDICATE(st, path, p) || !CREATETIL(st, p)) continue;
      REFINEPREDICATEDB(st, p, tables);
      // NOM is taken after REFINEPREDICATEDB has updated it. For example, NOM 7 and path "a\b.prd"
      // give "nom  7 b.prd", assuming baseName drops the folder as the header states.
      if (WRITEPREDICATE(st, folder + "nom" + rightAligned(p.PH.NOM, 3) + " " + baseName(path), p)) ++processed;
    }
  }
  return reportProcessed(st.ui(), processed, predicates.size());
}

// --- audio snippets ---------------------------------------------------------------------

int PISR2WAVES(AppState& st, const std::string& outFolder, bool filtered) {
  int written = 0;
  // The index i counts every PISR entry, skipped ones included, so the " fnd" numbers of one table
  // can have gaps.
  for (std::size_t i = 0; i < st.PISR.size(); ++i) {
    const TPINST& entry = st.PISR[i];
    TWH wh;
    if (!READWH(st, entry.WAVE, wh)) continue;
    // The length comes from the predicate rebuilt from the instance's own constituents, whose
    // boundaries PI2PREDICATE has set.
    const auto p = PI2PREDICATE(st, entry);
    if (!p) continue;
    const std::int64_t t1 = entry.ICOO.T1;
    const std::int64_t d = p->ICOO.DT;
    // The end frame must lie strictly inside the recording. With DCSIZE 10000, T1 9000 and d 1000,
    // the end is 10000, so the entry is skipped.
    if (t1 < 0 || t1 + d >= wh.DCSIZE) continue;
    const std::string name = outFolder + fileStem(p->NAME) + " fnd" + std::to_string(i) + ".wav";
    if (EXTRACTWAVEFFT(st, PFBOTTOM(*p), PFTOP(*p), t1, t1 + d, entry.CCH, wh, false, filtered, entry.WAVE, name))
      ++written;
  }
  return written;
}

bool EXTRACTWAVESSLC(AppState& st, const std::vector<std::string>& tables, const SettingsTable& settings) {
  const bool filtered = settings.boolValue("Filtered");
  st.PISR.clear();
  std::string folder;
  if (!askOutputFolder(st.ui(), "Found", folder)) return false;
  BusyCursor busy(st.ui());
  std::size_t processed = 0;
  for (const auto& table : tables) {
    // A table that loads with no rows counts as processed. Otherwise at least one snippet must be
    // written into that table's own subfolder.
    if (EXTRACTPISRBYNAME(st, table, st.PISR) &&
        (st.PISR.empty() || PISR2WAVES(st, folder + fileStem(table) + "\\", filtered) > 0))
      ++processed;
    st.PISR.clear();
    // TISR is cleared along with PISR after every table.
    st.TISR.clear();
  }
  return processedAny(processed, tables.size());
}

// --- profiles ------------------------------------------------------------------------------

bool APPLYPREDP(AppState& st, const std::vector<std::string>& predicates, const SettingsTable& settings) {
  const std::string prdp = chosenProfile(st, settings, kPredicateProfile, ".prdp");
  const std::string visp = chosenProfile(st, settings, kVisualizationProfile, ".visp");
  TPH predp;
  TCH cuep;
  // An empty name means "No change". A chosen profile that fails profileUsable stops the whole
  // command before any predicate is touched.
  if (!prdp.empty() && !profileUsable(st.ui(), READPREDP(st, prdp, predp), prdp)) return false;
  if (!visp.empty() && !profileUsable(st.ui(), READCUEP(st, visp, cuep), visp)) return false;
  const bool change = !prdp.empty() || !visp.empty();
  BusyCursor busy(st.ui());
  std::size_t processed = 0;
  for (const auto& path : predicates) {
    TPREDICATE p;
    if (!READPREDICATE(st, path, p)) continue;
    if (!prdp.empty()) PREDP2PH(predp, p.PH);
    if (!visp.empty()) CUEP2CH(cuep, p.CH, true, st.geometry, st.ui());
    // With nothing to change, every readable predicate counts as processed without being
    // rewritten.
    if (!change || WRITEPREDICATE(st, path, p)) ++processed;
  }
  EEE(st.ui(), std::to_string(processed) + " items processed!");
  return processed > 0 || predicates.empty();
}

// --- the open predicate from the visualization ------------------------------------------

bool INTERPRETESCREEN(AppState& st, const std::vector<std::string>& terminals, const ViewSelection& selection,
                      const AddHitsToPredicate& addHits) {
  if (!st.GCUE || !st.GPMA) return false;
  BusyCursor busy(st.ui());
  const TCH& ch = st.GCUE->CH;
  // The default range is the visible view of the open visualization.
  std::int64_t t1 = ch.T1, t2 = ch.T1 + ch.DT;
  // No selection (SX1 >= SX2) and a selection as wide as the picture (GX) both keep the visible
  // range.
  if (selection.SX1 < selection.SX2 && selection.SX2 - selection.SX1 != st.geometry.GX) {
    t1 = X2TILU(selection.SX1, ch, st.geometry);
    t2 = X2TILU(selection.SX2, ch, st.geometry);
  }
  // The job supplies the stop signal that the scan environment checks.
  JobContext job(st);
  INITTISCAN(st);
  CREATETISA1(st, terminals);
  const ScanEnvironment env = ScanEnvironment::from(st, job.stop());
  ScanContext ctx;
  ctx.ui = &st.ui();
  // Each terminal group scans the same range and channel, and all hits pile up in st.TISR.
  for (const auto& group : st.TISA) GENTISR(env, ch.ROOT.str(), t1, t2, ch.CCH, group, st.TISR, ctx);
  // addHits must run before ENDTISCAN, which empties TISR.
  if (addHits) addHits(st);
  ENDTISCAN(st);
  return true;
}

// --- registration ------------------------------------------------------------------------------

void registerPredicateBuildingCommands(CommandRegistry& registry) {
  registry.add(viewCommand("Interprete Visualization", ObjectSet::Terminals, [](AppState& st, const CommandInput& in) {
    if (!st.GPMA) {
      st.ui().message("Open a predicate first.");
      return false;
    }
    // The constituent count before the scan, kept so the message can report how many were added.
    const std::size_t before = st.GPMA->PISQ.size();
    ViewSelection selection;
    if (st.hooks.visualizationSelection) selection = st.hooks.visualizationSelection();
    // The hook is optional; without it the default selection is used, which means the visible
    // range.
    const bool ran = INTERPRETESCREEN(st, in.a, selection, [](AppState& s) { TISR2PREDICATE(s); });
    if (ran) st.ui().message("Constituents added: " + std::to_string(st.GPMA->PISQ.size() - before));
    return ran;
  }));
  registry.add({"Extract Predicates",
                1,
                ObjectSet::SLDatasets,
                ObjectSet::None,
                {},
                [](AppState& st, JobContext&, const CommandInput& in) { return EXTRACTPREDICATES(st, in.a); }});
  registry.add(
      {"Extract Merged Predicates",
       3,
       ObjectSet::Predicates,
       ObjectSet::SLDatasets,
       {},
       [](AppState& st, JobContext&, const CommandInput& in) { return EXTRACTMERGEDPREDICATES(st, in.a, in.b); }});
  registry.add(
      {"Extract Audio Files (P)", 2, ObjectSet::SLDatasets, ObjectSet::None,
       [](AppState&, const CommandInput&) {
         SettingsTable s;
         s.addBool("Filtered", true);
         return s;
       },
       [](AppState& st, JobContext&, const CommandInput& in) { return EXTRACTWAVESSLC(st, in.a, in.settings); }});
  registry.add({"Apply Profile to Predicates", 2, ObjectSet::Predicates, ObjectSet::None,
                [](AppState& st, const CommandInput&) {
                  SettingsTable s;
                  s.add(profileRow(st, kVisualizationProfile, ".visp"));
                  s.add(profileRow(st, kPredicateProfile, ".prdp"));
                  return s;
                },
                [](AppState& st, JobContext&, const CommandInput& in) { return APPLYPREDP(st, in.a, in.settings); }});
}

}  // namespace stridula
