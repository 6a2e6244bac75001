// Scanning: grouping, the result-list operations, and batch scans of many
// files, which must give the same results and tables on any number of workers.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "audio/wave_access.h"
#include "call_fixtures.h"
#include "commands/settings_table.h"
#include "files/object_files.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "state/job.h"
#include "state/progress.h"
#include "temp_dir.h"
#include "terminals/scanning.h"

namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

std::shared_ptr<TTERMINAL> terminal(const std::string& name, const char* mode, int dftww, int wf, double sdt) {
  auto t = std::make_shared<TTERMINAL>();
  t->NAME = name;
  t->CH.MODE = mode;
  t->CH.DFTWW = dftww;
  t->CH.WF = wf;
  t->CH.SDT = sdt;
  return t;
}

TEST(Scanning, GroupsByModeWidthWindowAndHop) {
  auto a = terminal("a.trm", "DFT", 512, 5, 67.6), b = terminal("b.trm", "TEA", 512, 5, 67.6),
       c = terminal("c.trm", "DFT", 512, 5, 67.6), d = terminal("d.trm", "DFT", 512, 5, 33.8);
  const TTILA groups = groupTerminals({a, b, c, d});
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0], (TTIL{a, c}));
  EXPECT_EQ(groups[1], (TTIL{b}));
  EXPECT_EQ(groups[2], (TTIL{d}));
}

TEST(Scanning, ResultListOperations) {
  ScriptedUI ui;
  AppState st(ui);
  JobContext job{st};
  auto inst = [](const std::string& trm, int t1, int state) {
    TTINST t;
    INITTINST(t);
    t.TRMNAME = trm;
    t.ICOO.T1 = t1;
    t.PCI.STATE = state;
    return t;
  };
  st.TISR = {inst("a", 1, 0), inst("b", 2, 0), inst("c", 3, 0)};
  DELNTHTI(st, 0);  // the last moves into place 0
  ASSERT_EQ(st.TISR.size(), 2u);
  EXPECT_EQ(st.TISR[0].TRMNAME, "c");
  DELNTHTI(st, 1);  // the last only shortens
  ASSERT_EQ(st.TISR.size(), 1u);

  st.TISR = {inst("a", 1, 4), inst("b", 2, 0), inst("c", 3, 4), inst("d", 4, 0)};
  EXPECT_FALSE(DELSTI(st));  // needs a visualization
  st.GCUE = std::make_unique<TCUE>();
  EXPECT_TRUE(DELSTI(st));
  ASSERT_EQ(st.TISR.size(), 2u);
  for (const auto& t : st.TISR) EXPECT_NE(t.PCI.STATE, 4);

  const TISQ seq = {inst("x.trm", 1051, 0), inst("x.trm", 950, 0), inst("y.trm", 1000, 0)};
  EXPECT_EQ(GETTIINSTANCE("x.trm", 1000, 50, seq).ICOO.T1, 950);
  EXPECT_EQ(GETTIINSTANCE("x.trm", 1001, 50, seq).ICOO.T1, 1051);
  EXPECT_TRUE(GETTIINSTANCE("x.trm", 1100, 10, seq).TRMNAME.empty());
  EXPECT_TRUE(GETTIINSTANCE("x.trm", 1100, 10, seq).PCI.VISIBLE);
}

// A project with five recordings in two folders and the call terminal.
struct BatchFixture : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};
  JobContext job{st};
  std::vector<std::string> waves;

  void SetUp() override {
    ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    TempDir& audio = tmp;
    const std::string rel = "P/Waves/";
    for (int i = 0; i < 5; ++i) {
      const std::string name = (i < 3 ? "night1\\rec" : "night2\\rec") + std::to_string(i) + ".wav";
      stridula::testing::writeCalls(audio, rel + (i < 3 ? "night1/rec" : "night2/rec") + std::to_string(i) + ".wav",
                                    100 + i, i == 4 ? std::vector<double>{} : std::vector<double>{0.7 + i, 6.1});
      waves.push_back(name);
    }
    stridula::testing::writeCalls(audio, "calls.wav");
    TTERMINAL t = stridula::testing::callTerminal(tmp.dir(), "calls.wav", "crickets\\call.trm");
    ASSERT_TRUE(WRITETERMINAL(st, "crickets\\call.trm", t));
  }

  SettingsTable mode(const std::string& m) {
    SettingsTable s;
    s.add({"Save Mode", m, {"Single Table", "Automatic"}});
    return s;
  }
};

