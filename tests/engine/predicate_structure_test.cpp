// Edits of the constituent tree that need no open predicate: removal, the
// boundaries of a predicate without constituents, time normalisation,
// averaging of relative times over annotation tables and the consistency
// report.
#include <gtest/gtest.h>

#include "call_fixtures.h"
#include "database/annotation_tables.h"
#include "predicates/predicate_structure.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"
#include "terminals/scanning.h"

using namespace stridula;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

struct Part {
  const char* trm;
  const char* id;
  const char* parent;
  int t1;
  int state = 0;
};

// Constituents 400 frames long between 3 and 6 kHz, each with a terminal
// object named after it, relative times set.
TPREDICATE predicate(const std::vector<Part>& parts) {
  TPREDICATE p;
  p.NAME = "p.prd";
  for (const Part& x : parts) {
    TTINST k;
    INITTINST(k);
    k.TRMNAME = x.trm;
    k.ICOO = {x.t1, 400, 6000, 3000};
    k.PCI.ID = x.id;
    k.PCI.PARENT = x.parent;
    k.PCI.STATE = x.state;
    p.PISQ.push_back(k);
    auto t = std::make_shared<TTERMINAL>();
    t->NAME = x.trm;
    p.TIL.push_back(t);
  }
  p.PH.NOK = static_cast<std::int32_t>(parts.size());
  INITPH(p.PH);
  SETTBOUNDARIES(p);
  SETFBOUNDARIES(p);
  return p;
}

std::vector<std::string> ids(const TPREDICATE& p) {
  return stridula::testing::constituentFields(p, [](const TTINST& k) { return k.PCI.ID.str(); });
}

std::vector<std::int32_t> relatives(const TPREDICATE& p) {
  return stridula::testing::constituentFields(p, [](const TTINST& k) { return k.PCI.TRELATIVE; });
}

std::vector<std::int32_t> starts(const TPREDICATE& p) {
  return stridula::testing::constituentFields(p, [](const TTINST& k) { return k.ICOO.T1; });
}

TEST(PredicateStructure, DeletingMovesTheLastConstituentAndItsTerminalIntoTheFreedSlot) {
  TPREDICATE p = predicate({{"a.trm", "a@0", "", 0}, {"b.trm", "b@100", "a@0", 100}, {"c.trm", "c@200", "a@0", 200}});
  ASSERT_TRUE(DELETEPK(p, "a@0"));
  EXPECT_EQ(ids(p), (std::vector<std::string>{"c@200", "b@100"}));
  EXPECT_EQ(p.TIL[0]->NAME, "c.trm");
  EXPECT_EQ(p.TIL[1]->NAME, "b.trm");
  EXPECT_EQ(p.PH.NOK, 2);
  // the children of the removed constituent keep their PARENT text
  EXPECT_EQ(p.PISQ[0].PCI.PARENT, "a@0");
  EXPECT_FALSE(DELETEPK(p, "a@0"));
  EXPECT_EQ(p.PH.NOK, 2);

  TPREDICATE q = predicate({{"a.trm", "a@0", "", 0}, {"b.trm", "b@100", "", 100}, {"c.trm", "c@200", "", 200}});
  ASSERT_TRUE(DELETEPK(q, "c@200"));  // the last one: nothing moves
  EXPECT_EQ(ids(q), (std::vector<std::string>{"a@0", "b@100"}));
}

TEST(PredicateStructure, DeletingMarkedConstituentsReexaminesTheSlotAndRecomputesTheBox) {
  TPREDICATE p = predicate({{"a.trm", "a@0", "", 0, 1},
                            {"b.trm", "b@500", "", 500},
                            {"c.trm", "c@900", "", 900, 2},
                            {"d.trm", "d@1200", "", 1200, 2}});
  DELETEPKS(p);
  // a goes and d takes its slot; d is marked too and goes, c takes the slot and goes
  EXPECT_EQ(ids(p), (std::vector<std::string>{"b@500"}));
  EXPECT_EQ(p.ICOO, (TICOO{500, 400, 6000, 3000}));
  EXPECT_EQ(p.PISQ[0].PCI.TRELATIVE, 0);
}

