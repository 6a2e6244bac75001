/*
 * Tests the helpers over instance sequences (TISQ lists of TTINST): their extent in time and
 * frequency, equality and membership, union, intersection and joining, grouping into sets by
 * recording, time normalisation, integer index lists, and the sorts by start. inst builds an
 * instance with a box {start, length, top, height} and a tag in PCI.ID so that equal starts can be
 * told apart. starts and tags read sequences back as plain vectors. The sort cases record the
 * exact order of ties that the partitioning produces, and check that the predicate-instance sort
 * places ties the same way.
 */
#include "sequences/instance_sequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "scripted_ui.h"
#include "sequences/instance_sorting.h"
#include "state/app_state.h"

using namespace stridula;

namespace {

// An instance; `tag` goes into PCI.ID so that equal starts stay tellable apart.
TTINST inst(const std::string& wave, const std::string& trm, int t1, int dt = 10, double ftop = 1000, double df = 100,
            const std::string& tag = "", int cch = 1) {
  TTINST t;
  t.WAVE = wave;
  t.TRMNAME = trm;
  t.CCH = cch;
  // ICOO holds start, length, top frequency and frequency height; the bottom is top minus height,
  // e.g. 4000 - 1000 = 3000.
  t.ICOO = {t1, dt, ftop, df};
  t.PCI.ID = tag;
  return t;
}

std::vector<int> starts(const TISQ& isq) {
  std::vector<int> s;
  for (const auto& t : isq) s.push_back(t.ICOO.T1);
  return s;
}

std::vector<std::string> tags(const TISQ& isq) {
  std::vector<std::string> s;
  for (const auto& t : isq) s.push_back(t.PCI.ID.str());
  return s;
}

TEST(InstanceSequences, GeometryOfEmptyAndFilledSequences) {
  const TISQ none;
  // An empty sequence gives fixed values: zero extents, bottom 1 and height -1, that is top 0
  // minus bottom 1.
  EXPECT_EQ(ISQTLEFT(none), 0);
  EXPECT_EQ(ISQTRIGHT(none), 0);
  EXPECT_EQ(ISQDT(none), 0);
  EXPECT_EQ(ISQFTOP(none), 0);
  EXPECT_EQ(ISQFBOT(none), 1);
  EXPECT_EQ(ISQDF(none), -1);
  EXPECT_EQ(ISQFLEFT(none), 0);
  EXPECT_EQ(ISQFRIGHT(none), 0);
  EXPECT_EQ(ISQFTOPT(none), 0);
  EXPECT_EQ(ISQFBOTT(none), 1);

  // A long early instance, and ties on start, top and bottom that go to the
  // first instance holding the value.
  const TISQ isq{
      inst("w", "t", 500, 1000, 4000, 1000),  // 500..1500, bottom 3000
      inst("w", "t", 100, 50, 2000, 500),     // earliest start; bottom 1500, centre 1750
      inst("w", "t", 900, 20, 8999, 198),     // latest start, highest top; centre 8900
      inst("w", "t", 100, 10, 8999, 6999),    // earliest start and highest top again
      inst("w", "t", 900, 5, 8000, 6500),     // latest start and lowest bottom again
  };
  // Earliest start 100 and latest end 1500 (500 + 1000), so the time span is 1400. The top is
  // 8999. The bottom is 1500, first reached by the second instance (2000 - 500). The height is
  // 8999 - 1500 = 7499.
  EXPECT_EQ(ISQTLEFT(isq), 100);
  EXPECT_EQ(ISQTRIGHT(isq), 1500);  // the long early instance ends last
  EXPECT_EQ(ISQDT(isq), 1400);
  EXPECT_EQ(ISQFTOP(isq), 8999);
  EXPECT_EQ(ISQFBOT(isq), 1500);
  EXPECT_EQ(ISQDF(isq), 7499);
  // FLEFT is the frequency centre of the first instance with the earliest start, 2000 - 500 / 2 =
  // 1750. FRIGHT is that of the first with the latest start, 8999 - 198 / 2 = 8900.
  EXPECT_EQ(ISQFLEFT(isq), 1750);
  EXPECT_EQ(ISQFRIGHT(isq), 8900);  // latest start, not latest end
  // FTOPT is the start of the first instance with the highest top (900). FBOTT is the start of the
  // first with the lowest bottom (100).
  EXPECT_EQ(ISQFTOPT(isq), 900);
  EXPECT_EQ(ISQFBOTT(isq), 100);

  // Sums beyond 32 bits do not wrap.
  EXPECT_EQ(ISQTRIGHT({inst("w", "t", 2'000'000'000, 2'000'000'000)}), 4'000'000'000LL);
}

TEST(InstanceSequences, EqualityLooksAtWaveTerminalAndStartOnly) {
  const TTINST a = inst("w.wav", "t.trm", 100, 10, 1000, 100, "a", 1);
  const struct {
    TTINST other;
    bool equal;
  } cases[] = {
      {inst("w.wav", "t.trm", 100, 99, 5000, 10, "z", 2), true},  // channel, box and PCI ignored
      {inst("w.wav", "t.trm", 101), false},
      {inst("x.wav", "t.trm", 100), false},
      {inst("w.wav", "u.trm", 100), false},
      {inst("W.wav", "t.trm", 100), false},  // names compare exactly
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EQUALINST(a, c.other), c.equal) << c.other.WAVE << " " << c.other.TRMNAME << " " << c.other.ICOO.T1;
    // Membership uses the same equality, so it agrees with EQUALINST in every case; a decoy is
    // placed first in the list.
    EXPECT_EQ(MEMBERI(c.other, {inst("q", "q", 0), a}), c.equal);
  }
  EXPECT_FALSE(MEMBERI(a, {}));
}

TEST(InstanceSequences, UnionAndIntersection) {
  const TTINST a = inst("w", "t", 100), b = inst("w", "t", 200), c = inst("w", "t", 300), x = inst("w", "t", 50);

  // Union with itself drops the duplicates, and the result comes out ordered by start.
  const TISQ self = UNIONISQ({c, a, b}, {c, a, b});
  EXPECT_EQ(starts(self), (std::vector<int>{100, 200, 300}));

  // Members of b are tested against a only: duplicates inside b stay.
  EXPECT_EQ(starts(UNIONISQ({b}, {x, x, b})), (std::vector<int>{50, 50, 200}));
  // With an empty first sequence the result is the second one, ordered by start.
  EXPECT_EQ(starts(UNIONISQ({}, {c, a})), (std::vector<int>{100, 300}));

  // Keeps the members of the first sequence that are equal to some member of the second, ordered
  // by start (300 and 100 become 100, 300).
  EXPECT_EQ(starts(INTERSECTIONISQ({c, x, a}, {a, b, c})), (std::vector<int>{100, 300}));
  EXPECT_TRUE(INTERSECTIONISQ({a}, {}).empty());
  // The elements come from the first sequence.
  TTINST a2 = a;
  a2.CCH = 7;
  // The channel 7 survives, so the element is taken from the first sequence even though equality
  // ignores the channel.
  EXPECT_EQ(INTERSECTIONISQ({a2}, {a})[0].CCH, 7);
}

TEST(InstanceSequences, ConnectJoinsOnlyOverlappingSequencesOfOneRecording) {
  const TTINST x = inst("w", "t", 50), a = inst("w", "t", 100), b = inst("w", "t", 200);
  const TTINST c = inst("w", "t", 300), d = inst("w", "t", 400);
  const struct {
    const char* what;
    TISQ a, b;
    bool joined;
    std::vector<int> after;
  } cases[] = {
      {"shared a", {a, b}, {x, a}, true, {50, 100, 200}},
      {"nothing shared", {c, d}, {a, b}, false, {100, 200}},
      {"empty a", {}, {a, b}, false, {100, 200}},
      {"empty b", {a}, {}, false, {}},
      {"b ends before a starts", {b, c}, {x, a}, false, {50, 100}},
      {"first of a from another recording", {inst("v", "t", 100), a}, {x, a}, false, {50, 100}},
      {"same instance", {a}, {a}, true, {100}},
  };
  // A copy of the second sequence is passed each time because a join rewrites it; when nothing is
  // joined it must stay exactly as given.
  for (const auto& cs : cases) {
    TISQ target = cs.b;
    // A join returns true and leaves the target as the union ordered by start, e.g. {x, a} with
    // {a, b} gives 50, 100, 200. A from another recording, a that starts after b ends, disjoint
    // sequences and either side empty all return false.
    EXPECT_EQ(CONNECTISQ(cs.a, target), cs.joined) << cs.what;
    EXPECT_EQ(starts(target), cs.after) << cs.what;
  }
}

TEST(InstanceSequences, GroupingByRecording) {
  const TISQ isq{inst("b", "t", 1, 10, 1000, 100, "b1", 1), inst("a", "t", 2, 10, 1000, 100, "a1", 1),
                 inst("b", "t", 3, 10, 1000, 100, "b2", 2), inst("c", "t", 4, 10, 1000, 100, "c1", 1),
                 inst("a", "t", 0, 10, 1000, 100, "a2", 2)};
  // The set already holds an old group, which a non-empty grouping replaces.
  TISQSET set{{inst("old", "t", 0)}};
  // Groups are made by WAVE alone, in the order each recording first appears; within a group the
  // input order is kept, whatever the channel or start.
  ISQ2ISQSETBYWAVE(isq, set);
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(tags(set[0]), (std::vector<std::string>{"b1", "b2"}));  // channels share a group
  EXPECT_EQ(tags(set[1]), (std::vector<std::string>{"a1", "a2"}));  // order kept, not sorted
  EXPECT_EQ(tags(set[2]), (std::vector<std::string>{"c1"}));

  TISQSET untouched{{inst("old", "t", 0)}};
  // An empty input leaves the set as it was, old group included.
  ISQ2ISQSETBYWAVE({}, untouched);
  EXPECT_EQ(untouched.size(), 1u);

  TISQSET appended{{inst("old", "t", 0)}};
  // This variant appends its groups after the existing ones, so the old group stays first and the
  // set grows to 4.
  ISQ2ISQSETBYWC(isq, appended);
  ASSERT_EQ(appended.size(), 4u);
  EXPECT_EQ(appended[0][0].WAVE, "old");
  EXPECT_EQ(tags(appended[1]), (std::vector<std::string>{"b1", "b2"}));
  EXPECT_EQ(tags(appended[3]), (std::vector<std::string>{"c1"}));

  TISQSET s;
  // An empty sequence is not appended.
  APPENDISQ2ISQSET({}, s);
  EXPECT_TRUE(s.empty());
  APPENDISQ2ISQSET({inst("a", "t", 1)}, s);
  EXPECT_EQ(s.size(), 1u);
}

TEST(InstanceSequences, NormalizeTime) {
  TISQSET set{{inst("w", "t", 300), inst("w", "t", 100), inst("w", "t", 200)}, {}, {inst("w", "t", -40)}};
  // Each sequence is ordered by start and shifted so that its earliest start becomes 0: 300, 100,
  // 200 gives 0, 100, 200, and -40 alone gives 0. An empty sequence stays empty.
  NORMALIZETIMEISQSET(set);
  EXPECT_EQ(starts(set[0]), (std::vector<int>{0, 100, 200}));
  EXPECT_TRUE(set[1].empty());
  EXPECT_EQ(starts(set[2]), (std::vector<int>{0}));
}

TEST(InstanceSequences, IndexLists) {
  TLONGINTA list;
  EXPECT_FALSE(MEMBERL(3, list));
  // APPENDL appends duplicates too; the list is a plain sequence, not a set.
  APPENDL(3, list);
  APPENDL(-1, list);
  APPENDL(3, list);
  EXPECT_EQ(list, (TLONGINTA{3, -1, 3}));
  EXPECT_TRUE(MEMBERL(-1, list));
  EXPECT_FALSE(MEMBERL(2, list));
}

TEST(InstanceSorting, TiesEndWhereThePartitioningPutsThem) {
  // Hand-traced orders of the middle-pivot partitioning: equal starts are
  // swapped across the pivot, so the sort reverses some ties.
  const struct {
    std::vector<int> starts;
    std::vector<std::string> order;
  } cases[] = {
      {{5, 5}, {"1", "0"}},         {{5, 5, 5}, {"2", "1", "0"}}, {{7, 5, 5}, {"2", "1", "0"}},
      {{5, 7, 5}, {"2", "0", "1"}}, {{1, 2, 3}, {"0", "1", "2"}}, {{9}, {"0"}},
  };
  for (const auto& c : cases) {
    TISQ isq;
    for (std::size_t i = 0; i < c.starts.size(); ++i)
      isq.push_back(inst("w", "t", c.starts[i], 10, 1000, 100, std::to_string(i)));
    SORTISQBYTIME(isq);
    EXPECT_EQ(tags(isq), c.order) << ::testing::PrintToString(c.starts);
  }
}

TEST(InstanceSorting, SortsAnyListByStart) {
  std::mt19937 rng(7);
  // Starts drawn from only 101 values, so long runs of ties test the partitioning.
  std::uniform_int_distribution<int> start(-50, 50);  // many ties
  for (int n : {2, 3, 17, 200, 1000}) {
    TISQ isq;
    for (int i = 0; i < n; ++i) isq.push_back(inst("w", "t", start(rng), 10, 1000, 100, std::to_string(i)));
    TISQ sorted = isq;
    SORTISQBYTIME(sorted);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](const TTINST& a, const TTINST& b) {
      return a.ICOO.T1 < b.ICOO.T1;
    })) << n;
    std::vector<std::string> before = tags(isq), after = tags(sorted);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    // The sorted tags equal the original tags, so no instance was lost or repeated.
    EXPECT_EQ(before, after) << n;  // a permutation: nothing lost or doubled
  }

  // A sub-range only.
  TISQ isq{inst("w", "t", 9), inst("w", "t", 3), inst("w", "t", 2), inst("w", "t", 1)};
  // Only the positions 1 to 2 inclusive are sorted: 3, 2 becomes 2, 3, and the 9 and 1 outside
  // stay.
  SORTISQBYTIME0(1, 2, isq);
  EXPECT_EQ(starts(isq), (std::vector<int>{9, 2, 3, 1}));
}

