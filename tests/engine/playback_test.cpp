// Playback's sound-making steps without a device: the stretch factor of the
// speed box, stretching and shortening of a track, STRETCHMONOWAVE on files,
// the cursor's position, the band-limited resampler, and the extract written
// outside the audio folder.
#include "sound/playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <limits>
#include <numbers>

#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "audio_fixtures.h"
#include "coords/coords.h"
#include "processing/extraction.h"
#include "scripted_ui.h"
#include "sound/resampler.h"
#include "temp_dir.h"
#include "view/channel_ops.h"

namespace stridula {
namespace {

using testing::filesBelow;
using testing::ScriptedUI;
using testing::TempDir;
using testing::writeWave;

TWH header16(std::int64_t frames, int sps = 8000) { return canonicalWaveHeader(1, sps, 1, 16, frames); }

TEST(StretchFactor, IsOneOverSpeedWithFactorsAboveOneRoundedHalfToEven) {
  struct Case {
    const char* speed;
    std::optional<float> sf;
  };
  const Case cases[] = {
      {"1", 1.0f},          {"0.5", 2.0f},          {"0.3", 3.0f},         {"0.4", 2.0f} /* 2.5 -> 2 */,
      {"0.1", 10.0f},       {"0.03", 33.0f},        {"0.01", 100.0f},      {"0.16", 6.0f} /* 6.25 */,
      {"2", 0.5f},          {"3", 1.0f / 3.0f},     {"100", 0.01f},        {"0", std::nullopt},
      {"-1", std::nullopt}, {"fast", std::nullopt}, {"0,5", std::nullopt}, {"", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    const auto sf = stretchFactor(c.speed);
    ASSERT_EQ(sf.has_value(), c.sf.has_value());
    if (sf) {
      EXPECT_FLOAT_EQ(*sf, *c.sf);
    }
  }
}

TEST(Strcsection, InterpolatesLinearlyUpToTheLastFrame) {
  const TLONGINTA in = {0, 100, 200, 300, 400, 500};
  TLONGINTA out;
  TWH outWh;
  STRCSECTION(in, out, 10, header16(6), outWh);
  ASSERT_EQ(out.size(), 60u);
  EXPECT_EQ(outWh.DCSIZE, 60);
  EXPECT_EQ(outWh.NOC, 1);
  EXPECT_EQ(outWh.SPS, 8000);
  EXPECT_EQ(outWh.FSIZE, 44 + 60 * 2);
  for (int j = 0; j < 50; ++j) EXPECT_EQ(out[j], 10 * j) << j;
  // the last input step holds its value: no trailing zeros
  for (int j = 50; j < 60; ++j) EXPECT_EQ(out[j], 500) << j;
}

TEST(Strcsection, ShortInputsAndRoundingHalfToEven) {
  struct Case {
    TLONGINTA in;
    float sf;
    TLONGINTA out;
  };
  const Case cases[] = {
      {{}, 3, {}},
      {{7}, 3, {7, 7, 7}},
      {{0, 30}, 3, {0, 10, 20, 30, 30, 30}},
      {{-8, 4, 4, 10}, 2, {-8, -2, 4, 4, 4, 7, 10, 10}},
      {{0, 1}, 4, {0, 0, 0 /* 0.5 */, 1, 1, 1, 1, 1}},
      {{0, 3}, 2, {0, 2 /* 1.5 */, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    TLONGINTA out;
    TWH outWh;
    STRCSECTION(c.in, out, c.sf, header16(static_cast<std::int64_t>(c.in.size())), outWh);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(outWh.DCSIZE, static_cast<std::int64_t>(c.out.size()));
  }
}

TEST(Cutcsection, DecimatesWithoutFiltering) {
  struct Case {
    TLONGINTA in;
    float sf;
    TLONGINTA out;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0.5f, {0, 2, 4, 6, 8}},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1.0f / 3, {0, 3, 6}},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1.0f / 3, {0, 3, 6, 9}},
      // a tone at the Nyquist frequency folds to a constant: nothing filters it
      {{9, -9, 9, -9, 9, -9, 9, -9}, 0.5f, {9, 9, 9, 9}},
      // step round(2.6) = 3 runs out of input before the length round(12 / 2.6) = 5
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1.0f / 2.6f, {0, 3, 6, 9, 0}},
      {{5}, 0.5f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    TLONGINTA out;
    TWH outWh;
    CUTCSECTION(c.in, out, c.sf, header16(static_cast<std::int64_t>(c.in.size())), outWh);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(outWh.DCSIZE, static_cast<std::int64_t>(c.out.size()));
    EXPECT_EQ(outWh.FSIZE, 44 + 2 * outWh.DCSIZE);
  }
}

class StretchMonoWave : public ::testing::Test {
 protected:
  void SetUp() override {
    in = dir.dir() + "in.wav";
    out = dir.dir() + "out.wav";
    for (int i = 0; i < 8; ++i) track.push_back((i * 2) << 16);  // 16-bit values 0, 2, 4, ...
    ASSERT_TRUE(writeWave(in, 22050, 16, 1, {track}));
  }
  TLONGINTA read(const std::string& path, TWH& wh) {
    EXPECT_TRUE(readWaveHeaderFile(path, st.GPR, wh, ui));
    TLONGINTA t(static_cast<std::size_t>(wh.DCSIZE));
    EXPECT_TRUE(READFROMTRACK(ui, path, t, 1, wh, 0, wh.DCSIZE));
    return t;
  }
  TempDir dir;
  ScriptedUI ui;
  AppState st{ui};
  std::string in, out;
  TLONGINTA track;
};

TEST_F(StretchMonoWave, SlowsDownAtTheSameRateCopiesAtOneAndDecimatesWhenFaster) {
  TWH wh;
  ASSERT_TRUE(STRETCHMONOWAVE(st, in, out, 2));
  const TLONGINTA slow = read(out, wh);
  EXPECT_EQ(wh.SPS, 22050);
  EXPECT_EQ(wh.NOC, 1);
  EXPECT_EQ(wh.BPS, 16);
  ASSERT_EQ(slow.size(), 16u);
  for (int j = 0; j < 15; ++j) EXPECT_EQ(slow[j], j << 16) << j;
  EXPECT_EQ(slow[15], 14 << 16);

  ASSERT_TRUE(STRETCHMONOWAVE(st, in, out, 1));
  EXPECT_EQ(testing::readFileBytes(out), testing::readFileBytes(in));

  ASSERT_TRUE(STRETCHMONOWAVE(st, in, out, 0.5f));
  EXPECT_EQ(read(out, wh), (TLONGINTA{0, 4 << 16, 8 << 16, 12 << 16}));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(StretchMonoWave, AMissingInputIsAnIoError) {
  EXPECT_FALSE(STRETCHMONOWAVE(st, dir.dir() + "missing.wav", out, 2));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"File I/O-Error!"});
  EXPECT_FALSE(std::filesystem::exists(out));
}

// Selection times anywhere on the number line become columns of the picture
// and the frames played stay inside the view. A 48 kHz recording viewed from
// 1 s to 3 s on 800 columns from GX0 = 100 (120 frames a column) and 24 kHz on
// 600 rows: times before the view and after its end clamp to its edges.
TEST(PlaySelection, TimesAreClampedToTheView) {
  TCH ch;
  ch.WH.SPS = 48000;
  ch.T1 = 48000;
  ch.DT = 96000;
  ch.F2 = 24000;
  ch.DF = 24000;
  Geometry g;
  g.GX = 800;
  g.GY = 600;
  g.GX0 = 100;
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double t1, t2;
    std::int32_t sx1, sx2;
  } cases[] = {
      {-1e12, 1000, 100, 100},  // wholly before the view: no time left
      {-1e12, 2000, 100, 500}, {1500, 1e300, 300, 900},        {-inf, inf, 100, 900},
      {1500, 2500, 300, 700},  {std::nan(""), 2000, 100, 500}, {5000, 9000, 900, 900},
  };
  for (const auto& c : cases) {
    const ViewSelection sel = selectionOfView(c.t1, c.t2, 0, 1000, ch, g);
    EXPECT_EQ(sel.SX1, c.sx1) << c.t1 << " .. " << c.t2;
    EXPECT_EQ(sel.SX2, c.sx2) << c.t1 << " .. " << c.t2;
    EXPECT_GE(X2TILU(sel.SX1, ch, g), ch.T1);
    EXPECT_LE(X2TILU(sel.SX2, ch, g), ch.T1 + ch.DT);
    EXPECT_EQ(sel.SY1, 575);  // 1000 Hz at 40 Hz a row below 24 kHz
    EXPECT_EQ(sel.SY2, 600);
  }
  // columns at the ends of the integer range convert without overflowing
  EXPECT_EQ(X2TILU(std::numeric_limits<std::int32_t>::min(), ch, g), 48000 + (-2147483648LL - 100) * 120);
  EXPECT_EQ(X2TILU(std::numeric_limits<std::int32_t>::max(), ch, g), 48000 + (2147483647LL - 100) * 120);
}

