/*
 * Exercises the audio extraction and calibration commands against real files in a temporary
 * directory: splitting channels, cutting sample ranges and clock-time windows, converting raw
 * data, band-passing a cue or a view selection, reading calibration levels and the batch command
 * registry. Each fixture test gets a fresh directory, scripted UI, AppState and JobContext; the
 * UI's queued inputs answer prompts and its recorded messages are checked after failures. Sources
 * carry known ramps or tones and a set modification time, so output samples and output times can
 * be compared exactly.
 */
#include "processing/extraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "audio/recording_output.h"
#include "audio_fixtures.h"
#include "batch/all_commands.h"
#include "calibration/calibration.h"
#include "commands/registry.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "temp_dir.h"
#include "util/files.h"

namespace stridula {
namespace {

namespace fs = std::filesystem;
using stridula::testing::localTime;
using stridula::testing::mtimeOf;
using stridula::testing::nanosOf;
using stridula::testing::readTrack;
using stridula::testing::ScriptedUI;
using stridula::testing::setMtime;
using stridula::testing::TempDir;
using stridula::testing::tones;
using stridula::testing::writeWave;

// Each value is shifted into the upper 16 bits, the layout the tests expect back when reading a
// 16-bit track; ramp(3, -500, 3) holds -500, -497 and -494, each shifted left by 16.
TLONGINTA ramp(std::int64_t n, std::int32_t start, std::int32_t step) {
  TLONGINTA t(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i)
    t[static_cast<std::size_t>(i)] = (start + static_cast<std::int32_t>(i) * step) << 16;
  return t;
}

// Half-open range [first, end); both bounds must lie within t.
TLONGINTA slice(const TLONGINTA& t, std::int64_t first, std::int64_t end) {
  return TLONGINTA(t.begin() + first, t.begin() + end);
}

// Members are built in declaration order, so ui must precede st and st must precede job, which is
// constructed from it.
class ExtractionTest : public ::testing::Test {
 protected:
  // Points both the wave and settings folders at the temporary directory; the 16-bit stereo, 1000
  // Hz, offset 0 format is what the raw-data test relies on.
  void SetUp() override {
    st.GPR.WAVEDIR = dir.dir();
    st.GPR.SETDIR = dir.dir();
    st.GPR.FORMATCODE = 1, st.GPR.BPS = 16, st.GPR.NOC = 2, st.GPR.SPS = 1000, st.GPR.OFFSET = 0;
  }
  std::string path(const std::string& rel) const { return dir.dir() + rel; }

