// Terminal matching against an independent computation of the measure on the
// whole matrix of the stretch, and slicing independence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/wave_access.h"
#include "call_fixtures.h"
#include "spectral/array_ops.h"
#include "spectral/matrix.h"
#include "temp_dir.h"
#include "terminals/matching.h"
#include "util/numformat.h"

using namespace stridula;

namespace {

using stridula::testing::cut;
using stridula::testing::kCalls;
using stridula::testing::kSps;
using stridula::testing::viewOf;
using stridula::testing::writeCalls;

// The measure computed the plain way over the whole matrix of the stretch.
TISQ reference(const TWH& wh, const MappedFile& audio, std::int64_t lt1, std::int64_t lt2, const TTIL& group) {
  TISQ hits;
  const TTERMINAL& first = *group.front();
  const double sdt = first.CH.SDT;
  const std::int64_t xtotal = roundEven((lt2 - lt1) / sdt);
  TCH ch = first.CH;
  ch.WH = wh;
  ch.T1 = lt1;
  ch.DT = roundEven(xtotal * sdt);
  TSINGLEAA a, levels;
  SpectralContext ctx;
  FGENA(ch, false, SpectralSource{&audio, 0.00005}, a, levels, ctx);
  for (const auto& tp : group) {
    const TTERMINAL& t = *tp;
    const TMH& mh = t.MH;
    const std::int64_t dx = xtotal - 1 - mh.MW;
    if (dx <= 10) continue;
    TDOUBLEA psa(dx, 1.0), nsa(dx, 1.0), isa(dx);
    auto f = [&](double a1, double b1) { return mh.CORR == 1 ? DELTAPRUNED(a1, b1) : DELTA(a1, b1); };
    for (std::int64_t i = 0; i < dx; ++i) {
      double s = 0;
      for (const auto& p : t.PPA) s += f(p.Z, a[p.X + i][p.Y]);
      if (!t.PPA.empty()) psa[i] = s / t.PPA.size() * mh.PRCCP * (1.0 / 140.0);
      s = 0;
      for (const auto& n : t.NPA) s += f(a[n.X + i][n.Y], n.Z);
      if (mh.BGND > 0 && !t.NPA.empty()) nsa[i] = s / t.NPA.size() * mh.PRCCN * (1.0 / 140.0);
      isa[i] = mh.BGND != 0 ? std::fabs((psa[i] + nsa[i]) * 0.5) : psa[i];
    }
    if (mh.SMOOTH > 1) SMOOTHDOUBLEA(mh.SMOOTH, isa);
    for (auto& v : isa) v = v * mh.CSIM + mh.DY;
    for (std::int64_t i = 0; i < dx;) {
      if (isa[i] >= mh.PRCTH) {
        ++i;
        continue;
      }
      double best = 10000.0;
      std::int64_t ib = i;
      for (; i < dx && isa[i] < mh.PRCTH; ++i)
        if (isa[i] < best) best = isa[i], ib = i;
      TTINST h;
      h.TRMNAME = t.NAME;
      h.SIM = best;
      h.ICOO.T1 = static_cast<std::int32_t>(lt1 + roundEven((ib + 1) * sdt));
      hits.push_back(h);
    }
  }
  return hits;
}

struct MatchingFixture : ::testing::Test {
  stridula::testing::TempDir tmp;
  std::string wave = writeCalls(tmp);
  MappedFile audio = MappedFile::openRead(tmp.dir() + wave);
  TWH wh = canonicalWaveHeader(1, kSps, 1, 16, 10 * kSps);
  StopToken stop;
  TTIL group;

  void SetUp() override {
    // A one-second view starting half a second before the first call.
    const TCH view = viewOf(wh, 24000, 48000, 1420);
    TSINGLEAA m, levels;
    SpectralContext ctx;
    FGENA(view, false, SpectralSource{&audio, 0.00005}, m, levels, ctx);
    const int callColumn = static_cast<int>((48000 - 24000) / view.SDT);
    const int bottom = 4000 * 256 / 24000 - 3, top = 6000 * 256 / 24000 + 4;
    group.push_back(std::make_shared<TTERMINAL>(stridula::testing::callTerminal(tmp.dir(), wave, "call.trm")));
    TTERMINAL pruned = cut(view, m, callColumn - 5, callColumn + 60, bottom, top, 60, 35, "pruned.trm");
    pruned.MH.CORR = 1;
    pruned.MH.SMOOTH = 1;
    pruned.MH.PRCTH = 0.2;
    group.push_back(std::make_shared<TTERMINAL>(pruned));
    ASSERT_GT(group[0]->PPA.size(), 50u);
    ASSERT_GT(group[0]->NPA.size(), 10u);
  }

