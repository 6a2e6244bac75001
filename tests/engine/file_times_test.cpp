/*
 * Checks how recording times are read from WAVE files: the length from the frame count and sample
 * rate, the file's write time, and the start time as write time less the length, all as local-time
 * DateTime day numbers. The fixture sets TZ to a zone with daylight saving before each test and
 * restores it afterwards, so local conversions give fixed results. Each test writes WAVE bytes
 * with monoWave and sets the file's mtime with setLocalMtime before querying.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "audio/file_times.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"
#include "util/files.h"

namespace stridula {
namespace {

using namespace std::chrono;
using testing::ScriptedUI;
using testing::TempDir;

// Packs v low byte first, e.g. le32(16) gives the bytes 0x10, 0, 0, 0.
std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// Canonical 16-bit mono WAVE file with `frames` sample frames.
std::string monoWave(std::uint32_t sps, std::uint32_t frames) {
  // Each 16-bit mono frame takes two bytes; the RIFF size counts "WAVE", the 24-byte fmt chunk and
  // the 8-byte data header (36) plus the data.
  const std::uint32_t bytes = frames * 2;
  return "RIFF" + le32(36 + bytes) + "WAVEfmt " + le32(16) + std::string("\x01\x00\x01\x00", 4) + le32(sps) +
         le32(sps * 2) + std::string("\x02\x00\x10\x00", 4) + "data" + le32(bytes) + std::string(bytes, '\0');
}

// DateTime of 2021-07-01 (a summer day, DST in effect in Berlin) and 2021-01-01.
constexpr double kJuly1 = 44378;
constexpr double kJan1 = 44197;
constexpr double kOneSecond = 1.0 / 86400;
constexpr double kTolerance = 1e-9;  // about 0.1 ms

// Runs each test in a zone with daylight saving time.
class FileTimesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps any earlier TZ so TearDown can put it back, or unset it if there was none.
    if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
    setenv("TZ", "Europe/Berlin", 1);
    // tzset makes mktime and the local conversions use the zone just set.
    tzset();
    st.GPR.WAVEDIR = dir.dir();
  }
  void TearDown() override {
    if (savedTz_)
      setenv("TZ", savedTz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // Sets a file's mtime to a local wall-clock time on 2021-07-01.
  void setLocalMtime(const std::string& path, int hour, int min, int sec, long nanos) {
    std::tm lt{};
    lt.tm_year = 121;
    lt.tm_mon = 6;
    lt.tm_mday = 1;
    lt.tm_hour = hour;
    lt.tm_min = min;
    lt.tm_sec = sec;
    // -1 lets mktime decide whether daylight saving applies, so noon on 1 July is taken as summer
    // time.
    lt.tm_isdst = -1;
    // Access and modification times are both set, with their nanoseconds.
    const timespec times[2] = {{std::mktime(&lt), nanos}, {std::mktime(&lt), nanos}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  TempDir dir;
  ScriptedUI ui;
  AppState st{ui};

 private:
  std::optional<std::string> savedTz_;
};

TEST_F(FileTimesTest, TenSecondRecordingWrittenAtNoonPlusTenStartsAtNoon) {
  // 80000 frames at 8000 Hz last 10 s, so a write time of 12:00:10 gives a start of 12:00:00,
  // which is kJuly1 + 0.5.
  setLocalMtime(dir.write("rec.wav", monoWave(8000, 80000)), 12, 0, 10, 0);
  EXPECT_DOUBLE_EQ(FILELENGTHSEC(st, "rec.wav"), 10.0);
  EXPECT_DOUBLE_EQ(FILELENGTHMS(st, "rec.wav"), 10000.0);
  EXPECT_NEAR(FILEWRITETIME(st, "rec.wav"), kJuly1 + 0.5 + 10 * kOneSecond, kTolerance);
  EXPECT_NEAR(FILETIME0(st, "rec.wav"), kJuly1 + 0.5, kTolerance);
}

TEST_F(FileTimesTest, WriteTimeHasTwoSecondResolution) {
  // 12:00:11.7 is read as 12:00:10, the even second at or below it.
  setLocalMtime(dir.write("odd.wav", monoWave(8000, 8)), 12, 0, 11, 700'000'000);
  EXPECT_NEAR(FILEWRITETIME(st, "odd.wav"), kJuly1 + 0.5 + 10 * kOneSecond, kTolerance);
}

TEST_F(FileTimesTest, StartTimeSubtractsWholeMillisecondsRoundedToEven) {
  // 20 frames at 8000 Hz last 2.5 ms, which rounds to 2 ms (not 3)
  setLocalMtime(dir.write("short.wav", monoWave(8000, 20)), 12, 0, 10, 0);
  EXPECT_NEAR(FILETIME0(st, "short.wav"), kJuly1 + 0.5 + 10 * kOneSecond - 2.0 / 86'400'000, 1e-10);
  // 28 frames last 3.5 ms, which rounds to 4 ms
  setLocalMtime(dir.write("short2.wav", monoWave(8000, 28)), 12, 0, 10, 0);
  EXPECT_NEAR(FILETIME0(st, "short2.wav"), kJuly1 + 0.5 + 10 * kOneSecond - 4.0 / 86'400'000, 1e-10);
}

// A file with no valid header still has a write time but no length, so its start time is 0, as for
// a missing file.
TEST_F(FileTimesTest, MissingOrUnreadableFilesGiveZero) {
  dir.write("junk.wav", "no header here");
  EXPECT_EQ(FILEWRITETIME(st, "gone.wav"), 0);
  EXPECT_EQ(FILETIME0(st, "gone.wav"), 0);
  EXPECT_EQ(FILELENGTHSEC(st, "gone.wav"), 0);
  EXPECT_GT(FILEWRITETIME(st, "junk.wav"), 0);
  EXPECT_EQ(FILETIME0(st, "junk.wav"), 0);
  EXPECT_EQ(FILELENGTHMS(st, "junk.wav"), 0);
}

TEST_F(FileTimesTest, DateTimeIsLocalTimeAcrossDaylightSaving) {
  struct Case {
    sys_seconds utc;
    double local;
  };
  // 10:00 UTC is 12:00 local in July (UTC+2) and 11:00 in January (UTC+1).
  const Case cases[] = {
      {sys_days{2021y / July / 1} + 10h, kJuly1 + 12.0 / 24},    // CEST, UTC+2
      {sys_days{2021y / January / 1} + 10h, kJan1 + 11.0 / 24},  // CET, UTC+1
  };
  for (const auto& c : cases) {
    const system_clock::time_point tp{c.utc};
    EXPECT_NEAR(toDateTime(tp), c.local, kTolerance);
    EXPECT_EQ(time_point_cast<milliseconds>(fromDateTime(c.local)), time_point_cast<milliseconds>(tp));
  }
  // An added 1234 ms survives the round trip through DateTime at millisecond precision.
  const auto withMs = system_clock::time_point{sys_days{2021y / July / 1} + 10h + 1234ms};
  EXPECT_EQ(time_point_cast<milliseconds>(fromDateTime(toDateTime(withMs))), withMs);
}

}  // namespace
}  // namespace stridula
