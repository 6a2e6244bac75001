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
  ASSERT_EQ(filesBelow(st.GPR.PISRDIR.str() + "Scan"), (std::vector<std::string>{"night/rec.csv", "night/two.csv"}));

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
  EXPECT_EQ(filesBelow(st.GPR.PREDDIR.str() + "Found"), predicates);
  ASSERT_EQ(filesBelow(st.GPR.WAVEDIR.str() + "Snips"), snippets);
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
