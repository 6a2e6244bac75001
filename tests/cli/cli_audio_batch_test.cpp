// The audio batch commands through `stridula batch` on a small project.
#include <gtest/gtest.h>

#include <filesystem>

#include "audio/wave_access.h"
#include "audio_fixtures.h"
#include "cli_runner.h"
#include "files/object_files.h"
#include "project/project.h"

namespace {

namespace fs = std::filesystem;
using stridula::testing::CliRun;
using stridula::testing::runStridula;
using stridula::testing::TempDir;

TEST(CliAudioBatch, EveryAudioCommandWritesItsOutput) {
  TempDir tmp;
  CliRun made = runStridula(tmp, {"project", "create", tmp.dir(), "P"});
  ASSERT_EQ(made.status, 0) << made.err;
  // "project create" prints the new .srp path as its first line of output.
  const std::string srp = made.out.substr(0, made.out.find('\n'));
  const std::string waves = tmp.dir() + "P/Waves/";
  const auto t = stridula::testing::tones(16000, 8000, {{500, 2e8}, {3000, 2e8}});
  // The same tone track is written twice, giving a two-channel file, which the header checks below
  // report as NOC: 2.
  ASSERT_TRUE(stridula::testing::writeWave(waves + "a.wav", 8000, 16, 1, {t, t}));
  // A fixed modification time lets the overwrite check at the end compare against a known value.
  ASSERT_TRUE(stridula::testing::setMtime(waves + "a.wav", stridula::testing::localTime(2022, 8, 9, 12, 0, 0)));

  // Each case holds one command with its options and a file it must create, given relative to the
  // project's Waves folder.
  struct Case {
    std::vector<std::string> args;
    std::string output;  // below the audio folder
  };
  const std::vector<Case> cases = {
      {{"Apply dB(a) Filter"}, "dBA-filtered/a.wav"},
      {{"Silence Intervals", "--set", "Start (ms)=100", "--set", "Stop (ms)=200"}, "Silence Intervals-filtered/a.wav"},
      {{"Fade-In"}, "Fade-In-filtered/a.wav"},
      {{"Change Bit-Depth", "--set", "New Bit-Depth=24 Bit PCM"}, "Bit-Depth-filtered/a.wav"},
      {{"FFT-Bandpass Filter Audio Files", "--set", "Bottom Frequency Hz=2000"}, "FFTBandpass-filtered/a.wav"},
      {{"Split Tracks", "--answer", "Directory Name=Parts"}, "Parts/a_Channel2.wav"},
      {{"Extract Time Intervals from Audio Files", "--set", "Start Time=0:00", "--set", "Stop Time=23:59:59"},
       "Selected/a_0_16000.wav"},
  };
  // EXPECT rather than ASSERT lets every command run, so all failing commands are reported, each
  // under its own name.
  for (const auto& c : cases) {
    std::vector<std::string> args = {"batch"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The project and the argument a.wav are appended after each command's own options.
    args.insert(args.end(), {"--project", srp, "--a", "a.wav"});
    CliRun r = runStridula(tmp, args);
    EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    EXPECT_TRUE(fs::exists(waves + c.output)) << c.args[0];
  }
  // The 24-bit copy written by the loop above is checked through the CLI's own header command.
  CliRun header = runStridula(tmp, {"header", waves + "Bit-Depth-filtered/a.wav"});
  EXPECT_NE(header.out.find("BPS: 24\n"), std::string::npos);
  // 96044 bytes is 16000 frames × 2 channels × 3 bytes, which is 96000, plus a 44-byte header.
  EXPECT_NE(header.out.find("FSIZE: 96044\n"), std::string::npos);

  // Overwrite asks first; without an answer nothing changes.
  const auto before = fs::last_write_time(waves + "a.wav");
  // "Overwrite files=TRUE" makes the command ask for confirmation, and without --yes the run stops
  // with status 1 and the question on stderr.
  CliRun asked = runStridula(tmp, {"batch", "Change Bit-Depth", "--project", srp, "--a", "a.wav", "--set",
                                   "Overwrite files=TRUE", "--set", "New Bit-Depth=32 Bit IEEE Float"});
  EXPECT_EQ(asked.status, 1);
  EXPECT_NE(asked.err.find("This operation will change file contents! Continue?"), std::string::npos);
  CliRun yes = runStridula(tmp, {"batch", "Change Bit-Depth", "--project", srp, "--a", "a.wav", "--set",
                                 "Overwrite files=TRUE", "--set", "New Bit-Depth=32 Bit IEEE Float", "--yes"});
  ASSERT_EQ(yes.status, 0) << yes.err;
  CliRun replaced = runStridula(tmp, {"header", waves + "a.wav"});
  // In the WAV format, format code 3 is IEEE float, which matches the 32-bit depth that was asked
  // for.
  EXPECT_NE(replaced.out.find("FORMATCODE: 3\nSPS: 8000\nNOC: 2\nBPS: 32\n"), std::string::npos) << replaced.out;
  // Overwriting in place keeps the file's modification time, the one set at the start.
  EXPECT_EQ(fs::last_write_time(waves + "a.wav"), before);
  // Overwriting writes no suffixed copy beside the original.
  EXPECT_FALSE(fs::exists(waves + "a_Bit-Depth.wav"));
}

}  // namespace

// "Extract Audio Files" writes the visualized region of each visualization:
// exactly frames T1 .. T1 + DT - 1 of its channel when not filtered.
TEST(CliAudioBatch, ExtractAudioFilesWritesTheVisualizedFrames) {
  TempDir tmp;
  ASSERT_EQ(runStridula(tmp, {"demo", "create", tmp.dir()}).status, 0);
  const std::string srp = tmp.dir() + "Stridula Demo/Stridula Demo.srp";
  CliRun r = runStridula(tmp, {"batch", "Extract Audio Files", "--project", srp, "--a", "Meadow Crickets.vis", "--set",
                               "Filtered=FALSE", "--answer", "Directory Name=Cut"});
  ASSERT_EQ(r.status, 0) << r.err;

  // The project is opened in-process to read the visualization the CLI used and to compare its
  // audio frame by frame.
  stridula::NullUI ui;
  stridula::AppState st(ui);
  ASSERT_TRUE(stridula::OPENPROJECTQ(st, srp));
  stridula::TCUE cue;
  ASSERT_TRUE(stridula::READCUE(st, "Meadow Crickets.vis", cue));
  const stridula::TCH& ch = cue.CH;
  // A sum larger than T1 means DT is positive without overflow, so the cut holds at least one
  // frame.
  ASSERT_GT(ch.T1 + ch.DT, ch.T1);
  stridula::TWH outWh;
  // The cut is read from its path relative to the audio folder, with a backslash, and its header
  // goes into outWh.
  const auto cut = stridula::testing::readTrack(st, "Cut\\Meadow Crickets.wav", 1, &outWh);
  const auto whole = stridula::testing::readTrack(st, ch.ROOT.str(), ch.CCH);
  // The cut's frame count must equal DT exactly, with no padding or rounding.
  ASSERT_EQ(static_cast<std::int64_t>(cut.size()), ch.DT);
  EXPECT_EQ(outWh.NOC, 1);
  EXPECT_EQ(outWh.SPS, ch.WH.SPS);
  // ASSERT stops at the first differing frame and reports its index, instead of listing every
  // later mismatch.
  for (std::int64_t i = 0; i < ch.DT; ++i)
    ASSERT_EQ(cut[static_cast<std::size_t>(i)], whole[static_cast<std::size_t>(ch.T1 + i)]) << "frame " << i;

  // a visualization whose recording is gone is reported; the run fails when nothing was written
  std::filesystem::remove(st.GPR.WAVEDIR.str() + "Soundscapes/Meadow Crickets.wav");
  // The in-process project is closed before the CLI runs on the same project again.
  stridula::CLOSEPROJECT(st);
  CliRun gone = runStridula(tmp, {"batch", "Extract Audio Files", "--project", srp, "--a", "Meadow Crickets.vis",
                                  "--answer", "Directory Name=Again"});
  // With its only recording removed, nothing is written, so the run fails with status 1 and names
  // the missing file.
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.err.find("Meadow Crickets.wav"), std::string::npos) << gone.err;
}

