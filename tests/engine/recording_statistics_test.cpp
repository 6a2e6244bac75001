// Recording times and sound pressure levels of small recordings with known
// levels and times: the tables of the day and of the period, recordings past
// midnight and longer than a day, and the files written.
#include "analytics/recording_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "commands/settings_table.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/job.h"
#include "temp_dir.h"
#include "util/text_file.h"

using namespace stridula;
using stridula::testing::filesBelow;
using stridula::testing::localTime;
using stridula::testing::readFileBytes;
using stridula::testing::ScriptedUI;
using stridula::testing::setMtime;
using stridula::testing::TempDir;

namespace {

// At 1000 frames per second a piece of s seconds has s * 1000 samples, so 1.25 s is 1250 samples.
constexpr int kSps = 1000;
// A 16-bit sample of amplitude a is a * 65536 in the common units; with the
// calibration 1/65536 its level is 20 log10(a) dB: 100 is 40 dB, 1000 60 dB.
constexpr std::int32_t kUnit = 65536;

struct Piece {
  double seconds;
  std::int32_t amplitude;  // 16-bit
};

struct LevelsFixture : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};
  JobContext job{st};

  void SetUp() override {
    ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    // The calibration cancels kUnit, so a 16-bit amplitude a reads as 20 log10(a) dB.
    st.GCCAL = 1.0 / kUnit;
  }

  // A recording of constant pieces whose last write (its end) is the given
  // local time (whole even seconds: the stored time's resolution).
  void record(const std::string& name, const std::vector<Piece>& pieces, const timespec& end, int sps = kSps,
              int channels = 1) {
    TLONGINTA samples;
    for (const Piece& p : pieces)
      samples.insert(samples.end(), static_cast<std::size_t>(std::llround(p.seconds * sps)), p.amplitude * kUnit);
    const std::string path = st.GPR.WAVEDIR.str() + name;
    // Every channel gets a copy of the same samples, so each channel's results should match.
    ASSERT_TRUE(stridula::testing::writeWave(path, sps, 16, 1, std::vector<TLONGINTA>(channels, samples)));
    // Only the end time is set; each expected start below is that time minus the file's length.
    ASSERT_TRUE(setMtime(path, end));
  }

  // msPerN is the interval length in milliseconds; the tables come back even when the call fails,
  // though the EXPECT then fails.
  LevelTables levels(const std::vector<std::string>& waves, std::int64_t msPerN) {
    LevelTables t;
    EXPECT_TRUE(DBPERIVDATETIME(st, waves, msPerN, 1, t));
    return t;
  }
};

TEST_F(LevelsFixture, WindowsOfAFileAreEqualParts) {
  // 2.5 s in two windows of 1.25 s; 3.5 s in four of 0.875 s. Each piece of
  // a different level fills one window.
  record("a.wav", {{1.25, 100}, {1.25, 1000}}, localTime(2026, 6, 1, 10, 0, 4));
  record("b.wav", {{0.875, 100}, {0.875, 1000}, {0.875, 100}, {0.875, 1000}}, localTime(2026, 6, 2, 10, 0, 4));
  record("c.wav", {{0.3, 1000}}, localTime(2026, 6, 3, 10, 0, 4));  // shorter than half an interval: one window
  const LevelTables t = levels({"a.wav", "b.wav", "c.wav"}, 1000);
  // One-second intervals give 86400 rows a day, and the files span three days, so the period table
  // has three days of rows.
  ASSERT_EQ(t.nPerDay, 86400);
  ASSERT_EQ(t.scope.ntotal, 3 * 86400);
  // a.wav starts at 10:00:01.500, b.wav at 10:00:00.500, c.wav at 10:00:03.700.
  const std::int64_t a = 36001, b = 86400 + 36000, c = 2 * 86400 + 36003;
  // Windows land in the row of their start. a.wav's windows start at 1.5 s and 2.75 s past
  // 10:00:00, rows 36001 and 36002, leaving 36003 empty; b.wav's four start at 0.5, 1.375, 2.25
  // and 3.125 s, rows 36000 to 36003.
  const std::vector<std::pair<std::int64_t, float>> rows = {{a, 40},     {a + 1, 60}, {a + 2, 0},  {b, 40},
                                                            {b + 1, 60}, {b + 2, 40}, {b + 3, 60}, {c, 60}};
  for (const auto& [row, db] : rows) {
    EXPECT_NEAR(t.ofPeriod[static_cast<std::size_t>(row)].peak, db, 1e-3) << row;
    EXPECT_NEAR(t.ofPeriod[static_cast<std::size_t>(row)].average, db, 1e-3) << row;
  }
  // The two columns count files by peak level and by highest interval level, with one 60 dB piece
  // in every file.
  EXPECT_EQ(t.histogram[60][0], 3);  // every file's peak is 60 dB
  EXPECT_EQ(t.histogram[60][1], 3);
}