TEST(PlayCursor, MovesFromX1ToX2OverItsDuration) {
  const PlayCursor c{100, 300, 0, 50, 1000};
  struct Case {
    std::int64_t elapsed;
    std::int32_t x;
  };
  for (const Case& k : {Case{0, 100}, Case{1, 100}, Case{500, 200}, Case{999, 300}, Case{1000, 300}, Case{5000, 300}})
    EXPECT_EQ(playCursorX(c, k.elapsed), k.x) << k.elapsed;
  EXPECT_EQ(playCursorX(PlayCursor{0, 5, 0, 1, 2}, 1), 2);  // 2.5 rounds to even
}

// Amplitude of the frequency hz in samples [from, to) at rate (a single DFT bin
// at exactly hz), relative to full scale 1.
double amplitudeAt(const std::vector<float>& x, std::size_t from, std::size_t to, double hz, double rate) {
  std::complex<double> sum = 0;
  for (std::size_t i = from; i < to; ++i)
    sum += static_cast<double>(x[i]) * std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
  return 2 * std::abs(sum) / static_cast<double>(to - from);
}

double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double s = 0;
  for (std::size_t i = from; i < to; ++i) s += static_cast<double>(x[i]) * x[i];
  return std::sqrt(s / static_cast<double>(to - from));
}

