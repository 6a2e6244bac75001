// A terminal cut from one call of one recording finds the other calls in
// other recordings through `stridula batch "Scan Audio Files (T)"`, in both
// save modes, with the same tables on one worker and on several.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "call_fixtures.h"
#include "cli_runner.h"
#include "util/text_file.h"

namespace fs = std::filesystem;
using stridula::testing::CliRun;
using stridula::testing::runStridula;
using stridula::testing::TempDir;

namespace {

struct CliScan : ::testing::Test {
  TempDir tmp;
  std::string srp, tables;

  void SetUp() override {
    CliRun made = runStridula(tmp, {"project", "create", tmp.dir(), "Field"});
    ASSERT_EQ(made.status, 0) << made.err;
    srp = made.out.substr(0, made.out.find('\n'));
    tables = tmp.dir() + "Field/Annotations/Terminal-Annotations/";
    stridula::testing::writeCalls(tmp, "Field/Waves/reference.wav", 7, {1.0});
    stridula::testing::writeCalls(tmp, "Field/Waves/site A/dawn.wav", 11, {2.0, 5.5});
    stridula::testing::writeCalls(tmp, "Field/Waves/site A/dusk.wav", 12, {});
    stridula::testing::writeCalls(tmp, "Field/Waves/site B/night.wav", 13, {0.5, 3.25, 8.0});
    // The call at 1.0 s of the reference: 60 ms, 4 to 6 kHz.
    CliRun cut = runStridula(
        tmp, {"terminal", "cut",    "--project", srp,      "--audio", "reference.wav", "--t1",   "47500",
              "--dt",     "3800",   "--ftop",    "6400",   "--df",    "2800",          "--name", "calls\\rising.trm",
              "--set",    "THP=55", "--set",     "THN=35", "--set",   "PRCTH=0.1"});
    ASSERT_EQ(cut.status, 0) << cut.err;
  }