// Pictures of visualizations and terminals from the command line: one per
// object below the export folder, in a sub-folder named after the object's
// own folder, at the export size of the options (1600 x 1200 plus margins).
TEST(CliPictures, ExportImagesOfVisualizationsAndTerminals) {
  TempDir tmp;
  ASSERT_EQ(runStridula(tmp, {"demo", "create", tmp.dir()}).status, 0);
  const std::string root = tmp.dir() + "Stridula Demo/", srp = root + "Stridula Demo.srp";
  // A copy in a sub-folder checks that the picture lands in a matching sub-folder,
  // Pictures/Crickets.
  fs::create_directories(root + "Visualizations/Crickets");
  fs::copy_file(root + "Visualizations/Meadow Crickets.vis", root + "Visualizations/Crickets/a.vis");
  CliRun v = runStridula(tmp, {"batch", "Export Images of Visualizations", "--project", srp, "--a", "Crickets/a.vis",
                               "--a", "Meadow Crickets.vis", "--answer", "Directory Name=Pictures"});
  ASSERT_EQ(v.status, 0) << v.err;
  CliRun t = runStridula(tmp, {"batch", "Export Images of Terminals", "--project", srp, "--a", "Crickets", "--answer",
                               "Directory Name=Terminal-Images"});
  ASSERT_EQ(t.status, 0) << t.err;
  for (const std::string picture :
       {"Pictures/Crickets/a.bmp", "Pictures/Meadow Crickets.bmp", "Terminal-Images/Crickets/Chirp.bmp"}) {
    const std::string bytes = stridula::testing::readFileBytes(root + "Export/" + picture);
    ASSERT_GT(bytes.size(), 54u) << picture;
    EXPECT_EQ(bytes.substr(0, 2), "BM") << picture;
    // Reads four bytes at the given offset as a little-endian 32-bit value, the layout of the BMP
    // header fields.
    auto le32 = [&](std::size_t at) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
             static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    EXPECT_EQ(le32(18), 1700u) << picture;  // 1600 and the 100-pixel margin
    // 1300 is the height of 1200 plus the same 100-pixel margin.
    EXPECT_EQ(le32(22), 1300u) << picture;
  }
  // the folder question cancelled writes nothing and fails
  CliRun cancelled = runStridula(tmp, {"batch", "Export Images of Terminals", "--project", srp, "--a", "Crickets",
                                       "--answer", "Directory Name=../outside"});
  // An answer that leads outside the project counts as a cancelled folder question: status 1 and
  // no folder created.
  EXPECT_EQ(cancelled.status, 1);
  EXPECT_FALSE(fs::exists(root + "outside"));
}
