// Spectral matrices against an independent computation: a plain O(N^2) DFT in
// double precision over the same samples, windows and column positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <thread>

#include "audio/wave_access.h"
#include "core/le.h"
#include "spectral/array_ops.h"
#include "spectral/matrix.h"
#include "spectral/windows.h"
#include "temp_dir.h"
#include "util/numformat.h"
#include "view/analysis_parameters.h"

using namespace stridula;

namespace {

constexpr double kPi = std::numbers::pi;

// A canonical 16-bit mono WAVE file of the given samples.
std::string writeWave16(const stridula::testing::TempDir& tmp, const std::string& name,
                        const std::vector<std::int16_t>& s, int sps) {
  std::vector<std::uint8_t> b(44 + 2 * s.size());
  std::memcpy(b.data(), "RIFF", 4);
  le::putU32(b, 4, static_cast<std::uint32_t>(36 + 2 * s.size()));
  std::memcpy(b.data() + 8, "WAVEfmt ", 8);
  le::putU32(b, 16, 16);
  le::putU16(b, 20, 1);
  le::putU16(b, 22, 1);
  le::putU32(b, 24, static_cast<std::uint32_t>(sps));
  le::putU32(b, 28, static_cast<std::uint32_t>(2 * sps));
  le::putU16(b, 32, 2);
  le::putU16(b, 34, 16);
  std::memcpy(b.data() + 36, "data", 4);
  le::putU32(b, 40, static_cast<std::uint32_t>(2 * s.size()));
  for (std::size_t i = 0; i < s.size(); ++i) le::putI16(b, 44 + 2 * i, s[i]);
  return tmp.write(name, std::string(b.begin(), b.end()));
}

// Two tones and deterministic noise.
std::vector<std::int16_t> testSignal(std::size_t n, int sps) {
  std::vector<std::int16_t> s(n);
  std::uint32_t lcg = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    lcg = lcg * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(lcg >> 8) / 16777216.0 - 0.5) * 2000.0;
    const double t = static_cast<double>(i) / sps;
    s[i] = static_cast<std::int16_t>(
        std::lround(9000 * std::sin(2 * kPi * 3000 * t) + 4000 * std::sin(2 * kPi * 11025.5 * t) + noise));
  }
  return s;
}

TCH channel(const TWH& wh, std::int64_t t1, std::int64_t dt, int columns) {
  TCH ch;
  ch.WH = wh;
  ch.T1 = t1;
  ch.DT = dt;
  ch.SCRX = columns;
  ch.SDT = static_cast<double>(dt) / columns;
  ch.WW = static_cast<std::int32_t>(std::max<std::int64_t>(1, roundEven(ch.SDT)));
  setInitialAnalysis(ch);
  ch.LILO = 4;
  ch.CCH = 1;
  return ch;
}

// Magnitude (or phase) spectrum of one column at width n, in double.
std::vector<double> referenceColumn(const std::vector<std::int16_t>& s, const TCH& ch, std::int64_t j, int n,
                                    bool phase) {
  const std::vector<float> w = windowWeights(ch.WF, n);
  const std::int64_t start = ch.T1 - n / 2 + roundEven(static_cast<double>(j) * ch.SDT);
  std::vector<double> out(static_cast<std::size_t>(n / 2));
  for (int k = 0; k < n / 2; ++k) {
    std::complex<double> acc = 0;
    for (int i = 0; i < n; ++i) {
      const double x = s[static_cast<std::size_t>(start + i)] * 65536.0 * ch.GAIN * w[static_cast<std::size_t>(i)];
      acc += x * std::polar(1.0, -2 * kPi * k * i / n);
    }
    acc /= n;
    out[static_cast<std::size_t>(k)] = phase ? std::arg(acc) + kPi : std::abs(acc);
  }
  return out;
}

double scaled(double v, int lilo, double gccal) {
  if (v <= 0) return 0;
  switch (lilo) {
    case 0:
      return std::log10(v);
    case 1:
      return std::log2(v);
    case 2:
      return std::log(v);
    case 3:
      return 20 * std::log10(v * gccal);
    default:
      return v / 2147483648.0;
  }
}