TEST_F(LevelsFixture, ARecordingFromAnIntervalStartFillsThatInterval) {
  // 10:00:03.000 to 10:00:06.000 at 40, 60 and 40 dB, in one-second
  // intervals: the levels and the recorded time stand in the rows of
  // 10:00:03, :04 and :05, none in 10:00:02 (an odd second's start).
  record("on.wav", {{1, 100}, {1, 1000}, {1, 100}}, localTime(2026, 6, 1, 10, 0, 6));
  // A whole-second start fills whole intervals, so each second's level stays in its own row.
  const LevelTables t = levels({"on.wav"}, 1000);
  const std::vector<std::pair<std::size_t, float>> rows = {
      {36002, 0}, {36003, 40}, {36004, 60}, {36005, 40}, {36006, 0}};
  for (const auto& [row, db] : rows) {
    EXPECT_NEAR(t.ofDay[row].peak, db, 1e-3) << row;
    EXPECT_NEAR(t.ofPeriod[row].peak, db, 1e-3) << row;
  }

  const std::string out = st.GPR.EXPORTDIR.str() + "Times/";
  ASSERT_TRUE(RECORDINGTIMES2CSV(st, 1000, {"on.wav"}, out));
  const auto ofDay = readTextLines(out + "Recording duration vs time.csv");
  ASSERT_TRUE(ofDay);
  ASSERT_EQ(ofDay->size(), 86401u);
  // Columns are duration in seconds and in milliseconds; the second before the recording holds
  // none.
  EXPECT_EQ((*ofDay)[36003], "10:00:02.000,0.00000000,0");
  EXPECT_EQ((*ofDay)[36004], "10:00:03.000,1.00000000,1000");
  EXPECT_EQ((*ofDay)[36006], "10:00:05.000,1.00000000,1000");
  EXPECT_EQ((*ofDay)[36007], "10:00:06.000,0.00000000,0");
  const auto ofPeriod = readTextLines(out + "Recording duration vs date time.csv");
  ASSERT_TRUE(ofPeriod);
  // The period file writes dates day first with a two-digit year, so 1 June 2026 reads 01/06/26.
  EXPECT_EQ((*ofPeriod)[36003], "01/06/26 10:00:02.000,0.00000000,0");
  EXPECT_EQ((*ofPeriod)[36004], "01/06/26 10:00:03.000,1.00000000,1000");
}