std::vector<float> sine(double hz, double rate, std::size_t n, double amplitude = 0.5) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  return x;
}

TEST(Resampler, KeepsAToneBelowTheNewNyquistAndRemovesOneAbove) {
  struct Case {
    double inRate, outRate, keptHz, removedHz;
  };
  const Case cases[] = {
      {96000, 48000, 1000, 30000},    // halves
      {500000, 48000, 2000, 100000},  // by 125/12
      {44100, 48000, 3000, 0},        // up: nothing to remove
      {22050, 48000, 5000, 0},
      // rates whose ratio has too many phases for a table of weights: the
      // kernel is interpolated instead
      {96001, 48000, 1000, 30000},
      {44101, 48000, 3000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.inRate) + " -> " + std::to_string(c.outRate));
    const auto n = static_cast<std::size_t>(c.inRate / 5);  // 0.2 s
    const auto out = resample(sine(c.keptHz, c.inRate, n), 1, c.inRate, c.outRate);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(std::llround(static_cast<double>(n) * c.outRate / c.inRate)));
    // away from the edges, where the kernel runs out of input
    const std::size_t a = out.size() / 4, b = out.size() * 3 / 4;
    EXPECT_NEAR(amplitudeAt(out, a, b, c.keptHz, c.outRate), 0.5, 0.005);
    EXPECT_NEAR(rms(out, a, b), 0.5 / std::sqrt(2.0), 0.005);
    if (c.removedHz > 0) {
      const auto gone = resample(sine(c.removedHz, c.inRate, n), 1, c.inRate, c.outRate);
      EXPECT_LT(rms(gone, a, b), 0.5e-3) << "energy folded below the new Nyquist frequency";
    }
  }
}

TEST(Resampler, KeepsInterleavedChannelsApart) {
  const double in = 96000, out = 48000;
  const auto left = sine(1000, in, 9600), right = sine(4000, in, 9600, 0.25);
  std::vector<float> both;
  for (std::size_t i = 0; i < left.size(); ++i) both.insert(both.end(), {left[i], right[i]});
  const auto r = resample(both, 2, in, out);
  ASSERT_EQ(r.size(), 9600u);
  std::vector<float> l, rr;
  for (std::size_t i = 0; i < r.size(); i += 2) l.push_back(r[i]), rr.push_back(r[i + 1]);
  EXPECT_NEAR(amplitudeAt(l, 1000, 3800, 1000, out), 0.5, 0.005);
  EXPECT_NEAR(amplitudeAt(l, 1000, 3800, 4000, out), 0, 0.005);
  EXPECT_NEAR(amplitudeAt(rr, 1000, 3800, 4000, out), 0.25, 0.005);
  EXPECT_NEAR(amplitudeAt(rr, 1000, 3800, 1000, out), 0, 0.005);
}

TEST(PlaybackExtract, IsWrittenAtAnAbsolutePathOutsideTheAudioFolder) {
  TempDir audio, scratch;
  ScriptedUI ui;
  AppState st{ui};
  st.GPR.WAVEDIR = audio.dir();
  const TLONGINTA t = testing::tones(4000, 8000, {{440, 1e9}});
  ASSERT_TRUE(writeWave(audio.dir() + "tone.wav", 8000, 32, 1, {t}));
  TCH ch;
  ASSERT_TRUE(INITCH(st, ch, "tone.wav"));
  ch.T1 = 1000;
  ch.DT = 2000;
  ASSERT_TRUE(CUE2WAVEBANDPASS(st, ch, AbsoluteOutput{scratch.dir() + "xtmp0.wav"}, false));
  EXPECT_EQ(filesBelow(audio.dir()), std::vector<std::string>{"tone.wav"});
  EXPECT_EQ(filesBelow(scratch.dir()), std::vector<std::string>{"xtmp0.wav"});
  TWH wh;
  ASSERT_TRUE(readWaveHeaderFile(scratch.dir() + "xtmp0.wav", st.GPR, wh, ui));
  TLONGINTA got(static_cast<std::size_t>(wh.DCSIZE));
  ASSERT_TRUE(READFROMTRACK(ui, scratch.dir() + "xtmp0.wav", got, 1, wh, 0, wh.DCSIZE));
  EXPECT_EQ(got, TLONGINTA(t.begin() + 1000, t.begin() + 3000));
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace stridula