struct SpectralFixture : ::testing::Test {
  stridula::testing::TempDir tmp;
  static constexpr int kSps = 48000;
  std::vector<std::int16_t> samples = testSignal(48000, kSps);
  std::string path = writeWave16(tmp, "tones.wav", samples, kSps);
  MappedFile audio = MappedFile::openRead(path);
  TWH wh = header();
  SpectralContext ctx;

  TWH header() const {
    TWH h;
    h.FTYPE = "MS PCM (.wav)";
    h.FORMATCODE = 1;
    h.SPS = kSps;
    h.NOC = 1;
    h.BPS = 16;
    h.OFFSET = 44;
    h.DCSIZE = static_cast<std::int64_t>(samples.size());
    h.FSIZE = 44 + 2 * h.DCSIZE;
    h.FMAX = kSps / 2;
    return h;
  }
  SpectralSource source(double gccal = 0.00005) const { return SpectralSource{&audio, gccal}; }
};

TEST_F(SpectralFixture, AgreesWithAPlainDftForEveryModeWindowWidthAndScale) {
  struct Case {
    const char* mode;
    int wf, lilo, dftww, bww, iww;
  } cases[] = {
      {"DFT", 0, 4, 512, 512, 64},   {"DFT", 1, 4, 512, 512, 64},  {"DFT", 2, 0, 256, 256, 64},
      {"DFT", 3, 1, 512, 512, 64},   {"DFT", 4, 2, 512, 512, 64},  {"DFT", 5, 3, 512, 512, 64},
      {"DFT", 6, 3, 1024, 1024, 64}, {"DFT", 5, 3, 512, 256, 64},  {"DFT", 2, 4, 512, 384, 100},
      {"CEP", 5, 3, 512, 256, 64},   {"DFTP", 0, 3, 256, 256, 64}, {"DFTP", 3, 4, 512, 256, 128},
  };
  const double gccal = 0.00005;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " wf " + std::to_string(c.wf) + " lilo " + std::to_string(c.lilo) + " " +
                 std::to_string(c.bww) + ".." + std::to_string(c.dftww));
    TCH ch = channel(wh, 2000, 20000, 40);
    ch.MODE = c.mode;
    ch.WF = c.wf;
    ch.LILO = c.lilo;
    ch.DFTWW = c.dftww;
    ch.BWW = c.bww;
    ch.IWW = c.iww;
    TSINGLEAA gtfa, gtea;
    FGENA(ch, false, source(gccal), gtfa, gtea, ctx);
    ASSERT_EQ(gtfa.size(), 40u);
    ASSERT_EQ(gtfa[0].size(), static_cast<std::size_t>(c.dftww / 2));
    const bool phase = std::string(c.mode) == "DFTP";
    const bool multi = std::string(c.mode) != "CEP" && c.bww < c.dftww;
    for (std::int64_t j : {0, 7, 39}) {
      std::vector<double> ref = referenceColumn(samples, ch, j, c.dftww, phase);
      int widths = 1;
      if (multi) {
        for (int n = c.bww; n < c.dftww; n += c.iww, ++widths) {
          const std::vector<double> narrow = referenceColumn(samples, ch, j, n, phase);
          const double r = (n / 2 - 1.0) / (c.dftww / 2 - 1.0);
          for (std::size_t k = 0; k < ref.size(); ++k) ref[k] += narrow[static_cast<std::size_t>(roundEven(k * r))];
        }
      }
      for (std::size_t k = 0; k < ref.size(); ++k) {
        const double lin = ref[k] / widths;
        const double got = gtfa[static_cast<std::size_t>(j)][k];
        if (phase) {
          // Phases of near-empty bins are noise; compare where the bin carries energy.
          if (multi) continue;
          const double mag = referenceColumn(samples, ch, j, c.dftww, false)[k];
          if (mag < 1e6) continue;
          EXPECT_NEAR(got, lin, 1e-4) << "column " << j << " bin " << k;
        } else {
          // Single-precision agreement: relative 1e-5 of the magnitude, and
          // never finer than the float transform's rounding, 1e-7 of the
          // column's peak (bins 80 dB below the peak).
          const double want = std::max(0.0, scaled(lin, c.lilo, gccal));
          const double peak = *std::max_element(ref.begin(), ref.end()) / widths;
          const double tolLin = 1e-5 * lin + 1e-7 * peak;
          if (want == 0.0) {
            EXPECT_LE(got, std::max(0.0, scaled(lin + tolLin, c.lilo, gccal)) + 1e-9) << "column " << j << " bin " << k;
            continue;
          }
          EXPECT_NEAR(got, want, scaled(lin + tolLin, c.lilo, gccal) - want) << "column " << j << " bin " << k;
        }
      }
    }
  }
}