TEST_F(LevelsFixture, AveragesOverDaysAndTheHighestOfADay) {
  record("d1.wav", {{60, 100}}, localTime(2026, 6, 1, 12, 1, 0));
  record("d2.wav", {{60, 1000}}, localTime(2026, 6, 2, 12, 1, 0));
  record("d3.wav", {{60, 3162}}, localTime(2026, 6, 3, 12, 1, 0));  // 70 dB
  record("d2b.wav", {{60, 316}}, localTime(2026, 6, 2, 12, 1, 0));  // 50 dB, the same minute as d2
  // Row 720 is 12:00 in one-minute intervals (12 * 60).
  const std::size_t noon = 720;
  LevelTables two = levels({"d1.wav", "d2.wav"}, 60000);
  EXPECT_NEAR(two.ofDay[noon].average, 50, 1e-3);
  EXPECT_NEAR(two.ofDay[noon].peak, 60, 1e-3);
  // The period table keeps each day apart: June 1 noon is d1's 40 dB, June 2 noon is d2's 60 dB.
  EXPECT_NEAR(two.ofPeriod[noon].average, 40, 1e-3);
  EXPECT_NEAR(two.ofPeriod[1440 + noon].average, 60, 1e-3);
  LevelTables three = levels({"d1.wav", "d2.wav", "d3.wav", "d2b.wav"}, 60000);
  // (40 + 60) / 2 = 50, then (50 + 70) / 2 = 60, then (60 + 50) / 2 = 55.
  EXPECT_NEAR(three.ofDay[noon].average, 55, 1e-2);
  // Two files in the same minute of the same day keep the higher level, not their mean.
  EXPECT_NEAR(three.ofPeriod[1440 + noon].average, 60, 1e-3);  // the higher of d2 and d2b
}

TEST_F(LevelsFixture, PastMidnightAndLongerThanADay) {
  // 23:58:40 for three minutes, one-minute intervals.
  record("late.wav", {{180, 1000}}, localTime(2026, 6, 2, 0, 1, 40));
  const LevelTables late = levels({"late.wav"}, 60000);
  std::vector<std::int64_t> dayRows, periodRows;
  for (std::size_t i = 0; i < late.ofDay.size(); ++i)
    if (late.ofDay[i].peak != 0) dayRows.push_back(static_cast<std::int64_t>(i));
  for (std::size_t i = 0; i < late.ofPeriod.size(); ++i)
    if (late.ofPeriod[i].peak != 0) periodRows.push_back(static_cast<std::int64_t>(i));
  // In the day table the three rows end at the last row 1439 instead of one of them wrapping to
  // row 0.
  EXPECT_EQ(dayRows, (std::vector<std::int64_t>{1437, 1438, 1439}));  // moved back
  // In the period table the third window crosses into June 2, row 1440.
  EXPECT_EQ(periodRows, (std::vector<std::int64_t>{1438, 1439, 1440}));

  // 25 hours at 10 frames per second in hourly windows: the day is full
  // from its first row, the period holds every window.
  record("long.wav", {{25 * 3600, 1000}}, localTime(2026, 6, 2, 1, 0, 0), 10);
  const LevelTables lasting = levels({"long.wav"}, 3600000);
  ASSERT_EQ(lasting.ofDay.size(), 24u);
  for (const LevelRow& r : lasting.ofDay) EXPECT_NEAR(r.peak, 60, 1e-3);
  std::int64_t filled = 0;
  for (const LevelRow& r : lasting.ofPeriod) filled += r.peak != 0;
  EXPECT_EQ(filled, 25);
}

TEST_F(LevelsFixture, SilentFilesWriteZerosAndTheirHistogramRow) {
  record("quiet.wav", {{2, 0}}, localTime(2026, 6, 1, 8, 0, 0));
  const std::string out = st.GPR.EXPORTDIR.str() + "SPL/";
  ASSERT_TRUE(ACTIVITYSTATISTICS2CSV(st, 1000, 1, {"quiet.wav"}, out));
  EXPECT_EQ(readFileBytes(out + "Channel 1 summary.txt"),
            "Channel number: 1\r\nFiles analyzed: 1\r\nSPL Average (dB): 0.00000000\r\nSPL Peak (dB): "
            "0.00000000\r\n");
  const auto histogram = readTextLines(out + "Channel 1 SPL (dB) Distribution in Files.csv");
  ASSERT_TRUE(histogram);
  // Header plus one line for each whole dB from 0 to 199.
  ASSERT_EQ(histogram->size(), 201u);
  EXPECT_EQ((*histogram)[0], "dB,Files with Peak-Level (dB),Files with Maximum-Interval-Level (dB)");
  // A silent file counts in the 0 dB line of both columns.
  EXPECT_EQ((*histogram)[1], "0,1,1");
  EXPECT_EQ((*histogram)[200], "199,0,0");
  const auto ofDay = readTextLines(out + "Channel 1 SPL vs time.csv");
  ASSERT_TRUE(ofDay);
  ASSERT_EQ(ofDay->size(), 86401u);
  EXPECT_EQ((*ofDay)[0], "Time,SPL Peak (dB),SPL Average (dB)");
  EXPECT_EQ((*ofDay)[28799], "07:59:58.000,0.00000000,0.00000000");
  const auto ofPeriod = readTextLines(out + "Channel 1 SPL vs date time.csv");
  ASSERT_TRUE(ofPeriod);
  // The period table starts at midnight of the first file's day.
  EXPECT_EQ((*ofPeriod)[1], "01/06/26 00:00:00.000,0.00000000,0.00000000");
}

