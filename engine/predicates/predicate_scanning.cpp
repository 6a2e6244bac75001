/*
 * Scans recordings, or the open visualization, for predicate instances and collects them into PISR
 * or into annotation tables. For a file scan the predicates are loaded once. Each file is resolved
 * by a worker into its own FilePredicates, with its messages held back, and collect then replays,
 * merges and sorts the results in file order, so the output matches a sequential scan. The screen
 * scans run in the calling thread straight into PISR over the visualization's view; one of them
 * fills feedback vectors for a painter. DELNTHPI and DELSPI remove instances from PISR.
 */
#include "predicates/predicate_scanning.h"

#include <algorithm>

#include "terminals/scanning.h"

#include "audio/file_times.h"
#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "commands/registry.h"
#include "commands/settings_table.h"
#include "database/annotation_tables.h"
#include "files/object_files.h"
#include "predicates/predicate_structure.h"
#include "predicates/resolution.h"
#include "sequences/instance_sorting.h"
#include "state/app_state.h"
#include "state/job.h"
#include "state/progress.h"
#include "terminals/file_workers.h"
#include "terminals/matching.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"

namespace stridula {
namespace {

// A predicate read with its terminals; `ok` false when either failed.
struct LoadedPredicate {
  TPREDICATE p;
  bool ok = false;
};

std::vector<LoadedPredicate> loadPredicates(AppState& st, const std::vector<std::string>& names) {
  std::vector<LoadedPredicate> out(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    DeferredMessages quiet;  // read failures are reported per file as "fre"
    UI& ui = st.ui();
    // Read messages go to a collector that is never replayed, and the previous UI is restored
    // after each name. collect later reports each failure as "fre".
    st.setUI(quiet);
    // CREATETIL runs only when the read succeeded, and ok is true only when both steps did.
    out[i].ok = READPREDICATE(st, names[i], out[i].p) && CREATETIL(st, out[i].p);
    st.setUI(ui);
  }
  return out;
}

// The results of one file: the accepted instances of every resolution (one
// per predicate and channel, in that order), unsorted.
struct FilePredicates {
  bool headerRead = false;
  std::vector<std::vector<TPISET>> perPredicate;  // [predicate][channel]
  DeferredMessages messages;
};

void resolveFile(const ScanEnvironment& env, const std::vector<LoadedPredicate>& predicates, const std::string& wave,
                 FilePredicates& out) {
  TWH wh;
  // perPredicate is sized before the header is read, so collect can index it for every predicate.
  // A predicate that was not loaded keeps an empty channel list.
  out.perPredicate.resize(predicates.size());
  // The header reader and the matcher report into the file's own DeferredMessages, which collect
  // replays in file order.
  out.headerRead = readWaveHeaderFile(joinPath(env.waveDir, wave), env.rawSettings, wh, out.messages);
  if (!out.headerRead) return;
  ScanContext ctx;
  ctx.ui = &out.messages;
  const HitSource hits = matcherHits(env, ctx);
  Resolution r;
  // Channels are numbered from 1 to NOC, and each gets its own set, so the results stay grouped
  // per channel for the sorts in collect.
  for (std::size_t j = 0; j < predicates.size(); ++j) {
    if (!predicates[j].ok) continue;
    for (std::int64_t c = 1; c <= wh.NOC; ++c) {
      out.perPredicate[j].emplace_back();
      resolvePredicate(r, hits, wave, predicates[j].p, wh.OFFSET, 0, wh.DCSIZE, wh.DCSIZE, c,
                       out.perPredicate[j].back());
    }
  }
}

// Adds one file's results to PISR as the sequential scan does: a "fre" for
// every predicate that could not be read, a sort after every resolution.
void collect(UI& ui, const std::vector<LoadedPredicate>& predicates, FilePredicates& file, TPISET& out) {
  // The held-back messages are replayed first, so a file's header errors appear before its
  // results, even for a file that could not be read.
  file.messages.replay(ui);
  if (!file.headerRead) return;
  for (std::size_t j = 0; j < predicates.size(); ++j) {
    if (!predicates[j].ok) {
      // An unreadable predicate is reported again for every file whose header was read, as the
      // sequential scan does.
      EEE(ui, "fre");
      continue;
    }
    for (const TPISET& found : file.perPredicate[j]) {
      out.insert(out.end(), found.begin(), found.end());
      // The whole set is sorted after each resolution, not once at the end, so the result follows
      // the sequential scan's order.
      SORTPISETBYTIME(out);
    }
  }
}

template <typename Done>
void resolveFilesInOrder(AppState& st, const StopToken& stop, const std::vector<LoadedPredicate>& predicates,
                         const std::vector<std::string>& waves, Done done) {
  const ScanEnvironment env = ScanEnvironment::from(st, stop);
  // Files are resolved on up to fileWorkerCount workers. Each finished FilePredicates goes to
  // done, and done's result decides whether the run continues.
  runFilesInOrder<FilePredicates>(
      fileWorkerCount(st.jobs, waves.size()), waves.size(),
      [&](std::size_t i, FilePredicates& out) { resolveFile(env, predicates, waves[i], out); }, done);
}

// Every file in order into one set; counts the files whose header was read.
// With `showProgress` the run is the job's progress ("Scanning...", each
// file shown while its messages are said, the count at the end); without,
// the progress is left to the caller (a monitoring pass).
TPISET scanFiles(AppState& st, JobContext& job, const std::vector<LoadedPredicate>& loaded,
                 const std::vector<std::string>& waves, std::size_t& filesRead, bool showProgress = false) {
  TPISET hits;
  ProgressReporter& progress = job.progress();
  if (showProgress) progress.INITSP(waves, "Scanning...");
  resolveFilesInOrder(st, job.stop(), loaded, waves, [&](std::size_t i, FilePredicates& file) {
    // filesRead counts only the files whose header was read, so callers can tell a scan that read
    // no recording from one that found nothing.
    if (file.headerRead) ++filesRead;
    if (showProgress) progress.SHOWCFILE(waves[i]);
    collect(job.ui(), loaded, file, hits);
    if (showProgress) {
      UPDATESP(st, progress, waves[i]);
      progress.SHOWFEEDBACK();
    }
    // Returning false once a stop is requested ends the scan after this file, and the hits
    // collected so far are still returned.
    return !job.stopRequested();
  });
  if (showProgress) progress.SHOWSCANRESULTS(static_cast<std::int64_t>(hits.size()));
  return hits;
}

bool anyLoaded(const std::vector<LoadedPredicate>& loaded) {
  return std::any_of(loaded.begin(), loaded.end(), [](const LoadedPredicate& l) { return l.ok; });
}

}  // namespace

void INITPISCAN(AppState& st) { st.PISR.clear(); }

void INITFBVECTORS(const AppState& st, PredicateFeedback& fb) {
  // GX is clamped to at least 1, so the feedback vectors always have at least one element.
  const auto gx = static_cast<std::size_t>(std::max(st.geometry.GX, 1));
  fb.FLCSA.assign(gx, 0.0);
  fb.SLCSA.assign(gx, 0.0);
}

void FREEFBVECTORS(PredicateFeedback& fb) {
  // Each vector keeps one zero element, the size INITFBVECTORS gives when GX is below 1.
  fb.FLCSA.assign(1, 0.0);
  fb.SLCSA.assign(1, 0.0);
}

bool SCANSCREENP(AppState& st, const TPREDICATE& p, const FeedbackPainter& paint) {
  if (!st.GCUE) return false;
  // The view is copied, so the scan covers the start, length and channel the visualization had
  // when it began.
  const TCH view = st.GCUE->CH;
  // An incompatible predicate is refused before PISR is cleared, so the previous results stay.
  if (!COMPATIBLEWFILECH(st, view.ROOT.str(), p.CH, p.ICOO.DT)) return false;
  BusyCursor busy(st.ui());
  INITPISCAN(st);
  PredicateFeedback fb;
  INITFBVECTORS(st, fb);
  Resolution r;
  r.PFEEDBACK = true;
  // The feedback weight is 1 / NOK, or 0 when NOK is 0 so that nothing divides by zero. Example:
  // NOK 4 gives 0.25.
  r.feedback = {&fb.FLCSA, view, st.geometry, p.PH.NOK ? 1.0 / p.PH.NOK : 0.0};
  JobContext job(st);
  const ScanEnvironment env = ScanEnvironment::from(st, job.stop());
  ScanContext ctx;
  ctx.ui = &st.ui();
  GENPISR(st, r, matcherHits(env, ctx), view.ROOT.str(), p, view.WH.OFFSET, view.T1, view.T1 + view.DT, view.WH.DCSIZE,
          view.CCH);
  // The painter is optional, and the vectors are freed whether it ran or not.
  if (paint) paint(fb);
  FREEFBVECTORS(fb);
  st.ui().message("Instances Found: " + std::to_string(st.PISR.size()));
  return true;
}

bool SCANSCREENPIL(AppState& st, const std::vector<std::string>& predicates) {
  if (!st.GCUE) return false;
  BusyCursor busy(st.ui());
  // PISR is cleared once before the loop, so it ends with the hits of every readable predicate in
  // the list.
  INITPISCAN(st);
  const TCH view = st.GCUE->CH;
  JobContext job(st);
  const ScanEnvironment env = ScanEnvironment::from(st, job.stop());
  ScanContext ctx;
  ctx.ui = &st.ui();
  Resolution r;
  for (const auto& name : predicates) {
    TPREDICATE p;
    // A predicate that fails to read, or to load its terminals, is reported as "fre" and skipped.
    // The others still run, and the result is true even when none was read.
    if (READPREDICATE(st, name, p) && CREATETIL(st, p))
      GENPISR(st, r, matcherHits(env, ctx), view.ROOT.str(), p, view.WH.OFFSET, view.T1, view.T1 + view.DT,
              view.WH.DCSIZE, view.CCH);
    else
      EEE(st.ui(), "fre");
  }
  // While GMON is set, the count message is left out.
  if (!st.GMON) st.ui().message("Instances Found: " + std::to_string(st.PISR.size()));
  return true;
}

TPISET SCANFILEPIL(AppState& st, JobContext& job, const std::vector<std::string>& predicates, const std::string& wave) {
  return SCAN4PI(st, job, predicates, {wave});
}

TPISET SCAN4PI(AppState& st, JobContext& job, const std::vector<std::string>& predicates,
               const std::vector<std::string>& waves) {
  std::size_t filesRead = 0;
  // No progress is shown and the file count is dropped; the caller handles the run's progress.
  return scanFiles(st, job, loadPredicates(st, predicates), waves, filesRead);
}

bool CREATEPISR(AppState& st, JobContext& job, const std::vector<std::string>& predicates,
                const std::vector<std::string>& waves, const SettingsTable& settings) {
  if (predicates.empty() || waves.empty()) return false;
  // Nothing was scanned when no predicate or no recording could be read (the
  // scan has said so for each file): no table is offered or written then.
  const auto loaded = loadPredicates(st, predicates);
  std::size_t filesRead = 0;
  // Any mode other than "Automatic" writes one table of all hits, named with their count. Example:
  // 42 hits give "Predicate-Annotations 42 Items.csv".
  if (settings.valueOr("Save Mode", "Automatic") != "Automatic") {
    const TPISET hits = scanFiles(st, job, loaded, waves, filesRead, true);
    // No table is offered when no predicate loaded or no header was read, even though the scan
    // went through every file.
    if (!anyLoaded(loaded) || filesRead == 0) return false;
    return SAVEPISRAS(st, "Predicate-Annotations " + std::to_string(hits.size()) + " Items.csv", hits);
  }
  std::string folder;
  if (!OUTDIRDLG(job.ui(), "Search", folder)) return false;
  // A folder that isContainedName rejects is refused, with its name, before any file is scanned.
  if (!isContainedName(folder)) {
    job.ui().message("Name not valid: " + folder);
    return false;
  }
  AutomaticTables tables(st, job, waves, folder);
  resolveFilesInOrder(st, job.stop(), loaded, waves, [&](std::size_t i, FilePredicates& file) {
    // beginFile and endFile bracket each file in order. endFile gets the file's hit count and a
    // writer that adds the hits to the database under a given name, and its result is returned to
    // decide whether the run continues.
    tables.beginFile(i);
    if (file.headerRead) ++filesRead;
    TPISET hits;
    collect(job.ui(), loaded, file, hits);
    return tables.endFile(
        i, hits.size(), [&](const std::string& name) { return ADDPISR2DB(st, name, hits); }, file.headerRead);
  });
  // Success needs the tables finished, at least one loaded predicate and at least one header read.
  return tables.finish() && anyLoaded(loaded) && filesRead > 0;
}

std::string monitoringPredicateTableFolder(const AppState& st, const std::string& wave) {
  // The folder joins, under "Monitoring\", the last subfolder of the recording's full path and
  // EXTRACTCFN of the wave name, separated by "_".
  return "Monitoring\\" + EXTRACTLASTSUBDIR(joinPath(st.GPR.WAVEDIR.str(), wave)) + "_" + EXTRACTCFN(wave);
}

bool MONADDPISR2DB(AppState& st, const std::string& wave, const TPISET& hits) {
  // Example: 12 hits are written to "n_12.csv" in the recording's monitoring folder.
  const std::string name = monitoringPredicateTableFolder(st, wave) + "\\n_" + std::to_string(hits.size()) + ".csv";
  return ADDPISR2DB(st, name, hits);
}

void DELNTHPI(AppState& st, std::size_t n) {
  if (n >= st.PISR.size()) return;
  // The last instance takes the removed one's place, so a removal costs constant time but the
  // order of PISR is not kept.
  st.PISR[n] = st.PISR.back();
  st.PISR.pop_back();
}

bool DELSPI(AppState& st) {
  // An open visualization is required. The result is false as well when nothing was removed.
  if (!st.GCUE || st.PISR.empty()) return false;
  const std::size_t before = st.PISR.size();
  std::size_t i = 0;
  while (i < st.PISR.size()) {
    // i does not advance after a deletion, because DELNTHPI moved the last instance into slot i
    // and that slot must be checked too. Only instances with STATE 4 are removed.
    if (st.PISR[i].STATE == 4)
      DELNTHPI(st, i);
    else
      ++i;
  }
  return st.PISR.size() != before;
}

void registerPredicateScanCommands(CommandRegistry& registry) {
  // Scans the open visualization; its instances stay in PISR, where the view draws them.
  registry.add(viewCommand("Scan Current Visualization (P)", ObjectSet::Predicates,
                           [](AppState& st, const CommandInput& in) { return SCANSCREENPIL(st, in.a); }));
  // The command takes predicates and waves, and its one setting picks automatic per-file tables or
  // one single table.
  registry.add({"Scan Audio Files (P)", 3, ObjectSet::Predicates, ObjectSet::Waves,
                [](AppState&, const CommandInput&) {
                  SettingsTable t;
                  t.add({"Save Mode", "Automatic", {"Automatic", "Single Table"}});
                  return t;
                },
                [](AppState& st, JobContext& job, const CommandInput& in) {
                  return CREATEPISR(st, job, in.a, in.b, in.settings);
                }});
}

}  // namespace stridula