TEST_F(SpectralFixture, PureToneAtABinHasHalfItsAmplitude) {
  // 3000 Hz is bin 32 of a 512-point DFT at 48 kHz.
  std::vector<std::int16_t> tone(8192);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * kPi * 32 * i / 512.0)));
  const std::string p = writeWave16(tmp, "tone.wav", tone, kSps);
  MappedFile m = MappedFile::openRead(p);
  TWH h = wh;
  h.DCSIZE = static_cast<std::int64_t>(tone.size());
  TCH ch = channel(h, 0, 8192, 8);
  ch.WF = 0;
  TSINGLEAA a(8, TSINGLEA(256, 0.0f));
  FGENCEPA0(ch, SpectralSource{&m, 0.00005}, a, ctx);
  const double amplitude = 16000.0 * 65536.0;
  EXPECT_NEAR(a[4][32], amplitude / 2, amplitude * 1e-5);
  EXPECT_LT(a[4][40], amplitude * 1e-3);
}

TEST_F(SpectralFixture, EdgeColumnsAreNotComputed) {
  // From the start of the file: columns whose window would begin before frame 0.
  TCH ch = channel(wh, 0, 12800, 100);  // SDT 128, half window 256
  ch.LILO = 3;
  TSINGLEAA gtfa, gtea;
  FGENA(ch, false, source(), gtfa, gtea, ctx);
  ASSERT_EQ(gtfa.size(), 100u);
  for (int j = 0; j < 2; ++j)
    for (float v : gtfa[j]) ASSERT_EQ(v, 0.0f) << "column " << j;
  EXPECT_GT(gtfa[2][64], 0.0f);
  // At the end of the file: windows would run past the last frame.
  ch.T1 = 48000 - 12800;
  FGENA(ch, false, source(), gtfa, gtea, ctx);
  for (float v : gtfa[99]) ASSERT_EQ(v, 0.0f);
  for (float v : gtfa[98]) ASSERT_EQ(v, 0.0f);
  EXPECT_GT(gtfa[97][64], 0.0f);
  // Phase: skipped columns hold pi, computed ones lie in [0, 2 pi].
  ch.MODE = "DFTP";
  FGENA(ch, false, source(), gtfa, gtea, ctx);
  for (float v : gtfa[99]) ASSERT_FLOAT_EQ(v, static_cast<float>(kPi));
  for (float v : gtfa[50]) {
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, static_cast<float>(2 * kPi));
  }
}

TEST_F(SpectralFixture, SilenceAndSmallValuesStayZeroOnLogScales) {
  std::vector<std::int16_t> silence(4096, 0);
  const std::string p = writeWave16(tmp, "silence.wav", silence, kSps);
  MappedFile m = MappedFile::openRead(p);
  TWH h = wh;
  h.DCSIZE = 4096;
  for (int lilo : {0, 1, 2, 3, 4}) {
    TCH ch = channel(h, 0, 4096, 16);
    ch.LILO = lilo;
    TSINGLEAA gtfa, gtea;
    FGENA(ch, true, SpectralSource{&m, 0.00005}, gtfa, gtea, ctx);
    for (const auto& col : gtfa)
      for (float v : col) ASSERT_EQ(v, 0.0f) << "lilo " << lilo;
    for (const auto& col : gtea)
      for (float v : col) ASSERT_EQ(v, 0.0f) << "lilo " << lilo;
  }
  // A magnitude below 1 is negative in Log10 and clipped to 0.
  std::vector<float> v{0.5f, 1.0f, 100.0f, -3.0f, 0.0f};
  applyEnergyScale(v.data(), v.size(), 0, 1.0);
  EXPECT_LT(v[0], 0.0f);
  EXPECT_EQ(v[1], 0.0f);
  EXPECT_NEAR(v[2], 2.0f, 1e-6);
  EXPECT_EQ(v[3], 0.0f);
  EXPECT_EQ(v[4], 0.0f);
}

