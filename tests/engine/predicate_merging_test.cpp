// Predicate merging and cleaning: instance and sequence merges, the series of
// match fractions with its folders, batches, class members, cleaning by merge
// count and the refusals of both commands.
#include "predicates/predicate_merging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "batch/all_commands.h"
#include "call_fixtures.h"
#include "commands/registry.h"
#include "files/object_files.h"
#include "predicates/predicate_conversions.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"
#include "terminals/scanning.h"

namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::filesBelow;

namespace {

// Constituents 400 frames long: with the time tolerance 0.3 partners may
// start up to 120 frames apart.
TTINST inst(const std::string& trm, int t1, int nom = 1, int dt = 400) {
  TTINST k;
  INITTINST(k);
  k.WAVE = "rec.wav";
  k.CCH = 1;
  k.TRMNAME = trm;
  k.ICOO = {t1, dt, 6000, 2000};
  k.PCI.NOM = nom;
  return k;
}

// "x@0*2 y@1000*1": terminal, start and merge count of every instance.
std::string summary(const TISQ& isq) {
  std::string s;
  for (const TTINST& t : isq)
    s += (s.empty() ? "" : " ") + t.TRMNAME + "@" + std::to_string(t.ICOO.T1) + "*" + std::to_string(t.PCI.NOM);
  return s;
}

using Files = std::vector<std::string>;

// The tolerance is taken from the first instance's duration only: 0.3 × 400 = 120 frames, so 1000
// vs 1120 passes and 1121 fails, while a first instance 100 long allows just 30 frames and rejects
// a partner 100 away even though that partner is 1000 long.
TEST(InstanceMerging, SimilarMeansSameTerminalAndStartWithinTheFirstsTolerance) {
  const TMFS mfs{0, 0, 0.3};
  struct Case {
    TTINST e1, e2;
    bool similar;
  };
  const Case cases[] = {
      {inst("x", 1000), inst("x", 1120), true},                    // exactly 0.3 * 400 apart
      {inst("x", 1000), inst("x", 880), true},                     // either side
      {inst("x", 1000), inst("x", 1121), false},                   // one frame too far
      {inst("x", 1000), inst("y", 1000), false},                   // another terminal
      {inst("x", 1000, 1, 100), inst("x", 1100, 1, 1000), false},  // the first's duration counts
      {inst("x", 1000, 1, 1000), inst("x", 1100, 1, 100), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SIMILARI(c.e1, c.e2, mfs), c.similar) << summary({c.e1}) << " ~ " << summary({c.e2});
}

// Worked number for the first case: (3 × 1000 + 1 × 1100) / 4 = 1025, and the merged count is 3 +
// 1 = 4; with both counts zero the start falls to 0 rather than dividing by zero.
TEST(InstanceMerging, StartIsTheCountWeightedMeanRoundedToEven) {
  struct Case {
    TTINST e1, e2;
    int t1, nom;
  };
  const Case cases[] = {
      {inst("x", 1000, 3), inst("x", 1100, 1), 1025, 4},
      {inst("x", 1000, 1), inst("x", 1001, 1), 1000, 2},  // 1000.5 rounds down to even
      {inst("x", 1001, 1), inst("x", 1002, 1), 1002, 2},  // 1001.5 rounds up to even
      {inst("x", 1000, 0), inst("x", 1100, 0), 0, 0},     // no counts: start 0
  };
  // Each case is copied because MERGEI writes the result into its first argument.
  for (Case c : cases) {
    TTINST e2 = c.e2;
    // The second instance's duration and top frequency are changed on purpose, so the assertions
    // below show that only the first's values survive the merge.
    e2.ICOO.DT = 999;
    e2.ICOO.FTOP = 100;
    MERGEI(c.e1, e2);
    EXPECT_EQ(c.e1.ICOO.T1, c.t1);
    EXPECT_EQ(c.e1.PCI.NOM, c.nom);
    EXPECT_EQ(c.e1.ICOO.DT, 400);  // duration and band stay the first's
    EXPECT_DOUBLE_EQ(c.e1.ICOO.FTOP, 6000);
  }
}

// The first field of TMFS is used here as the percentage of constituents that must pair. Following
// the comment in the cases, the allowed misfits are m − round(m × itol / 100), with ties to even.
// For m = 2 that gives 0 at 100 and 1 at 50. The partner b is changed in place, and a is not.
TEST(SequenceMerging, MergeIntoThePartnerByAnchorPairs) {
  struct Case {
    const char* what;
    TISQ a, b;
    int itol;
    bool merges;
    std::string b_after;
  };
  // The same three-constituent sequence, one frame apart each, serves as both sides of the
  // identical case.
  const TISQ xyz = {inst("x", 0), inst("y", 1000), inst("z", 2000)};
  const Case cases[] = {
      {"identical", xyz, xyz, 50, true, "x@0*2 y@1000*2 z@2000*2"},
      {"one missing, all required", {inst("x", 0), inst("y", 1000)}, xyz, 100, false, "x@0*1 y@1000*1 z@2000*1"},
      {"one missing, half required: the rest is appended",
       {inst("x", 0), inst("y", 1000)},
       xyz,
       50,
       true,
       "x@0*2 y@1000*2 z@2000*1"},
      {"the longer one is shifted onto the shorter",
       {inst("x", 5000), inst("y", 6000), inst("z", 7000)},
       {inst("x", 0), inst("y", 1000)},
       50,
       true,
       "x@0*2 y@1000*2 z@2000*1"},
      {"count-weighted starts",
       {inst("x", 0), inst("y", 1100)},
       {inst("x", 0, 3), inst("y", 1000, 3)},
       100,
       true,
       "x@0*4 y@1025*4"},
      {"a partner serving two keeps the unpaired one",
       {inst("y", 10), inst("z", 1000)},
       {inst("y", 0), inst("y", 20)},
       50,
       true,
       "y@0*2 y@10*2 z@990*1"},
      {"a misfit within RTOL",
       {inst("x", 0), inst("y", 1000)},
       {inst("x", 0), inst("y", 2000)},
       50,
       true,
       "x@0*2 y@1000*1 y@2000*1"},
      {"a misfit beyond RTOL",
       {inst("x", 0), inst("y", 1000)},
       {inst("x", 0), inst("y", 2000)},
       100,
       false,
       "x@0*1 y@2000*1"},
      // m = 1: RTOL = 1 - round(0.5) = 1 with ties to even, lengths 1 and 2 may merge.
      {"half of one rounds to zero", {inst("x", 0)}, {inst("x", 0), inst("y", 500)}, 50, true, "x@0*2 y@500*1"},
      {"just above half", {inst("x", 0)}, {inst("x", 0), inst("y", 500)}, 51, false, "x@0*1 y@500*1"},
      {"no common terminal", {inst("x", 0)}, {inst("y", 0)}, 0, false, "y@0*1"},
  };
  // The returned flag and b's contents are checked together, because a refused merge must also
  // leave b exactly as it was.
  for (const Case& c : cases) {
    // b is copied because MERGEISQ rewrites the partner, and the case table is const.
    TISQ b = c.b;
    EXPECT_EQ(MERGEISQ(c.a, b, TMFS{c.itol, 0, 0.3}), c.merges) << c.what;
    EXPECT_EQ(summary(b), c.b_after) << c.what;
  }
}

// Here the second TMFS field limits how many unpaired constituents may be kept. y and z are 500
// frames off, beyond the 120 tolerance, so there are two misfits. A limit of 1 yields an empty
// result; a limit of 2 keeps both copies of y and z, ordered by start.
TEST(SequenceMerging, OverlayGivesUpBeyondTheAllowedMisfits) {
  const TISQ a = {inst("x", 0), inst("y", 1000), inst("z", 2000)};
  const TISQ b = {inst("x", 0), inst("y", 1500), inst("z", 2500)};
  EXPECT_TRUE(MERGEDISQ(a, b, 0, TMFS{0, 1, 0.3}).empty());
  // Shifting b's second sequence by −900 turns 900, 2400 and 3400 into 0, 1500 and 2500, which
  // match exactly.
  EXPECT_EQ(summary(MERGEDISQ(a, b, 0, TMFS{0, 2, 0.3})), "x@0*2 y@1000*1 y@1500*1 z@2000*1 z@2500*1");
  // The shift applies to the second sequence only; without anything appended
  // the first keeps its frame.
  EXPECT_EQ(summary(MERGEDISQ(b, {inst("x", 900), inst("y", 2400), inst("z", 3400)}, -900, TMFS{0, 0, 0.3})),
            "x@0*2 y@1500*2 z@2500*2");
  // With a shift of +300 the second sequence's x moves from 0 to 300, so the merged start is (300
  // + 300) / 2 = 300.
  EXPECT_EQ(summary(MERGEDISQ({inst("x", 300)}, {inst("x", 0)}, 300, TMFS{0, 0, 0.3})), "x@300*2");
}

// Constituents with a merge count below nmin are removed. When anything is removed, the rest are
// shifted so the first starts at 0: in the first case y (count 1) goes, and 500 and 2500 become 0
// and 2000. The flag reports whether the sequence changed.
TEST(SequenceCleaning, KeepsWellSupportedInstancesFromZero) {
  struct Case {
    TISQ isq;
    int nmin;
    bool changed;
    std::string after;
  };
  // An nmin of 0 removes nothing, and a sequence with every constituent removed ends up empty,
  // shown by summary as "".
  const Case cases[] = {
      {{inst("x", 500, 2), inst("y", 1500, 1), inst("z", 2500, 2)}, 2, true, "x@0*2 z@2000*2"},
      {{inst("x", 300, 3), inst("y", 1300, 2)}, 2, false, "x@300*3 y@1300*2"},  // nothing removed: not moved
      {{inst("x", 0, 1), inst("y", 1000, 1)}, 2, true, ""},
      {{inst("x", 700, 1)}, 0, false, "x@700*1"},
  };
  for (Case c : cases) {
    EXPECT_EQ(CLEANISQ_NMIN(c.isq, c.nmin), c.changed) << c.after;
    EXPECT_EQ(summary(c.isq), c.after);
  }
  // In the first sequence x has count 1, so it is emptied and dropped from the set. In the second,
  // y is removed and x shifts from 100 to 0.
  TISQSET set = {{inst("x", 0, 1)}, {inst("x", 100, 2), inst("y", 900, 1)}};
  CLEANISQSET_NMIN(set, 2);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(summary(set[0]), "x@0*2");
}

// Each test gets its own temporary project "P" with rec.wav under its Waves folder. The scripted
// UI answers prompts from its inputs queue, and records the prompts, messages and cursor changes
// that the tests assert on.
struct MergeCommandFixture : ::testing::Test {
  stridula::testing::TempDir tmp;
  stridula::testing::ScriptedUI ui;
  AppState st{ui};

  void SetUp() override {
    ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    stridula::testing::writeCalls(tmp, "P/Waves/rec.wav");
  }

  // Predicates written here carry a time tolerance of 0.1, unlike the merge command's 0.3. Class
  // members read back later show 0.1, and merged classes show 0.3.
  void write(const std::string& name, const TISQ& isq) {
    ASSERT_TRUE(WRITEPREDICATE(st, name, ISQ2PREDICATE(st, isq, TMFS{0, 0, 0.1}))) << name;
  }
  // The defaults match the registered defaults checked at the end of the file. The arguments
  // follow the order minimum, maximum, increment, batch count, member saving, time tolerance.
  static SettingsTable settings(const std::string& smin = "0.5", const std::string& smax = "0.7",
                                const std::string& incr = "0.1", const std::string& count = "1000",
                                const std::string& members = "FALSE", const std::string& ttol = "0.3") {
    return {{"Save Class Members", members, {"TRUE", "FALSE"}},
            {"Min. Distance", smin, {}},
            {"Max. Distance", smax, {}},
            {"Increment", incr, {}},
            {"Max. Batch Count", count, {}},
            {"Time Tolerance", ttol, {}}};
  }
  std::string predicates() const { return st.GPR.PREDDIR.str(); }
  TPREDICATE read(const std::string& name) {
    TPREDICATE p;
    EXPECT_TRUE(READPREDICATE(st, name, p)) << name;
    return p;
  }
};

// Output goes under one "sim" folder per match fraction, 0.50, 0.60 and 0.70. The "cr" in a file
// name matches the mean merge count of the class's constituents: here every constituent has count
// 2, giving 2.00.
TEST_F(MergeCommandFixture, IdenticalPredicatesMergeIntoOneClassAtEveryFraction) {
  const TISQ xyz = {inst("x", 0), inst("y", 1000), inst("z", 2000)};
  write("a.prd", xyz);
  write("b.prd", xyz);
  ui.inputs.push_back("Merged");
  ASSERT_TRUE(MERGEPREDICATES(st, {"a.prd", "b.prd"}, settings()));
  EXPECT_EQ(
      filesBelow(predicates() + "Merged"),
      (Files{"sim 0.50/cr  2.00 class  0.prd", "sim 0.60/cr  2.00 class  0.prd", "sim 0.70/cr  2.00 class  0.prd"}));
  // Paths passed to READPREDICATE use backslashes, while filesBelow lists entries with '/'.
  const TPREDICATE p = read("Merged\\sim 0.50\\cr  2.00 class  0.prd");
  ASSERT_EQ(p.PH.NOK, 3);
  for (const TTINST& k : p.PISQ) EXPECT_EQ(k.PCI.NOM, 2) << k.TRMNAME;
  EXPECT_EQ(p.PH.NOM, 2);
  EXPECT_DOUBLE_EQ(p.PH.PTTOL, 0.3);  // the command's time tolerance
  EXPECT_EQ(ui.prompts.back().substr(ui.prompts.back().rfind('|')), "|Merged");
  EXPECT_EQ(ui.cursors, (std::vector<char>{'H', 'D'}));
}

// Five constituents, two of the partner's 600 frames off: RTOL is 3 at 0.5,
// 2 at 0.6 and 1 at 0.7, where the pair no longer merges.
TEST_F(MergeCommandFixture, DefaultFractionsRunUpToAndIncludingTheMaximum) {
  // Following the comment above, for m = 5: 5 × 0.5 = 2.5 rounds to 2, leaving 3 misfits allowed;
  // 3.0 leaves 2; 3.5 rounds to 4, leaving 1. c and e misfit, so only 0.50 and 0.60 merge. There
  // the counts are 2+2+1+1+2+1+1 = 10 over 7 constituents, giving cr 1.43.
  write("p.prd", {inst("a", 0), inst("b", 1000), inst("c", 2000), inst("d", 3000), inst("e", 4000)});
  write("q.prd", {inst("a", 0), inst("b", 1000), inst("c", 2600), inst("d", 3000), inst("e", 4600)});
  ui.inputs.push_back("Merged");
  ASSERT_TRUE(MERGEPREDICATES(st, {"p.prd", "q.prd"}, settings()));
  EXPECT_EQ(filesBelow(predicates() + "Merged"),
            (Files{"sim 0.50/cr  1.43 class  0.prd", "sim 0.60/cr  1.43 class  0.prd", "sim 0.70/cr  1.00 class  0.prd",
                   "sim 0.70/cr  1.00 class  1.prd"}));
  TISQ merged = PREDICATE2ISQ(st, "Merged\\sim 0.60\\cr  1.43 class  0.prd");
  EXPECT_EQ(summary(merged), "a@0*2 b@1000*2 c@2000*1 c@2600*1 d@3000*2 e@4000*1 e@4600*1");
}

// The three-constituent sequence merged with the two-constituent one gives x*2 y*2 z*1, so cr is 5
// / 3 ≈ 1.67 wherever the pair merges.
TEST_F(MergeCommandFixture, FractionBoundsAreClampedAndOrdered) {
  write("three.prd", {inst("x", 0), inst("y", 1000), inst("z", 2000)});
  write("two.prd", {inst("x", 0), inst("y", 1000)});
  struct Case {
    std::string smin, smax;
    Files files;
  };
  const Case cases[] = {
      // All constituents required: lengths 3 and 2 stay apart.
      {"1.0", "1.0", {"sim 1.00/cr  1.00 class  0.prd", "sim 1.00/cr  1.00 class  1.prd"}},
      // A minimum above the maximum runs one pass at the maximum.
      {"0.6", "0.5", {"sim 0.50/cr  1.67 class  0.prd"}},
      {"-0.2", "-1", {"sim 0.00/cr  1.67 class  0.prd"}},
      // 0.1 + 0.1 + 0.1 and 0.1 + 2 * 0.1 both exceed 0.3 in doubles: the last
      // fraction still runs.
      {"0.1",
       "0.3",
       {"sim 0.10/cr  1.67 class  0.prd", "sim 0.20/cr  1.67 class  0.prd", "sim 0.30/cr  1.67 class  0.prd"}},
  };
  // Each case answers the folder prompt with a fresh name, so the listings of earlier runs do not
  // mix.
  int run = 0;
  for (const Case& c : cases) {
    const std::string out = "Run" + std::to_string(run++);
    ui.inputs.push_back(out);
    ASSERT_TRUE(MERGEPREDICATES(st, {"three.prd", "two.prd"}, settings(c.smin, c.smax)));
    EXPECT_EQ(filesBelow(predicates() + out), c.files) << c.smin << " " << c.smax;
  }
}

// With a batch count of 2, five predicates form batches of 2, 2 and 1. Each pair writes its class
// under "Merged batch  N". The lone fifth predicate writes no folder, and the plain "Merged"
// folder is never created.
TEST_F(MergeCommandFixture, LongListsRunInBatchesAndASingleBatchMemberWritesNothing) {
  const TISQ xy = {inst("x", 0), inst("y", 1000)};
  const std::vector<std::string> five = {"1.prd", "2.prd", "3.prd", "4.prd", "5.prd"};
  for (const auto& name : five) write(name, xy);
  ui.inputs.push_back("Merged");
  ASSERT_TRUE(MERGEPREDICATES(st, five, settings("0.5", "0.5", "0.1", "2")));
  EXPECT_EQ(filesBelow(predicates() + "Merged batch  1"), Files{"sim 0.50/cr  2.00 class  0.prd"});
  EXPECT_EQ(filesBelow(predicates() + "Merged batch  2"), Files{"sim 0.50/cr  2.00 class  0.prd"});
  EXPECT_FALSE(fs::exists(predicates() + "Merged batch  3"));
  EXPECT_FALSE(fs::exists(predicates() + "Merged"));

  ui.inputs.push_back("Whole");  // a list as long as the batch count is one batch
  ASSERT_TRUE(MERGEPREDICATES(st, five, settings("0.5", "0.5", "0.1", "5")));
  EXPECT_EQ(filesBelow(predicates() + "Whole"), Files{"sim 0.50/cr  5.00 class  0.prd"});
}

// Saving class members puts each member, as it was read, into a folder named after its class. The
// class file sums the members' counts: 1 + 2 + 1 = 4 for a, b and d. The unrelated c forms class 1
// on its own.
TEST_F(MergeCommandFixture, ClassMembersAreSavedAsTheyWereRead) {
  const TISQ xyz = {inst("x", 0), inst("y", 1000), inst("z", 2000)};
  write("a.prd", xyz);
  write("b.prd", {inst("x", 0, 2), inst("y", 1000, 2), inst("z", 2000, 2)});  // merged before
  write("c.prd", {inst("w", 0)});
  write("d.prd", xyz);
  ui.inputs.push_back("Merged");
  ASSERT_TRUE(MERGEPREDICATES(st, {"a.prd", "b.prd", "c.prd", "d.prd"}, settings("0.5", "0.5", "0.1", "1000", "TRUE")));
  EXPECT_EQ(filesBelow(predicates() + "Merged/sim 0.50"),
            (Files{"cr  1.00 class  1.prd", "cr  4.00 class  0.prd", "cr  4.00 class  0/cr  1.00 class  1.prd",
                   "cr  4.00 class  0/cr  2.00 class  0.prd"}));
  // The member keeps b's stored counts of 2, ITOL 0 and the 0.1 tolerance given by write(), not
  // the command's values.
  const TPREDICATE member = read("Merged\\sim 0.50\\cr  4.00 class  0\\cr  2.00 class  0.prd");
  EXPECT_EQ(summary(member.PISQ), "x@0*2 y@1000*2 z@2000*2");
  EXPECT_EQ(member.PH.ITOL, 0);
  EXPECT_DOUBLE_EQ(member.PH.PTTOL, 0.1);
  EXPECT_EQ(summary(read("Merged\\sim 0.50\\cr  4.00 class  0.prd").PISQ), "x@0*4 y@1000*4 z@2000*4");
}

// Every refusal returns false with a message and shows no folder prompt. A non-positive increment
// is not refused: only the minimum fraction runs, and a notice is shown.
TEST_F(MergeCommandFixture, RefusalsAndTheNonPositiveIncrement) {
  write("a.prd", {inst("x", 0)});
  write("b.prd", {inst("x", 50)});
  const std::vector<std::string> both = {"a.prd", "b.prd"};
  struct Case {
    std::vector<std::string> paths;
    SettingsTable s;
    std::string message;
  };
  const Case refused[] = {
      {{}, settings(), "Merging needs at least two predicates!"},
      {{"a.prd"}, settings(), "Merging needs at least two predicates!"},
      {both, settings("0.5", "0.7", "0.1", "-3"), "Max. Batch Count must be at least 1!"},
      {both, settings("0.5", "0.7", "0.1", "0"), "Max. Batch Count must be at least 1!"},
      {both, settings("0,5"), "Settings wrong!"},  // regional decimal comma
      {both, settings("0.5", "0.7", "0.1", "1,000"), "Settings wrong!"},
      {both, settings("0.5", "0.7", "nan"), "Settings wrong!"},
      {both, settings("0.5", "0.7", "0.1", "1000", "FALSE", ""), "Settings wrong!"},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(MERGEPREDICATES(st, c.paths, c.s)) << c.message;
    EXPECT_EQ(ui.messages.back(), c.message);
  }
  EXPECT_TRUE(ui.prompts.empty());

  // The answered folder names "Step0" and "Step-0.1" show up again in the final listing below.
  for (const char* incr : {"0", "-0.1"}) {
    ui.inputs.push_back(std::string("Step") + incr);
    ASSERT_TRUE(MERGEPREDICATES(st, both, settings("0.5", "0.7", incr)));
    EXPECT_EQ(ui.messages.back(), "Increment is not positive: only the first match fraction is merged.");
    EXPECT_EQ(filesBelow(predicates() + "Step" + incr), Files{"sim 0.50/cr  2.00 class  0.prd"});
  }

  const std::size_t prompts = ui.prompts.size();
  // No input is queued, so the folder prompt is shown once and cancelled, and the command returns
  // false.
  EXPECT_FALSE(MERGEPREDICATES(st, both, settings()));  // Cancel in the folder dialog
  EXPECT_EQ(ui.prompts.size(), prompts + 1);
  // A folder name that climbs out of the predicate folder is refused as wrong settings. The
  // listing after it shows that nothing was written outside the earlier Step folders and the
  // inputs.
  ui.inputs.push_back("..\\out");
  EXPECT_FALSE(MERGEPREDICATES(st, both, settings()));
  EXPECT_EQ(ui.messages.back(), "Settings wrong!");
  EXPECT_EQ(filesBelow(predicates()), (Files{"Step-0.1/sim 0.50/cr  2.00 class  0.prd",
                                             "Step0/sim 0.50/cr  2.00 class  0.prd", "a.prd", "b.prd"}));
}

// never.prd has counts of 1 only and disappears. merged.prd keeps x and z, shifted to 0 and 2000,
// giving cr (2 + 2) / 2 = 2.00. full.prd is kept unchanged, giving cr (3 + 2) / 2 = 2.50.
TEST_F(MergeCommandFixture, CleaningDropsConstituentsOfTooFewExamples) {
  write("never.prd", {inst("x", 0), inst("y", 1000)});
  write("merged.prd", {inst("x", 500, 2), inst("y", 1500, 1), inst("z", 2500, 2)});
  write("full.prd", {inst("x", 300, 3), inst("y", 1300, 2)});
  ui.inputs.push_back("Cleaned");
  ASSERT_TRUE(CLEANPREDICATES(st, {"never.prd", "merged.prd", "full.prd"}, {{"Min. Number of Merged", "2", {}}}));
  EXPECT_EQ(ui.prompts.back().substr(ui.prompts.back().rfind('|')), "|Cleaned");
  // The never-merged predicate loses every constituent and is not written; the
  // classes count the remaining ones.
  EXPECT_EQ(filesBelow(predicates() + "Cleaned"), (Files{"cr  2.00 class  0.prd", "cr  2.50 class  1.prd"}));
  const TPREDICATE cleaned = read("Cleaned\\cr  2.00 class  0.prd");
  EXPECT_EQ(summary(cleaned.PISQ), "x@0*2 z@2000*2");
  // Cleaning keeps the predicate's stored tolerance of 0.1 rather than setting one of its own.
  EXPECT_DOUBLE_EQ(cleaned.PH.PTTOL, 0.1);
  EXPECT_EQ(summary(read("Cleaned\\cr  2.50 class  1.prd").PISQ), "x@300*3 y@1300*2");

  struct Case {
    std::vector<std::string> paths;
    std::string nmin, message;
  };
  // An empty list is refused with "Count = 0", and a non-integer or empty minimum with "Settings
  // wrong!". None of these reaches the folder prompt, as the unchanged prompt count below
  // confirms.
  const Case refused[] = {
      {{}, "2", "Count = 0"}, {{"merged.prd"}, "2.5", "Settings wrong!"}, {{"merged.prd"}, "", "Settings wrong!"}};
  const std::size_t prompts = ui.prompts.size();
  for (const Case& c : refused) {
    EXPECT_FALSE(CLEANPREDICATES(st, c.paths, {{"Min. Number of Merged", c.nmin, {}}})) << c.nmin;
    EXPECT_EQ(ui.messages.back(), c.message);
  }
  EXPECT_EQ(ui.prompts.size(), prompts);
  EXPECT_FALSE(CLEANPREDICATES(st, {"merged.prd"}, {{"Min. Number of Merged", "2", {}}}));  // Cancel
  EXPECT_EQ(ui.prompts.size(), prompts + 1);
}

// Both commands are looked up in the registry. The check covers their wizard number, their
// predicate object set and their default settings rows, in order.
TEST(PredicateMergingCommands, RegisteredWithTheirDefaults) {
  stridula::testing::ScriptedUI ui;
  AppState st{ui};
  // Returning an empty list for a missing command turns the comparison below into a failure rather
  // than a null dereference.
  auto rows = [&](const std::string& command) {
    const BatchCommand* c = commandRegistry().find(command);
    std::vector<std::string> shown;
    EXPECT_NE(c, nullptr) << command;
    if (!c) return shown;
    EXPECT_EQ(c->wizard, 2);
    EXPECT_EQ(c->setA, ObjectSet::Predicates);
    const SettingsTable table = c->settings(st, CommandInput{});
    for (const auto& r : table.rows()) shown.push_back(r.key + "=" + r.value);
    return shown;
  };
  EXPECT_EQ(rows("Merge Predicates"),
            (std::vector<std::string>{"Save Class Members=FALSE", "Min. Distance=0.5", "Max. Distance=0.7",
                                      "Increment=0.1", "Max. Batch Count=1000", "Time Tolerance=0.3"}));
  EXPECT_EQ(rows("Clean up Predicates"), std::vector<std::string>{"Min. Number of Merged=2"});
}

}  // namespace
