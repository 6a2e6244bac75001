// stridula header and matrix on the bundled recordings.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cli_runner.h"
#include "core/le.h"

using stridula::testing::CliRun;
using stridula::testing::runStridula;
using stridula::testing::TempDir;

namespace {

// STRIDULA_RECORDINGS overrides the folder, and otherwise the path is relative to the working
// directory.
std::string recording(const std::string& name) {
  const char* dir = std::getenv("STRIDULA_RECORDINGS");
  return std::string(dir ? dir : "data/recordings") + "/" + name;
}

TEST(CliAudio, HeaderPrintsEveryField) {
  TempDir tmp;
  CliRun r = runStridula(tmp, {"header", recording("tad_Cir106-2008-Pass1-Tron3-Chiro_extr.wav")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The fields agree with each other: 228967 × 2 channels × 2 bytes is 915868, and adding the
  // offset of 46 gives the FSIZE of 915914, while FMAX 22050 is half of SPS 44100.
  EXPECT_EQ(r.out,
            "FTYPE: MS PCM (.wav)\nFSIZE: 915914\nFORMATCODE: 1\nSPS: 44100\nNOC: 2\nBPS: 16\nDCSIZE: 228967\n"
            "OFFSET: 46\nFMAX: 22050\n");
  CliRun missing = runStridula(tmp, {"header", tmp.dir() + "none.wav"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("message: File cannot be found!"), std::string::npos);
  // Sixty-four 'x' bytes make a file that exists but is not a wave file, so the run reports a
  // wrong format rather than a missing file.
  const std::string bad = tmp.write("bad.wav", std::string(64, 'x'));
  CliRun wrong = runStridula(tmp, {"header", bad});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("message: Wrong file format!"), std::string::npos);
}

TEST(CliAudio, HeaderWithAProjectReadsFromItsAudioFolder) {
  TempDir tmp;
  CliRun made = runStridula(tmp, {"project", "create", tmp.dir(), "P"});
  ASSERT_EQ(made.status, 0);
  tmp.write("P/Waves/sub/drum.wav", stridula::testing::readFileBytes(recording("oss_rugr_drum.wav")));
  std::string srp = made.out.substr(0, made.out.find('\n'));
  // With --project, a relative path with a backslash is looked up under the project's Waves
  // folder.
  CliRun r = runStridula(tmp, {"header", "sub\\drum.wav", "--project", srp});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("SPS: 32000\n"), std::string::npos);
  EXPECT_NE(r.out.find("DCSIZE: 320000\n"), std::string::npos);
}

TEST(CliAudio, MatrixWritesNpyArraysAndItsFigures) {
  TempDir tmp;
  CliRun r = runStridula(tmp, {"matrix", recording("maad_spinetail.wav"), "--screen", "200x100", "--dt", "44100",
                               "--out", tmp.dir() + "m.npy", "--levels", tmp.dir() + "l.npy"});
  ASSERT_EQ(r.status, 0) << r.err;
  // rfind takes the last summary line the command printed.
  const std::string last = r.out.substr(r.out.rfind("columns="));
  // 23 characters reach just into the next field: columns follow --screen's width of 200, while
  // rows are 256 whatever its height of 100.
  EXPECT_EQ(last.substr(0, 23), "columns=200 rows=256 se");
  EXPECT_NE(last.find(" columns_per_second="), std::string::npos);

  const std::string npy = stridula::testing::readFileBytes(tmp.dir() + "m.npy");
  ASSERT_GE(npy.size(), 10u);
  // An NPY file starts with this six-byte magic and the version bytes 1.0.
  EXPECT_EQ(npy.substr(0, 8), std::string("\x93NUMPY\x01\x00", 8));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(npy.data());
  // In version 1.0 the header length is a little-endian uint16 at byte 8, after the magic and
  // version.
  const std::size_t headerLen = stridula::le::getU16({bytes, npy.size()}, 8);
  // The 10 fixed bytes and the header together are padded to a multiple of 64, so the data starts
  // aligned.
  EXPECT_EQ((10 + headerLen) % 64, 0u);
  EXPECT_NE(npy.find("'shape': (200, 256)"), std::string::npos);
  // The data is one 4-byte float32 per cell of the 200 × 256 matrix, with nothing after it.
  EXPECT_EQ(npy.size(), 10 + headerLen + 200u * 256u * 4u);
  // The spinetail's calls carry energy: some cell of the dB matrix is loud.
  float loudest = 0;
  // Each value is read as a little-endian float32, stepping 4 bytes through the data part only.
  for (std::size_t i = 10 + headerLen; i + 4 <= npy.size(); i += 4)
    loudest = std::max(loudest, stridula::le::getF32({bytes, npy.size()}, i));
  EXPECT_GT(loudest, 40.0f);
  EXPECT_LT(loudest, 140.0f);

  const std::string levels = stridula::testing::readFileBytes(tmp.dir() + "l.npy");
  // The levels array has one row per matrix column, 200 in all, each holding 10 values.
  EXPECT_NE(levels.find("'shape': (200, 10)"), std::string::npos);
}

// "TEA" fixes the widths at 128 as the inspector does, whatever --dftww says.
// The width shows in the matrix through the correction step: a 400-frame view
// stays 400 frames under a width of 128 but would be stretched to 512 frames
// under a width of 512.
TEST(CliAudio, MatrixInTimeEnergyModeTakesTheInspectorsWidths) {
  TempDir tmp;
  // Every call writes to the same m.npy, overwriting it, and returns its bytes, so each result is
  // captured before the next call.
  auto matrix = [&](const std::string& dt, std::vector<std::string> extra) {
    const std::string out = tmp.dir() + "m.npy";
    std::vector<std::string> args = {"matrix",   recording("maad_spinetail.wav"),
                                     "--screen", "100x50",
                                     "--t1",     "44100",
                                     "--dt",     dt,
                                     "--mode",   "TEA",
                                     "--out",    out};
    args.insert(args.end(), extra.begin(), extra.end());
    CliRun r = runStridula(tmp, args);
    EXPECT_EQ(r.status, 0) << r.err;
    // 128 rows in every run shows the fixed width, whatever --dftww was given.
    EXPECT_NE(r.out.find("columns=100 rows=128 "), std::string::npos) << r.out;
    return stridula::testing::readFileBytes(out);
  };
  // Compared as booleans: a failure would otherwise print both matrices.
  const std::string plain = matrix("400", {});
  EXPECT_TRUE(plain == matrix("400", {"--dftww", "128"}));
  EXPECT_TRUE(plain == matrix("400", {"--dftww", "1024", "--bww", "256", "--iww", "32"}));
  // A 512-frame view gives a different matrix, which shows that the 400-frame runs above were not
  // stretched to 512.
  EXPECT_FALSE(plain == matrix("512", {}));
}

TEST(CliAudio, MatrixRefusesBadOptions) {
  TempDir tmp;
  const std::string f = recording("maad_spinetail.wav");
  // Status 2 marks rejected options, apart from the status 1 the other tests get for failed runs:
  // here an unknown mode, a refused channel, a screen size that can't be parsed, and a missing
  // --out.
  EXPECT_EQ(runStridula(tmp, {"matrix", f, "--out", tmp.dir() + "m.npy", "--mode", "FFT"}).status, 2);
  EXPECT_EQ(runStridula(tmp, {"matrix", f, "--out", tmp.dir() + "m.npy", "--channel", "2"}).status, 2);
  EXPECT_EQ(runStridula(tmp, {"matrix", f, "--out", tmp.dir() + "m.npy", "--screen", "wide"}).status, 2);
  EXPECT_EQ(runStridula(tmp, {"matrix", f}).status, 2);
}

}  // namespace