TEST_F(SpectralFixture, LevelsShortenTheirWindowAtTheEndAndFillTheEnergyRows) {
  TCH ch = channel(wh, 48000 - 1000, 1000, 10);  // WW 100, the view ends at the last frame
  ch.LILO = 4;
  ch.WW = 150;  // windows longer than the hop run past the end unless shortened
  TSINGLEAA gtea;
  FGENTEA(ch, source(), gtea);
  ASSERT_EQ(gtea.size(), 10u);
  // Column 9 starts at frame 47900 and may read 100 frames at most.
  double sum2 = 0, peak = 0, lo = 0, hi = 0;
  for (int i = 47900; i < 48000; ++i) {
    const double s = samples[static_cast<std::size_t>(i)] * 65536.0;
    sum2 += s * s;
    peak = std::max(peak, std::abs(s));
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  }
  const double k = 1.0 / 2147483648.0;
  EXPECT_NEAR(gtea[9][2], std::sqrt(sum2 / 100) * k, 1e-6);
  EXPECT_NEAR(gtea[9][1], peak * k, 1e-6);
  EXPECT_NEAR(gtea[9][5], -lo * k, 1e-6);
  EXPECT_NEAR(gtea[9][6], hi * k, 1e-6);
  EXPECT_EQ(gtea[9][0], 0.0f);

  ch.MODE = "TEA";
  ch.WW = 100;
  TSINGLEAA gtfa;
  FGENA(ch, true, source(), gtfa, gtea, ctx);
  ASSERT_EQ(gtfa.size(), 10u);
  ASSERT_EQ(gtfa[0].size(), 128u);
  EXPECT_EQ(gtfa[3][6], gtea[3][1]);
  EXPECT_EQ(gtfa[3][12], gtea[3][2]);
  EXPECT_EQ(gtfa[3][18], gtea[3][6]);
  EXPECT_EQ(gtfa[3][19], gtea[3][5]);
  EXPECT_EQ(gtfa[3][20], 0.0f);

  // Calibration levels: raw RMS, no gain, no scale.
  ch.GAIN = 4.0;
  FGENTEACAL(ch, source(), gtea);
  EXPECT_NEAR(gtea[9][2], std::sqrt(sum2 / 100), std::sqrt(sum2 / 100) * 1e-6);
  EXPECT_EQ(gtea[9][1], 0.0f);
}

TEST_F(SpectralFixture, ThreadsWithTheirOwnContextsMatchASequentialRun) {
  TCH ch = channel(wh, 1000, 40000, 300);
  ch.LILO = 3;
  ch.BWW = 256;
  TSINGLEAA sequential, gtea;
  FGENA(ch, true, source(), sequential, gtea, ctx);
  std::vector<TSINGLEAA> results(4);
  std::vector<std::thread> workers;
  for (auto& r : results)
    workers.emplace_back([&, out = &r] {
      SpectralContext own;
      TSINGLEAA levels;
      FGENA(ch, true, source(), *out, levels, own);
    });
  for (auto& w : workers) w.join();
  for (const auto& r : results) EXPECT_EQ(r, sequential);
}