TEST_F(LevelsFixture, TheCommandWritesEachChannelAndRefusesMixedLists) {
  // Same level and length as mono.wav but two channels, so the two files disagree in channel
  // count.
  record("st.wav", {{1, 1000}}, localTime(2026, 6, 1, 8, 0, 0), kSps, 2);
  record("mono.wav", {{1, 1000}}, localTime(2026, 6, 1, 9, 0, 0));
  const SettingsTable settings{{"Interval length (ms)", "60000", {}}};
  // Each queued input answers the output folder question with a folder name under the export
  // folder.
  ui.inputs.push_back("Mixed");
  EXPECT_FALSE(ACTIVITYSTATISTICS(st, job, {"st.wav", "mono.wav"}, settings));
  EXPECT_EQ(ui.messages.back(), "Error: Inconsistent number of channels!");
  // The channel-count check refuses before the output folder is created.
  EXPECT_FALSE(std::filesystem::exists(st.GPR.EXPORTDIR.str() + "Mixed"));

  ui.inputs.push_back("Stereo");
  ASSERT_TRUE(ACTIVITYSTATISTICS(st, job, {"st.wav"}, settings));
  // Each channel gets four files: distribution, levels against date time, levels against time and
  // a summary.
  EXPECT_EQ(filesBelow(st.GPR.EXPORTDIR.str() + "Stereo"),
            (std::vector<std::string>{"Channel 1 SPL (dB) Distribution in Files.csv", "Channel 1 SPL vs date time.csv",
                                      "Channel 1 SPL vs time.csv", "Channel 1 summary.txt",
                                      "Channel 2 SPL (dB) Distribution in Files.csv", "Channel 2 SPL vs date time.csv",
                                      "Channel 2 SPL vs time.csv", "Channel 2 summary.txt"}));
  // Single-precision levels: 60 dB reads 60.00000381.
  const auto summary = readTextLines(st.GPR.EXPORTDIR.str() + "Stereo/Channel 2 summary.txt");
  ASSERT_TRUE(summary);
  ASSERT_EQ(summary->size(), 4u);
  EXPECT_EQ((*summary)[0], "Channel number: 2");
  EXPECT_EQ((*summary)[2].substr(0, 25), "SPL Average (dB): 60.0000");
  EXPECT_EQ((*summary)[3].substr(0, 22), "SPL Peak (dB): 60.0000");

  // A fraction, zero and a word are each refused, with the same message.
  for (const char* bad : {"1.5", "0", "minute"}) {
    ui.inputs.push_back("Bad");
    EXPECT_FALSE(ACTIVITYSTATISTICS(st, job, {"st.wav"}, {{"Interval length (ms)", bad, {}}})) << bad;
    EXPECT_EQ(ui.messages.back(), "Settings wrong!");
  }
  EXPECT_FALSE(ACTIVITYSTATISTICS(st, job, {"st.wav"}, settings));  // the folder question cancelled

  // A stop after the first file writes nothing.
  ui.onEvents = [this] {
    // Runs while the command reports progress; once one file is reported done, everything is
    // stopped.
    if (!ui.progress.empty() && ui.progress.back().processedFiles == 1) st.stopAll();
  };
  ui.inputs.push_back("Stopped");
  // Listing the file twice leaves a second file to be stopped before.
  EXPECT_FALSE(ACTIVITYSTATISTICS(st, job, {"st.wav", "st.wav"}, settings));
  // A stopped run leaves the output folder empty, with no partial files.
  EXPECT_TRUE(filesBelow(st.GPR.EXPORTDIR.str() + "Stopped").empty());
}

