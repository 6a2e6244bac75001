// The survey summaries through `stridula batch` on a small project.
#include <gtest/gtest.h>

#include <string>

#include "audio_fixtures.h"
#include "cli_runner.h"
#include "util/text_file.h"

namespace {

using stridula::testing::CliRun;
using stridula::testing::readFileBytes;
using stridula::testing::runStridula;
using stridula::testing::TempDir;

// Column names of the terminal-annotation tables, without the line end that writeTextLines adds.
const std::string kTableHeader =
    "\"Soundfile\",\"Channel\",\"Classifier\",\"Similarity\",\"Left Smp\",\"Width Smp\",\"Top Hz\",\"Height Hz\"";

TEST(CliSurvey, CreateTableTISummarisesTheSelectedTables) {
  TempDir tmp;
  CliRun made = runStridula(tmp, {"project", "create", tmp.dir(), "P"});
  ASSERT_EQ(made.status, 0) << made.err;
  // project create prints the project file's path as its first line of output.
  const std::string srp = made.out.substr(0, made.out.find('\n'));
  const std::string project = tmp.dir() + "P/";
  // Two minutes at 100 frames per second: two blocks of 6000 frames; a
  // sound in the last half minute counts in the second.
  ASSERT_TRUE(
      stridula::testing::writeWave(project + "Waves/silence_100Hz_2min.wav", 100, 16, 1, {stridula::TLONGINTA(12000)}));
  const std::string terminals = project + "Annotations/Terminal-Annotations/";
  // Builds one row at frame t1 with the given similarity: 10 frames wide, top 5000 Hz, 100 Hz
  // high, all naming the one two-minute recording.
  const auto hit = [](const char* sim, int t1) {
    return "\"silence_100Hz_2min.wav\",\"1\",\"scanned.trm\"," + std::string(sim) + ",\"" + std::to_string(t1) +
           "\",\"10\",\"5000\",\"100\"";
  };
  // a.csv holds frame 100 in the first block of 6000 and frames 7000 and 7100 in the second.
  ASSERT_TRUE(stridula::writeTextLines(terminals + "site/a.csv",
                                       {kTableHeader, hit("0.62", 100), hit("0.7", 7000), hit("0.61", 7100)}));
  // b.csv holds only frame 11000, which at 100 frames per second is 110 s, in the second block.
  ASSERT_TRUE(stridula::writeTextLines(terminals + "site/b.csv", {kTableHeader, hit("0.8", 11000)}));

  // For this command the Directory Name answer is the output file, which is written in the
  // project's Export/Survey/ folder.
  CliRun ok = runStridula(tmp, {"batch", "Create Table TI", "--project", srp, "--a", "Terminal-Annotations/site",
                                "--answer", "Directory Name=Table TI.csv"});
  ASSERT_EQ(ok.status, 0) << ok.err;
  // a's three hits give 2 under Insect Sounds and 1 in each of the first two minutes, while b's
  // one hit gives 1, 0 and 1.
  EXPECT_EQ(readFileBytes(project + "Export/Survey/Table TI.csv"),
            "Stridula\r\n\r\n"
            "File,Channel,Infestation,Insect Sounds,Minute 1,Minute 2,Minute 3,Minute 4,Minute 5,Minute 6,Minute 7,"
            "Minute 8,Minute 9,Minute 10,Remarks\r\n"
            "Dsilence_100Hz_2min.wav,1,Low Risk,2,1,1\r\n"
            "Dsilence_100Hz_2min.wav,1,,1,0,1\r\n");  // 11000: the last half minute

  // A name leaving the Survey folder is refused; only unusable tables fail the run.
  CliRun outside = runStridula(tmp, {"batch", "Create Table TI", "--project", srp, "--a", "Terminal-Annotations",
                                     "--answer", "Directory Name=../../escaped.csv"});
  EXPECT_EQ(outside.status, 1);
  EXPECT_NE(outside.err.find("Name not valid: ../../escaped.csv"), std::string::npos) << outside.err;
  EXPECT_TRUE(readFileBytes(project + "escaped.csv").empty());
  // A table with the header and no rows.
  ASSERT_TRUE(stridula::writeTextLines(terminals + "empty.csv", {kTableHeader}));
  CliRun empty = runStridula(tmp, {"batch", "Create Table TI", "--project", srp, "--a",
                                   "Terminal-Annotations/empty.csv", "--answer", "Directory Name=Empty.csv"});
  EXPECT_EQ(empty.status, 1);
  // The message names the table by the selection's path with a backslash separator.
  EXPECT_NE(empty.err.find("Empty Table! Terminal-Annotations\\empty.csv"), std::string::npos) << empty.err;
}

}  // namespace
