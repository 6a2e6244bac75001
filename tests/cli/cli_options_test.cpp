// The options on the command line: `stridula batch --option KEY=VALUE` and
// `--options-file FILE` reach the commands (the minimum gap between hits of a
// scan, the -x dB of the analyses), a key or value that cannot be taken is
// refused with the list of options, the user's own settings file is read only
// when asked, and every run that writes results leaves "Run settings.txt"
// beside them with what produced them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "call_fixtures.h"
#include "cli_runner.h"
#include "state/options.h"
#include "util/text_file.h"

namespace fs = std::filesystem;
using stridula::testing::CliRun;
using stridula::testing::readFileBytes;
using stridula::testing::runStridula;
using stridula::testing::TempDir;

namespace {

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string lineStarting(const std::vector<std::string>& lines, const std::string& lead) {
  for (const auto& l : lines)
    if (l.rfind(lead, 0) == 0) return l;
  return "";
}

// A project with a call terminal and one recording, "site B/night.wav", with
// calls at 0.5, 3.25 and 8.0 s: a gap of 3 s between hits leaves two of them.
struct CliOptions : ::testing::Test {
  TempDir tmp;
  std::string srp, tables;

  void SetUp() override {
    CliRun made = runStridula(tmp, {"project", "create", tmp.dir(), "Field"});
    ASSERT_EQ(made.status, 0) << made.err;
    srp = made.out.substr(0, made.out.find('\n'));
    tables = tmp.dir() + "Field/Annotations/Terminal-Annotations/";
    stridula::testing::writeCalls(tmp, "Field/Waves/reference.wav", 7, {1.0});
    stridula::testing::writeCalls(tmp, "Field/Waves/site B/night.wav", 13, {0.5, 3.25, 8.0});
    CliRun cut = runStridula(
        tmp, {"terminal", "cut",    "--project", srp,      "--audio", "reference.wav", "--t1",   "47500",
              "--dt",     "3800",   "--ftop",    "6400",   "--df",    "2800",          "--name", "calls\\rising.trm",
              "--set",    "THP=55", "--set",     "THN=35", "--set",   "PRCTH=0.1"});
    ASSERT_EQ(cut.status, 0) << cut.err;
  }

  // Scans night.wav into the tables' folder `folder`.
  CliRun scan(const std::string& folder, const std::vector<std::string>& extra) {
    std::vector<std::string> args{
        "batch",    "Scan Audio Files (T)",    "--project", srp, "--a", "calls", "--b", "site B",
        "--answer", "Directory Name=" + folder};
    args.insert(args.end(), extra.begin(), extra.end());
    return runStridula(tmp, args);
  }

  // Rows of night.csv in `folder` without the header; -1 when there is no table.
  long hits(const std::string& folder) {
    const auto rows = stridula::readTextLines(tables + folder + "/site B/night.csv");
    return rows ? static_cast<long>(rows->size()) - 1 : -1;
  }

