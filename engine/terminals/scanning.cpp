#include "terminals/scanning.h"

#include <algorithm>

#include "audio/file_times.h"
#include "audio/wave_header.h"
#include "commands/registry.h"
#include "commands/settings_table.h"
#include "database/annotation_tables.h"
#include "files/object_files.h"
#include "state/app_state.h"
#include "state/progress.h"
#include "terminals/file_workers.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"
#include "view/analysis_parameters.h"

namespace stridula {
namespace {

// The hits and messages of one file.
struct FileScan {
  TISQ hits;
  DeferredMessages messages;
};

// All channels of one file, group by group; runs on any thread.
void scanOneFile(const ScanEnvironment& env, const TTILA& groups, const std::string& wave, ScanContext& ctx,
                 FileScan& out) {
  ctx.ui = &out.messages;
  TWH wh;
  if (!readWaveHeaderFile(joinPath(env.waveDir, wave), env.rawSettings, wh, out.messages)) return;
  for (const TTIL& group : groups)
    for (std::int64_t c = 1; c <= wh.NOC; ++c) GENTISR(env, wave, 0, wh.DCSIZE, c, group, out.hits, ctx);
}

// Scans the files on worker threads (each with its own buffers) and hands
// each file's result to `done` on the calling thread, in file order.
template <typename Done>
void scanFilesInOrder(AppState& st, const std::vector<std::string>& waves, Done done) {
  const ScanEnvironment env = ScanEnvironment::from(st);
  const TTILA groups = st.TISA;  // shared read-only by the workers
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
  st.GCFSCAN = true;
  st.TISA.clear();
  st.TISR.clear();
}

void ENDTISCAN(AppState& st) {
  st.TISA.clear();
  st.TISR.clear();
}

bool COMPATIBLETI(const TTERMINAL& a, const TTERMINAL& b) { return sameAnalysis(a.CH, b.CH); }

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

void CREATETISA1(AppState& st, const std::vector<std::string>& terminals) {
  TTIL list;
  for (const auto& name : terminals) {
    auto t = std::make_shared<TTERMINAL>();
    if (!READTERMINAL(st, name, "FLC", *t)) *t = TTERMINAL{};
    list.push_back(std::move(t));
  }
  CREATETISA2(st, list);
}

void CREATETISA2(AppState& st, const TTIL& terminals) { st.TISA = groupTerminals(terminals); }

void APPENDTINST2TISR(AppState& st, const TTINST& t) { st.TISR.push_back(t); }

void DELNTHTI(AppState& st, std::size_t index) {
  if (st.TISR.empty() || index >= st.TISR.size()) return;
  st.TISR[index] = st.TISR.back();
  st.TISR.pop_back();
}

bool DELSTI(AppState& st) {
  if (!st.GCUE || st.TISR.empty()) return false;
  const std::size_t before = st.TISR.size();
  for (std::size_t i = st.TISR.size(); i-- > 0;)
    if (st.TISR[i].PCI.STATE == 4) DELNTHTI(st, i);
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
  INITTISCAN(st);
  CREATETISA1(st, terminals);
  const ScanEnvironment env = ScanEnvironment::from(st);
  const TCH& ch = st.GCUE->CH;
  ScanContext ctx;
  ctx.ui = &st.ui();
  for (const auto& g : st.TISA) GENTISR(env, ch.ROOT.str(), ch.T1, ch.T1 + ch.DT, ch.CCH, g, st.TISR, ctx);
  if (!st.GMON) st.ui().message("Instances Found: " + std::to_string(st.TISR.size()));
  return true;
}

void SCANFILETIL(AppState& st, const std::vector<std::string>& terminals, const std::string& wave) {
  INITTISCAN(st);
  CREATETISA1(st, terminals);
  const ScanEnvironment env = ScanEnvironment::from(st);
  ScanContext ctx;
  FileScan scan;
  scanOneFile(env, st.TISA, wave, ctx, scan);
  scan.messages.replay(st.ui());
  st.TISR = std::move(scan.hits);
}

void SCANFILESTIL(AppState& st, const std::vector<std::string>& terminals, const std::vector<std::string>& waves) {
  INITTISCAN(st);
  ProgressReporter& progress = st.progress();
  progress.INITSP(waves, "Scanning...");
  CREATETISA1(st, terminals);
  scanFilesInOrder(st, waves, [&](std::size_t i, FileScan& scan) {
    progress.SHOWCFILE(waves[i]);
    scan.messages.replay(st.ui());
    st.TISR.insert(st.TISR.end(), scan.hits.begin(), scan.hits.end());
    UPDATESP(st, progress, waves[i]);
    progress.SHOWFEEDBACK();
    return true;
  });
  progress.SHOWSCANRESULTS(static_cast<std::int64_t>(st.TISR.size()));
}

bool CREATETISR(AppState& st, const std::vector<std::string>& terminals, const std::vector<std::string>& waves,
                const SettingsTable& settings) {
  if (terminals.empty() || waves.empty()) return false;
  const std::string mode = settings.valueOr("Save Mode", "");
  if (mode == "Single Table") {
    SCANFILESTIL(st, terminals, waves);
    if (st.TISR.empty()) {
      st.ui().message("No Items found!");
      return true;
    }
    return SAVETISRAS(st, "flf" + std::to_string(st.TISR.size()) + ".csv", st.TISR);
  }
  if (mode != "Automatic") return false;

  const auto answer = st.ui().inputText("Output Directory: Search Results", "Directory Name", "Search");
  if (!answer) return false;
  const std::string folder = *answer + "\\";
  if (!isContainedName(folder)) {
    st.ui().message("Name not valid: " + *answer);
    return false;
  }
  AutomaticTables tables(st, waves, folder);
  INITTISCAN(st);
  CREATETISA1(st, terminals);
  scanFilesInOrder(st, waves, [&](std::size_t i, FileScan& scan) {
    tables.beginFile(i);
    scan.messages.replay(st.ui());
    st.TISR = std::move(scan.hits);
    return tables.endFile(i, st.TISR.size(), [&](const std::string& name) { return ADDTISR2DB(st, name, st.TISR); });
  });
  return tables.finish();
}

std::string automaticTableName(const AppState& st, const std::string& outputFolder, const std::string& wave) {
  const std::string sub = EXTRACTLASTSUBDIR(joinPath(st.GPR.WAVEDIR.str(), wave));
  return outputFolder + (sub.empty() ? sub : sub + "\\") + EXTRACTCFN(wave) + ".csv";
}

AutomaticTables::AutomaticTables(AppState& st, const std::vector<std::string>& waves, std::string outputFolder)
    : st_(st), waves_(waves), folder_(std::move(outputFolder)) {
  st_.progress().INITSP(waves_, "Scanning...");
  st_.GCFBATCHSCAN = true;
}

void AutomaticTables::beginFile(std::size_t i) { st_.progress().SHOWCFILE(waves_[i]); }

bool AutomaticTables::endFile(std::size_t i, std::size_t hits,
                              const std::function<bool(const std::string& name)>& store) {
  if (!st_.GCFBATCHSCAN) {
    stopped_ = true;
    return false;
  }
  if (hits > 0) {
    ok_ = store(automaticTableName(st_, folder_, waves_[i])) && ok_;
    total_ += static_cast<std::int64_t>(hits);
  }
  UPDATESP(st_, st_.progress(), waves_[i]);
  st_.progress().SHOWFEEDBACK();
  return true;
}

bool AutomaticTables::finish() {
  st_.GCFBATCHSCAN = false;
  if (stopped_) {
    EEE(st_.ui(), "sa");
    return false;
  }
  st_.progress().SHOWSCANRESULTS(total_);
  return ok_;
}

bool MONADDTISR2DB(AppState& st, const std::string& wave) {
  const std::string sub = EXTRACTLASTSUBDIR(joinPath(st.GPR.WAVEDIR.str(), wave));
  const std::string name = "Monitoring\\" + sub + EXTRACTCFN(wave) + "\\n_" + std::to_string(st.TISR.size()) + ".csv";
  return ADDTISR2DB(st, name, st.TISR);
}

void registerScanCommands(CommandRegistry& registry) {
  registry.add({"Scan Audio Files (T)", 3, ObjectSet::Terminals, ObjectSet::Waves,
                [](AppState&, const CommandInput&) {
                  SettingsTable t;
                  t.add({"Save Mode", "Automatic", {"Single Table", "Automatic"}});
                  return t;
                },
                [](AppState& st, const CommandInput& in) { return CREATETISR(st, in.a, in.b, in.settings); }});
}

}  // namespace stridula