TEST(PredicateStructure, BadPredicatesGetZeroBoxes) {
  TPREDICATE empty;
  EXPECT_TRUE(BADP(empty));
  EXPECT_TRUE(BADP(nullptr));
  EXPECT_EQ(PTLEFT(empty), 0);
  EXPECT_EQ(PFBOTTOM(empty), 1);
  empty.ICOO = {300, 700, 5000, 1000};
  SETTBOUNDARIES(empty);
  SETFBOUNDARIES(empty);
  EXPECT_EQ(empty.ICOO, (TICOO{0, 0, 0, 0}));

  // constituents without their count in the header are bad as well
  TPREDICATE p = predicate({{"a.trm", "a@700", "", 700}});
  p.PH.NOK = 0;
  SETTBOUNDARIES(p);
  SETFBOUNDARIES(p);
  EXPECT_EQ(p.ICOO, (TICOO{0, 0, 0, 0}));

  TPREDICATE all = predicate({{"a.trm", "a@0", "", 0, 2}, {"b.trm", "b@500", "", 500, 1}});
  ASSERT_NE(all.ICOO.DT, 0);
  DELETEPKS(all);
  EXPECT_TRUE(all.PISQ.empty());
  EXPECT_EQ(all.ICOO, (TICOO{0, 0, 0, 0}));
}

TEST(PredicateStructure, NormalizingMovesTheEarliestConstituentToZeroAndKeepsRelativeTimes) {
  TPREDICATE p =
      predicate({{"b.trm", "b@900", "a@500", 900}, {"a.trm", "a@500", "", 500}, {"c.trm", "c@2000", "", 2000}});
  const auto before = relatives(p);
  ASSERT_EQ(before, (std::vector<std::int32_t>{400, 0, 1500}));
  NORMALIZETIMEP(p);
  EXPECT_EQ(starts(p), (std::vector<std::int32_t>{400, 0, 1500}));
  EXPECT_EQ(relatives(p), before);
  EXPECT_EQ(p.ICOO, (TICOO{0, 1900, 6000, 3000}));
}

TEST(PredicateStructure, ConsistencyCheckReportsEveryFaultAndNeverFails) {
  struct Case {
    const char* name;
    std::vector<Part> parts;
    std::vector<std::string> errors;
  } cases[] = {
      {"a sound tree", {{"a.trm", "a@0", "", 0}, {"b.trm", "b@100", "a@0", 100}}, {}},
      {"no root", {{"a.trm", "a@0", "b@100", 0}, {"b.trm", "b@100", "a@0", 100}}, {"Warning: Predicate has no Root!"}},
      {"self reference",
       {{"a.trm", "a@0", "", 0}, {"b.trm", "b@100", "b@100", 100}},
       {"Warning: Self-Reference in b@100!"}},
      {"dangling parent",
       {{"a.trm", "a@0", "", 0}, {"b.trm", "b@100", "x@5", 100}, {"c.trm", "c@200", "y@6", 200}},
       {"Error: Invalid Parent-Property in b@100!", "Error: Invalid Parent-Property in c@200!"}},
      {"no root and a self reference",
       {{"a.trm", "a@0", "a@0", 0}},
       {"Warning: Predicate has no Root!", "Warning: Self-Reference in a@0!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUI ui;
    const TPREDICATE p = predicate(c.parts);
    EXPECT_TRUE(CONSISTENCYCHECK(ui, &p));
    EXPECT_EQ(ui.errors, c.errors);
  }
  ScriptedUI ui;
  EXPECT_TRUE(CONSISTENCYCHECK(ui, nullptr));
  TPREDICATE empty;
  EXPECT_TRUE(CONSISTENCYCHECK(ui, &empty));
  EXPECT_TRUE(ui.errors.empty());
}

// Tables of predicate instances in a project, for the averaging of relative
// times.
struct RefineFixture : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};

  void SetUp() override { ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""})); }

  // An instance of `predicate` whose constituents have the given relative times.
  static TPINST instance(const std::string& predicate, const std::vector<std::int32_t>& rel) {
    TPINST e;
    e.WAVE = "rec.wav";
    e.CCH = 1;
    e.PRDNAME = predicate;
    for (std::int32_t r : rel) {
      TTINST k;
      INITTINST(k);
      k.WAVE = "rec.wav";
      k.CCH = 1;
      k.TRMNAME = "a.trm";
      k.ICOO = {10000 + r, 400, 6000, 3000};
      k.PCI.TRELATIVE = r;
      e.PISQ.push_back(k);
    }
    return e;
  }
};