  ScanEnvironment env(std::int64_t blockBytes) {
    ScanEnvironment e;
    e.waveDir = tmp.dir();
    e.blockBytes = blockBytes;
    e.stop = stop;
    return e;
  }
};

TEST_F(MatchingFixture, FindsEveryCallWhereThePlainMeasureDoes) {
  TISQ hits;
  ScanContext ctx;
  GENTISR(env(kMaxBlockBytes), wave, 0, wh.DCSIZE, 1, group, hits, ctx);
  const TISQ want = reference(wh, audio, 0, wh.DCSIZE, group);
  ASSERT_EQ(hits.size(), want.size());
  for (std::size_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(hits[i].TRMNAME, want[i].TRMNAME);
    EXPECT_EQ(hits[i].SIM, want[i].SIM) << i;  // bit-identical
    EXPECT_EQ(hits[i].ICOO.T1, want[i].ICOO.T1) << i;
    EXPECT_EQ(hits[i].WAVE, wave);
    EXPECT_EQ(hits[i].CCH, 1);
    EXPECT_EQ(hits[i].ICOO.DT, roundEven(group[hits[i].TRMNAME == "call.trm" ? 0 : 1]->MH.MW * group[0]->CH.SDT));
  }
  // Each call is found by the first terminal, near its start, and nothing else is.
  std::vector<double> found;
  for (const auto& h : hits)
    if (h.TRMNAME == "call.trm") found.push_back(h.ICOO.T1 / static_cast<double>(kSps));
  ASSERT_EQ(found.size(), kCalls.size());
  for (std::size_t i = 0; i < kCalls.size(); ++i) EXPECT_NEAR(found[i], kCalls[i], 0.02);
}

TEST_F(MatchingFixture, BlockSizeDoesNotChangeTheHits) {
  TISQ whole, sliced;
  ScanContext a, b;
  GENTISR(env(kMaxBlockBytes), wave, 1000, wh.DCSIZE - 1000, 1, group, whole, a);
  // The smallest blocks the overlap allows: a call straddles many block borders.
  GENTISR(env(1), wave, 1000, wh.DCSIZE - 1000, 1, group, sliced, b);
  ASSERT_EQ(whole.size(), sliced.size());
  ASSERT_GE(whole.size(), kCalls.size());
  for (std::size_t i = 0; i < whole.size(); ++i) {
    EXPECT_EQ(whole[i].SIM, sliced[i].SIM);
    EXPECT_EQ(whole[i].ICOO.T1, sliced[i].ICOO.T1);
    EXPECT_EQ(whole[i].TRMNAME, sliced[i].TRMNAME);
  }
}

TEST_F(MatchingFixture, SkipsIncompatibleFilesAndStopsWhenAsked) {
  TISQ hits;
  ScanContext ctx;
  group[0]->CH.WH.FMAX = 22050;
  GENTISR(env(kMaxBlockBytes), wave, 0, wh.DCSIZE, 1, group, hits, ctx);
  EXPECT_TRUE(hits.empty());
  group[0]->CH.WH.FMAX = 24000;
  stop.requestStop();
  GENTISR(env(kMaxBlockBytes), wave, 0, wh.DCSIZE, 1, group, hits, ctx);
  EXPECT_TRUE(hits.empty());
  // A stretch shorter than one transform window gives no matrix and no hits.
  stop = StopToken{};
  GENTISR(env(kMaxBlockBytes), wave, 0, 500, 1, group, hits, ctx);
  EXPECT_TRUE(hits.empty());
}

// A batch scan computes the measure exactly only where hits can depend on it;
// the view's scan, keeping its curves, computes it everywhere. Thresholds at
// quantiles of the terminal's own curve (a few long runs to thousands of short
// ones) and above all of it (one run, whose best value the coarsest bounds
// must not miss), with and without smoothing, both distance kinds and the
// smallest blocks: the hits must be the same to the bit.
TEST_F(MatchingFixture, BoundedSearchFindsWhatTheFullSearchFinds) {
  TTERMINAL t = *group[0];
  ScanContext curves;
  curves.keepCurves = true;
  TISQ ignored;
  GENTISR(env(kMaxBlockBytes), wave, 0, wh.DCSIZE, 1, {std::make_shared<TTERMINAL>(t)}, ignored, curves);
  std::vector<double> sorted = curves.curves.ISA;
  ASSERT_GT(sorted.size(), 1000u);
  std::sort(sorted.begin(), sorted.end());
  struct Case {
    double quantile;
    int smooth, corr;
    std::int64_t blockBytes;
    double threshold = 0;  // instead of the quantile: every window below it, one run
  };
  const Case cases[] = {{0.001, 3, 0, kMaxBlockBytes},
                        {0.05, 1, 0, kMaxBlockBytes},
                        {0.5, 3, 0, 1},
                        {0.5, 8, 1, kMaxBlockBytes},
                        {0.9, 1, 1, 1},
                        {0.999, 5, 0, 1},
                        {1, 3, 0, kMaxBlockBytes, 10000},
                        {1, 1, 1, 1, 10000},
                        {1, 4, 1, kMaxBlockBytes, 10000}};
  for (const Case& c : cases) {
    t.MH.PRCTH = c.threshold > 0
                     ? c.threshold
                     : sorted[static_cast<std::size_t>(c.quantile * static_cast<double>(sorted.size() - 1))];
    t.MH.SMOOTH = c.smooth;
    t.MH.CORR = c.corr;
    const TTIL one{std::make_shared<TTERMINAL>(t)};
    TISQ full, bounded;
    ScanContext a, b;
    a.keepCurves = true;
    GENTISR(env(c.blockBytes), wave, 0, wh.DCSIZE, 1, one, full, a);
    GENTISR(env(c.blockBytes), wave, 0, wh.DCSIZE, 1, one, bounded, b);
    SCOPED_TRACE(::testing::Message() << "quantile " << c.quantile << ", threshold " << c.threshold << ", SMOOTH "
                                      << c.smooth << ", CORR " << c.corr << ", block bytes " << c.blockBytes);
    ASSERT_FALSE(full.empty());
    ASSERT_EQ(bounded.size(), full.size());
    for (std::size_t i = 0; i < full.size(); ++i) {
      EXPECT_EQ(bounded[i].SIM, full[i].SIM) << i;
      EXPECT_EQ(bounded[i].ICOO.T1, full[i].ICOO.T1) << i;
    }
  }
}

TEST(Matching, PointDistances) {
  EXPECT_EQ(DELTA(20, 25), 5);
  EXPECT_EQ(DELTA(25, 20), 5);
  EXPECT_EQ(DELTAPRUNED(20, 25), 1.0);  // audio as loud or louder than the model: constant cost
  EXPECT_EQ(DELTAPRUNED(20, 15), 5);
}

}  // namespace

