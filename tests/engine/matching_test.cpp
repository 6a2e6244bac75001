// Terminal matching against an independent computation of the measure on the
// whole matrix of the stretch, and slicing independence.
#include <gtest/gtest.h>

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

TEST(Matching, PointDistances) {
  EXPECT_EQ(DELTA(20, 25), 5);
  EXPECT_EQ(DELTA(25, 20), 5);
  EXPECT_EQ(DELTAPRUNED(20, 25), 1.0);  // audio as loud or louder than the model: constant cost
  EXPECT_EQ(DELTAPRUNED(20, 15), 5);
}

}  // namespace