  TempDir dir;
  ScriptedUI ui;
  AppState st{ui};
  JobContext job{st};
  const TLONGINTA left = ramp(1000, 0, 1);
  // Runs from -500 to 2497, which still fits in 16 bits, and differs from left so a swapped
  // channel is caught.
  const TLONGINTA right = ramp(1000, -500, 3);
  const timespec ended = localTime(2022, 8, 9, 12, 0, 0);
};

TEST_F(ExtractionTest, SplitTracksWritesEveryChannelWithTheSourceTime) {
  ASSERT_TRUE(writeWave(path("sub/a.wav"), 1000, 16, 1, {left, right}));
  ASSERT_TRUE(setMtime(path("sub/a.wav"), ended));
  // Answers the directory prompt with "Parts"; a missing entry stands for a cancelled prompt.
  ui.inputs = {std::string("Parts")};
  // Command paths use backslashes relative to the wave folder; the text file in the list does not
  // make the command fail.
  ASSERT_TRUE(SPLITTRACKS(st, job, {"sub\\a.wav", "sub\\readme.txt"}));
  EXPECT_EQ(ui.prompts, std::vector<std::string>{"Output Directory |Directory Name|Separated Tracks"});
  TWH wh;
  EXPECT_EQ(readTrack(st, "Parts\\a_Channel1.wav", 1, &wh), left);
  EXPECT_EQ(wh.NOC, 1);
  EXPECT_EQ(readTrack(st, "Parts\\a_Channel2.wav", 1), right);
  for (const char* f : {"Parts/a_Channel1.wav", "Parts/a_Channel2.wav"})
    EXPECT_EQ(nanosOf(mtimeOf(path(f))), nanosOf(ended)) << f;

  // After the cancel, Parts still holds only the two files from the first run.
  ui.inputs = {std::nullopt};  // cancelled: nothing is written
  EXPECT_FALSE(SPLITTRACKS(st, job, {"sub\\a.wav"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(path("Parts")), fs::directory_iterator{}), 2);
}

TEST_F(ExtractionTest, SectionsAreClampedAndCarryTheEndOfTheirLastFrame) {
  ASSERT_TRUE(writeWave(path("a.wav"), 1000, 16, 1, {left, right}));
  ASSERT_TRUE(setMtime(path("a.wav"), ended));
  const TWH wh = canonicalWaveHeader(1, 1000, 2, 16, 1000);
  struct Case {
    std::int64_t lt1, lt2;
    int cch;
    bool all;
    std::int64_t first, end;
  };
  // At 1000 Hz, lt1 and lt2 are sample indices: -50 is clamped up to 0 and 5000 down to the 1000
  // samples present.
  for (const Case c :
       {Case{100, 300, 2, false, 100, 300}, Case{-50, 20, 1, false, 0, 20}, Case{900, 5000, 1, true, 900, 1000}}) {
    ASSERT_TRUE(EXTRACTWAVEFFT(st, 0, 0, c.lt1, c.lt2, c.cch, wh, c.all, false, "a.wav", "out.wav")) << c.lt1;
    TWH out;
    EXPECT_EQ(readTrack(st, "out.wav", 1, &out), slice(c.cch == 2 ? right : left, c.first, c.end)) << c.lt1;
    EXPECT_EQ(out.NOC, c.all ? 2 : 1);
    if (c.all) {
      EXPECT_EQ(readTrack(st, "out.wav", 2), slice(right, c.first, c.end));
    }
    // One sample lasts 1 ms, so the output is stamped at the end of its last frame; for end 300
    // that is 700 ms before ended.
    EXPECT_EQ(nanosOf(mtimeOf(path("out.wav"))), nanosOf(ended) - (1000 - c.end) * 1'000'000) << c.lt1;
  }
  // An empty range writes nothing and says so.
  ui.messages.clear();
  // A range starting past the last sample and a zero-length range both fail, write nothing and add
  // one message each.
  EXPECT_FALSE(EXTRACTWAVEFFT(st, 0, 0, 1200, 1500, 1, wh, false, false, "a.wav", "none.wav"));
  EXPECT_FALSE(EXTRACTWAVEFFT(st, 0, 0, 300, 300, 1, wh, false, false, "a.wav", "none.wav"));
  EXPECT_FALSE(fs::exists(path("none.wav")));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_NE(ui.messages[0].find("Nothing extracted"), std::string::npos);
  // A missing source is an I/O error.
  EXPECT_FALSE(EXTRACTWAVEFFT(st, 0, 0, 0, 10, 1, wh, false, false, "missing.wav", "none.wav"));
  EXPECT_EQ(ui.messages.back(), "File I/O-Error!");
}

TEST_F(ExtractionTest, RawSourceGivesAValidWaveFile) {
  // Raw 16-bit stereo at the project's settings.
  std::string bytes;
  // Interleaves left then right, each 16-bit sample written low byte first.
  for (std::size_t i = 0; i < left.size(); ++i)
    for (const std::int32_t s : {left[i] >> 16, right[i] >> 16})
      bytes += {static_cast<char>(s), static_cast<char>(s >> 8)};
  dir.write("r.dat", bytes);
  TWEF wef;
  // Frames 10 to 99 of channel 2 are requested, which is why the result equals right sliced from
  // 10 to 100.
  wef.T1 = 10;
  wef.DT = 90;
  wef.CCH = 2;
  ASSERT_TRUE(EXTRACTWAVE(st, "r.dat", "r.wav", wef));
  TWH out;
  EXPECT_EQ(readTrack(st, "r.wav", 1, &out), slice(right, 10, 100));
  EXPECT_EQ(out.FTYPE.str(), "MS PCM (.wav)");
  EXPECT_EQ(out.OFFSET, 44);
  // A 44-byte header plus 90 mono frames of 2 bytes, 224 bytes in all.
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(path("r.wav"))), 44 + 90 * 2);
}

// a.wav covers 11:59:50 to 12:00:00, so a window starting at 11:59:55 begins 5 s, or 5000 samples,
// in; early.wav lies wholly outside the window and yields no file.
TEST_F(ExtractionTest, TimeIntervalsCutTheWindowOutOfEachFile) {
  // 10 s at 1 kHz ending 12:00:00; a second file ending 11:00:00.
  ASSERT_TRUE(writeWave(path("a.wav"), 1000, 16, 1, {ramp(10000, 0, 1)}));
  ASSERT_TRUE(setMtime(path("a.wav"), ended));
  ASSERT_TRUE(writeWave(path("early.wav"), 1000, 16, 1, {ramp(10000, 0, 1)}));
  ASSERT_TRUE(setMtime(path("early.wav"), localTime(2022, 8, 9, 11, 0, 0)));
  SettingsTable vle{{"Start Time", "11:59:55", {}}, {"Stop Time", "12:00:30", {}}};
  ASSERT_TRUE(EXTRACTTIMEINTERVALS(st, job, {"a.wav", "early.wav"}, vle));
  EXPECT_EQ(readTrack(st, "Selected\\a_5000_10000.wav", 1), slice(ramp(10000, 0, 1), 5000, 10000));
  EXPECT_EQ(nanosOf(mtimeOf(path("Selected/a_5000_10000.wav"))), nanosOf(ended));
  EXPECT_EQ(std::distance(fs::directory_iterator(path("Selected")), fs::directory_iterator{}), 1);

  // A window wider than the file gives the whole file; 11:59:52 to 11:59:53.5 maps to samples 2000
  // to 3500.
  SettingsTable whole{{"Start Time", "11:00:00", {}}, {"Stop Time", "12:30:00", {}}};
  ASSERT_TRUE(EXTRACTTIMEINTERVALS(st, job, {"a.wav"}, whole));
  EXPECT_TRUE(fs::exists(path("Selected/a_0_10000.wav")));
  SettingsTable inner{{"Start Time", "11:59:52", {}}, {"Stop Time", "11:59:53.5", {}}};
  ASSERT_TRUE(EXTRACTTIMEINTERVALS(st, job, {"a.wav"}, inner));
  EXPECT_TRUE(fs::exists(path("Selected/a_2000_3500.wav")));

  // An hour of 25 is rejected before any file is read.
  EXPECT_FALSE(
      EXTRACTTIMEINTERVALS(st, job, {"a.wav"}, SettingsTable{{"Start Time", "25:00", {}}, {"Stop Time", "1:00", {}}}));
  EXPECT_EQ(ui.messages.back(), "Settings wrong!");
}

TEST(TimeOfDay, Parses) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> ms;
  };
  // 11:55:00 is 11 × 3600000 + 55 × 60000 = 42900000 ms; two or three fields parse, while a single
  // field, minute 60, four fields, empty text or a suffix give nullopt.
  for (const Case c : {Case{"11:55:00", 42900000}, Case{"0:00", 0}, Case{"23:59:59.5", 86399500},
                       Case{"12", std::nullopt}, Case{"12:60:00", std::nullopt}, Case{"1:2:3:4", std::nullopt},
                       Case{"", std::nullopt}, Case{"11:55:00 PM", std::nullopt}})
    EXPECT_EQ(timeOfDayMs(c.text), c.ms) << c.text;
}

