// Runs of calls found by a terminal scan become predicates through `stridula
// batch "Terminal-Annotations Sequencer"`, and a predicate scan with one of
// them finds the same run again wherever it was planted.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "call_fixtures.h"
#include "cli_runner.h"
#include "database/annotation_tables.h"
#include "files/object_files.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"

namespace fs = std::filesystem;
using stridula::testing::CliRun;
using stridula::testing::filesBelow;
using stridula::testing::kSps;
using stridula::testing::runStridula;
using stridula::testing::TempDir;

namespace {

int frames(double seconds) { return static_cast<int>(seconds * kSps); }

TEST(CliSequencer, RunsOfCallsBecomePredicatesThatFindTheRunsAgain) {
  TempDir tmp;
  stridula::testing::ScriptedUI ui;
  stridula::AppState st(ui);
  ASSERT_TRUE(stridula::CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
  const std::string srp = st.GPR.PRJFILE.str();

  // The same run of four calls (gaps 400, 350 and 450 ms) at 1.0 s in a and at
  // 3.0 s in b, each with a lone call far away; c has lone calls only.
  const std::vector<double> gaps = {0, 0.4, 0.75, 1.2};
  const double runA = 1.0, runB = 3.0;
  auto plant = [&](double start, double lone) {
    std::vector<double> calls;
    for (double g : gaps) calls.push_back(start + g);
    calls.push_back(lone);
    return calls;
  };
  stridula::testing::writeCalls(tmp, "P/Waves/site/a.wav", 21, plant(runA, 7.0));
  stridula::testing::writeCalls(tmp, "P/Waves/site/b.wav", 22, plant(runB, 8.5));
  stridula::testing::writeCalls(tmp, "P/Waves/site/c.wav", 23, {2.0, 6.0});
  stridula::testing::writeCalls(tmp, "ref.wav");
  stridula::TTERMINAL call = stridula::testing::callTerminal(tmp.dir(), "ref.wav", "calls\\call.trm");
  ASSERT_TRUE(stridula::WRITETERMINAL(st, "calls\\call.trm", call));
  const double column = call.CH.SDT;

  auto batch = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "batch");
    args.insert(args.end(), {"--project", srp});
    return runStridula(tmp, args);
  };
  CliRun scan = batch({"Scan Audio Files (T)", "--a", "calls", "--b", "site", "--answer", "Directory Name=Scan"});
  ASSERT_EQ(scan.status, 0) << scan.err;
  ASSERT_EQ(filesBelow(st.GPR.TISRDIR.str() + "Scan"),
            (std::vector<std::string>{"site/Run settings.txt", "site/a.csv", "site/b.csv", "site/c.csv"}));

  CliRun seq =
      batch({"Terminal-Annotations Sequencer", "--a", "Scan", "--set", "Sequencer=Chain", "--set", "dt min (ms)=200",
             "--set", "dt max (ms)=600", "--set", "df max (Hz)=500", "--answer", "Directory Name=Runs"});
  ASSERT_EQ(seq.status, 0) << seq.err;

  // One predicate per recording with a run, under the table's folder and name
  // and the recording's name; its constituents keep the run's spacing.
  const std::string predA = "Runs\\site\\a\\site\\a.wav\\cr  1.00 class  0.prd";
  EXPECT_EQ(filesBelow(st.GPR.PREDDIR.str() + "Runs"),
            (std::vector<std::string>{"site/Run settings.txt", "site/a/site/a.wav/cr  1.00 class  0.prd",
                                      "site/b/site/b.wav/cr  1.00 class  0.prd"}));
  for (const std::string& name : {predA, std::string("Runs\\site\\b\\site\\b.wav\\cr  1.00 class  0.prd")}) {
    stridula::TPREDICATE p;
    ASSERT_TRUE(stridula::READPREDICATE(st, name, p)) << name;
    ASSERT_EQ(p.PISQ.size(), gaps.size()) << name;
    for (std::size_t i = 0; i < gaps.size(); ++i) {
      EXPECT_EQ(p.PISQ[i].TRMNAME, "calls\\call.trm");
      EXPECT_NEAR(p.PISQ[i].ICOO.T1, frames(gaps[i]), column) << name << " constituent " << i;
    }
  }

  // One predicate-annotation table per recording with a run: the run as one
  // virtual instance.
  EXPECT_EQ(filesBelow(st.GPR.PISRDIR.str() + "Runs"),
            (std::vector<std::string>{"Run settings.txt", "a.csv", "b.csv"}));
  for (const auto& [table, start] : {std::pair{"Runs\\a.csv", runA}, std::pair{"Runs\\b.csv", runB}}) {
    stridula::TPISET rows;
    stridula::EXTRACTPISRBYNAME(st, table, rows);
    ASSERT_EQ(rows.size(), 1u) << table;
    EXPECT_EQ(rows[0].PRDNAME, "virtual.prd");
    EXPECT_EQ(rows[0].PISQ.size(), gaps.size());
    EXPECT_NEAR(rows[0].ICOO.T1, frames(start), frames(0.03)) << table;
  }

  // The sequencer's tables name no predicate file: extracting predicates
  // from them writes nothing, fails and says why.
  CliRun extract = batch({"Extract Predicates", "--a", "Runs", "--answer", "Directory Name=Extracted"});
  EXPECT_EQ(extract.status, 1);
  for (const char* table : {"Runs\\a.csv", "Runs\\b.csv"})
    EXPECT_NE(extract.err.find(std::string("Nothing extracted from ") + table +
                               ": 1 row names \"virtual.prd\", a sequence found by the Terminal-Annotations Sequencer"),
              std::string::npos)
        << extract.err;
  EXPECT_TRUE(filesBelow(st.GPR.PREDDIR.str() + "Extracted").empty());

  // The predicate induced from a finds the run in a and in b, nothing in c.
  CliRun find = batch({"Scan Audio Files (P)", "--a", predA, "--b", "site", "--answer", "Directory Name=Found"});
  ASSERT_EQ(find.status, 0) << find.err;
  EXPECT_EQ(filesBelow(st.GPR.PISRDIR.str() + "Found"),
            (std::vector<std::string>{"site/Run settings.txt", "site/a.csv", "site/b.csv"}));
  for (const auto& [table, start] : {std::pair{"Found\\site\\a.csv", runA}, std::pair{"Found\\site\\b.csv", runB}}) {
    stridula::TPISET rows;
    stridula::EXTRACTPISRBYNAME(st, table, rows);
    ASSERT_EQ(rows.size(), 1u) << table;
    EXPECT_NEAR(rows[0].ICOO.T1, frames(start), frames(0.03)) << table;
    ASSERT_EQ(rows[0].PISQ.size(), gaps.size());
    for (std::size_t i = 0; i < gaps.size(); ++i)
      EXPECT_NEAR(rows[0].PISQ[i].ICOO.T1 - rows[0].PISQ[0].ICOO.T1, frames(gaps[i]), column) << table << " " << i;
  }
}

}  // namespace