TEST_F(BatchFixture, ParallelScanEqualsSequentialScan) {
  st.jobs = 1;
  const TISQ sequential = SCANFILESTIL(st, job, {"crickets\\call.trm"}, waves);
  ASSERT_EQ(sequential.size(), 8u);  // two calls in each of four files, none in the fifth
  st.jobs = 4;
  const TISQ parallel = SCANFILESTIL(st, job, {"crickets\\call.trm"}, waves);
  ASSERT_EQ(parallel.size(), sequential.size());
  for (std::size_t i = 0; i < sequential.size(); ++i) {
    EXPECT_EQ(parallel[i].WAVE, sequential[i].WAVE);
    EXPECT_EQ(parallel[i].SIM, sequential[i].SIM);
    EXPECT_EQ(parallel[i].ICOO, sequential[i].ICOO);
  }
  EXPECT_EQ(sequential[0].WAVE, "night1\\rec0.wav");
  EXPECT_EQ(sequential[7].WAVE, "night2\\rec3.wav");
  const ProgressFigures& f = job.progress().figures();
  EXPECT_EQ(f.processedFiles, 5);
  EXPECT_EQ(f.itemsFound, 8);
  EXPECT_EQ(f.caption, "Scan Successful!");
}

TEST_F(BatchFixture, AutomaticModeWritesOneTablePerFileWhateverTheWorkers) {
  std::map<std::string, std::string> tables[2];
  for (int run = 0; run < 2; ++run) {
    st.jobs = run == 0 ? 1 : 3;
    ui.inputs.push_back("Run" + std::to_string(run));
    ASSERT_TRUE(CREATETISR(st, job, {"crickets\\call.trm"}, waves, mode("Automatic")));
    const std::string root = st.GPR.TISRDIR.str() + "Run" + std::to_string(run) + "/";
    for (auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file())
        tables[run][fs::relative(e.path(), root).string()] = stridula::testing::readFileBytes(e.path().string());
  }
  EXPECT_EQ(ui.prompts.front(), "Output Directory: Search Results|Directory Name|Search");
  ASSERT_EQ(tables[0].size(), 4u);  // the file without calls writes nothing
  EXPECT_TRUE(tables[0].count("night1/rec0.csv"));
  EXPECT_TRUE(tables[0].count("night2/rec3.csv"));
  EXPECT_EQ(tables[0], tables[1]);
  EXPECT_EQ(job.progress().figures().itemsFound, 8);
  // each file's count is logged, the one without calls too
  const auto logged = [&](const std::string& line) {
    return std::count(ui.messages.begin(), ui.messages.end(), line) == 2;  // once per run
  };
  EXPECT_TRUE(logged("night1\\rec0.wav: 2 items found"));
  EXPECT_TRUE(logged("night2\\rec4.wav: 0 items found"));
}

// A terminal without positive points, and one that compares negative points
// without having any, can find nothing: the scan leaves them out and says why,
// and the others' hits are those of a scan without them.
TEST_F(BatchFixture, TerminalsThatCannotMatchAreLeftOutWithTheReason) {
  TTERMINAL call;
  ASSERT_TRUE(READTERMINAL(st, "crickets\\call.trm", "FLC", call));
  EXPECT_FALSE(cannotMatch(call).has_value());
  TTERMINAL mute = call, flat = call;
  mute.PPA.clear();
  mute.MH.PP = 0;
  ASSERT_TRUE(WRITETERMINAL(st, "crickets\\mute.trm", mute));
  flat.NPA.clear();
  flat.MH.NP = 0;
  flat.MH.BGND = 1;
  ASSERT_TRUE(WRITETERMINAL(st, "crickets\\flat.trm", flat));
  st.jobs = 1;
  const TISQ alone = SCANFILESTIL(st, job, {"crickets\\call.trm"}, waves);
  ui.messages.clear();
  const TISQ mixed = SCANFILESTIL(st, job, {"crickets\\mute.trm", "crickets\\call.trm", "crickets\\flat.trm"}, waves);
  ASSERT_EQ(mixed.size(), alone.size());
  for (std::size_t i = 0; i < mixed.size(); ++i) EXPECT_EQ(mixed[i].ICOO, alone[i].ICOO);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].rfind("crickets\\mute.trm is left out of the scan: it has no positive points", 0), 0u)
      << ui.messages[0];
  EXPECT_NE(ui.messages[1].find("crickets\\flat.trm is left out of the scan"), std::string::npos);
  EXPECT_NE(ui.messages[1].find("no negative points"), std::string::npos);
}

TEST_F(BatchFixture, StopEndsTheBatchAfterTheCurrentFile) {
  st.jobs = 2;
  const std::string first = st.GPR.TISRDIR.str() + "Stopped/night1/rec0.csv";
  ui.onEvents = [&] {
    if (fs::exists(first)) st.stopAll();  // Stop pressed once the first table is written
  };
  ui.inputs.push_back("Stopped");
  EXPECT_FALSE(CREATETISR(st, job, {"crickets\\call.trm"}, waves, mode("Automatic")));
  EXPECT_EQ(ui.messages.back(), "Search aborted!");
  EXPECT_TRUE(fs::exists(first));
  EXPECT_FALSE(fs::exists(st.GPR.TISRDIR.str() + "Stopped/night1/rec1.csv"));
  EXPECT_FALSE(fs::exists(st.GPR.TISRDIR.str() + "Stopped/night2"));
}