TEST_F(ExtractionTest, SelectionAndVisibleRangeAreBandPassed) {
  // Two equal tones at 8 kHz; only 2000 Hz lies inside the 1000 to 3000 Hz band set below.
  const TLONGINTA t = tones(8000, 8000, {{300, 2e8}, {2000, 2e8}});
  ASSERT_TRUE(writeWave(path("a.wav"), 8000, 32, 1, {t}));
  TCH ch;
  ch.ROOT = "a.wav";
  ch.WH = canonicalWaveHeader(1, 8000, 1, 32, 8000);
  ch.T1 = 0, ch.DT = 8000, ch.F1 = 1000, ch.F2 = 3000, ch.DF = 2000, ch.CCH = 1;
  ASSERT_TRUE(CUE2WAVEBANDPASS(st, ch, "cue.wav", true));
  const TLONGINTA cue = readTrack(st, "cue.wav", 1);
  ASSERT_EQ(cue.size(), t.size());
  // Projects the output onto a sine at each frequency; the 300 Hz part must fall below 1% of the
  // 2000 Hz part.
  double e300 = 0, e2000 = 0;
  for (std::size_t i = 0; i < cue.size(); ++i) {
    e300 += cue[i] * std::sin(2 * std::numbers::pi * 300 * static_cast<double>(i) / 8000);
    e2000 += cue[i] * std::sin(2 * std::numbers::pi * 2000 * static_cast<double>(i) / 8000);
  }
  EXPECT_LT(std::abs(e300), 0.01 * std::abs(e2000));

  // Equal start and end x give an empty selection, which fails and writes no file.
  ViewSelection none{100, 100, 0, 10};
  EXPECT_FALSE(SELECTION2WAVE(st, ch, none, "sel.wav"));
  EXPECT_FALSE(fs::exists(path("sel.wav")));
  // Half the data area's width spans half of the 8000-sample view, so 4000 samples come out.
  const ViewSelection sel{st.geometry.GX0, st.geometry.GX0 + st.geometry.GX / 2, 0, st.geometry.GY};
  ASSERT_TRUE(SELECTION2WAVE(st, ch, sel, "sel.wav"));
  EXPECT_EQ(readTrack(st, "sel.wav", 1).size(), 4000u);
}

