/*
 * Scans recordings with terminals and collects their hit instances. Terminals are read, and those
 * that cannot match are reported and dropped. The rest are grouped by compatible analysis, and
 * GENTISR matches each group against a channel. The open visualization is scanned on the calling
 * thread into AppState's TISR, with the groups kept in TISA. Audio files are scanned on worker
 * threads, and each file's result comes back in file order. That result either joins one table or
 * becomes a per-file table through AutomaticTables.
 */
#include "terminals/scanning.h"

#include <algorithm>

#include "audio/file_times.h"
#include "audio/wave_header.h"
#include "commands/registry.h"
#include "commands/settings_table.h"
#include "database/annotation_tables.h"
#include "files/object_files.h"
#include "state/app_state.h"
#include "state/job.h"
#include "state/progress.h"
#include "terminals/file_workers.h"
#include "terminals/terminal_model.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"
#include "view/analysis_parameters.h"

namespace stridula {
namespace {

// The hits and messages of one file.
struct FileScan {
  bool headerRead = false;
  // Decides whether AutomaticTables logs an item count for the file.
  bool scanned = false;  // some group has the file's bandwidth
  TISQ hits;
  DeferredMessages messages;
};

// All channels of one file, group by group; runs on any thread.
void scanOneFile(const ScanEnvironment& env, const TTILA& groups, const std::string& wave, ScanContext& ctx,
                 FileScan& out) {
  // Runs off the calling thread, so messages are stored in the file's own DeferredMessages. The
  // caller replays them later.
  ctx.ui = &out.messages;
  TWH wh;
  out.headerRead = readWaveHeaderFile(joinPath(env.waveDir, wave), env.rawSettings, wh, out.messages);
  // With an unreadable header, hits stay empty and scanned stays false. Callers count headerRead
  // to tell whether any recording was read at all.
  if (!out.headerRead) return;
  for (const TTIL& group : groups) {
    // Only each group's first terminal is compared, since the members of a group share one
    // analysis.
    if (!group.empty() && group.front() && group.front()->CH.WH.FMAX == wh.FMAX) out.scanned = true;
    // Every channel from 1 to NOC is scanned over the whole file, from 0 to DCSIZE, by every
    // group, whatever the bandwidth test found. All hits go into one sequence.
    for (std::int64_t c = 1; c <= wh.NOC; ++c) GENTISR(env, wave, 0, wh.DCSIZE, c, group, out.hits, ctx);
  }
}

// Scans the files on worker threads (each with its own buffers) and hands
// each file's result to `done` on the calling thread, in file order.
template <typename Done>
void scanFilesInOrder(AppState& st, const StopToken& stop, const TTILA& groups, const std::vector<std::string>& waves,
                      Done done) {
  // Built once and read by every worker. Each file gets a fresh ScanContext below, so no worker
  // shares buffers with another.
  const ScanEnvironment env = ScanEnvironment::from(st, stop);  // groups: shared read-only by the workers
  runFilesInOrder<FileScan>(
      fileWorkerCount(st.jobs, waves.size()), waves.size(),
      [&](std::size_t i, FileScan& scan) {
        ScanContext ctx;
        scanOneFile(env, groups, waves[i], ctx, scan);
      },
      done);
}

}  // namespace

void INITTISCAN(AppState& st) {
  st.TISA.clear();
  st.TISR.clear();
}

void ENDTISCAN(AppState& st) {
  st.TISA.clear();
  st.TISR.clear();
}

bool COMPATIBLETI(const TTERMINAL& a, const TTERMINAL& b) { return sameAnalysis(a.CH, b.CH); }

// Each terminal is compared with the first member of each existing group, and a terminal that fits
// none starts a new group. For example, if A and B share an analysis and C does not, the result is
// {A, B}, {C}.
TTILA groupTerminals(const TTIL& terminals) {
  TTILA groups;
  for (const auto& t : terminals) {
    bool placed = false;
    for (auto& g : groups)
      if (COMPATIBLETI(*g.front(), *t)) {
        g.push_back(t);
        placed = true;
      }
    if (!placed) groups.push_back(TTIL{t});
  }
  return groups;
}

std::optional<std::string> cannotMatch(const TTERMINAL& t) {
  if (t.PPA.empty()) {
    // When the point report has a second line, it is appended to the reason.
    const std::vector<std::string> report = pointReport(t, nullptr);
    return t.NAME + " is left out of the scan: it has no positive points and can find nothing." +
           (report.size() > 1 ? " " + report[1] : std::string());
  }
  // With BGND above zero and no negative points, the terminal is refused.
  if (t.MH.BGND > 0 && t.NPA.empty())
    return t.NAME +
           " is left out of the scan: its \"Signatures\" are \"Postive & Negative\" but it has no negative points, "
           "so no call can come below its \"Threshold\". Lower its \"Maximum\" or choose \"Positive\".";
  return std::nullopt;
}

TTILA readTerminalGroups(AppState& st, const std::vector<std::string>& terminals) {
  TTIL list;
  for (const auto& name : terminals) {
    auto t = std::make_shared<TTERMINAL>();
    // A failed read is skipped without a further message here.
    if (!READTERMINAL(st, name, "FLC", *t)) continue;  // reported by the reader
    if (const auto why = cannotMatch(*t)) {
      st.ui().message(*why);
      continue;
    }
    list.push_back(std::move(t));
  }
  return groupTerminals(list);
}

void CREATETISA1(AppState& st, const std::vector<std::string>& terminals) {
  st.TISA = readTerminalGroups(st, terminals);
}

void CREATETISA2(AppState& st, const TTIL& terminals) { st.TISA = groupTerminals(terminals); }

void APPENDTINST2TISR(AppState& st, const TTINST& t) { st.TISR.push_back(t); }

// Removal moves the last instance into the slot, so TISR's order changes. An index past the end
// does nothing.
void DELNTHTI(AppState& st, std::size_t index) {
  if (st.TISR.empty() || index >= st.TISR.size()) return;
  st.TISR[index] = st.TISR.back();
  st.TISR.pop_back();
}

bool DELSTI(AppState& st) {
  if (!st.GCUE || st.TISR.empty()) return false;
  const std::size_t before = st.TISR.size();
  // Walking from the back means the element swapped into slot i was already checked. Walking
  // forward would skip it.
  for (std::size_t i = st.TISR.size(); i-- > 0;)
    if (st.TISR[i].PCI.STATE == 4) DELNTHTI(st, i);
  // True only when at least one instance was removed.
  return st.TISR.size() != before;
}

bool GETTRMFROMTIL(const std::string& path, const TTIL& til, TTERMINAL& out) {
  for (const auto& t : til)
    if (t && t->NAME == path) {
      out = *t;
      return true;
    }
  return false;
}

bool GETTRMFROMTISA(const AppState& st, const std::string& path, TTERMINAL& out) {
  for (const auto& g : st.TISA)
    if (GETTRMFROMTIL(path, g, out)) return true;
  return false;
}

bool INTIL(const TTERMINAL& t, const TTIL& til) {
  return std::any_of(til.begin(), til.end(), [&](const auto& x) { return x && x->NAME == t.NAME; });
}

bool TINSTINTIL(const TTINST& inst, const TTIL& til) {
  return std::any_of(til.begin(), til.end(), [&](const auto& x) { return x && x->NAME == inst.TRMNAME; });
}

// Returns the first instance of `path` whose start lies within tscope of thyp, inclusive. For
// example, thyp 1000 and tscope 50 accept starts from 950 to 1050. Without a match, a freshly
// initialized instance is returned.
TTINST GETTIINSTANCE(const std::string& path, std::int64_t thyp, std::int64_t tscope, const TISQ& isq) {
  for (const auto& t : isq)
    if (t.TRMNAME == path && t.ICOO.T1 >= thyp - tscope && t.ICOO.T1 <= thyp + tscope) return t;
  TTINST none;
  INITTINST(none);
  return none;
}

bool SCANSCREENTIL(AppState& st, const std::vector<std::string>& terminals) {
  if (!st.GCUE) return false;
  BusyCursor busy(st.ui());
  JobContext job(st);
  // TISA and TISR are reset before the new groups are read, so results of an earlier scan never
  // mix in.
  INITTISCAN(st);
  CREATETISA1(st, terminals);
  const ScanEnvironment env = ScanEnvironment::from(st, job.stop());
  const TCH& ch = st.GCUE->CH;
  ScanContext ctx;
  ctx.ui = &st.ui();
  for (const auto& g : st.TISA) GENTISR(env, ch.ROOT.str(), ch.T1, ch.T1 + ch.DT, ch.CCH, g, st.TISR, ctx);
  // The count message is skipped while GMON is set.
  if (!st.GMON) st.ui().message("Instances Found: " + std::to_string(st.TISR.size()));
  return true;
}

// Scans one file on the calling thread. The file's deferred messages are replayed to the job's UI
// once the scan is done.
TISQ SCANFILETIL(AppState& st, JobContext& job, const std::vector<std::string>& terminals, const std::string& wave) {
  const TTILA groups = readTerminalGroups(st, terminals);
  const ScanEnvironment env = ScanEnvironment::from(st, job.stop());
  ScanContext ctx;
  FileScan scan;
  scanOneFile(env, groups, wave, ctx, scan);
  scan.messages.replay(job.ui());
  return std::move(scan.hits);
}

namespace {

// Every file with the job's progress into one sequence; counts the files whose
// header was read.
TISQ scanFiles(AppState& st, JobContext& job, const TTILA& groups, const std::vector<std::string>& waves,
               std::size_t& filesRead) {
  TISQ hits;
  ProgressReporter& progress = job.progress();
  progress.INITSP(waves, "Scanning...");
  // The callback runs on the calling thread for file i. It returns false once a stop has been
  // requested.
  scanFilesInOrder(st, job.stop(), groups, waves, [&](std::size_t i, FileScan& scan) {
    if (scan.headerRead) ++filesRead;
    progress.SHOWCFILE(waves[i]);
    scan.messages.replay(job.ui());
    hits.insert(hits.end(), scan.hits.begin(), scan.hits.end());
    UPDATESP(st, progress, waves[i]);
    progress.SHOWFEEDBACK();
    return !job.stopRequested();
  });
  progress.SHOWSCANRESULTS(static_cast<std::int64_t>(hits.size()));
  return hits;
}

// Unreadable terminals stand in the groups as empty ones (their reader has
// said why).
bool anyTerminalRead(const TTILA& groups) {
  // True at the first terminal that has a non-empty NAME.
  for (const TTIL& g : groups)
    for (const auto& t : g)
      if (t && !t->NAME.empty()) return true;
  return false;
}

}  // namespace

TISQ SCANFILESTIL(AppState& st, JobContext& job, const std::vector<std::string>& terminals,
                  const std::vector<std::string>& waves) {
  std::size_t filesRead = 0;
  // The count of files read is not used here.
  return scanFiles(st, job, readTerminalGroups(st, terminals), waves, filesRead);
}

bool CREATETISR(AppState& st, JobContext& job, const std::vector<std::string>& terminals,
                const std::vector<std::string>& waves, const SettingsTable& settings) {
  if (terminals.empty() || waves.empty()) return false;
  const std::string mode = settings.valueOr("Save Mode", "");
  // Any Save Mode other than these two values returns false before anything is read.
  if (mode != "Single Table" && mode != "Automatic") return false;
  // Nothing is scanned when no terminal could be read, and nothing was when
  // no recording could: no table is offered or written then.
  const TTILA groups = readTerminalGroups(st, terminals);
  if (!anyTerminalRead(groups)) return false;
  std::size_t filesRead = 0;
  if (mode == "Single Table") {
    const TISQ hits = scanFiles(st, job, groups, waves, filesRead);
    // When no header could be read, no table is offered, even if scanning ran.
    if (filesRead == 0) return false;
    if (hits.empty()) {
      job.ui().message("No Items found!");
      return true;
    }
    // The table is named after the hit count, so 12 hits give "flf12.csv".
    return SAVETISRAS(st, "flf" + std::to_string(hits.size()) + ".csv", hits);
  }
  const auto answer = job.ui().inputText("Output Directory: Search Results", "Directory Name", "Search");
  if (!answer) return false;
  // The trailing backslash makes the answer a folder. isContainedName must accept it before
  // anything is written.
  const std::string folder = *answer + "\\";
  if (!isContainedName(folder)) {
    job.ui().message("Name not valid: " + *answer);
    return false;
  }
  AutomaticTables tables(st, job, waves, folder);
  scanFilesInOrder(st, job.stop(), groups, waves, [&](std::size_t i, FileScan& scan) {
    if (scan.headerRead) ++filesRead;
    tables.beginFile(i);
    scan.messages.replay(job.ui());
    // endFile calls the store only for files with hits. `scanned` only decides whether a count
    // line is logged.
    return tables.endFile(
        i, scan.hits.size(), [&](const std::string& name) { return ADDTISR2DB(st, name, scan.hits); }, scan.scanned);
  });
  // True only when no stop happened, every store succeeded and at least one header was read.
  return tables.finish() && filesRead > 0;
}

std::string automaticTableName(const AppState& st, const std::string& outputFolder, const std::string& wave) {
  const std::string sub = EXTRACTLASTSUBDIR(joinPath(st.GPR.WAVEDIR.str(), wave));
  // An empty last subdirectory adds no separator, so the table then sits directly in the output
  // folder.
  return outputFolder + (sub.empty() ? sub : sub + "\\") + EXTRACTCFN(wave) + ".csv";
}

AutomaticTables::AutomaticTables(AppState& st, JobContext& job, const std::vector<std::string>& waves,
                                 std::string outputFolder)
    : st_(st), job_(job), waves_(waves), folder_(std::move(outputFolder)) {
  // Progress starts at construction, so the object must exist before the first beginFile.
  job_.progress().INITSP(waves_, "Scanning...");
}

void AutomaticTables::beginFile(std::size_t i) { job_.progress().SHOWCFILE(waves_[i]); }

bool AutomaticTables::endFile(std::size_t i, std::size_t hits,
                              const std::function<bool(const std::string& name)>& store, bool scanned) {
  // After a stop, the file's hits are not stored. Returning false ends the loop, and finish
  // reports the stop.
  if (job_.stopRequested()) {
    stopped_ = true;
    return false;
  }
  if (hits > 0) {
    // ok_ is tested after store, so every later file is still stored after one failure.
    ok_ = store(automaticTableName(st_, folder_, waves_[i])) && ok_;
    total_ += static_cast<std::int64_t>(hits);
  }
  if (scanned)
    job_.ui().logLine(waves_[i] + ": " + std::to_string(hits) + (hits == 1 ? " item found" : " items found"));
  UPDATESP(st_, job_.progress(), waves_[i]);
  job_.progress().SHOWFEEDBACK();
  return true;
}

bool AutomaticTables::finish() {
  if (stopped_) {
    // A stopped run shows no totals and returns false.
    EEE(job_.ui(), "sa");
    return false;
  }
  job_.progress().SHOWSCANRESULTS(total_);
  return ok_;
}

std::string monitoringTerminalTableFolder(const AppState& st, const std::string& wave) {
  return "Monitoring\\" + EXTRACTLASTSUBDIR(joinPath(st.GPR.WAVEDIR.str(), wave)) + EXTRACTCFN(wave);
}

bool MONADDTISR2DB(AppState& st, const std::string& wave, const TISQ& hits) {
  // The table lands in the wave's monitoring folder as "n_<count>.csv", so 7 hits give "n_7.csv".
  const std::string name = monitoringTerminalTableFolder(st, wave) + "\\n_" + std::to_string(hits.size()) + ".csv";
  return ADDTISR2DB(st, name, hits);
}

void registerScanCommands(CommandRegistry& registry) {
  // Scans the open visualization; its hits stay in TISR, where the view draws them.
  registry.add(viewCommand("Scan Current Visualization (T)", ObjectSet::Terminals,
                           [](AppState& st, const CommandInput& in) { return SCANSCREENTIL(st, in.a); }));
  // The settings offer a Save Mode defaulting to "Automatic", which CREATETISR reads back.
  registry.add({"Scan Audio Files (T)", 3, ObjectSet::Terminals, ObjectSet::Waves,
                [](AppState&, const CommandInput&) {
                  SettingsTable t;
                  t.add({"Save Mode", "Automatic", {"Single Table", "Automatic"}});
                  return t;
                },
                [](AppState& st, JobContext& job, const CommandInput& in) {
                  return CREATETISR(st, job, in.a, in.b, in.settings);
                }});
}

}  // namespace stridula