  // The run's record, beside its only table.
  std::vector<std::string> record(const std::string& folder) {
    return stridula::readTextLines(tables + folder + "/site B/Run settings.txt").value_or(std::vector<std::string>{});
  }
};

TEST_F(CliOptions, AnOptionReachesTheScanAndTheRecordBesideTheTablesSaysWhatProducedThem) {
  CliRun plain = scan("plain", {});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(hits("plain"), 3);
  CliRun gap = scan("gap", {"--option", "EHitGap=3000"});
  ASSERT_EQ(gap.status, 0) << gap.err;
  EXPECT_EQ(hits("gap"), 2);
  EXPECT_NE(gap.err.find("Run settings: " + tables + "gap/site B/Run settings.txt"), std::string::npos) << gap.err;

  const auto lines = record("gap");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], std::string("Stridula ") + STRIDULA_VERSION);
  for (const char* expected :
       {"Command: Scan Audio Files (T)", "Result: finished", "Save Mode=Automatic", "EHitGap=3000", "calls\\rising.trm",
        "site B\\night.wav", "Annotations/Terminal-Annotations/gap/site B/night.csv", "input: Directory Name -> gap"})
    EXPECT_TRUE(hasLine(lines, expected)) << expected;
  EXPECT_TRUE(hasLine(lines, "Project: " + srp));
  // every option in force, each once, as --option takes it
  for (const auto& d : stridula::optionTable())
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.rfind(d.name + "=", 0) == 0; }),
              1)
        << d.name;
  EXPECT_NE(lineStarting(lines, "Started by: stridula batch ").find("--option EHitGap=3000"), std::string::npos);
  // a command line that runs it again: the settings, answers and changed options
  const std::string again = lineStarting(lines, "Command line: stridula batch ");
  for (const char* part : {"--set 'Save Mode=Automatic'", "--answer 'Directory Name=gap'", "--option EHitGap=3000",
                           "--a calls/rising.trm", "--b 'site B/night.wav'"})
    EXPECT_NE(again.find(part), std::string::npos) << part << " in " << again;
  EXPECT_EQ(again.find("CBGrid"), std::string::npos);  // options at their defaults are left out

  // The same run again: only the date line differs. The record's own command
  // line, run by a shell, makes the same table too.
  const auto withoutDate = [](std::vector<std::string> l) {
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const auto& s) { return s.rfind("Date: ", 0) == 0; }), 1);
    std::erase_if(l, [](const auto& s) { return s.rfind("Date: ", 0) == 0; });
    return l;
  };
  const std::string table = readFileBytes(tables + "gap/site B/night.csv");
  fs::remove_all(tables + "gap");
  ASSERT_EQ(scan("gap", {"--option", "EHitGap=3000"}).status, 0);
  EXPECT_EQ(withoutDate(record("gap")), withoutDate(lines));
  fs::remove_all(tables + "gap");
  const std::string shell = stridula::testing::quote(STRIDULA_CLI_PATH) + again.substr(again.find(' ', 14)) + " 2>" +
                            stridula::testing::quote(tmp.dir() + "again.txt");
  ASSERT_EQ(std::system(shell.c_str()), 0) << readFileBytes(tmp.dir() + "again.txt");
  EXPECT_EQ(readFileBytes(tables + "gap/site B/night.csv"), table);
}

TEST_F(CliOptions, AnUnknownKeyOrABadValueIsRefusedWithEveryOption) {
  const std::vector<std::string> refused{"NoSuchOption=1", "EHitGap=soon", "CBGrid=maybe", "CBXScale=7",
                                         "CBMSPS=12345",   "PMark=red",    "EXDB=2.5",     "EHitGap"};
  for (const auto& assignment : refused) {
    CliRun r = scan("refused", {"--option", assignment});
    EXPECT_EQ(r.status, 2) << assignment;
    EXPECT_NE(r.err.find("--option " + assignment + ":"), std::string::npos) << r.err;
    for (const auto& d : stridula::optionTable())
      EXPECT_NE(r.err.find("  " + d.name + " (default"), std::string::npos) << assignment << ": " << d.name;
  }
  EXPECT_FALSE(fs::exists(tables + "refused"));
  // the values each kind takes: an item's index or its text, a pick's text,
  // a colour, a radio button of a pair
  CliRun taken = scan("taken", {"--option", "CBXScale=Samples Local", "--option", "CBMSPS=96000", "--option",
                                "PMark=#102030", "--option", "RBTRMan=TRUE", "--option", "CBGrid=false"});
  ASSERT_EQ(taken.status, 0) << taken.err;
  const auto lines = record("taken");
  for (const char* expected :
       {"CBXScale=2", "CBMSPS=96000", "PMark=#102030", "RBTRMan=TRUE", "RBTRFull=FALSE", "CBGrid=FALSE"})
    EXPECT_TRUE(hasLine(lines, expected)) << expected;
}