TEST(Calibration, FileNamesStateLevels) {
  struct Case {
    const char* name;
    double db;
  };
  // The level is the number directly before "dB", any case, followed by the extension; a directory
  // prefix is ignored, values must lie from 1 to 220, and otherwise -1 is returned.
  for (const Case c :
       {Case{"94dB.wav", 94}, Case{"sub\\104DB.dat", 104}, Case{"1db.wav", 1}, Case{"220db.wav", 220},
        Case{"94 dB.wav", -1}, Case{"0db.wav", -1}, Case{"221db.wav", -1}, Case{"db.wav", -1}, Case{"94dBx.wav", -1}})
    EXPECT_EQ(FILENAME2DB(c.name), c.db) << c.name;
}

TEST_F(ExtractionTest, CalibrationFactorFromReferenceTones) {
  // RMS 2^28: a sine of amplitude 2^28 * sqrt(2), whole periods in every tenth.
  const double amplitude = std::ldexp(1.0, 28) * std::sqrt(2.0);
  ASSERT_TRUE(writeWave(path("94dB.wav"), 8000, 32, 1, {tones(8000, 8000, {{1000, amplitude}})}));
  ASSERT_TRUE(writeWave(path("104dB.wav"), 8000, 32, 1, {tones(8000, 8000, {{1000, amplitude * std::sqrt(10.0)}})}));
  ASSERT_TRUE(writeWave(path("60dB.wav"), 8000, 32, 1, {TLONGINTA(8000, 0)}));
  // 94 dB gives 10^(94/20) = 10^4.7 over RMS 2^28; the 104 dB tone has √10 times that RMS, so it
  // gives the same factor.
  const double expected = std::pow(10.0, 4.7) / std::ldexp(1.0, 28);
  EXPECT_NEAR(CCAL(st, "94dB.wav") / expected, 1.0, 1e-6);
  EXPECT_NEAR(CCAL(st, "104dB.wav") / expected, 1.0, 1e-6);
  EXPECT_NEAR(GETCCAL(st, {"94dB.wav", "104dB.wav"}) / expected, 1.0, 1e-6);
  EXPECT_EQ(CCAL(st, "60dB.wav"), 1.0);  // silence states no factor
  EXPECT_EQ(GETCCAL(st, {}), 1.0);
  // One missing file in the list is enough to give 1.0.
  EXPECT_EQ(GETCCAL(st, {"94dB.wav", "missing94db.wav"}), 1.0);

  // Opening a project applies "csettings.inf" through the installed hook.
  installCalibration(st);
  st.GCF1 = "94dB.wav";
  // The saved settings name a file that does not exist, so the reloaded factor comes from 94dB.wav
  // alone.
  st.GCF2 = "gone\\104dB.wav";  // missing files are left out
  st.calibrationEnabled = true;
  ASSERT_TRUE(SAVECALSETTINGS(st));
  st.GCCAL = kDefaultCalibration;
  ASSERT_TRUE(LOADCALSETTINGS(st));
  EXPECT_NEAR(st.GCCAL / expected, 1.0, 1e-6);
  // Disabling restores the default factor, and loading while disabled keeps it.
  setCalibrationEnabled(st, false);
  EXPECT_EQ(st.GCCAL, kDefaultCalibration);
  ASSERT_TRUE(LOADCALSETTINGS(st));
  EXPECT_EQ(st.GCCAL, kDefaultCalibration);
  // tone.wav states no level, so a warning is shown.
  setCalibrationFile(st, 1, "tone.wav");
  EXPECT_EQ(ui.messages.back(), "Warning: No calibration file or file-naming error!");
  setCalibrationEnabled(st, true);
  EXPECT_EQ(st.GCCAL, 1.0);  // no usable reference

  // A recording named outside the audio folder is refused; nothing changes.
  dir.write("csettings.inf", "94dB.wav\r\n..\\..\\elsewhere.wav\r\n1\r\n");
  st.GCCAL = kDefaultCalibration;
  EXPECT_FALSE(LOADCALSETTINGS(st));
  EXPECT_EQ(ui.messages.back(), "Name not valid: ..\\..\\elsewhere.wav (csettings.inf, line 2)");
  // Rejection happens before anything is applied, so earlier values stay.
  EXPECT_EQ(st.GCF1, "tone.wav");
  EXPECT_EQ(st.GCCAL, kDefaultCalibration);
}

