// stridula terminal cut | set | info on a bundled recording.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "audio/wave_access.h"
#include "audio_fixtures.h"
#include "cli_runner.h"
#include "core/le.h"

using stridula::testing::CliRun;
using stridula::testing::runStridula;
using stridula::testing::TempDir;

namespace {

std::string recording(const std::string& name) {
  const char* dir = std::getenv("STRIDULA_RECORDINGS");
  return std::string(dir ? dir : "data/recordings") + "/" + name;
}

// "FIELD: value" lines of `terminal info`.
std::map<std::string, std::string> fields(const std::string& out) {
  std::map<std::string, std::string> m;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(": ");
    if (colon != std::string::npos) m[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return m;
}

// A project with the spinetail recording in its audio folder. One of its
// calls ("SP") runs from 0.101 to 0.368 s between 6.4 and 12.3 kHz; the
// terminals below cut 100 ms of it (frames 6615 .. 11025 at 44.1 kHz).
struct CliTerminal : ::testing::Test {
  TempDir tmp;
  std::string srp;

  void SetUp() override {
    CliRun made = runStridula(tmp, {"project", "create", tmp.dir(), "P"});
    ASSERT_EQ(made.status, 0) << made.err;
    srp = made.out.substr(0, made.out.find('\n'));
    tmp.write("P/Waves/birds/spinetail.wav", stridula::testing::readFileBytes(recording("maad_spinetail.wav")));
  }

  CliRun cut(const std::string& name, std::vector<std::string> extra = {}, const std::string& ftop = "10500") {
    std::vector<std::string> args = {"terminal", "cut",  "--project", srp,    "--audio",  "birds\\spinetail.wav",
                                     "--t1",     "6615", "--dt",      "4410", "--ftop",   ftop,
                                     "--df",     "4000", "--name",    name,   "--screen", "800x400"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runStridula(tmp, args);
  }
};

TEST_F(CliTerminal, CutWritesATerminalOfTheBox) {
  CliRun r = cut("calls\\sp.trm", {"--set", "THP=40", "--set", "THN=20"});
  ASSERT_EQ(r.status, 0) << r.err;
  CliRun info = runStridula(tmp, {"terminal", "info", "calls\\sp.trm", "--project", srp});
  ASSERT_EQ(info.status, 0) << info.err;
  auto f = fields(info.out);
  // The default view is centred on the box and four box lengths long: frames
  // 0 .. 17640 (the centre 8820 minus 8820) on 800 columns.
  EXPECT_EQ(f["T1"], "0");
  EXPECT_EQ(f["DT"], "17640");
  EXPECT_EQ(f["SCRX"], "800");
  EXPECT_EQ(f["ROOT"], "birds\\spinetail.wav");
  EXPECT_EQ(f["WH.SPS"], "44100");
  // M: columns round(6615 * 800 / 17640) = 300 .. round(11025 * 800 / 17640) =
  // 500; bins round(10500 * 256 / 22050) = 122 and round(6500 * 256 / 22050) = 75.
  EXPECT_EQ(f["ML"], "300");
  EXPECT_EQ(f["MR"], "500");
  EXPECT_EQ(f["MW"], "199");
  EXPECT_EQ(f["MT"], "122");
  EXPECT_EQ(f["MB"], "75");
  EXPECT_EQ(f["MH"], "46");
  EXPECT_EQ(f["SL"], "299");
  EXPECT_EQ(f["SW"], "201");
  EXPECT_EQ(f["THP"], "40");
  EXPECT_EQ(f["THN"], "20");
  EXPECT_EQ(f["PRCTH"], "0.25");
  const int pp = std::stoi(f["PP"]), np = std::stoi(f["NP"]), yp = std::stoi(f["YP"]);
  EXPECT_GT(pp, 0);
  EXPECT_LE(pp + np + yp, 199 * 46);
  EXPECT_NE(r.out.find("calls\\sp.trm: PP=" + f["PP"] + " "), std::string::npos);

  // The file: 632 header bytes and 16 bytes a point; the header's counts at
  // offsets 80, 84 and 88 of the TMH.
  const std::string trm = stridula::testing::readFileBytes(tmp.dir() + "P/Terminals/calls/sp.trm");
  ASSERT_EQ(trm.size(), 632u + 16u * (pp + np + yp));
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(trm.data()), trm.size());
  EXPECT_EQ(stridula::le::getI32(bytes, 480 + 80), pp);
  EXPECT_EQ(stridula::le::getI32(bytes, 480 + 84), np);
  // every positive point lies inside M and is louder than THP
  for (int i = 0; i < pp; ++i) {
    const std::size_t at = 632 + 16u * i;
    const int x = stridula::le::getI32(bytes, at), y = stridula::le::getI32(bytes, at + 4);
    EXPECT_TRUE(x >= 1 && x <= 199 && y >= 76 && y <= 121) << x << "," << y;
    EXPECT_GT(stridula::le::getF64(bytes, at + 8), 40.0);
  }

  // Without thresholds the levels come from the call: "Minimum" 10 dB below
  // the box's loudest cell, "Maximum" 3 dB above its surroundings' median;
  // the call's ridge becomes positive points.
  CliRun fromCall = cut("call.trm");
  ASSERT_EQ(fromCall.status, 0) << fromCall.err;
  EXPECT_NE(fromCall.err.find("call.trm: Levels from the call: Minimum "), std::string::npos) << fromCall.err;
  auto c = fields(runStridula(tmp, {"terminal", "info", "call.trm", "--project", srp}).out);
  EXPECT_GT(std::stoi(c["PP"]), 0);
  EXPECT_GT(std::stoi(c["NP"]), 0);
  EXPECT_GT(std::stod(c["THP"]), std::stod(c["THN"]));
  EXPECT_EQ(fromCall.err.find("No positive points"), std::string::npos);
  EXPECT_EQ(c["BGND"], "0");
  EXPECT_EQ(c["PRCTH"], "0.1");
  // the new project's "Default.trmp" has its levels from the call: applied to
  // a stored terminal (no matrix), it leaves the terminal's own levels
  ASSERT_EQ(runStridula(tmp, {"terminal", "set", "call.trm", "--project", srp, "--profile", "Default.trmp"}).status, 0);
  auto d = fields(runStridula(tmp, {"terminal", "info", "call.trm", "--project", srp}).out);
  EXPECT_EQ(d["THP"], c["THP"]);
  EXPECT_EQ(d["THN"], c["THN"]);

  // With the absolute default "Minimum" of 70 dB this quiet field recording
  // has no positive point, and the cut says so, naming its loudest cell
  // against the "Minimum"; `terminal set` re-derives the points under a new
  // header.
  CliRun quiet = cut("quiet.trm", {"--levels", "absolute"});
  ASSERT_EQ(quiet.status, 0);
  EXPECT_EQ(fields(runStridula(tmp, {"terminal", "info", "quiet.trm", "--project", srp}).out)["PP"], "0");
  EXPECT_NE(
      quiet.err.find("quiet.trm: No positive points: this terminal can find nothing. The loudest cell of its box is "),
      std::string::npos)
      << quiet.err;
  EXPECT_NE(quiet.err.find("below its \"Minimum\" of 70.00"), std::string::npos) << quiet.err;
  EXPECT_EQ(r.err.find("No positive points"), std::string::npos);
  CliRun set = runStridula(tmp, {"terminal", "set", "quiet.trm", "--project", srp, "--profile", "Default.trmp", "--set",
                                 "THP=40", "--set", "MAXIMA=3"});
  ASSERT_EQ(set.status, 0) << set.err;
  auto g = fields(runStridula(tmp, {"terminal", "info", "quiet.trm", "--project", srp}).out);
  EXPECT_EQ(g["THP"], "40");
  EXPECT_EQ(g["MAXIMA"], "3");
  EXPECT_EQ(g["ML"], "300");
  EXPECT_GT(std::stoi(g["PP"]), 0);
  EXPECT_LT(std::stoi(g["PP"]), pp);  // only the local maxima of the same cells
  EXPECT_EQ(set.err.find("No positive points"), std::string::npos);
}

// A box of 3 s in a recording of 5 s at 24 kHz: four box lengths would be
// 12 s, so the default view is the whole recording, and the box inside it
// is cut.
TEST_F(CliTerminal, TheDefaultViewOfALongBoxIsTheRecording) {
  const int sps = 24000;
  stridula::TLONGINTA samples = stridula::testing::tones(5 * sps, sps, {{500, 2000.0 * 65536}});
  const stridula::TLONGINTA call = stridula::testing::tones(3 * sps, sps, {{3000, 16000.0 * 65536}});
  for (std::size_t i = 0; i < call.size(); ++i) samples[36000 + i] += call[i];
  ASSERT_TRUE(stridula::testing::writeWave(tmp.dir() + "P/Waves/tone_3k_24000_5s.wav", sps, 16, 1, {samples}));
  CliRun r =
      runStridula(tmp, {"terminal", "cut", "--project", srp, "--audio", "tone_3k_24000_5s.wav", "--t1", "36000", "--dt",
                        "72000", "--ftop", "4000", "--df", "2000", "--name", "long.trm", "--screen", "800x400"});
  ASSERT_EQ(r.status, 0) << r.err;
  CliRun info = runStridula(tmp, {"terminal", "info", "long.trm", "--project", srp});
  ASSERT_EQ(info.status, 0) << info.err;
  auto f = fields(info.out);
  EXPECT_EQ(f["T1"], "0");
  EXPECT_EQ(f["DT"], "120000");
  // The box's columns: round(36000 * 800 / 120000) = 240 .. round(108000 * 800 / 120000) = 720.
  EXPECT_EQ(f["ML"], "240");
  EXPECT_EQ(f["MR"], "720");
  EXPECT_GT(std::stoi(f["PP"]), 0);
}

TEST_F(CliTerminal, RefusesBoxesOutsideTheViewAndBadFields) {
  CliRun outside = cut("x.trm", {"--view-t1", "100000", "--view-dt", "44100"});
  EXPECT_EQ(outside.status, 1);
  EXPECT_NE(outside.err.find("lies outside the view"), std::string::npos) << outside.err;
  CliRun tooHigh = cut("y.trm", {}, "22100");  // above FMAX
  EXPECT_EQ(tooHigh.status, 1);
  EXPECT_FALSE(stridula::testing::readFileBytes(tmp.dir() + "P/Terminals/x.trm").size());
  // A recording shorter than the box: there is no matrix to cut from.
  ASSERT_TRUE(
      stridula::INITWAVEFILE(tmp.dir() + "P/Waves/short.wav", stridula::canonicalWaveHeader(1, 44100, 1, 16, 1000)));
  CliRun tooShort =
      runStridula(tmp, {"terminal", "cut", "--project", srp, "--audio", "short.wav", "--t1", "0", "--dt", "4410",
                        "--ftop", "10500", "--df", "4000", "--name", "short.trm", "--screen", "800x400"});
  EXPECT_EQ(tooShort.status, 1);
  EXPECT_NE(tooShort.err.find("The box (frames 0 + 4410) lies outside the recording (1000 frames)"), std::string::npos)
      << tooShort.err;
  EXPECT_FALSE(std::filesystem::exists(tmp.dir() + "P/Terminals/short.trm"));

  EXPECT_EQ(cut("z.trm", {"--set", "ML=3"}).status, 2);
  EXPECT_EQ(cut("z.trm", {"--set", "XINC=0"}).status, 2);
  CliRun noProfile = cut("z.trm", {"--profile", "Missing.trmp"});
  EXPECT_EQ(noProfile.status, 1);
  EXPECT_NE(noProfile.err.find("File cannot be found! Missing.trmp"), std::string::npos);
  CliRun missing = runStridula(tmp, {"terminal", "info", "none.trm", "--project", srp});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("File cannot be found!"), std::string::npos);
}

// A profile that cannot be read (cut short, empty, or with a value outside its
// limits) changes nothing: `set` and `cut` name it, end with status 1 and
// leave the stored terminal as it was, byte for byte.
TEST_F(CliTerminal, UnreadableProfilesLeaveTheTerminalAsItWas) {
  ASSERT_EQ(cut("sp.trm", {"--set", "THP=40", "--set", "THN=20"}).status, 0);
  const std::string trm = tmp.dir() + "P/Terminals/sp.trm";
  const std::string before = stridula::testing::readFileBytes(trm);
  ASSERT_GT(before.size(), 632u);
  const std::string profile = stridula::testing::readFileBytes(tmp.dir() + "P/Settings/Default.trmp");
  ASSERT_GE(profile.size(), 152u);
  std::string wideSteps = profile;  // XINC (offset 72) far beyond any matrix
  const std::int32_t xinc = 1 << 30;
  for (int i = 0; i < 4; ++i) wideSteps[72 + i] = static_cast<char>((xinc >> (8 * i)) & 0xff);
  const struct {
    const char* name;
    std::string bytes;
  } profiles[] = {{"short.trmp", profile.substr(0, 151)}, {"empty.trmp", ""}, {"wide.trmp", wideSteps}};
  for (const auto& p : profiles) {
    tmp.write(std::string("P/Settings/") + p.name, p.bytes);
    CliRun set = runStridula(tmp, {"terminal", "set", "sp.trm", "--project", srp, "--profile", p.name});
    EXPECT_EQ(set.status, 1) << p.name << ": " << set.err;
    EXPECT_NE(set.err.find(std::string("File read error! ") + p.name), std::string::npos) << set.err;
    EXPECT_EQ(stridula::testing::readFileBytes(trm), before) << p.name;
    CliRun again = cut("sp.trm", {"--profile", p.name});
    EXPECT_EQ(again.status, 1) << p.name << ": " << again.err;
    EXPECT_NE(again.err.find(std::string("File read error! ") + p.name), std::string::npos) << again.err;
    EXPECT_EQ(stridula::testing::readFileBytes(trm), before) << p.name;
  }
}

}  // namespace

// "Evaluate Terminals" on the demo: the chirp terminal against the demo's own
// table finds every chirp at its own threshold; figures and picture written.
TEST(CliEvaluation, TheDemoTerminalAgainstItsTable) {
  TempDir tmp;
  ASSERT_EQ(runStridula(tmp, {"demo", "create", tmp.dir()}).status, 0);
  const std::string root = tmp.dir() + "Stridula Demo/", srp = root + "Stridula Demo.srp";
  CliRun r = runStridula(tmp, {"batch", "Evaluate Terminals", "--project", srp, "--a", "Crickets/Chirp.trm", "--b",
                               "Soundscapes/Meadow Crickets.wav", "--set", "Reference Table=Soundscapes.csv", "--set",
                               "Threshold from=0.05", "--set", "Threshold to=0.25", "--set", "Steps=5"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Crickets\\Chirp.trm (class \"Chirp\", 21 references): suggested Threshold"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("F1 1.00"), std::string::npos) << r.err;
  const std::string csv = stridula::testing::readFileBytes(root + "Export/Evaluation/Chirp.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 6);
  EXPECT_EQ(stridula::testing::readFileBytes(root + "Export/Evaluation/Chirp.png").substr(1, 3), "PNG");
}