// A matrix computed span after span is the matrix computed whole, for every
// mode, at span sizes that do and do not divide the column count.
TEST_F(SpectralFixture, SpansOfAMatrixJoinToTheWholeMatrix) {
  struct Case {
    const char* mode;
    int bww, lilo;
    std::int64_t t1, dt;
  };
  const Case cases[] = {
      {"DFT", 512, 3, 1000, 40000},  {"DFT", 256, 0, 0, 47000},    // multi-width, reaching both ends
      {"DFTP", 256, 4, 2000, 30000}, {"CEP", 512, 1, 500, 20000},  //
      {"TEA", 512, 3, 47000, 40000},                               // levels past the end of the file
  };
  for (const Case& c : cases) {
    TCH ch = channel(wh, c.t1, c.dt, 97);
    ch.MODE = c.mode;
    ch.BWW = c.bww;
    ch.LILO = c.lilo;
    TSINGLEAA whole, gtea;
    FGENA(ch, false, source(), whole, gtea, ctx);
    ASSERT_EQ(whole.size(), 97u) << c.mode;
    for (const std::size_t spanBytes : {std::size_t{1}, 10 * whole.rows() * sizeof(float), std::size_t{1} << 30}) {
      TSINGLEAA joined;
      std::int64_t expectFirst = 0;
      const MatrixShape shape =
          FGENASPANS(ch, source(), ctx, spanBytes, [&](std::int64_t first, const TSINGLEAA& span) {
            EXPECT_EQ(first, expectFirst);
            EXPECT_EQ(span.rows(), whole.rows());
            joined.resize(static_cast<std::size_t>(first) + span.size(), span.rows());
            for (std::size_t j = 0; j < span.size(); ++j)
              std::copy(span[j].begin(), span[j].end(), joined[static_cast<std::size_t>(first) + j].begin());
            expectFirst = first + static_cast<std::int64_t>(span.size());
            return true;
          });
      EXPECT_EQ(shape.columns, 97) << c.mode << " " << spanBytes;
      EXPECT_EQ(shape.rows, static_cast<std::int64_t>(whole.rows()));
      EXPECT_TRUE(joined == whole) << c.mode << " spans of " << spanBytes << " bytes";
    }
  }
  // A sink that stops ends the computation; a mode that computes nothing
  // gives an empty shape without calling the sink.
  TCH ch = channel(wh, 1000, 40000, 97);
  int calls = 0;
  FGENASPANS(ch, source(), ctx, 1, [&](std::int64_t, const TSINGLEAA&) { return ++calls < 3; });
  EXPECT_EQ(calls, 3);
  ch.MODE = "XYZ";
  const MatrixShape none =
      FGENASPANS(ch, source(), ctx, 1, [&](std::int64_t, const TSINGLEAA&) { return ++calls > 0; });
  EXPECT_EQ(none.columns, 0);
  EXPECT_EQ(calls, 3);
}