TEST_F(CliOptions, AnOptionsFileIsReadOnlyWhenGivenAndAnOptionWinsOverIt) {
  // The application's settings file, as it writes it: the gap of 3 s in it.
  const std::string ini = tmp.write("config/Stridula/stridula.ini",
                                    "[Chckbx]\nCBGrid=0\n\n[Cmbbx]\nCBMSPS=3\n\n[Edt]\nEHitGap=3000\n\n[MM]\n"
                                    "MainMenu0=/somewhere/else.srp\n\n[Pnl]\nPMark=#123456\n");
  // Not read unless asked, even where the application keeps it.
  setenv("XDG_CONFIG_HOME", (tmp.dir() + "config").c_str(), 1);
  CliRun unasked = scan("unasked", {});
  unsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(unasked.status, 0) << unasked.err;
  EXPECT_EQ(hits("unasked"), 3);

  CliRun file = scan("file", {"--options-file", ini});
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(hits("file"), 2);
  for (const char* expected : {"EHitGap=3000", "CBGrid=FALSE", "CBMSPS=96000", "PMark=#123456", "EXDB=3"})
    EXPECT_TRUE(hasLine(record("file"), expected)) << expected;

  CliRun both = scan("both", {"--option", "EHitGap=-1", "--options-file", ini});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(hits("both"), 3);
  EXPECT_TRUE(hasLine(record("both"), "EHitGap=-1"));
  EXPECT_TRUE(hasLine(record("both"), "CBGrid=FALSE"));

  // a key of no option, a value that does not fit, a file that is not there
  const std::string bad = tmp.write("bad.ini", "[Edt]\nEHitGapp=3000\n[Chckbx]\nCBGrid=yes\n");
  CliRun refused = scan("refused", {"--options-file", bad});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("Edt/EHitGapp=3000: no such option"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("Chckbx/CBGrid=yes: not 1 or 0"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("  EHitGap (default -1)"), std::string::npos) << refused.err;
  EXPECT_EQ(scan("refused", {"--options-file", tmp.dir() + "none.ini"}).status, 2);
  EXPECT_FALSE(fs::exists(tables + "refused"));
}

// The -x dB of the analyses (GXDB) follows the option: the bandwidths of an
// analysis differ, and its record lies in the analysis' folder.
TEST(CliOptionsAnalytics, TheBandwidthOfTheAnalysesFollowsTheOption) {
  TempDir tmp;
  ASSERT_EQ(runStridula(tmp, {"demo", "create", tmp.dir()}).status, 0);
  const std::string project = tmp.dir() + "Stridula Demo/", srp = project + "Stridula Demo.srp";
  const auto analyse = [&](const std::string& folder, const std::vector<std::string>& extra) {
    std::vector<std::string> args{"batch",     "Analyze Terminal-Annotations",
                                  "--project", srp,
                                  "--a",       "Soundscapes.csv",
                                  "--answer",  "Directory Name=" + folder,
                                  "--set",     "Scatter plots=FALSE"};
    args.insert(args.end(), extra.begin(), extra.end());
    CliRun r = runStridula(tmp, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return readFileBytes(project + "Export/" + folder + "/Basic properties.csv");
  };
  const std::string three = analyse("3 dB", {});
  const std::string one = analyse("1 dB", {"--option", "EXDB=1"});
  ASSERT_FALSE(three.empty());
  EXPECT_NE(three, one);
  EXPECT_EQ(analyse("3 dB again", {"--option", "EXDB=3"}), three);
  const auto lines = stridula::readTextLines(project + "Export/1 dB/Run settings.txt");
  ASSERT_TRUE(lines);
  EXPECT_TRUE(hasLine(*lines, "EXDB=1"));
  EXPECT_TRUE(hasLine(*lines, "Export/1 dB/Basic properties.csv"));
  EXPECT_FALSE(fs::exists(project + "Export/1 dB/GnuPlot/Run settings.txt"));
}

}  // namespace