TEST(InstanceSorting, PredicateHitsSortLikeSequences) {
  stridula::testing::ScriptedUI ui;
  AppState st{ui};
  // An empty list sorts without error.
  SORTBYTIMEPISR(st);
  EXPECT_TRUE(st.PISR.empty());
  const std::vector<int> t1s{5, 5, 5, 40, -2, 17};
  for (std::size_t i = 0; i < t1s.size(); ++i) {
    TPINST p;
    p.ICOO.T1 = t1s[i];
    p.PRDNAME = std::to_string(i);
    st.PISR.push_back(p);
  }
  TISQ same;
  for (std::size_t i = 0; i < t1s.size(); ++i) same.push_back(inst("w", "t", t1s[i], 10, 1000, 100, std::to_string(i)));
  SORTBYTIMEPISR(st);
  SORTISQBYTIME(same);
  std::vector<std::string> pOrder;
  for (const auto& p : st.PISR) pOrder.push_back(p.PRDNAME);
  // The predicate hits with these starts, ties included, end in the same order of tags as the
  // terminal instances.
  EXPECT_EQ(pOrder, tags(same));
  EXPECT_EQ(st.PISR.front().ICOO.T1, -2);
  EXPECT_EQ(st.PISR.back().ICOO.T1, 40);
}

}  // namespace