// The rows form against the columns it stands for: every value of every
// requested bin, bit for bit, including edge columns, columns beyond the file
// and the view, and the modes and widths computed through whole columns.
TEST_F(SpectralFixture, RowsOfUsedBinsAreTheColumnsTransposedBitForBit) {
  struct Case {
    const char* mode;
    int lilo, dftww, bww, iww;
    std::int64_t t1;  // view of 100 columns over 12,800 frames from t1
    ColumnSpan span;
  } cases[] = {
      {"DFT", 3, 512, 512, 64, 0, {0, 75}},                 // one width, dB, from the file's first frame
      {"DFT", 3, 512, 512, 64, 20000, {37, 5}},             // a span shorter than a vector
      {"DFT", 3, 512, 256, 64, 0, {0, 100}},                // averaged widths (narrow columns reach the edge)
      {"DFT", 0, 512, 384, 100, 20000, {13, 67}},           // averaged, narrow widths of 192 and 242 bins
      {"DFT", 3, 1024, 600, 200, 48000 - 12800, {60, 40}},  // averaged, to the file's end
      {"DFT", 4, 512, 256, 128, 20000, {3, 7}},             // averaged, linear scale, a short span
      {"DFT", 2, 256, 256, 64, 48000 - 12800, {90, 30}},    // past the view's and the file's end
      {"DFT", -1, 512, 512, 64, 1000, {10, 50}},            // no scale
      {"CEP", 1, 512, 256, 64, 0, {0, 33}},                 // one width whatever BWW
      {"CEP", 4, 512, 512, 64, 30000, {50, 50}},
      {"DFT", 3, 200, 200, 64, 5000, {20, 40}},   // 100 bins: a column ends in the kernels' scalar tail
      {"DFTP", 3, 512, 256, 64, 5000, {20, 40}},  // phase: whole columns
      {"TEA", 3, 128, 128, 128, 5000, {20, 40}},  // levels: whole columns
  };
  SpectralContext rowsCtx;  // one context for every case, as a scan worker keeps it
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " lilo " + std::to_string(c.lilo) + " " + std::to_string(c.bww) + ".." +
                 std::to_string(c.dftww) + " from " + std::to_string(c.t1) + " span " + std::to_string(c.span.first) +
                 "+" + std::to_string(c.span.count));
    TCH ch = channel(wh, c.t1, 12800, 100);
    ch.MODE = c.mode;
    ch.LILO = c.lilo;
    ch.DFTWW = c.dftww;
    ch.BWW = c.bww;
    ch.IWW = c.iww;
    if (std::string(c.mode) == "TEA") ch.WW = 128;
    // In a scan's order (first use), with gaps and both ends; the level rows of "TEA".
    const std::int32_t top = c.dftww / 2 - 1;
    const std::vector<std::int32_t> bins =
        std::string(c.mode) == "TEA" ? std::vector<std::int32_t>{19, 6, 0, 12, 18, 127}
                                     : std::vector<std::int32_t>{top, 7, 8, 9, 0, top / 2, 31, 32, 33, 1, top / 2 + 17};
    TSINGLEAA block;
    FGENACOLUMNS(ch, c.span, source(), block, ctx);
    ASSERT_EQ(block.size(), static_cast<std::size_t>(c.span.count));
    const std::int64_t w = c.span.count;
    std::vector<float> rows(bins.size() * static_cast<std::size_t>(w), std::nanf(""));
    FGENAROWS(ch, c.span, source(), bins, rows.data(), rowsCtx);
    std::size_t nonzero = 0;
    for (std::size_t r = 0; r < bins.size(); ++r)
      for (std::int64_t j = 0; j < w; ++j) {
        const float want = block[static_cast<std::size_t>(j)][static_cast<std::size_t>(bins[r])];
        const float got = rows[r * static_cast<std::size_t>(w) + static_cast<std::size_t>(j)];
        nonzero += want != 0.0f;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want))
            << "bin " << bins[r] << " column " << j << ": " << got << " for " << want;
      }
    EXPECT_GT(nonzero, rows.size() / 4);  // the comparison is about computed values
  }
  // Nothing computed (a view shorter than the window): zeros, as a scan's rows were.
  TCH ch = channel(wh, 0, 12800, 100);
  ch.DT = 400;
  std::vector<float> rows(3 * 10, 1.0f);
  FGENAROWS(ch, ColumnSpan{0, 10}, source(), std::vector<std::int32_t>{5, 1, 200}, rows.data(), rowsCtx);
  for (float v : rows) EXPECT_EQ(std::bit_cast<std::uint32_t>(v), 0u);
}

TEST(Windows, WeightsFollowTheirFormulas) {
  const int n = 9;  // N-1 = 8
  struct Case {
    int wf, i;
    double want;
  } cases[] = {
      {0, 3, 1.0}, {1, 0, 0.0},  {1, 2, 0.5}, {1, 4, 1.0},        {1, 6, 0.5}, {2, 0, 0.0}, {2, 4, 1.0},
      {2, 2, 0.5}, {3, 0, 0.08}, {3, 4, 1.0}, {4, 0, 0.0},        {4, 2, 2.5}, {4, 4, 1.0},  // alpha 2
      {5, 0, 0.0}, {5, 2, 0.34}, {5, 4, 1.0}, {6, 2, 0.20710678}, {6, 4, 1.0},               // alpha -0.5/(1+cos(pi/4))
  };
  for (const auto& c : cases) {
    const auto w = windowWeights(c.wf, n);
    EXPECT_NEAR(w[static_cast<std::size_t>(c.i)], c.want, 1e-6) << "wf " << c.wf << " n " << c.i;
  }
}

TSINGLEA column(const TSINGLEAA& a, std::size_t c) { return TSINGLEA(a[c].begin(), a[c].end()); }