TEST_F(BatchFixture, SingleTableWithoutHitsWritesNothing) {
  ui.files.push_back(std::nullopt);
  EXPECT_TRUE(CREATETISR(st, job, {"crickets\\call.trm"}, {waves[4]}, mode("Single Table")));
  EXPECT_EQ(ui.messages.back(), "No Items found!");
  EXPECT_TRUE(ui.dialogs.empty());
}

// A batch scan run as a whole: the count of items each file gives is a
// report, never a problem; a recording of another sample rate is skipped with
// the reason, said once although both its channels were to be scanned; an
// unreadable one is a problem too. The log file holds every line and the
// summary, and names the file the summary points to.
TEST_F(BatchFixture, OnlyRealProblemsAreCountedAndTheLogFileHoldsTheRun) {
  const std::string logPath = tmp.dir() + "Logs/scan.log";
  const auto runLoggedScan = [&](const std::vector<std::string>& list, const std::string& folder, BatchLog& log) {
    ui.inputs.push_back(folder);
    const bool ok = runLogged(
        st, log, [&](JobContext& j) { return CREATETISR(st, j, {"crickets\\call.trm"}, list, mode("Automatic")); });
    log.close("Scan Audio Files (T)", ok);
    return ok;
  };

  // every file scanned: no problem, whatever was found
  BatchLog clean(ui, logPath);
  ASSERT_TRUE(runLoggedScan(waves, "Clean", clean));
  EXPECT_TRUE(clean.filesWithProblems().empty());
  EXPECT_EQ(clean.outcome("Scan Audio Files (T)", true), "Scan Audio Files (T) finished");
  const std::string cleanSummary = clean.summary("Scan Audio Files (T)", true);
  EXPECT_EQ(cleanSummary.find("Problems"), std::string::npos) << cleanSummary;
  EXPECT_NE(cleanSummary.find("5 of 5 files done."), std::string::npos) << cleanSummary;
  EXPECT_EQ(clean.logFile(), logPath);

  // 96 kHz stereo (bandwidth 48000 Hz) for a terminal of 48 kHz recordings (24000 Hz), and no recording at all
  const TWH fast = canonicalWaveHeader(1, 96000, 2, 16, 96000 * 3);
  fs::create_directories(tmp.dir() + "P/Waves/night2");
  ASSERT_TRUE(INITWAVEFILE(tmp.dir() + "P/Waves/night2/fast.wav", fast));
  tmp.write("P/Waves/night2/broken.wav", "RIFF and nothing more");
  std::vector<std::string> mixed = waves;
  mixed.insert(mixed.begin() + 3, {"night2\\fast.wav", "night2\\broken.wav"});
  BatchLog log(ui, logPath);  // the name is taken: the second run's log goes beside it
  ASSERT_TRUE(runLoggedScan(mixed, "Mixed", log));
  EXPECT_EQ(log.filesWithProblems(), (std::vector<std::string>{"night2\\fast.wav", "night2\\broken.wav"}));
  const std::string skip =
      "night2\\fast.wav: Skipped: its sample rate gives a bandwidth of 48000 Hz; the terminal's is 24000 Hz "
      "(crickets\\call.trm)";
  const std::vector<std::string> lines = log.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), skip), 1) << ::testing::PrintToString(lines);
  // what was not scanned has no count of items
  for (const char* unscanned : {"night2\\fast.wav: 0 items found", "night2\\broken.wav: 0 items found"})
    EXPECT_EQ(std::count(lines.begin(), lines.end(), unscanned), 0) << unscanned;
  EXPECT_EQ(log.logFile(), tmp.dir() + "Logs/scan (2).log");
  const std::string summary = log.summary("Scan Audio Files (T)", true);
  EXPECT_NE(
      summary.find("7 of 7 files done.\nProblems with 2 files: night2\\fast.wav, night2\\broken.wav (see the log: " +
                   log.logFile() + ")."),
      std::string::npos)
      << summary;

  const std::string written = stridula::testing::readFileBytes(log.logFile());
  for (const std::string& line : lines) EXPECT_NE(written.find(line + "\n"), std::string::npos) << line;
  EXPECT_NE(written.find("night1\\rec0.wav: 2 items found\n"), std::string::npos);
  EXPECT_NE(written.find(summary), std::string::npos) << written;
  EXPECT_NE(stridula::testing::readFileBytes(logPath).find("5 of 5 files done."), std::string::npos);
}

}  // namespace
