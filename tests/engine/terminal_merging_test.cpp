// Terminal merging: blending, the threshold series with its folder names,
// batches and the refusals of the command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "call_fixtures.h"
#include "files/object_files.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"
#include "terminals/terminal_merging.h"
#include "terminals/terminal_model.h"
#include "util/series.h"

namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::filesBelow;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

// a and b: the call terminal twice; c: the same with another column hop
// (incompatible); d: compatible, positive points 60 dB louder, at distance
// 60/140/2 = 0.214 from a.
struct MergeFixture : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};
  TTERMINAL a;

  void SetUp() override {
    ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    stridula::testing::writeCalls(tmp, "P/Waves/calls.wav");
    a = stridula::testing::callTerminal(st.GPR.WAVEDIR.str(), "calls.wav", "a.trm");
    TTERMINAL b = a, c = a, d = a;
    c.CH.SDT *= 2;
    for (TPF& p : d.PPA) p.Z += 60;
    ASSERT_TRUE(WRITETERMINAL(st, "a.trm", a));
    ASSERT_TRUE(WRITETERMINAL(st, "b.trm", b));
    ASSERT_TRUE(WRITETERMINAL(st, "c.trm", c));
    ASSERT_TRUE(WRITETERMINAL(st, "set\\d.trm", d));
    ASSERT_TRUE(READTERMINAL(st, "a.trm", "FLC", a));
  }

  SettingsTable settings(const std::string& smin, const std::string& smax, const std::string& incr,
                         const std::string& count = "1000", const std::string& members = "FALSE") {
    return {{"Save Class Members", members, {"TRUE", "FALSE"}},
            {"Min. Distance", smin, {}},
            {"Max. Distance", smax, {}},
            {"Increment", incr, {}},
            {"Max. Batch Count", count, {}}};
  }
  std::vector<std::string> all() const { return {"a.trm", "b.trm", "c.trm", "set\\d.trm"}; }
  std::string merged() const { return st.GPR.MODDIR.str() + "Merged/"; }
};

TEST_F(MergeFixture, IdenticalTerminalsBlendIntoOneClassWithTheSameValues) {
  TTERMINAL head;
  COPYTERMINAL(head, a);
  EXPECT_TRUE(MERGET(a, head, 1e-9));  // distance 0: similar at any threshold above 0
  EXPECT_EQ(head.MH.NOM, 2);
  EXPECT_EQ(head.PPA, a.PPA);
  // The points are derived afresh from the blend: a's negative points keep
  // their values, and the cells without a point (0 in the compact matrix) may
  // now give negative points of value 0.
  for (const TPF& n : a.NPA) EXPECT_NE(std::find(head.NPA.begin(), head.NPA.end(), n), head.NPA.end());
  for (const TPF& n : head.NPA) {
    const bool kept = std::find(a.NPA.begin(), a.NPA.end(), n) != a.NPA.end();
    EXPECT_TRUE(kept || n.Z == 0) << n.X << "," << n.Y << ": " << n.Z;
  }

  TTERMINAL other = a;
  other.CH.SDT *= 2;
  TTERMINAL kept = head;
  EXPECT_FALSE(MERGET(other, kept, 1e9));  // incompatible whatever the threshold
  EXPECT_EQ(kept.MH.NOM, 2);

  // A candidate without support in a head cell lets that cell decay by
  // 1 / (NOM(a) + NOM(b) + 5).
  TTERMINAL gap = a;
  gap.MH.BGND = 0;
  auto loudest = std::max_element(gap.PPA.begin(), gap.PPA.end(), [](const TPF& x, const TPF& y) { return x.Z < y.Z; });
  const TPF dropped = *loudest;
  gap.PPA.erase(loudest);
  TTERMINAL h2;
  COPYTERMINAL(h2, a);
  ASSERT_TRUE(MERGET(gap, h2, 0.1));
  const float expected = static_cast<float>(dropped.Z) - static_cast<float>(dropped.Z) / 7.0f;
  bool found = false;
  for (const TPA* list : {&h2.PPA, &h2.NPA, &h2.YPA})
    for (const TPF& p : *list)
      if (p.X == dropped.X && p.Y == dropped.Y) {
        found = true;
        EXPECT_FLOAT_EQ(static_cast<float>(p.Z), expected);
      }
  EXPECT_TRUE(found);
}