// The matrix is one buffer, column after column: reshaping keeps the cells
// both shapes share and gives new cells the value asked for; columns seen
// through iteration and indexing are the same cells; copies are independent.
TEST(SingleMatrix, ReshapingKeepsTheSharedCells) {
  struct Case {
    std::size_t columns, rows;
  };
  const Case cases[] = {{3, 4}, {5, 4}, {2, 4}, {3, 6}, {4, 2}, {0, 0}, {2, 3}};
  for (const Case& c : cases) {
    TSINGLEAA a(3, 4);
    for (std::size_t x = 0; x < 3; ++x)
      for (std::size_t y = 0; y < 4; ++y) a[x][y] = static_cast<float>(10 * x + y);
    a.resize(c.columns, c.rows, -1.0f);
    ASSERT_EQ(a.size(), c.columns);
    for (std::size_t x = 0; x < c.columns; ++x) {
      ASSERT_EQ(a[x].size(), c.rows);
      for (std::size_t y = 0; y < c.rows; ++y)
        EXPECT_EQ(a[x][y], x < 3 && y < 4 ? static_cast<float>(10 * x + y) : -1.0f)
            << c.columns << "x" << c.rows << " at " << x << "," << y;
    }
  }
  TSINGLEAA m{{1, 2}, {3, 4}, {5, 6}};
  float sum = 0;
  std::size_t columns = 0;
  for (auto& col : m) {
    col[1] += 10;  // through the iterator, into the matrix
    sum += col[0] + col[1];
    ++columns;
  }
  EXPECT_EQ(columns, 3u);
  EXPECT_EQ(sum, 51.0f);
  EXPECT_EQ(m[2][1], 16.0f);
  EXPECT_EQ(m.data() + 2, m[1].data());  // contiguous
  TSINGLEAA copy = m;
  copy[0][0] = 99;
  EXPECT_EQ(m[0][0], 1.0f);
  EXPECT_NE(copy, m);
  copy[0][0] = 1;
  EXPECT_EQ(copy, m);
  m.release();
  EXPECT_TRUE(m.empty());
}

TEST(ArrayOps, ResamplingSmoothingAndNeighbours) {
  TSINGLEAA a(2, TSINGLEA(5, 1.0f)), b(2, TSINGLEA{10, 20, 30});
  ADDSINGLEAAVS(a, b);  // r = 2/4: rows 0,1,2,3,4 take b rows 0,0(0.5->0),1,2(1.5->2),2
  EXPECT_EQ(column(a, 1), (TSINGLEA{11, 11, 21, 31, 31}));
  TSINGLEAA c(1, TSINGLEA(2, 1.0f));
  ADDSINGLEAAVS(c, b);  // r > 1: nothing
  EXPECT_EQ(column(c, 0), (TSINGLEA{1, 1}));

  TDOUBLEA d{1, 2, 3, 4, 5, 6};
  SMOOTHDOUBLEA(3, d);
  EXPECT_EQ(d, (TDOUBLEA{1.0, 2.0, 3.0, 4.0, 1.0, 1.0}));

  TSINGLEAA m(5, TSINGLEA(5, 0.0f));
  m[2][2] = 5;
  m[1][2] = 5;
  EXPECT_TRUE(SPX(2, 2, m));
  EXPECT_FALSE(SPX(0, 2, m));
  EXPECT_TRUE(SPXY(2, 2, m));
  TMH mh;
  mh.XRADIUS = 1;
  mh.YRADIUS = 1;
  mh.ML = 0, mh.MR = 4, mh.MB = 0, mh.MT = 4;
  EXPECT_TRUE(HASPNEIGHBOUR(3, 3, 4.0, mh, m));
  EXPECT_FALSE(HASPNEIGHBOUR(3, 3, 5.0, mh, m));
  EXPECT_TRUE(HASPNEIGHBOUR(2, 2, 4.5, mh, m));
  mh.ML = 2;  // the window is clipped strictly inside the model rectangle: columns 3 .. 3
  EXPECT_FALSE(HASPNEIGHBOUR(2, 2, 4.5, mh, m));
}

}  // namespace
