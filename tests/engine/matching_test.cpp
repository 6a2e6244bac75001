// Terminal matching against an independent computation of the measure on the
// whole matrix of the stretch, and slicing independence.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "audio/wave_access.h"
#include "spectral/array_ops.h"
#include "spectral/matrix.h"
#include "temp_dir.h"
#include "terminals/matching.h"
#include "util/numformat.h"

using namespace stridula;

namespace {

constexpr int kSps = 48000;
const std::vector<double> kCalls = {1.0, 2.5, 4.0, 7.3};  // seconds

// Ten seconds of faint noise with a 60 ms rising call (4 -> 6 kHz) at each of kCalls.
std::string writeCalls(const stridula::testing::TempDir& tmp) {
  const std::int64_t frames = 10 * kSps;
  const TWH wh = canonicalWaveHeader(1, kSps, 1, 16, frames);
  const std::string path = tmp.dir() + "calls.wav";
  EXPECT_TRUE(INITWAVEFILE(path, wh));
  MappedFile out = MappedFile::openWrite(path);
  std::uint8_t* cursor = out.writableData() + wh.OFFSET;
  const FrameStep step = SETMP(wh);
  std::uint32_t lcg = 7;
  for (std::int64_t i = 0; i < frames; ++i) {
    lcg = lcg * 1664525u + 1013904223u;
    double v = (static_cast<double>(lcg >> 16) - 32768.0) / 100.0;
    const double t = static_cast<double>(i) / kSps;
    for (double c : kCalls) {
      const double u = t - c;
      if (u >= 0 && u < 0.06) {
        v += 8000 * std::sin(2 * std::numbers::pi * (4000 * u + 1000 * u * u / 0.06)) *
             std::sin(std::numbers::pi * u / 0.06);
      }
    }
    WRITESMP(cursor, wh, static_cast<std::int32_t>(std::lround(v)) * 65536, step.MP2);
  }
  return "calls.wav";
}

TCH viewOf(const TWH& wh, std::int64_t t1, std::int64_t dt, int columns) {
  TCH ch;
  ch.WH = wh;
  ch.ROOT = "calls.wav";
  ch.SCRX = columns;
  ch.SCRY = 256;
  ch.T1 = t1;
  ch.DT = dt;
  ch.SDT = static_cast<double>(dt) / columns;
  ch.WW = static_cast<std::int32_t>(roundEven(ch.SDT));
  ch.F1 = 0;
  ch.F2 = wh.FMAX;
  ch.DF = wh.FMAX;
  ch.MODE = "DFT";
  ch.GAIN = 1;
  ch.CSC = 1;
  ch.LILO = 3;
  ch.WF = 5;
  ch.DFTWW = ch.BWW = 512;
  ch.IWW = 64;
  ch.BMAX = 256;
  ch.HFB = 256;
  ch.DB = 256;
  ch.CCH = 1;
  return ch;
}

// A terminal cut from the view's matrix: model rectangle columns ml..mr, bins
// mb..mt; positive points above thp, negative points below thn that have a
// loud cell within two columns and bins.
TTERMINAL cut(const TCH& ch, const TSINGLEAA& m, int ml, int mr, int mb, int mt, double thp, double thn,
              const std::string& name) {
  TTERMINAL t;
  t.NAME = name;
  t.CH = ch;
  TMH& h = t.MH;
  h.NOM = 1;
  h.ML = ml, h.MR = mr, h.MB = mb, h.MT = mt;
  h.MW = mr - ml - 1, h.MH = mt - mb - 1;
  h.SL = ml - 20, h.SR = mr + 20, h.SB = mb - 2, h.ST = mt + 2;
  h.SW = h.SR - h.SL - 1, h.SH = h.ST - h.SB - 1;
  h.THP = thp, h.THN = thn;
  h.XINC = h.YINC = 1;
  h.XRADIUS = h.YRADIUS = 2;
  h.SMOOTH = 3;
  h.CORR = 0;
  h.BGND = 1;
  h.PRCCP = h.PRCCN = 1.0;
  h.PRCTH = 0.25;
  h.CSIM = 1.0;
  for (int x = ml + 1; x < mr; ++x)
    for (int y = mb + 1; y < mt; ++y) {
      const double v = m[x][y];
      if (v > thp) {
        t.PPA.push_back({x - ml, y, v});
      } else if (v < thn) {
        bool near = false;
        for (int i = std::max(ml + 1, x - 2); i <= std::min(mr - 1, x + 2); ++i)
          for (int j = std::max(mb + 1, y - 2); j <= std::min(mt - 1, y + 2); ++j) near = near || m[i][j] > thp;
        if (near) t.NPA.push_back({x - ml, y, v});
      }
    }
  h.PP = static_cast<std::int32_t>(t.PPA.size());
  h.NP = static_cast<std::int32_t>(t.NPA.size());
  return t;
}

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
  std::atomic<bool> running{true};
  TTIL group;

  void SetUp() override {
    // A one-second view starting half a second before the first call.
    const TCH view = viewOf(wh, 24000, 48000, 1420);
    TSINGLEAA m, levels;
    SpectralContext ctx;
    FGENA(view, false, SpectralSource{&audio, 0.00005}, m, levels, ctx);
    const int callColumn = static_cast<int>((48000 - 24000) / view.SDT);
    const int bottom = 4000 * 256 / 24000 - 3, top = 6000 * 256 / 24000 + 4;
    TTERMINAL call = cut(view, m, callColumn - 10, callColumn + 95, bottom, top, 55, 35, "call.trm");
    call.MH.PRCTH = 0.08;  // noise alone lies near 0.15: only the calls fall below
    group.push_back(std::make_shared<TTERMINAL>(call));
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
    e.keepRunning = &running;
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
  running = false;
  GENTISR(env(kMaxBlockBytes), wave, 0, wh.DCSIZE, 1, group, hits, ctx);
  EXPECT_TRUE(hits.empty());
  // A stretch shorter than one transform window gives no matrix and no hits.
  running = true;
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