TEST_F(RefineFixture, OneMatchingInstanceGivesTheMeanRoundedHalfToEven) {
  // root a, children b (+1000) and c (+500)
  TPREDICATE p = predicate({{"a.trm", "a@0", "", 0}, {"b.trm", "b@1000", "a@0", 1000}, {"c.trm", "c@500", "a@0", 500}});
  ASSERT_EQ(p.PH.NOM, 1);
  // Means 1001.5 and 502.5 round to 1002 and 502. The instance of another
  // predicate is skipped and does not count.
  ASSERT_TRUE(ADDPISR2DB(st, "t1.csv", {instance("other.prd", {0, 3000, 3000}), instance("p.prd", {0, 1003, 505})}));
  st.PISR.push_back(instance("p.prd", {0, 0, 0}));
  REFINEPREDICATEDB(st, p, {"t1.csv"});
  EXPECT_EQ(relatives(p), (std::vector<std::int32_t>{0, 1002, 502}));
  EXPECT_EQ(starts(p), (std::vector<std::int32_t>{0, 1002, 502}));
  EXPECT_EQ(p.PH.NOM, 2);
  for (const auto& k : p.PISQ) EXPECT_EQ(k.PCI.NOM, 2);
  EXPECT_EQ(p.ICOO.T1, 0);
  EXPECT_EQ(p.ICOO.DT, 1402);
  EXPECT_TRUE(st.PISR.empty());
}

TEST_F(RefineFixture, TablesWhoseInstancesHaveAnotherConstituentCountChangeNothing) {
  TPREDICATE p = predicate({{"a.trm", "a@0", "", 0}, {"b.trm", "b@1000", "a@0", 1000}, {"c.trm", "c@500", "a@0", 500}});
  ASSERT_TRUE(ADDPISR2DB(st, "two.csv", {instance("p.prd", {0, 1200})}));
  const TPREDICATE before = p;
  REFINEPREDICATEDB(st, p, {"two.csv", "missing.csv"});
  EXPECT_EQ(relatives(p), relatives(before));
  EXPECT_EQ(starts(p), starts(before));
  EXPECT_EQ(p.PH.NOM, 1);
  for (const auto& k : p.PISQ) EXPECT_EQ(k.PCI.NOM, 1);
  EXPECT_EQ(p.ICOO, before.ICOO);
}

TEST_F(RefineFixture, EveryMatchingInstanceWeighsOneExampleAndRootsAreReexpressedAgainstTheNewLeftEdge) {
  // Two roots, NOM 3, two instances. a: 3 * 0 / 4 + 200 / 4 = 50, then
  // 4 * 50 / 5 + 200 / 5 = 80; b: 3 * 1000 / 4 + 1400 / 4 = 1100, then
  // 4 * 1100 / 5 + 600 / 5 = 1000. Placed from the old left edge 0 the roots
  // start at 80 and 1000; the new left edge is 80 and the roots' relative times
  // are taken against it.
  TPREDICATE p = predicate({{"a.trm", "a@0", "", 0}, {"b.trm", "b@1000", "", 1000}});
  p.PH.NOM = 3;
  ASSERT_TRUE(ADDPISR2DB(st, "t.csv", {instance("p.prd", {200, 1400}), instance("p.prd", {200, 600})}));
  REFINEPREDICATEDB(st, p, {"t.csv"});
  EXPECT_EQ(p.PH.NOM, 5);
  EXPECT_EQ(p.PISQ[1].PCI.NOM, 5);
  EXPECT_EQ(starts(p), (std::vector<std::int32_t>{80, 1000}));
  EXPECT_EQ(relatives(p), (std::vector<std::int32_t>{0, 920}));
  EXPECT_EQ(p.ICOO.T1, 80);
  EXPECT_EQ(p.ICOO.DT, 1320);
}

}  // namespace
