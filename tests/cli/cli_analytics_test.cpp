// The analysis commands through `stridula batch` on the demo project: the
// tables, distributions and scatter pictures (BMP with a PNG beside) of its
// terminal and of its table, recording times and sound pressure levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cli_runner.h"
#include "util/text_file.h"

namespace {

using stridula::testing::CliRun;
using stridula::testing::filesBelow;
using stridula::testing::readFileBytes;
using stridula::testing::runStridula;
using stridula::testing::TempDir;

// With no overview line to carry it: a single run of the demo project is shared by four commands,
// each writing into its own folder under Export/ chosen by the "Directory Name" answer, so the
// later checks never see an earlier command's files.
TEST(CliAnalytics, AnalysesOfTheDemoProject) {
  TempDir tmp;
  ASSERT_EQ(runStridula(tmp, {"demo", "create", tmp.dir()}).status, 0);
  const std::string project = tmp.dir() + "Stridula Demo/";
  const std::string srp = project + "Stridula Demo.srp";
  const std::string exported = project + "Export/";

  CliRun terminals = runStridula(tmp, {"batch", "Analyze Terminals", "--project", srp, "--a", "Crickets", "--answer",
                                       "Directory Name=Terminals", "--set", "Time distributions=FALSE"});
  ASSERT_EQ(terminals.status, 0) << terminals.err;
  const auto basic = stridula::readTextLines(exported + "Terminals/Basic properties.csv");
  ASSERT_TRUE(basic);
  // Two lines are the header and one data row, so the Crickets folder gives exactly one terminal,
  // the Chirp.trm checked below.
  ASSERT_EQ(basic->size(), 2u);
  // The last 63 characters are exactly the four closing column names with their commas, so only
  // the end of the header is compared.
  EXPECT_EQ(basic->front().substr(basic->front().size() - 63),
            "Number of merged,Positive points,Neutral points,Negative points");
  // 50 characters cover the first two fields, the terminal and its recording, both written as
  // relative paths with backslashes.
  EXPECT_EQ((*basic)[1].substr(0, 50), "Crickets\\Chirp.trm,Soundscapes\\Meadow Crickets.wav");
  const auto files = filesBelow(exported + "Terminals");
  // distributions, basic, scatter BMP and PNG, GnuPlot/, the run's record
  EXPECT_EQ(files.size(), 7u + 1u + 2u * 12u + 4u + 1u);
  EXPECT_NE(std::find(files.begin(), files.end(), "Run settings.txt"), files.end());
  const std::string bmp = readFileBytes(exported + "Terminals/Length vs PeakFrequency.bmp");
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  // Both bytes are read little-endian, which is enough because 610 and 580 fit in 16 bits.
  EXPECT_EQ(static_cast<unsigned char>(bmp[18]) + 256 * static_cast<unsigned char>(bmp[19]), 610);  // width
  EXPECT_EQ(static_cast<unsigned char>(bmp[22]) + 256 * static_cast<unsigned char>(bmp[23]), 580);  // height
  // A PNG's signature holds the letters PNG at bytes 1 to 3, after a non-ASCII first byte.
  EXPECT_EQ(readFileBytes(exported + "Terminals/Length vs PeakFrequency.png").substr(1, 3), "PNG");

  CliRun table = runStridula(tmp, {"batch", "Analyze Terminal-Annotations", "--project", srp, "--a", "Soundscapes.csv",
                                   "--answer", "Directory Name=Table"});
  ASSERT_EQ(table.status, 0) << table.err;
  const auto instances = stridula::readTextLines(exported + "Table/Basic properties.csv");
  const auto rows = stridula::readTextLines(project + "Annotations/Terminal-Annotations/Soundscapes.csv");
  ASSERT_TRUE(instances && rows);
  // Both files carry one header line, so equal sizes mean one output row for each row of the
  // annotation table.
  EXPECT_EQ(instances->size(), rows->size());
  EXPECT_FALSE(readFileBytes(exported + "Table/Date time distribution.csv").empty());

  CliRun times = runStridula(tmp, {"batch", "Recording Times", "--project", srp, "--a", "Soundscapes", "--answer",
                                   "Directory Name=Times", "--set", "Interval length (ms)=600000"});
  ASSERT_EQ(times.status, 0) << times.err;
  EXPECT_EQ(filesBelow(exported + "Times"),
            (std::vector<std::string>{"Audio files overview.csv", "Recording duration vs date time.csv",
                                      "Recording duration vs time.csv", "Recording times.csv", "Run settings.txt"}));
  // The line count depends on the interval length: 600000 ms is ten minutes.
  EXPECT_EQ(stridula::readTextLines(exported + "Times/Recording duration vs time.csv")->size(), 145u);

  CliRun levels = runStridula(tmp, {"batch", "Sound Pressure Levels", "--project", srp, "--a", "Soundscapes",
                                    "--answer", "Directory Name=Levels", "--set", "Interval length (ms)=60000"});
  ASSERT_EQ(levels.status, 0) << levels.err;
  EXPECT_EQ(filesBelow(exported + "Levels").size(), 4u + 1u);  // and the run's record
  // The summary uses CRLF line ends, and 36 characters reach just past "Files analyzed: 3".
  EXPECT_EQ(readFileBytes(exported + "Levels/Channel 1 summary.txt").substr(0, 36),
            "Channel number: 1\r\nFiles analyzed: 3");
}

}  // namespace
