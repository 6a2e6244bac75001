// Predicate scans over generated recordings: a root call followed 1.5 s later
// by a child call. Parallel runs must equal sequential ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "batch/all_commands.h"
#include "call_fixtures.h"
#include "commands/registry.h"
#include "commands/settings_table.h"
#include "files/object_files.h"
#include "predicates/predicate_scanning.h"
#include "predicates/predicate_structure.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "state/progress.h"
#include "temp_dir.h"
#include "terminals/scanning.h"

namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

struct PredicateScanFixture : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};
  JobContext job{st};
  // pairs at 1.0; at 2.0 and 3.5; none; at 1.0 (same file name as the first)
  std::vector<std::string> waves = {"n1\\rec.wav", "n1\\two.wav", "n1\\none.wav", "n2\\rec.wav"};

  void SetUp() override {
    ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    // Call starts in seconds, one list per entry of waves. A pair needs two calls 1.5 s apart: 1.0
    // and 2.5 give one pair each in the first and last lists. 2.0, 3.5 and 5.0 give two pairs
    // (2.0→3.5 and 3.5→5.0), and the empty list gives none, so a full scan yields 4 instances.
    const std::vector<std::vector<double>> calls = {{1.0, 2.5, 6.0}, {2.0, 3.5, 5.0}, {}, {1.0, 2.5, 8.0}};
    for (std::size_t i = 0; i < waves.size(); ++i) {
      std::string rel = "P/Waves/" + waves[i];
      // Only the first backslash is replaced, which is enough for these one-folder names:
      // "n1\\rec.wav" is written as "P/Waves/n1/rec.wav".
      rel[rel.find('\\')] = '/';
      stridula::testing::writeCalls(tmp, rel, 40 + static_cast<std::uint32_t>(i), calls[i]);
    }
    ASSERT_TRUE(stridula::testing::writeCallTerminal(tmp, st));

    TPREDICATE p;
    p.NAME = "pair.prd";
    ASSERT_TRUE(stridula::testing::pairPredicate(st, "call.trm", 72000, p));
    // The root must have a non-zero length and the child must carry the 72000-frame offset, or the
    // scans below would match nothing or the wrong calls.
    ASSERT_GT(p.PISQ[0].ICOO.DT, 0);
    ASSERT_EQ(p.PISQ[1].PCI.TRELATIVE, 72000);
    ASSERT_TRUE(WRITEPREDICATE(st, "pair.prd", p));
  }

  // Gives a command a settings table with one "Save Mode" entry set to m, chosen from two allowed
  // values.
  SettingsTable mode(const std::string& m) {
    SettingsTable s;
    s.add({"Save Mode", m, {"Automatic", "Single Table"}});
    return s;
  }
};

TEST_F(PredicateScanFixture, FilesAreResolvedInOrderAndParallelEqualsSequential) {
  st.jobs = 1;
  const TPISET sequential = SCAN4PI(st, job, {"pair.prd"}, waves);
  ASSERT_EQ(sequential.size(), 4u);
  for (const auto& e : sequential) {
    ASSERT_EQ(e.PISQ.size(), 2u);
    EXPECT_EQ(e.PISQ[0].PCI.VMODE, 0);
    EXPECT_EQ(e.PISQ[1].PCI.VMODE, 0);
    // The child follows the root by 72000 frames, allowing 1 % (720 frames) for where the
    // generated call is found.
    EXPECT_NEAR(e.PISQ[1].ICOO.T1 - e.PISQ[0].ICOO.T1, 72000, 720);
    EXPECT_EQ(e.PRDNAME, "pair.prd");
    EXPECT_EQ(e.CCH, 1);
  }
  // Instances come back sorted by root start, not grouped by file, which lets the parallel run
  // below be compared position by position.
  for (std::size_t i = 1; i < sequential.size(); ++i) EXPECT_LE(sequential[i - 1].ICOO.T1, sequential[i].ICOO.T1);
  // With three jobs the files are scanned concurrently, yet the merged result must hold the same
  // instances in the same order.
  st.jobs = 3;
  const TPISET parallel = SCAN4PI(st, job, {"pair.prd"}, waves);
  ASSERT_EQ(parallel.size(), sequential.size());
  for (std::size_t i = 0; i < sequential.size(); ++i) {
    EXPECT_EQ(parallel[i].WAVE, sequential[i].WAVE);
    EXPECT_EQ(parallel[i].ICOO, sequential[i].ICOO);
    EXPECT_EQ(parallel[i].SIM, sequential[i].SIM);
  }

  // Scans one file only: its two pairs start at 2.0 s and 3.5 s, that is 96000 and 168000 frames.
  const TPISET one = SCANFILEPIL(st, job, {"pair.prd"}, "n1\\two.wav");
  ASSERT_EQ(one.size(), 2u);
  EXPECT_NEAR(one[0].ICOO.T1, 2.0 * 48000, 1000);
  EXPECT_NEAR(one[1].ICOO.T1, 3.5 * 48000, 1000);
}