TEST_F(MergeFixture, DistanceTestUsesTheCandidatesSettings) {
  TSINGLEAA ba;
  TERMINAL2SINGLEAA(a, ba);
  TTERMINAL d = a;
  for (TPF& p : d.PPA) p.Z += 60;
  // PS = 60 / 140, NS = 0; with the background the mean of both.
  EXPECT_FALSE(SIMILARC(d, ba, d.MH, 0.214));
  EXPECT_TRUE(SIMILARC(d, ba, d.MH, 0.215));
  TMH noBackground = d.MH;
  noBackground.BGND = 0;
  EXPECT_FALSE(SIMILARC(d, ba, noBackground, 0.4));
  EXPECT_TRUE(SIMILARC(d, ba, noBackground, 0.43));
  TMH pruned = d.MH;
  pruned.CORR = 1;  // louder points than the head: the pruned distance counts 60 as well
  EXPECT_TRUE(SIMILARC(d, ba, pruned, 0.22));
  TTERMINAL quiet = a;
  // Quieter positive points than the head, and negative points equal to it:
  // every point counts 1, so PS = NS = 1 / 140.
  for (TPF& p : quiet.PPA) p.Z -= 20;
  EXPECT_FALSE(SIMILARC(quiet, ba, pruned, 0.0071));
  EXPECT_TRUE(SIMILARC(quiet, ba, pruned, 0.0072));
}

TEST(ThresholdSeries, OneValuePerFolderName) {
  const auto steps = [](double smin, double incr, std::vector<int> n) {
    std::vector<double> v;
    for (int k : n) v.push_back(smin + k * incr);
    return v;
  };
  EXPECT_EQ(thresholdSeries(0.1, 0.3, 0.1), steps(0.1, 0.1, {0, 1, 2}));
  EXPECT_EQ(thresholdSeries(0.1, 0.3, 0), steps(0.1, 0, {0}));
  // Steps finer than the two decimals of the folder names: the first value of
  // each name ("0.00", "0.01", "0.02", "0.03", "0.04", "0.05").
  EXPECT_EQ(thresholdSeries(0, 0.05, 0.004), steps(0, 0.004, {0, 2, 4, 7, 9, 12}));
  // A vanishing step gives one pass instead of a thousand writing one folder.
  EXPECT_EQ(thresholdSeries(0.1, 0.3, 1e-12), steps(0.1, 0, {0}));
}

TEST_F(MergeFixture, ThresholdSeriesWritesAFolderPerPass) {
  std::vector<std::string> paths = all();
  ui.inputs.push_back("Merged");
  ASSERT_TRUE(MERGETERMINALS(st, paths, settings("0.1", "0.3", "0.1")));
  EXPECT_TRUE(paths.empty());
  // The last threshold is inclusive although 0.1 + 0.1 + 0.1 exceeds 0.3 in
  // floating point; at 0.3 the third terminal joins the class.
  EXPECT_EQ(filesBelow(merged()),
            (std::vector<std::string>{"sim 0.10/nom  1 class  1.trm", "sim 0.10/nom  1 class  2.trm",
                                      "sim 0.10/nom  2 class  0.trm", "sim 0.20/nom  1 class  1.trm",
                                      "sim 0.20/nom  1 class  2.trm", "sim 0.20/nom  2 class  0.trm",
                                      "sim 0.30/nom  1 class  1.trm", "sim 0.30/nom  3 class  0.trm"}));
  TTERMINAL cls;
  ASSERT_TRUE(READTERMINAL(st, "Merged\\sim 0.10\\nom  2 class  0.trm", "FLC", cls));
  EXPECT_EQ(cls.MH.NOM, 2);
  EXPECT_EQ(cls.PPA, a.PPA);
  TTERMINAL input;
  ASSERT_TRUE(READTERMINAL(st, "a.trm", "FLC", input));
  EXPECT_EQ(input.MH.NOM, 1);  // stored inputs never change

  // A minimum above the maximum runs one pass at the maximum, where d joins.
  paths = all();
  ui.inputs.push_back("Wide");
  ASSERT_TRUE(MERGETERMINALS(st, paths, settings("0.5", "0.3", "0.1", "1000", "TRUE")));
  EXPECT_EQ(filesBelow(st.GPR.MODDIR.str() + "Wide/"),
            (std::vector<std::string>{"sim 0.30/nom  1 class  1.trm", "sim 0.30/nom  1 class  1/head c.trm",
                                      "sim 0.30/nom  3 class  0.trm", "sim 0.30/nom  3 class  0/b.trm",
                                      "sim 0.30/nom  3 class  0/d.trm", "sim 0.30/nom  3 class  0/head a.trm"}));
}

