// Predicates and audio snippets from predicate-annotation tables through
// `stridula batch`: an automatic predicate scan of two recordings writes one
// table per recording; every instance of the tables becomes a predicate file
// and a snippet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "audio/wave_header.h"
#include "call_fixtures.h"
#include "cli_runner.h"
#include "database/annotation_tables.h"
#include "files/object_files.h"
#include "predicates/predicate_structure.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "terminals/scanning.h"

namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::CliRun;
using stridula::testing::filesBelow;
using stridula::testing::runStridula;
using stridula::testing::TempDir;

namespace {

TEST(CliPredicateBuilding, ScanTablesBecomePredicatesAndSnippets) {
  TempDir tmp;
  stridula::testing::ScriptedUI ui;
  AppState st(ui);
  ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
  const std::string srp = st.GPR.PRJFILE.str();
  // A call followed 1.5 s later by a second one: one pair in rec, two in two.
  stridula::testing::writeCalls(tmp, "P/Waves/night/rec.wav", 40, {1.0, 2.5, 6.0});
  stridula::testing::writeCalls(tmp, "P/Waves/night/two.wav", 41, {2.0, 3.5, 5.0});
  ASSERT_TRUE(stridula::testing::writeCallTerminal(tmp, st));
  TPREDICATE p;
  ASSERT_TRUE(stridula::testing::pairPredicate(st, "call.trm", 72000, p));
  ASSERT_TRUE(WRITEPREDICATE(st, "pair.prd", p));

  auto batch = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "batch");
    args.insert(args.end(), {"--project", srp});
    return runStridula(tmp, args);
  };
  CliRun scan = batch({"Scan Audio Files (P)", "--a", "pair.prd", "--b", "night", "--answer", "Directory Name=Scan"});
  ASSERT_EQ(scan.status, 0) << scan.err;
  ASSERT_EQ(filesBelow(st.GPR.PISRDIR.str() + "Scan"),
            (std::vector<std::string>{"night/Run settings.txt", "night/rec.csv", "night/two.csv"}));

  CliRun found = batch({"Extract Predicates", "--a", "Scan", "--answer", "Directory Name=Found"});
  ASSERT_EQ(found.status, 0) << found.err;
  CliRun snips = batch({"Extract Audio Files (P)", "--a", "Scan", "--answer", "Directory Name=Snips"});
  ASSERT_EQ(snips.status, 0) << snips.err;

  // The expected files, from the rows of the tables.
  std::vector<std::string> predicates, snippets;
  std::vector<std::int64_t> lengths;
  for (const char* table : {"rec", "two"}) {
    TPISET rows;
    EXTRACTPISRBYNAME(st, std::string("Scan\\night\\") + table + ".csv", rows);
    ASSERT_EQ(rows.size(), std::string(table) == "rec" ? 1u : 2u) << table;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "%s pair ch1 %8d.prd", table, rows[i].ICOO.T1);
      predicates.push_back(name);
      snippets.push_back(std::string(table) + "/pair fnd" + std::to_string(i) + ".wav");
      std::int64_t left = rows[i].PISQ[0].ICOO.T1, right = left;
      for (const auto& k : rows[i].PISQ) {
        left = std::min<std::int64_t>(left, k.ICOO.T1);
        right = std::max<std::int64_t>(right, std::int64_t{k.ICOO.T1} + k.ICOO.DT);
      }
      lengths.push_back(right - left);
    }
  }
  std::sort(predicates.begin(), predicates.end());
  // beside them, the record of the run that made them
  auto foundFiles = filesBelow(st.GPR.PREDDIR.str() + "Found");
  auto snipFiles = filesBelow(st.GPR.WAVEDIR.str() + "Snips");
  EXPECT_EQ(std::erase(foundFiles, "Run settings.txt"), 1u);
  EXPECT_EQ(std::erase(snipFiles, "Run settings.txt"), 1u);
  EXPECT_EQ(foundFiles, predicates);
  ASSERT_EQ(snipFiles, snippets);
  for (std::size_t i = 0; i < snippets.size(); ++i) {
    TWH wh;
    ASSERT_TRUE(READWH(st, "Snips\\" + snippets[i], wh)) << snippets[i];
    EXPECT_EQ(wh.NOC, 1);
    EXPECT_EQ(wh.SPS, 48000);
    EXPECT_EQ(wh.DCSIZE, lengths[i]) << snippets[i];
    EXPECT_GT(lengths[i], 72000);
  }
  // An extracted predicate is the instance's pair, placed from 0.
  TPREDICATE first;
  ASSERT_TRUE(READPREDICATE(st, "Found\\" + predicates.front(), first));
  ASSERT_EQ(first.PISQ.size(), 2u);
  EXPECT_EQ(first.PISQ[0].ICOO.T1, 0);
  EXPECT_NEAR(first.PISQ[1].ICOO.T1, 72000, 720);
}

}  // namespace