TEST_F(PredicateScanFixture, UnreadablePredicateIsReportedPerFileAndTheOthersStillRun) {
  // The missing predicate fails once for each file and is skipped. pair.prd still finds 1 + 2 = 3
  // instances, and the read error is shown twice.
  EXPECT_EQ(SCAN4PI(st, job, {"missing.prd", "pair.prd"}, {"n1\\rec.wav", "n1\\two.wav"}).size(), 3u);
  EXPECT_EQ(std::count(ui.messages.begin(), ui.messages.end(), "File read error!"), 2);
}

TEST_F(PredicateScanFixture, AutomaticModeStoresOneTablePerFileWithInstances) {
  // For each run, maps each table's path relative to the run folder to the table's bytes, so the
  // sequential and the four-job output can be compared exactly.
  std::map<std::string, std::string> tables[2];
  for (int run = 0; run < 2; ++run) {
    st.jobs = run == 0 ? 1 : 4;
    // The save folder name is answered from ui.inputs, so each run writes below its own folder,
    // Run0 or Run1.
    ui.inputs.push_back("Run" + std::to_string(run));
    const BatchCommand* cmd = commandRegistry().find("Scan Audio Files (P)");
    ASSERT_NE(cmd, nullptr);
    CommandInput in{{"pair.prd"}, waves, mode("Automatic")};
    ASSERT_TRUE(cmd->run(st, job, in));
    const std::string root = st.GPR.PISRDIR.str() + "Run" + std::to_string(run) + "/";
    for (auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file())
        tables[run][fs::relative(e.path(), root).string()] = stridula::testing::readFileBytes(e.path().string());
  }
  ASSERT_EQ(tables[0].size(), 3u);  // none.wav yields nothing and gets no table
  EXPECT_TRUE(tables[0].count("n1/rec.csv"));
  EXPECT_TRUE(tables[0].count("n2/rec.csv"));
  EXPECT_TRUE(tables[0].count("n1/two.csv"));
  EXPECT_EQ(tables[0], tables[1]);
  // Counts the instances found by the last run: 1 + 2 + 0 + 1.
  EXPECT_EQ(job.progress().figures().itemsFound, 4);
}

TEST_F(PredicateScanFixture, SingleTableIsOfferedUnderItsCountAndMonitoringNamesCarryTheCount) {
  // The dialog is still recorded, so the offered file name can be checked even though nothing is
  // saved.
  ui.files.push_back(std::nullopt);  // the save dialog is cancelled
  CREATEPISR(st, job, {"pair.prd"}, waves, mode("Single Table"));
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs.back().fileName.find("Predicate-Annotations 4 Items.csv"), std::string::npos);

  ASSERT_TRUE(MONADDPISR2DB(st, "n1\\two.wav", SCANFILEPIL(st, job, {"pair.prd"}, "n1\\two.wav")));
  // The monitoring folder comes from the wave path without its extension, with the backslash
  // turned into '_'. The table name carries the count of the 2 instances.
  EXPECT_TRUE(fs::exists(st.GPR.PISRDIR.str() + "Monitoring/n1_two/n_2.csv"));
}

TEST(PredicateScanList, DelspiRemovesEveryMarkedInstance) {
  ScriptedUI ui;
  AppState st(ui);
  JobContext job{st};
  st.GCUE = std::make_unique<TCUE>();
  for (int i = 0; i < 4; ++i) {
    TPINST p;
    p.ICOO.T1 = i;
    // Instances 2 and 3 get STATE 4, which marks them for removal; 0 leaves them.
    p.STATE = i >= 2 ? 4 : 0;
    st.PISR.push_back(p);
  }
  EXPECT_TRUE(DELSPI(st));
  ASSERT_EQ(st.PISR.size(), 2u);
  EXPECT_EQ(st.PISR[0].ICOO.T1, 0);
  EXPECT_EQ(st.PISR[1].ICOO.T1, 1);
  st.PISR[0].STATE = 4;
  st.GCUE.reset();
  // DELSPI refuses while GCUE is null and returns false, even though an instance is marked.
  EXPECT_FALSE(DELSPI(st));  // nothing without a visualization
}

}  // namespace
