// Predicate merging and cleaning through `stridula batch`: predicates of one
// recording merged into classes at the default match fractions, then a class
// cleaned of the constituent that only one example had.
#include <gtest/gtest.h>

#include <filesystem>

#include "call_fixtures.h"
#include "cli_runner.h"
#include "files/object_files.h"
#include "predicates/predicate_conversions.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "terminals/scanning.h"

namespace fs = std::filesystem;
using stridula::testing::CliRun;
using stridula::testing::filesBelow;
using stridula::testing::runStridula;
using stridula::testing::TempDir;

namespace {

stridula::TTINST constituent(const std::string& trm, int t1) {
  stridula::TTINST k;
  stridula::INITTINST(k);
  k.WAVE = "calls.wav";
  k.CCH = 1;
  k.TRMNAME = trm;
  k.ICOO = {t1, 2900, 6000, 2000};
  return k;
}

TEST(CliPredicateMerging, MergesIntoClassesAndCleansTheUnsupportedConstituents) {
  TempDir tmp;
  std::string srp, predicates;
  {
    stridula::testing::ScriptedUI ui;
    stridula::AppState st(ui);
    ASSERT_TRUE(stridula::CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    srp = st.GPR.PRJFILE.str();
    predicates = st.GPR.PREDDIR.str();
    stridula::testing::writeCalls(tmp, "P/Waves/calls.wav");
    // a and b are the same three calls; c has them too, after a call of its
    // own; lone shares no terminal with them.
    const stridula::TISQ calls = {constituent("x.trm", 48000), constituent("y.trm", 120000),
                                  constituent("z.trm", 192000)};
    stridula::TISQ withLead = calls;
    withLead.insert(withLead.begin(), constituent("u.trm", 0));
    const std::pair<const char*, stridula::TISQ> files[] = {
        {"Found\\a.prd", calls},
        {"Found\\b.prd", calls},
        {"Found\\c.prd", withLead},
        {"Found\\lone.prd", {constituent("w.trm", 0), constituent("v.trm", 24000)}},
    };
    for (const auto& [name, isq] : files)
      ASSERT_TRUE(stridula::WRITEPREDICATE(st, name, stridula::ISQ2PREDICATE(st, isq, stridula::TMFS{0, 0, 0.1})));
  }
  auto batch = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "batch");
    args.insert(args.end(), {"--project", srp});
    return runStridula(tmp, args);
  };

  CliRun merge = batch({"Merge Predicates", "--a", "Found", "--answer", "Directory Name=Merged"});
  ASSERT_EQ(merge.status, 0) << merge.err;
  // Every default fraction (0.5, 0.6, 0.7) lets c join a and b: RTOL is 1 for
  // three against four constituents.
  std::vector<std::string> expected{"Run settings.txt"};  // and the run's record
  for (const char* pass : {"sim 0.50/", "sim 0.60/", "sim 0.70/"})
    for (const char* cls : {"cr  1.00 class  1.prd", "cr  2.50 class  0.prd"})
      expected.push_back(pass + std::string(cls));
  EXPECT_EQ(filesBelow(predicates + "Merged"), expected);

  CliRun clean = batch({"Clean up Predicates", "--a", "Merged/sim 0.70", "--answer", "Directory Name=Cleaned"});
  ASSERT_EQ(clean.status, 0) << clean.err;
  // The lead call of c and the whole of lone had one example each.
  EXPECT_EQ(filesBelow(predicates + "Cleaned"),
            (std::vector<std::string>{"Run settings.txt", "cr  3.00 class  0.prd"}));
  stridula::testing::ScriptedUI ui;
  stridula::AppState st(ui);
  ASSERT_TRUE(stridula::OPENPROJECTQ(st, srp));
  const stridula::TISQ cleaned = stridula::PREDICATE2ISQ(st, "Cleaned\\cr  3.00 class  0.prd");
  ASSERT_EQ(cleaned.size(), 3u);
  const char* names[] = {"x.trm", "y.trm", "z.trm"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(cleaned[i].TRMNAME, names[i]);
    EXPECT_EQ(cleaned[i].ICOO.T1, 72000 * static_cast<int>(i)) << "made to start at 0";
    EXPECT_EQ(cleaned[i].PCI.NOM, 3);
  }

  CliRun one = batch({"Merge Predicates", "--a", "Found/a.prd", "--answer", "Directory Name=One"});
  EXPECT_NE(one.status, 0);
  EXPECT_NE(one.err.find("Merging needs at least two predicates!"), std::string::npos) << one.err;
  EXPECT_FALSE(fs::exists(predicates + "One"));
}

}  // namespace