TEST_F(ExtractionTest, RegisteredCommandsAndBandpassDefaults) {
  const CommandRegistry& r = commandRegistry();
  for (const char* name :
       {"Apply dB(a) Filter", "Silence Intervals", "Fade-In", "Change Bit-Depth", "FFT-Bandpass Filter Audio Files",
        "Split Tracks", "Extract Time Intervals from Audio Files"})
    ASSERT_NE(r.find(name), nullptr) << name;
  // Ten zero samples at 22050 Hz: the top frequency defaults to half the rate, 11025, and the
  // bottom to 0.
  ASSERT_TRUE(writeWave(path("a.wav"), 22050, 16, 1, {TLONGINTA(10)}));
  const BatchCommand* fft = r.find("FFT-Bandpass Filter Audio Files");
  CommandInput in;
  in.a = {"a.wav"};
  SettingsTable t = fft->settings(st, in);
  ASSERT_EQ(t.rows().size(), 3u);
  EXPECT_EQ(t.rows()[0].key, "Overwrite files");
  EXPECT_EQ(t.rows()[1].key, "Top Frequency Hz");
  EXPECT_EQ(t.rows()[1].value, "11025");
  EXPECT_EQ(t.rows()[2].value, "0");
  // With a cue present its band is used, rounded to whole hertz, so 99.5 becomes 100 and 4000.4
  // becomes 4000.
  st.GCUE = std::make_unique<TCUE>();
  st.GCUE->CH.F1 = 99.5;
  st.GCUE->CH.F2 = 4000.4;
  t = fft->settings(st, in);
  EXPECT_EQ(t.valueOr("Bottom Frequency Hz", ""), "100");
  EXPECT_EQ(t.valueOr("Top Frequency Hz", ""), "4000");
  // An unreadable first file shows a message while settings are being built.
  in.a = {"missing.wav"};
  fft->settings(st, in);
  EXPECT_EQ(ui.messages.back(), "Wrong file format!");
}

}  // namespace
}  // namespace stridula