TEST_F(LevelsFixture, RecordingTimesFiles) {
  // 600 s ending 00:05 on June 2 runs from 23:55 on June 1, so it crosses midnight.
  record("a.wav", {{600, 0}}, localTime(2026, 6, 2, 0, 5, 0));  // 23:55 .. 00:05
  record("b.wav", {{1, 0}}, localTime(2026, 6, 2, 0, 40, 2));   // 00:40:01 .. 00:40:02
  const std::string out = st.GPR.EXPORTDIR.str() + "Times/";
  // A listed file that is missing has a row of zero times and takes no part
  // in the period.
  ASSERT_TRUE(RECORDINGTIMES2CSV(st, 600000, {"a.wav", "b.wav", "gone.wav"}, out));
  EXPECT_EQ(readFileBytes(out + "Recording times.csv"),
            "Audio File,Start,Stop,Length (sec)\r\n"
            "a.wav,01/06/26 23:55:00.000,02/06/26 00:05:00.000,600.00000000\r\n"
            "b.wav,02/06/26 00:40:01.000,02/06/26 00:40:02.000,1.00000000\r\n"
            "gone.wav,30/12/99 00:00:00.000,30/12/99 00:00:00.000,0.00000000\r\n");
  // Only the two files that exist add to the size, though the count in the overview is three.
  const auto bytes = std::filesystem::file_size(st.GPR.WAVEDIR.str() + "a.wav") +
                     std::filesystem::file_size(st.GPR.WAVEDIR.str() + "b.wav");
  EXPECT_EQ(readFileBytes(out + "Audio files overview.csv"), "Number of audio files,3\r\nTotal size (Bytes)," +
                                                                 std::to_string(bytes) +
                                                                 "\r\nTotal recording time (sec),601.0000\r\n");
  const auto ofDay = readTextLines(out + "Recording duration vs time.csv");
  ASSERT_TRUE(ofDay);
  // 600000 ms intervals give 144 rows a day, plus the header line.
  ASSERT_EQ(ofDay->size(), 145u);
  EXPECT_EQ((*ofDay)[0], "Time,Duration (sec),Duration (ms)");
  // Row 00:00 holds a.wav's five minutes after midnight and row 23:50 its five before, 300 s each.
  EXPECT_EQ((*ofDay)[1], "00:00:00.000,300.00000000,300000");
  EXPECT_EQ((*ofDay)[5], "00:40:00.000,1.00000000,1000");
  EXPECT_EQ((*ofDay)[144], "23:50:00.000,300.00000000,300000");
  const auto ofPeriod = readTextLines(out + "Recording duration vs date time.csv");
  ASSERT_TRUE(ofPeriod);
  // The period covers June 1 and June 2, 288 rows plus the header.
  ASSERT_EQ(ofPeriod->size(), 289u);
  EXPECT_EQ((*ofPeriod)[0], "Date Time,Duration (sec),Duration (ms)");
  EXPECT_EQ((*ofPeriod)[1], "01/06/26 00:00:00.000,0.00000000,0");
  EXPECT_EQ((*ofPeriod)[144], "01/06/26 23:50:00.000,300.00000000,300000");
  EXPECT_EQ((*ofPeriod)[145], "02/06/26 00:00:00.000,300.00000000,300000");
  EXPECT_EQ((*ofPeriod)[149], "02/06/26 00:40:00.000,1.00000000,1000");
}

}  // namespace