// One hit per call: of hits closer than the gap the best stays; the kept
// hits keep their time order; ties keep the earlier; gap 0 keeps all.
TEST(Matching, KeepBestHitPerGap) {
  struct Case {
    std::vector<std::pair<std::int32_t, double>> hits;  // start, SIM
    std::int64_t gap;
    std::vector<std::int32_t> kept;
  };
  const Case cases[] = {
      {{{0, 0.5}, {10, 0.2}, {20, 0.4}}, 15, {10}},
      {{{0, 0.5}, {10, 0.2}, {30, 0.4}}, 15, {10, 30}},
      {{{0, 0.1}, {10, 0.2}, {20, 0.05}}, 15, {0, 20}},    // 10 lies within the gap of both better ones
      {{{0, 0.3}, {10, 0.3}}, 15, {0}},                    // a tie keeps the earlier
      {{{0, 0.3}, {10, 0.2}, {20, 0.3}}, 0, {0, 10, 20}},  // no gap: every hit
      {{{0, 0.3}, {15, 0.2}}, 15, {0, 15}},                // exactly the gap apart
  };
  for (const Case& c : cases) {
    TISQ hits;
    for (const auto& [t, sim] : c.hits) {
      TTINST h;
      h.ICOO.T1 = t;
      h.SIM = sim;
      hits.push_back(h);
    }
    keepBestHitPerGap(hits, c.gap);
    std::vector<std::int32_t> kept;
    for (const auto& h : hits) kept.push_back(h.ICOO.T1);
    EXPECT_EQ(kept, c.kept) << "gap " << c.gap << ", first " << c.hits.front().first;
  }
}

// Calls closer than the terminal's length: with the gap at that length one
// hit stays per window, the best of the plain scan's hits around it; every
// hit of the plain scan lies near a kept one.
TEST_F(MatchingFixture, OneHitPerCallKeepsTheBestOfEachCall) {
  const std::string pairs = writeCalls(tmp, "pairs.wav", 7, {1.0, 1.03, 4.0, 4.03});
  TISQ all, one;
  ScanContext a, b;
  GENTISR(env(kMaxBlockBytes), pairs, 0, wh.DCSIZE, 1, {group[0]}, all, a);
  ScanEnvironment e = env(kMaxBlockBytes);
  e.minHitGapMs = -1;
  GENTISR(e, pairs, 0, wh.DCSIZE, 1, {group[0]}, one, b);
  ASSERT_FALSE(one.empty());
  EXPECT_LT(one.size(), all.size());
  const std::int64_t length = one.front().ICOO.DT;
  for (std::size_t i = 1; i < one.size(); ++i) EXPECT_GE(one[i].ICOO.T1 - one[i - 1].ICOO.T1, length);
  for (const auto& h : one) {
    bool present = false;
    for (const auto& o : all) {
      if (o.ICOO.T1 == h.ICOO.T1 && o.SIM == h.SIM) present = true;
      if (std::abs(o.ICOO.T1 - h.ICOO.T1) < length) EXPECT_GE(o.SIM, h.SIM);
    }
    EXPECT_TRUE(present) << h.ICOO.T1;
  }
  for (const auto& o : all) {
    bool near = false;
    for (const auto& h : one) near = near || std::abs(o.ICOO.T1 - h.ICOO.T1) < length;
    EXPECT_TRUE(near) << o.ICOO.T1;
  }
  // a gap in milliseconds: 10 ms keeps both calls of a pair apart 30 ms
  TISQ tenMs;
  ScanContext c;
  e.minHitGapMs = 10;
  GENTISR(e, pairs, 0, wh.DCSIZE, 1, {group[0]}, tenMs, c);
  EXPECT_EQ(tenMs.size(), all.size());
}
