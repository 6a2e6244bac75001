// Predicate resolution over hand-built hit lists: seeds, growth, placeholders,
// validity, subset suppression, ordering and the clamped child windows.
#include <gtest/gtest.h>

#include <algorithm>

#include "predicates/predicate_structure.h"
#include "predicates/resolution.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "terminals/scanning.h"

using namespace stridula;
using stridula::testing::ScriptedUI;

namespace {

struct Part {
  const char* trm;
  const char* id;
  const char* parent;
  int t1, dt;
  char op = 'A';
};

// A predicate from parts (terminals with DFTWW 512), tolerances and relative
// times set as the editor leaves them.
TPREDICATE predicate(const std::vector<Part>& parts, int itol = 0, double pttol = 0.25) {
  TPREDICATE p;
  p.NAME = "p.prd";
  for (const Part& x : parts) {
    TTINST k;
    INITTINST(k);
    k.TRMNAME = x.trm;
    k.ICOO.T1 = x.t1;
    k.ICOO.DT = x.dt;
    k.ICOO.FTOP = 6000;
    k.ICOO.DF = 2000;
    k.PCI.ID = x.id;
    k.PCI.PARENT = x.parent;
    k.PCI.OP = x.op;
    p.PISQ.push_back(k);
    auto t = std::make_shared<TTERMINAL>();
    t->NAME = x.trm;
    t->CH.DFTWW = 512;
    p.TIL.push_back(t);
  }
  p.PH.NOK = static_cast<std::int32_t>(parts.size());
  INITPH(p.PH);
  p.PH.ITOL = itol;
  p.PH.PTTOL = pttol;
  SETTBOUNDARIES(p);
  SETFBOUNDARIES(p);
  return p;
}

TTINST hit(const char* trm, int t1, double sim, int dt = 400) {
  TTINST h;
  INITTINST(h);
  h.WAVE = "rec.wav";
  h.CCH = 1;
  h.TRMNAME = trm;
  h.ICOO.T1 = t1;
  h.ICOO.DT = dt;
  h.SIM = sim;
  return h;
}

// Serves the hits of a fixed list, unsorted as a matcher may give them, and
// records every window asked for.
struct FixedHits {
  TISQ all;
  std::vector<std::pair<std::int64_t, std::int64_t>> windows;
  HitSource source() {
    return [this](const std::string&, std::int64_t a, std::int64_t b, std::int64_t, const TTIL& terms, TISQ& out) {
      windows.emplace_back(a, b);
      for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->ICOO.T1 >= a && it->ICOO.T1 <= b && TINSTINTIL(*it, terms)) out.push_back(*it);
    };
  }
};

struct Resolved {
  TPISET found;
  std::vector<std::pair<std::int64_t, std::int64_t>> windows;
};

Resolved resolve(const TPREDICATE& p, const TISQ& hits, std::int64_t t1 = 0, std::int64_t t2 = 100000,
                 std::int64_t tmax = 100000) {
  ScriptedUI ui;
  AppState st(ui);
  FixedHits fixed{hits, {}};
  Resolution r;
  GENPISR(st, r, fixed.source(), "rec.wav", p, 0, t1, t2, tmax, 1);
  EXPECT_TRUE(r.TMPPISR.empty());
  return {st.PISR, fixed.windows};
}

std::vector<int> starts(const TPISET& s) {
  std::vector<int> out;
  for (const auto& e : s) out.push_back(e.ICOO.T1);
  return out;
}

TEST(Resolution, OneRootMakesAnInstanceOfEveryHitInTheSeedWindow) {
  const TPREDICATE p = predicate({{"a.trm", "a@0", "", 0, 400}});
  const auto res = resolve(
      p, {hit("a.trm", 9000, 0.7), hit("a.trm", 100, 0.3), hit("b.trm", 500, 0.1), hit("a.trm", 20000, 0.5)}, 0, 10000);
  ASSERT_EQ(starts(res.found), (std::vector<int>{100, 9000}));
  for (const auto& e : res.found) {
    ASSERT_EQ(e.PISQ.size(), 1u);
    EXPECT_EQ(e.SIM, e.PISQ[0].SIM);
    EXPECT_EQ(e.PISQ[0].PCI.VMODE, 0);
    EXPECT_EQ(e.PRDNAME, "p.prd");
    EXPECT_EQ(e.CCH, 1);
    EXPECT_EQ(e.ICOO.DT, 400);
    EXPECT_FALSE(e.FALSIFIED);
  }
  EXPECT_DOUBLE_EQ(res.found[0].SIM, 0.3);
}