  CliRun scan(const std::vector<std::string>& extra) {
    std::vector<std::string> args{
        "batch", "Scan Audio Files (T)", "--project", srp, "--a", "calls", "--b", "site A", "--b", "site B"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runStridula(tmp, args);
  }
};

TEST_F(CliScan, AutomaticModeFindsTheCallsInEveryFileOnAnyNumberOfWorkers) {
  CliRun one = scan({"--answer", "Directory Name=one", "--jobs", "1"});
  ASSERT_EQ(one.status, 0) << one.err;
  CliRun many = scan({"--answer", "Directory Name=many", "--jobs", "3"});
  ASSERT_EQ(many.status, 0) << many.err;

  const std::string dawn = stridula::testing::readFileBytes(tables + "one/site A/dawn.csv");
  const std::string night = stridula::testing::readFileBytes(tables + "one/site B/night.csv");
  EXPECT_FALSE(fs::exists(tables + "one/site A/dusk.csv"));  // no calls, no table
  EXPECT_EQ(dawn, stridula::testing::readFileBytes(tables + "many/site A/dawn.csv"));
  EXPECT_EQ(night, stridula::testing::readFileBytes(tables + "many/site B/night.csv"));

  const std::string header =
      "\"Soundfile\",\"Channel\",\"Classifier\",\"Similarity\",\"Left Smp\",\"Width Smp\",\"Top Hz\",\"Height Hz\"\r\n";
  ASSERT_EQ(dawn.substr(0, header.size()), header);
  auto rows = stridula::readTextLines(tables + "one/site B/night.csv");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 4u);  // header and three calls
  const double calls[] = {0.5, 3.25, 8.0};
  for (int i = 0; i < 3; ++i) {
    const std::string& row = (*rows)[static_cast<std::size_t>(i + 1)];
    EXPECT_EQ(row.substr(0, 44), "\"site B\\night.wav\",\"1\",\"calls\\rising.trm\",0.");
    // Left Smp lies near the call's start.
    const auto at = row.find(",\"", 44) + 2;
    const double start = std::stod(row.substr(at)) / 48000.0;
    EXPECT_NEAR(start, calls[i], 0.03) << row;
  }
}

// Shards of the recordings: two runs, each with its own shard, write exactly
// the tables of one run over all recordings; a command without recordings
// refuses --shard, and a shard outside 0 .. N-1 is a usage error.
TEST_F(CliScan, ShardsTogetherWriteTheTablesOfOneRun) {
  ASSERT_EQ(scan({"--answer", "Directory Name=whole", "--jobs", "1"}).status, 0);
  for (const char* shard : {"0/2", "1/2"}) {
    CliRun part = scan({"--answer", "Directory Name=sharded", "--jobs", "1", "--shard", shard});
    ASSERT_EQ(part.status, 0) << shard << part.err;
  }
  std::map<std::string, std::string> whole, sharded;
  for (auto [root, files] : {std::pair{tables + "whole/", &whole}, std::pair{tables + "sharded/", &sharded}})
    for (const auto& e : fs::recursive_directory_iterator(root))
      // the tables; each run leaves its own record of what produced them
      if (e.is_regular_file() && e.path().filename().string().rfind("Run settings", 0) != 0)
        (*files)[fs::relative(e.path(), root).string()] = stridula::testing::readFileBytes(e.path());
  EXPECT_EQ(whole.size(), 2u);  // dawn and night; dusk has no calls
  EXPECT_EQ(sharded, whole);
  // one shard alone: "site A/dawn.wav" and "site B/night.wav" are the first
  // and third of the sorted list, so shard 0/2 holds both and 1/2 only dusk
  CliRun second = scan({"--answer", "Directory Name=second", "--jobs", "1", "--shard", "1/2"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_FALSE(fs::exists(tables + "second"));
  // the shard that wrote tables leaves its record beside them, under its own name
  EXPECT_TRUE(fs::exists(tables + "sharded/Run settings (shard 0 of 2).txt"));
  EXPECT_FALSE(fs::exists(tables + "sharded/Run settings.txt"));

  EXPECT_EQ(scan({"--answer", "Directory Name=x", "--shard", "2/2"}).status, 2);
  EXPECT_EQ(runStridula(tmp, {"batch", "Clone Terminals", "--project", srp, "--a", "calls", "--shard", "0/2"}).status,
            2);
}

TEST_F(CliScan, SingleTableModeSavesThroughTheSaveDialog) {
  CliRun r = scan({"--set", "Save Mode=Single Table", "--answer", "Save Data-Table=all.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The save dialog opens in the project's "Annotations/" folder.
  auto rows = stridula::readTextLines(tmp.dir() + "Field/Annotations/all.csv");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 6u);  // header and 2 + 3 calls
  CliRun unanswered = scan({"--set", "Save Mode=Single Table"});
  EXPECT_EQ(unanswered.status, 1);
  EXPECT_NE(unanswered.err.find("Save Data-Table"), std::string::npos);
}

}  // namespace

// The scan of the current visualization runs from the command line on the
// visualization it is given; its hits can be written as a table.
TEST(CliScreenScan, ScansTheGivenVisualizationAndWritesItsHits) {
  TempDir tmp;
  CliRun demo = runStridula(tmp, {"demo", "create", tmp.dir()});
  ASSERT_EQ(demo.status, 0) << demo.err;
  const std::string root = tmp.dir() + "Stridula Demo/", srp = root + "Stridula Demo.srp";
  ASSERT_TRUE(fs::exists(srp));
  const std::vector<std::string> scan{"batch", "Scan Current Visualization (T)", "--project", srp, "--a", "Crickets"};

  CliRun none = runStridula(tmp, scan);
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("Open a visualization first."), std::string::npos) << none.err;
  std::vector<std::string> missing = scan;
  missing.insert(missing.end(), {"--visualization", "Nothing.vis"});
  EXPECT_EQ(runStridula(tmp, missing).status, 1);

  std::vector<std::string> args = scan;
  args.insert(args.end(), {"--visualization", "Meadow Crickets.vis", "--table", "screen.csv"});
  CliRun r = runStridula(tmp, args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE((r.out + r.err).find("Instances Found: "), std::string::npos);
  auto rows = stridula::readTextLines(root + "Annotations/Terminal-Annotations/screen.csv");
  ASSERT_TRUE(rows);
  ASSERT_GE(rows->size(), 3u);  // the header and the chirps of the view
  const std::string lead = "\"Soundscapes\\Meadow Crickets.wav\",\"1\",\"Crickets\\Chirp.trm\",";
  for (std::size_t i = 1; i < rows->size(); ++i) EXPECT_EQ((*rows)[i].substr(0, lead.size()), lead) << (*rows)[i];
}

// The predicate scan of the current visualization runs from the command line
// on the visualization it is given, and only with one.
TEST(CliScreenScan, PredicatesScanTheGivenVisualization) {
  TempDir tmp;
  ASSERT_EQ(runStridula(tmp, {"demo", "create", tmp.dir()}).status, 0);
  const std::string root = tmp.dir() + "Stridula Demo/", srp = root + "Stridula Demo.srp";
  CliRun induced = runStridula(tmp, {"batch", "Terminal-Annotations Sequencer", "--project", srp, "--a",
                                     "Soundscapes.csv", "--set", "Sequencer=Chain", "--set", "dt min (ms)=100", "--set",
                                     "dt max (ms)=1000", "--answer", "Directory Name=Chirp Runs"});
  ASSERT_EQ(induced.status, 0) << induced.err;
  const std::vector<std::string> scan{"batch", "Scan Current Visualization (P)", "--project", srp, "--a", "Chirp Runs"};
  CliRun none = runStridula(tmp, scan);
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("Open a visualization first."), std::string::npos) << none.err;
  std::vector<std::string> args = scan;
  args.insert(args.end(), {"--visualization", "Meadow Crickets.vis", "--table", "runs.csv"});
  CliRun r = runStridula(tmp, args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE((r.out + r.err).find("Instances Found: "), std::string::npos);
}

// A copied project works on its own folders: the copy's project file still
// names the original's audio and export folders, yet a scan and an evaluation
// of the copy read and write only beside the copy, the user is told why, and
// not one byte of the original changes.
TEST(CliMovedProject, ACopyReadsAndWritesOnlyItsOwnFolders) {
  TempDir tmp;
  ASSERT_EQ(runStridula(tmp, {"demo", "create", tmp.dir() + "a"}).status, 0);
  const std::string original = tmp.dir() + "a/Stridula Demo/", copy = tmp.dir() + "b/Stridula Demo/";
  fs::create_directories(copy);
  fs::copy(original, copy, fs::copy_options::recursive);
  std::map<std::string, std::string> before;
  for (const auto& f : stridula::testing::filesBelow(original))
    before[f] = stridula::testing::readFileBytes(original + f);

  const std::string srp = copy + "Stridula Demo.srp";
  CliRun info = runStridula(tmp, {"project", "info", srp});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.err.find("This project was moved from " + original), std::string::npos) << info.err;
  EXPECT_NE(info.out.find("WAVEDIR: " + copy + "Waves/"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("EXPORTDIR: " + copy + "Export/"), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find(original), std::string::npos) << info.out;

  CliRun scan = runStridula(tmp, {"batch", "Scan Audio Files (T)", "--project", srp, "--a", "Crickets", "--b",
                                  "Soundscapes", "--answer", "Directory Name=copied"});
  ASSERT_EQ(scan.status, 0) << scan.err;
  EXPECT_NE(scan.err.find("This project was moved from"), std::string::npos) << scan.err;
  CliRun evaluation = runStridula(
      tmp, {"batch", "Evaluate Terminals", "--project", srp, "--a", "Crickets/Chirp.trm", "--b",
            "Soundscapes/Meadow Crickets.wav", "--set", "Reference Table=Soundscapes.csv", "--set", "Steps=3"});
  ASSERT_EQ(evaluation.status, 0) << evaluation.err;

  EXPECT_FALSE(stridula::testing::filesBelow(copy + "Annotations/Terminal-Annotations/copied").empty());
  EXPECT_TRUE(fs::exists(copy + "Export/Evaluation/Chirp.csv"));
  std::map<std::string, std::string> after;
  for (const auto& f : stridula::testing::filesBelow(original))
    after[f] = stridula::testing::readFileBytes(original + f);
  EXPECT_TRUE(after == before) << "the original project changed";
}

// The demo's scans of its soundscapes, by terminal and by predicate, find
// their items and report no problem: a file's count of items is a report. A
// recording that cannot be read is a problem, named in the closing summary
// with the log file, which holds the run.
TEST(CliDemoScan, OnlyRealProblemsAreReportedWithTheirLog) {
  TempDir tmp;
  ASSERT_EQ(runStridula(tmp, {"demo", "create", tmp.dir()}).status, 0);
  const std::string root = tmp.dir() + "Stridula Demo/", srp = root + "Stridula Demo.srp";
  ASSERT_EQ(runStridula(tmp, {"batch", "Terminal-Annotations Sequencer", "--project", srp, "--a", "Soundscapes.csv",
                              "--set", "Sequencer=Chain", "--set", "dt min (ms)=100", "--set", "dt max (ms)=1000",
                              "--answer", "Directory Name=Chirp Runs"})
                .status,
            0);
  const auto scan = [&](const std::string& command, const std::string& set, const std::string& folder) {
    return runStridula(tmp, {"batch", command, "--project", srp, "--a", set, "--b", "Soundscapes", "--answer",
                             "Directory Name=" + folder});
  };
  for (const auto& [command, set] :
       {std::pair{"Scan Audio Files (T)", "Crickets"}, std::pair{"Scan Audio Files (P)", "Chirp Runs"}}) {
    CliRun r = scan(command, set, "Clean");
    ASSERT_EQ(r.status, 0) << command << r.err;
    EXPECT_NE(r.err.find("Soundscapes\\Meadow Crickets.wav: "), std::string::npos) << command << r.err;
    EXPECT_NE(r.err.find(" items found"), std::string::npos) << command << r.err;
    EXPECT_EQ(r.err.find("Problems"), std::string::npos) << command << r.err;
  }

  std::ofstream(root + "Waves/Soundscapes/Broken.wav", std::ios::binary) << "RIFF and nothing more";
  CliRun r = scan("Scan Audio Files (T)", "Crickets", "Broken");
  EXPECT_EQ(r.status, 0) << r.err;  // the other recordings were scanned
  const std::string lead = "Problems with 1 file: Soundscapes\\Broken.wav (see the log: ";
  const auto at = r.err.find(lead);
  ASSERT_NE(at, std::string::npos) << r.err;
  const auto from = at + lead.size(), to = r.err.find(".log).", from);
  ASSERT_NE(to, std::string::npos) << r.err;
  const std::string log = r.err.substr(from, to + 4 - from);
  EXPECT_EQ(log.rfind(root + "Logs/", 0), 0u) << log;
  const std::string written = stridula::testing::readFileBytes(log);
  EXPECT_NE(written.find("Soundscapes\\Broken.wav: "), std::string::npos) << written;
  EXPECT_NE(written.find("Soundscapes\\Meadow Crickets.wav: "), std::string::npos) << written;
  EXPECT_NE(written.find(lead), std::string::npos) << written;
}
