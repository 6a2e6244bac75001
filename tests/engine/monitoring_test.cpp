// The monitoring cycle without a device: recordings placed in "Monitoring\"
// are taken newest first, band-passed, moved, scanned, stored and kept or
// deleted; the retention limit deletes the oldest recordings without hits first.
#include <gtest/gtest.h>

#include <filesystem>

#include "audio/recording_output.h"
#include "call_fixtures.h"
#include "commands/settings_table.h"
#include "files/object_files.h"
#include "monitoring/monitor_cycle.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"
#include "util/files.h"

namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

struct MonitorFixture : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};
  JobContext job{st};
  std::string monitoring, analyzed;
  const std::string older = "2026 01 01 - 00 00 10.000.wav", newer = "2026 01 01 - 00 00 20.000.wav",
                    quiet = "2026 01 01 - 00 00 30.000.wav";

  void SetUp() override {
    ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    ASSERT_TRUE(createMonitoringFolders(st));
    monitoring = st.GPR.WAVEDIR.str() + "Monitoring/";
    analyzed = monitoring + "Analyzed/";
    EXPECT_TRUE(fs::is_directory(monitoring + "Input"));
    stridula::testing::writeCalls(tmp, "calls.wav");
    TTERMINAL t = stridula::testing::callTerminal(tmp.dir(), "calls.wav", "call.trm");
    ASSERT_TRUE(WRITETERMINAL(st, "call.trm", t));
  }

  void place(const std::string& name, const std::vector<double>& calls, std::uint32_t seed) {
    stridula::testing::writeCalls(tmp, "P/Waves/Monitoring/" + name, seed, calls);
  }

  MonitorSettings settings(bool keepAll) {
    SettingsTable vle;
    vle.add({"Save Mode",
             keepAll ? "All Recordings" : "Annotated Recordings Only",
             {"All Recordings", "Annotated Recordings Only"}});
    return monitorSettings(st, {"call.trm"}, {}, vle);
  }
};

}  // namespace

TEST_F(MonitorFixture, NewestFirstKeepingOnlyAnnotatedRecordings) {
  place(older, {1.0, 2.5}, 11);
  place(newer, {4.0}, 12);
  place(quiet, {}, 13);
  const auto mtime = fileModificationTime(monitoring + newer);
  const MonitorSettings s = settings(false);
  ASSERT_TRUE(s.bandpass);  // the default: each recording band-passed in place before the scan
  std::int64_t hits = 0;
  EXPECT_EQ(monitorPass(st, job, s, &hits), quiet);  // the newest first; no hits: deleted
  EXPECT_FALSE(fs::exists(analyzed + quiet));
  EXPECT_EQ(hits, 0);
  EXPECT_EQ(monitorPass(st, job, s, &hits), newer);
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(monitorPass(st, job, s, &hits), older);
  EXPECT_EQ(hits, 3);
  EXPECT_EQ(monitorPass(st, job, s, &hits), "");  // nothing left waiting
  EXPECT_EQ(stridula::testing::filesBelow(analyzed), (std::vector<std::string>{older, newer}));
  // the filtered recording keeps the time of the recording before filtering
  const auto after = fileModificationTime(analyzed + newer);
  ASSERT_TRUE(mtime && after);
  EXPECT_EQ(after->tv_sec, mtime->tv_sec);
  // one table per recording with hits, named by its count
  const auto tables = stridula::testing::filesBelow(st.GPR.TISRDIR.str() + "Monitoring");
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_NE(tables[0].find("n_2.csv"), std::string::npos);
  EXPECT_NE(tables[1].find("n_1.csv"), std::string::npos);
  EXPECT_TRUE(hasMonitoringTables(st, older));
  EXPECT_FALSE(hasMonitoringTables(st, quiet));
}

TEST_F(MonitorFixture, AllRecordingsKeepsRecordingsWithoutHitsAndWritesNoTableForThem) {
  place(quiet, {}, 13);
  EXPECT_EQ(monitorPass(st, job, settings(true)), quiet);
  EXPECT_TRUE(fs::exists(analyzed + quiet));
  EXPECT_TRUE(stridula::testing::filesBelow(st.GPR.TISRDIR.str()).empty());
}

TEST_F(MonitorFixture, ARecordingBeingWrittenIsLeftForALaterPass) {
  place(newer, {4.0}, 12);
  {
    RecordingWriteLock lock(monitoring + newer);
    ASSERT_TRUE(lock.locked());
    EXPECT_EQ(monitorPass(st, job, settings(true)), "");
  }
  EXPECT_EQ(monitorPass(st, job, settings(true)), newer);
}

TEST_F(MonitorFixture, RetentionDeletesTheOldestWithoutHitsFirst) {
  const std::string names[] = {"2026 01 01 - 00 00 01.000.wav", "2026 01 01 - 00 00 02.000.wav",
                               "2026 01 01 - 00 00 03.000.wav", "2026 01 01 - 00 00 04.000.wav"};
  place(names[0], {1.0}, 21);  // oldest, with a hit
  place(names[1], {}, 22);
  place(names[2], {}, 23);
  place(names[3], {2.0}, 24);
  const MonitorSettings s = settings(true);
  for (int i = 0; i < 4; ++i) ASSERT_FALSE(monitorPass(st, job, s).empty());
  const std::int64_t one = static_cast<std::int64_t>(fs::file_size(analyzed + names[0]));
  EXPECT_TRUE(applyRetention(st, 0).empty());        // no limit
  EXPECT_TRUE(applyRetention(st, 4 * one).empty());  // within the limit
  // room for two: both without hits go, oldest first
  EXPECT_EQ(applyRetention(st, 2 * one + 10), (std::vector<std::string>{names[1], names[2]}));
  // room for one: then the oldest with hits
  EXPECT_EQ(applyRetention(st, one + 10), (std::vector<std::string>{names[0]}));
  EXPECT_EQ(stridula::testing::filesBelow(analyzed), (std::vector<std::string>{names[3]}));
}

TEST(Monitoring, RefusesToStartWithoutTerminalsAndPredicates) {
  ScriptedUI ui;
  AppState st(ui);
  JobContext job{st};
  EXPECT_FALSE(MONCREATESR(st, job, {}, {}, SettingsTable{}));
  EXPECT_FALSE(st.GMON.load());
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back(), "Settings wrong!");
}