// "Interprete Visualization" from the command line: the chirps of the demo's
// visualization become the constituents of a new predicate, saved under the
// name given; a second run adds no duplicates; the predicate's picture is
// exported like every other object's.
TEST(CliPredicateBuilding, InterpreteVisualizationIntoANewPredicate) {
  TempDir tmp;
  ASSERT_EQ(runStridula(tmp, {"demo", "create", tmp.dir()}).status, 0);
  const std::string root = tmp.dir() + "Stridula Demo/", srp = root + "Stridula Demo.srp";
  const std::vector<std::string> interprete = {"batch",
                                               "Interprete Visualization",
                                               "--project",
                                               srp,
                                               "--visualization",
                                               "Meadow Crickets.vis",
                                               "--predicate",
                                               "Runs/Run.prd",
                                               "--a",
                                               "Crickets/Chirp.trm"};
  CliRun first = runStridula(tmp, interprete);
  ASSERT_EQ(first.status, 0) << first.err;
  const auto added = first.err.find("Constituents added: ");
  ASSERT_NE(added, std::string::npos) << first.err;
  const int n = std::stoi(first.err.substr(added + 20));
  EXPECT_GE(n, 2) << first.err;

  stridula::testing::ScriptedUI ui;
  AppState st(ui);
  ASSERT_TRUE(OPENPROJECTQ(st, srp));
  TPREDICATE p;
  ASSERT_TRUE(READPREDICATE(st, "Runs\\Run.prd", p));
  EXPECT_EQ(p.PH.NOK, n);
  for (const TTINST& k : p.PISQ) EXPECT_EQ(k.TRMNAME, "Crickets\\Chirp.trm");
  CLOSEPROJECT(st);

  CliRun again = runStridula(tmp, interprete);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("Constituents added: 0"), std::string::npos) << again.err;

  // without a visualization, or with a name outside the folder, nothing is written
  CliRun noView = runStridula(tmp, {"batch", "Interprete Visualization", "--project", srp, "--predicate", "B.prd",
                                    "--a", "Crickets/Chirp.trm"});
  EXPECT_EQ(noView.status, 1);
  CliRun outside = runStridula(tmp, {"batch", "Interprete Visualization", "--project", srp, "--visualization",
                                     "Meadow Crickets.vis", "--predicate", "../B.prd", "--a", "Crickets/Chirp.trm"});
  EXPECT_EQ(outside.status, 1);
  EXPECT_FALSE(fs::exists(root + "Predicates/B.prd"));
  EXPECT_FALSE(fs::exists(root + "B.prd"));

  CliRun pictures = runStridula(
      tmp, {"batch", "Export Images of Predicates", "--project", srp, "--a", "Runs", "--answer", "Directory Name=P"});
  ASSERT_EQ(pictures.status, 0) << pictures.err;
  const std::string bytes = stridula::testing::readFileBytes(root + "Export/P/Runs/Run.bmp");
  ASSERT_GT(bytes.size(), 54u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
}