TEST(Resolution, SecondRootMustStartWithinItsToleranceWindow) {
  // A at 0, B at 1000 lasting 400: PTTOL 0.25 gives 900 .. 1100 after A.
  struct Case {
    int offset, itol;
    std::vector<int> starts;
    int bMode;  // of the instance seeded by A
  } cases[] = {
      {900, 0, {5000}, 0}, {1100, 0, {5000}, 0},       {1101, 0, {}, -1},
      {899, 0, {}, -1},    {1101, 1, {5000, 5101}, 1},  // A's seed with B missing, and B's seed with A missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const TPREDICATE p = predicate({{"a.trm", "a@0", "", 0, 400}, {"b.trm", "b@1000", "", 1000, 400}}, c.itol);
    const auto res = resolve(p, {hit("a.trm", 5000, 0.4), hit("b.trm", 5000 + c.offset, 0.2)});
    ASSERT_EQ(starts(res.found), c.starts);
    if (c.bMode < 0) continue;
    const TPINST& e = res.found[0];
    EXPECT_EQ(e.PISQ[0].ICOO.T1, 5000);
    EXPECT_EQ(e.PISQ[1].PCI.VMODE, c.bMode);
    if (c.bMode == 0) {
      EXPECT_EQ(e.PISQ[1].PCI.TRELATIVE, c.offset);
      EXPECT_DOUBLE_EQ(e.SIM, (0.4 + 0.2) / 2);
    } else {
      EXPECT_EQ(e.PISQ[1].ICOO.T1, 6000);  // placeholder at the expected start
      EXPECT_EQ(e.PISQ[1].TRMNAME, "b.trm");
      EXPECT_EQ(e.PISQ[1].SIM, 0);
      EXPECT_DOUBLE_EQ(e.SIM, 0.4 / 2);
    }
  }
}

