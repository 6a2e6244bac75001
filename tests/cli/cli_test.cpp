// End-to-end tests of the stridula command line: run the real executable on a
// small project, check exit statuses, messages and the files it writes.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

#include "cli_runner.h"
#include "core/le.h"
#include "core/record_layout.h"
#include "temp_dir.h"
#include "util/text_file.h"

namespace fs = std::filesystem;
using stridula::testing::CliRun;
using stridula::testing::runStridula;
using stridula::testing::TempDir;

namespace {

// Removes only trailing newline and carriage-return characters, so the path that `project create`
// prints on its own line becomes the bare .srp path; text inside the string is left alone, and an
// empty string stays empty.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Each test gets a fresh temporary folder holding a project "Demo" made by the real executable;
// srp keeps the project file path printed on stdout, which later commands pass either after
// --project or as their positional argument.
struct CliFixture : ::testing::Test {
  TempDir tmp;
  std::string srp;

  void SetUp() override {
    CliRun r = runStridula(tmp, {"project", "create", tmp.dir(), "Demo"});
    ASSERT_EQ(r.status, 0) << r.err;
    srp = trimmed(r.out);
  }

  // The trailing slash lets callers append a relative table path such as
  // "Terminal-Annotations/night/a.csv" directly.
  std::string annotations() const { return tmp.dir() + "Demo/Annotations/"; }
};

// Exit statuses used across these tests: 0 on success, 2 for usage errors such as an unknown
// command or a missing argument, and 1 for failures found while running.
TEST(Cli, HelpVersionAndUsageErrors) {
  TempDir tmp;
  EXPECT_EQ(runStridula(tmp, {"--version"}).status, 0);
  CliRun help = runStridula(tmp, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("batch"), std::string::npos);
  EXPECT_EQ(runStridula(tmp, {"no-such-command"}).status, 2);
  // `project create` given a folder but no project name is a usage error, not a run-time failure.
  EXPECT_EQ(runStridula(tmp, {"project", "create", tmp.dir()}).status, 2);
}

TEST_F(CliFixture, CreateWritesTheProjectFileAndInfoReadsItBack) {
  EXPECT_EQ(srp, tmp.dir() + "Demo/Demo.srp");
  const std::string bytes = stridula::testing::readFileBytes(srp);
  // The project file has a fixed size of 2584 bytes whatever the folder texts hold.
  ASSERT_EQ(bytes.size(), 2584u);
  // Each of the eight folder fields (EXPORTDIR .. SETDIR) is zero after its text.
  for (int field = 2; field < 10; ++field) {
    // Each folder field is a 256-byte slot starting at 1 + 256 * field, whose first byte is the
    // text length. For field 2 the slot starts at 513, the text starts at 514, and every byte from
    // 514 + len through 768 must be zero.
    const std::size_t off = 1 + 256 * static_cast<std::size_t>(field);
    const std::size_t len = static_cast<unsigned char>(bytes[off]);
    for (std::size_t i = off + 1 + len; i < off + 256; ++i) ASSERT_EQ(bytes[i], '\0') << "field " << field;
  }
  CliRun info = runStridula(tmp, {"project", "info", srp});
  ASSERT_EQ(info.status, 0) << info.err;
  const std::string root = tmp.dir() + "Demo/";
  // Each expected line is searched together with its "\n", so the value has to end there; "SPS:
  // 96000" would not match a printed "SPS: 960000".
  for (const std::string& line : std::vector<std::string>{
           "OPEN: TRUE", "PRJDIR: " + root, "PRJFILE: " + srp, "EXPORTDIR: " + root + "Export/",
           "WAVEDIR: " + root + "Waves/", "MODDIR: " + root + "Terminals/", "PREDDIR: " + root + "Predicates/",
           "CUEDIR: " + root + "Visualizations/", "TISRDIR: " + root + "Annotations/Terminal-Annotations/",
           "PISRDIR: " + root + "Annotations/Predicate-Annotations/", "SETDIR: " + root + "Settings/", "FORMATCODE: 1",
           "NOC: 1", "BPS: 16", "SPS: 96000", "OFFSET: 0"})
    EXPECT_NE(info.out.find(line + "\n"), std::string::npos) << line << "\n" << info.out;

  // Creating a project under a name that already exists fails with status 1, and the message
  // carries the "message: " prefix.
  CliRun again = runStridula(tmp, {"project", "create", tmp.dir(), "Demo"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("message: Project with identical name already existing!"), std::string::npos);
}

TEST_F(CliFixture, SetChangesRawAudioSettings) {
  // The encoding is given as text, and "24 Bit PCM" shows up in info as BPS 24 while FORMATCODE
  // stays 1.
  CliRun set = runStridula(tmp, {"project", "set", srp, "--raw-channels", "2", "--raw-encoding", "24 Bit PCM",
                                 "--raw-rate", "48000", "--raw-offset", "512"});
  ASSERT_EQ(set.status, 0) << set.err;
  CliRun info = runStridula(tmp, {"project", "info", srp});
  for (const char* line : {"FORMATCODE: 1\n", "NOC: 2\n", "BPS: 24\n", "SPS: 48000\n", "OFFSET: 512\n"})
    EXPECT_NE(info.out.find(line), std::string::npos) << line;
  // "8 Bit PCM" is refused as a usage error (status 2), before the project file is touched.
  EXPECT_EQ(runStridula(tmp, {"project", "set", srp, "--raw-encoding", "8 Bit PCM"}).status, 2);
}

TEST_F(CliFixture, BatchUniteDatasets) {
  // The eight quoted column names of a terminal annotation table; both input tables and the united
  // output begin with them.
  const std::string header =
      "\"Soundfile\",\"Channel\",\"Classifier\",\"Similarity\",\"Left Smp\",\"Width Smp\",\"Top Hz\",\"Height Hz\"";
  ASSERT_TRUE(stridula::writeTextLines(annotations() + "Terminal-Annotations/night/a.csv",
                                       {header, "\"a.wav\",\"1\",\"x.trm\",0.1,\"1\",\"2\",\"3\",\"4\""}));
  ASSERT_TRUE(stridula::writeTextLines(annotations() + "Terminal-Annotations/night/b.csv",
                                       {header, "\"b.wav\",\"2\",\"y.trm\",0.2,\"5\",\"6\",\"7\",\"8\""}));

  // --a names a folder relative to the project's Annotations folder; --answer fills the "Directory
  // Name" input box with a relative path, whose backslash becomes a folder separator, so the
  // output lands in Joined/all.csv.
  CliRun ok = runStridula(tmp, {"batch", "Unite Datasets", "--project", srp, "--a", "Terminal-Annotations/night",
                                "--answer", "Directory Name=Joined\\all.csv"});
  ASSERT_EQ(ok.status, 0) << ok.err;
  // One header followed by the data rows of a.csv and then b.csv, each line ended by CRLF.
  EXPECT_EQ(stridula::testing::readFileBytes(annotations() + "Joined/all.csv"),
            header + "\r\n\"a.wav\",\"1\",\"x.trm\",0.1,\"1\",\"2\",\"3\",\"4\"\r\n" +
                "\"b.wav\",\"2\",\"y.trm\",0.2,\"5\",\"6\",\"7\",\"8\"\r\n");

  // An input box without an answer is an error, not a silent default.
  CliRun unanswered = runStridula(tmp, {"batch", "Unite Datasets", "--project", srp, "--a", "Terminal-Annotations"});
  EXPECT_EQ(unanswered.status, 1);
  EXPECT_NE(unanswered.err.find("Directory Name"), std::string::npos);

  // A new project's Predicate-Annotations folder holds no table, so the command reports "Count =
  // 0" and ends with status 1.
  CliRun empty = runStridula(tmp, {"batch", "Unite Datasets", "--project", srp, "--a", "Predicate-Annotations"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("message: Count = 0"), std::string::npos);

  // An unknown batch command name and an unknown --set key are both usage errors.
  EXPECT_EQ(runStridula(tmp, {"batch", "No Such Command", "--project", srp}).status, 2);
  EXPECT_EQ(
      runStridula(tmp, {"batch", "Unite Datasets", "--project", srp, "--a", "Terminal-Annotations", "--set", "Speed=1"})
          .status,
      2);
}

// Missing parent folders are created, and stdout is the demo's project file path on one line.
TEST(Cli, DemoCreateMakesItsFolderWithItsParents) {
  TempDir tmp;
  const CliRun made = runStridula(tmp, {"demo", "create", tmp.dir() + "new/deeper"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, tmp.dir() + "new/deeper/Stridula Demo/Stridula Demo.srp\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(tmp.dir() + "new/deeper/Stridula Demo/Stridula Demo.srp"));

  // A regular file standing where a parent folder should be makes creation fail with status 1 and
  // a message naming the folder it could not create.
  tmp.write("plain", "a file, not a folder");
  const CliRun refused = runStridula(tmp, {"demo", "create", tmp.dir() + "plain/below"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Folder cannot be created: " + tmp.dir() + "plain/below"), std::string::npos)
      << refused.err;
}

// Each registered batch command is listed by name, followed by an indented "sets:" line.
TEST(Cli, CommandsListsTheRegistry) {
  TempDir tmp;
  CliRun r = runStridula(tmp, {"commands"});
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Unite Datasets\n  sets: AllDatasets\n"), std::string::npos) << r.out;
}

}  // namespace