TEST_F(MergeFixture, LongListsRunInBatches) {
  std::vector<std::string> paths = all();
  ui.inputs.push_back("Merged");
  ASSERT_TRUE(MERGETERMINALS(st, paths, settings("0.1", "0.1", "0.1", "3")));
  const std::string root = st.GPR.MODDIR.str();
  EXPECT_EQ(filesBelow(root + "Merged batch  1/"),
            (std::vector<std::string>{"sim 0.10/nom  1 class  1.trm", "sim 0.10/nom  2 class  0.trm"}));
  EXPECT_EQ(filesBelow(root + "Merged batch  2/"), (std::vector<std::string>{"sim 0.10/nom  1 class  0.trm"}));
  EXPECT_FALSE(fs::exists(root + "Merged"));
}

TEST_F(MergeFixture, CommandRefusalsAndTheZeroIncrement) {
  struct Case {
    std::vector<std::string> paths;
    SettingsTable s;
    std::string message;
  };
  const std::vector<Case> refused = {
      {{}, settings("0.1", "0.3", "0.1"), "Count = 0"},
      {all(), settings("0.1", "0.3", "0.1", "-2"), "Max. Batch Count must be at least 1!"},
      {all(), settings("0.1", "0.3", "0.1", "0"), "Max. Batch Count must be at least 1!"},
      {all(), settings("0,1", "0.3", "0.1"), "Settings wrong!"},
  };
  for (auto c : refused) {
    EXPECT_FALSE(MERGETERMINALS(st, c.paths, c.s)) << c.message;
    EXPECT_EQ(ui.messages.back(), c.message);
  }
  EXPECT_TRUE(ui.prompts.empty());

  std::vector<std::string> one = {"a.trm"};
  EXPECT_TRUE(MERGETERMINALS(st, one, settings("0.1", "0.3", "0.1")));
  EXPECT_TRUE(ui.prompts.empty());

  std::vector<std::string> paths = all();
  ui.inputs.push_back("Merged");
  ASSERT_TRUE(MERGETERMINALS(st, paths, settings("0.1", "0.3", "0")));
  EXPECT_EQ(ui.messages.back(), "Increment is not above 0: only the first threshold is used!");
  EXPECT_EQ(filesBelow(merged()).size(), 3u);
  EXPECT_TRUE(fs::exists(merged() + "sim 0.10"));
}

TEST_F(MergeFixture, UnreadableFilesAreLeftOutAndNoneReadableFails) {
  std::vector<std::string> paths = {"missing.trm", "a.trm", "b.trm"};
  ui.inputs.push_back("Merged");
  ASSERT_TRUE(MERGETERMINALS(st, paths, settings("0.1", "0.1", "0.1")));
  EXPECT_EQ(filesBelow(merged()), (std::vector<std::string>{"sim 0.10/nom  2 class  0.trm"}));

  // Two unreadable files merge into nothing: no class is written and the run fails.
  fs::remove_all(merged());
  paths = {"missing.trm", "gone.trm"};
  ui.inputs.push_back("Merged");
  EXPECT_FALSE(MERGETERMINALS(st, paths, settings("0.1", "0.1", "0.1")));
  EXPECT_FALSE(fs::exists(merged()));
}

}  // namespace