TEST(Resolution, NandRootsAndChildren) {
  struct Case {
    const char* name;
    std::vector<Part> parts;
    bool nandHit;
    int itol;
    int instances;
    int nandMode;
  } cases[] = {
      {"NAND root absent", {{"a.trm", "a@0", "", 0, 400}, {"n.trm", "n@1000", "", 1000, 400, 'N'}}, false, 0, 1, 2},
      {"NAND root present", {{"a.trm", "a@0", "", 0, 400}, {"n.trm", "n@1000", "", 1000, 400, 'N'}}, true, 0, 0, 0},
      // found at seeding: one failure, a placeholder of mode 1 (not a failure afterwards)
      {"NAND root present, ITOL 1",
       {{"a.trm", "a@0", "", 0, 400}, {"n.trm", "n@1000", "", 1000, 400, 'N'}},
       true,
       1,
       1,
       1},
      {"NAND child absent", {{"a.trm", "a@0", "", 0, 400}, {"n.trm", "n@1000", "a@0", 1000, 400, 'N'}}, false, 0, 1, 2},
      {"NAND child present", {{"a.trm", "a@0", "", 0, 400}, {"n.trm", "n@1000", "a@0", 1000, 400, 'N'}}, true, 0, 0, 0},
      {"NAND child present, ITOL 1",
       {{"a.trm", "a@0", "", 0, 400}, {"n.trm", "n@1000", "a@0", 1000, 400, 'N'}},
       true,
       1,
       1,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TPREDICATE p = predicate(c.parts, c.itol);
    TISQ hits = {hit("a.trm", 5000, 0.6)};
    if (c.nandHit) hits.push_back(hit("n.trm", 6000, 0.1));
    const auto res = resolve(p, hits);
    ASSERT_EQ(static_cast<int>(res.found.size()), c.instances);
    if (c.instances == 0) continue;
    const TPINST& e = res.found[0];
    EXPECT_EQ(e.ICOO.T1, 5000);
    EXPECT_EQ(e.PISQ[1].PCI.VMODE, c.nandMode);
    EXPECT_EQ(e.PISQ[1].ICOO.T1, 6000);
    EXPECT_DOUBLE_EQ(e.SIM, 0.6 / 2);  // a NAND entry is never real
  }
}

TEST(Resolution, OneTerminalInTwoConstituentsMakesAHypothesisPerConstituent) {
  const std::vector<Part> parts = {{"a.trm", "a@0", "", 0, 400}, {"a.trm", "a@1000", "", 1000, 400}};
  const TISQ hits = {hit("a.trm", 5000, 0.5), hit("a.trm", 6000, 0.3)};
  // ITOL 0: only the hypothesis at 5000 holds both; 6000 as the second
  // constituent hypothesizes 5000 again and is resolved once.
  auto res = resolve(predicate(parts, 0), hits);
  ASSERT_EQ(starts(res.found), (std::vector<int>{5000}));
  EXPECT_EQ(res.found[0].PISQ[0].ICOO.T1, 5000);
  EXPECT_EQ(res.found[0].PISQ[1].ICOO.T1, 6000);
  // ITOL 1: the hit at 5000 also seeds 4000 (as the second constituent), the
  // hit at 6000 seeds 6000; each keeps a placeholder.
  res = resolve(predicate(parts, 1), hits);
  ASSERT_EQ(starts(res.found), (std::vector<int>{4000, 5000, 6000}));
  EXPECT_EQ(res.found[0].PISQ[0].PCI.VMODE, 1);
  EXPECT_EQ(res.found[2].PISQ[1].PCI.VMODE, 1);
}

TEST(Resolution, HypothesesWhoseRealConstituentsRepeatAnEarlierOneAreDropped) {
  // B's own seed (start 5100) finds A within tolerance: same real entries as
  // A's seed, so it is dropped.
  const TPREDICATE p = predicate({{"a.trm", "a@0", "", 0, 400}, {"b.trm", "b@1000", "", 1000, 400}});
  const auto res = resolve(p, {hit("a.trm", 5000, 0.4), hit("b.trm", 6100, 0.2)});
  EXPECT_EQ(starts(res.found), (std::vector<int>{5000}));

  TPINST a, b;
  a.WAVE = b.WAVE = "w";
  a.PRDNAME = b.PRDNAME = "p";
  a.PISQ = {hit("a.trm", 10, 0), VIRTUALINSTANCE(99, 1, 1, "w", hit("b.trm", 0, 0))};
  b.PISQ = {hit("a.trm", 10, 0), hit("b.trm", 50, 0)};
  EXPECT_TRUE(ISSUBSET(a, b));  // placeholders are not compared
  EXPECT_FALSE(ISSUBSET(b, a));
  b.CCH = 2;
  EXPECT_FALSE(ISSUBSET(a, b));
}

TEST(Resolution, ChildrenArePlacedFromTheInstanceFoundForTheirParent) {
  // root R; children C (+1000, 400 long) and D (+2000); G is C's child at +500,
  // 40 long (tolerance 10). C is found 60 late, so G is expected 60 late too.
  const TPREDICATE p = predicate({{"r.trm", "r@0", "", 0, 400},
                                  {"c.trm", "c@1000", "r@0", 1000, 400},
                                  {"d.trm", "d@2000", "r@0", 2000, 400},
                                  {"g.trm", "g@1500", "c@1000", 1500, 40}});
  const auto res = resolve(
      p, {hit("r.trm", 5000, 0.8), hit("c.trm", 6060, 0.4), hit("d.trm", 7000, 0.2), hit("g.trm", 6565, 0.4, 40)});
  ASSERT_EQ(res.found.size(), 1u);
  const TPINST& e = res.found[0];
  EXPECT_EQ(e.PISQ[1].PCI.TRELATIVE, 1060);
  EXPECT_EQ(e.PISQ[2].PCI.TRELATIVE, 2000);
  EXPECT_EQ(e.PISQ[3].ICOO.T1, 6565);
  EXPECT_EQ(e.PISQ[3].PCI.TRELATIVE, 505);
  EXPECT_DOUBLE_EQ(e.SIM, (0.8 + 0.4 + 0.2 + 0.4) / 4);

  // A missing AND child falsifies the seed; one failure is tolerated with ITOL 1.
  TPREDICATE q = p;
  auto noG = resolve(q, {hit("r.trm", 5000, 0.8), hit("c.trm", 6060, 0.4), hit("d.trm", 7000, 0.2)});
  EXPECT_TRUE(noG.found.empty());
  q.PH.ITOL = 1;
  noG = resolve(q, {hit("r.trm", 5000, 0.8), hit("c.trm", 6060, 0.4), hit("d.trm", 7000, 0.2)});
  ASSERT_EQ(noG.found.size(), 1u);
  EXPECT_EQ(noG.found[0].PISQ[3].PCI.VMODE, 1);
  EXPECT_EQ(noG.found[0].PISQ[3].ICOO.T1, 6560);
}

TEST(Resolution, ChildWindowsAreClampedToTheRecording) {
  // child at +100 lasting 400, terminal DFTWW 512: window M + 100 - 912 ..
  // M + 100 + 800.
  const TPREDICATE p = predicate({{"a.trm", "a@0", "", 0, 400}, {"b.trm", "b@100", "a@0", 100, 400}});
  struct Case {
    int root;
    std::int64_t tmax, lt1, lt2;
  } cases[] = {{200, 100000, 0, 1100}, {5000, 5500, 4188, 5500}, {5000, 100000, 4188, 5900}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    const auto res = resolve(p, {hit("a.trm", c.root, 0.5)}, 0, c.tmax, c.tmax);
    ASSERT_EQ(res.windows.size(), 2u);  // seeds, then the one live seed's children
    EXPECT_EQ(res.windows[0], std::make_pair(std::int64_t{0}, c.tmax));
    EXPECT_EQ(res.windows[1], std::make_pair(c.lt1, c.lt2));
  }
}

TEST(Resolution, ResultsAccumulateSortedByStartAndBadPredicatesResolveNothing) {
  ScriptedUI ui;
  AppState st(ui);
  FixedHits fixed{{hit("a.trm", 3000, 0.5), hit("b.trm", 1000, 0.5), hit("a.trm", 500, 0.5)}, {}};
  Resolution r;
  const TPREDICATE pa = predicate({{"a.trm", "a@0", "", 0, 400}});
  TPREDICATE pb = predicate({{"b.trm", "b@0", "", 0, 400}});
  pb.NAME = "q.prd";
  GENPISR(st, r, fixed.source(), "rec.wav", pa, 0, 0, 10000, 10000, 1);
  GENPISR(st, r, fixed.source(), "rec.wav", pb, 0, 0, 10000, 10000, 1);
  EXPECT_EQ(starts(st.PISR), (std::vector<int>{500, 1000, 3000}));
  EXPECT_EQ(st.PISR[1].PRDNAME, "q.prd");

  TPREDICATE empty;
  fixed.windows.clear();
  GENPISR(st, r, fixed.source(), "rec.wav", empty, 0, 0, 10000, 10000, 1);
  EXPECT_EQ(st.PISR.size(), 3u);
  EXPECT_TRUE(fixed.windows.empty());
}

TEST(Resolution, ScreenFeedbackMarksTheColumnsOfWindowHits) {
  ScriptedUI ui;
  AppState st(ui);
  FixedHits fixed{{hit("a.trm", 2500, 0.5)}, {}};
  TDOUBLEA fl(100, 0.0);
  Resolution r;
  r.PFEEDBACK = true;
  r.feedback.FLCSA = &fl;
  r.feedback.view.T1 = 0;
  r.feedback.view.DT = 10000;
  r.feedback.geometry.GX = 100;
  r.feedback.value = 0.5;
  const TPREDICATE p = predicate({{"a.trm", "a@0", "", 0, 400}, {"b.trm", "b@0", "", 0, 400}});
  GENPISR(st, r, fixed.source(), "rec.wav", p, 0, 0, 10000, 10000, 1);
  EXPECT_EQ(std::count(fl.begin(), fl.end(), 0.5), 1);
  EXPECT_EQ(fl[25], 0.5);
}

}  // namespace
