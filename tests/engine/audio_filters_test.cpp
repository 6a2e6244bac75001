/*
 * Tests the audio filters: the spectral band-pass and dBA weighting through SELECTIVEFILTER, the
 * streamed track filters against a whole-track overlap-add reference built here, silence and
 * fade-in, and the batch commands that write filtered files. The helpers build mono headers,
 * band-pass settings and test signals, and measure error in dB or the amplitude of one frequency.
 * Streamed output must equal the reference sample for sample, not just come close. The
 * FilterWaveTest fixture points the app's wave folder at a temporary directory, so the commands
 * read and write only there.
 */
#include "processing/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>

#include "audio/file_times.h"
#include "audio/recording_output.h"
#include "audio_fixtures.h"
#include "commands/settings_table.h"
#include "scripted_ui.h"
#include "spectral/dft.h"
#include "spectral/windows.h"
#include "temp_dir.h"
#include "util/files.h"

namespace stridula {
namespace {

namespace fs = std::filesystem;
using stridula::testing::mtimeOf;
using stridula::testing::nanosOf;
using stridula::testing::readTrack;
using stridula::testing::ScriptedUI;
using stridula::testing::setMtime;
using stridula::testing::TempDir;
using stridula::testing::Tone;
using stridula::testing::tones;
using stridula::testing::writeWave;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TWH monoHeader(int sps, std::int64_t frames) { return canonicalWaveHeader(1, sps, 1, 16, frames); }

// Band-pass settings with edges in Hz; bandpass(0, sps / 2) spans everything from 0 Hz to half the
// sample rate, so nothing should be removed.
TWFP bandpass(double f1, double f2) {
  TWFP w;
  w.MODE = "FFTBandpass";
  w.F1 = f1;
  w.F2 = f2;
  return w;
}

// Error of b against a in dB relative to a's RMS, over every sample.
double relativeErrorDb(const TLONGINTA& a, const TLONGINTA& b) {
  // e sums the squared differences and s the squared reference. b must be at least as long as a. A
  // silent or empty a gives a zero denominator, so the result is infinite or NaN.
  double e = 0, s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    e += d * d;
    s += static_cast<double>(a[i]) * a[i];
  }
  return 10 * std::log10(e / s);
}

// Amplitude of the component at hz (least-squares sine fit over whole periods).
double amplitudeAt(const TLONGINTA& t, int sps, double hz) {
  // Correlates the track with a complex exponential at hz; 2|acc|/N is the sine's amplitude when a
  // whole number of periods fit, e.g. 1000 Hz over 96000 samples at 48000 Hz is exactly 2000
  // periods.
  std::complex<double> acc;
  for (std::size_t i = 0; i < t.size(); ++i)
    acc += static_cast<double>(t[i]) * std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(i) / sps);
  return 2 * std::abs(acc) / static_cast<double>(t.size());
}

// Tones well below the band edge plus low-passed noise: a signal with nothing
// at the Nyquist frequency, which the filter drops by design.
TLONGINTA broadbandSignal(std::int64_t n, int sps) {
  // Tone peaks add up to at most 6e8, which leaves room for the noise inside the int32 range.
  TLONGINTA t = tones(n, sps, {{440, 3e8, 0.3}, {3100, 2e8, 1.1}, {9000, 1e8, 2.0}});
  // A fixed seed makes the signal identical on every run, so the exact-equality tests stay
  // reproducible.
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 5e7);
  double smooth = 0;
  for (auto& s : t) {
    // One-pole smoothing: gain 0.3 / (1 - 0.7) = 1 at 0 Hz, but 0.3 / (1 + 0.7), about 0.18, at
    // half the sample rate, so high frequencies are weakened.
    smooth = 0.7 * smooth + 0.3 * noise(rng);
    s += static_cast<std::int32_t>(smooth);
  }
  return t;
}

TEST(SelectiveFilter, FullPassBandReturnsTheWholeTrackFirstAndLastSamplesIncluded) {
  constexpr int sps = 48000;
  // Block lengths below, at and above 8192; a tail after the last full hop;
  // lengths that are not multiples of 4.
  for (const std::int64_t n :
       {std::int64_t{601}, std::int64_t{1000}, std::int64_t{8192}, std::int64_t{10000}, std::int64_t{50001}}) {
    const TLONGINTA in = broadbandSignal(n, sps);
    TLONGINTA out;
    TWH outWh;
    SELECTIVEFILTER(in, out, monoHeader(sps, n), outWh, bandpass(0, sps / 2), kDefaultCalibration);
    ASSERT_EQ(out.size(), in.size());
    const double error = relativeErrorDb(in, out);
    EXPECT_LT(error, -60.0) << "n=" << n;
    std::printf("n=%lld relative error %.1f dB, first sample %d -> %d, last %d -> %d\n", static_cast<long long>(n),
                error, in.front(), out.front(), in.back(), out.back());
    // The first two and last two samples are where the fewest overlapping windows cover the track,
    // so a gap in coverage shows there first.
    for (const std::int64_t i : {std::int64_t{0}, std::int64_t{1}, n / 2, n - 2, n - 1})
      EXPECT_NEAR(out[i], in[i], 2e-3 * 3e8) << "n=" << n << " sample " << i;
  }
}

// Error of b against a in dB relative to a's energy, measured in Hann-windowed
// 8192-sample blocks without the top `skipBins` bins below the Nyquist
// frequency, where the filter drops by design the coefficient it cannot keep.
double relativeErrorBelowNyquistDb(const TLONGINTA& a, const TLONGINTA& b, int skipBins) {
  constexpr int L = 8192;
  const DftPlan& plan = DftPlan::forLength(L);
  const std::vector<float>& w = cachedWindow(2, L);
  AlignedBuffer<float> block(L);
  AlignedBuffer<Complexf> spectrum(L / 2 + 1);
  double e = 0, s = 0;
  // Only whole blocks are measured, at a hop of L / 2 = 4096. Any tail after the last full block
  // is ignored, and a track shorter than 8192 samples gives 0 / 0.
  for (std::size_t k = 0; k + L <= a.size(); k += L / 2) {
    // Pass 0 transforms the difference and adds to e; pass 1 transforms the reference and adds to
    // s, reusing the same buffers.
    for (int pass = 0; pass < 2; ++pass) {
      for (int j = 0; j < L; ++j)
        block[j] = static_cast<float>((pass == 0 ? double(a[k + j]) - b[k + j] : double(a[k + j])) * w[j]);
      plan.forwardScaled(block.data(), spectrum.data());
      // Bins 0 to L / 2 - skipBins are summed. With skipBins = 16, bins 4081 to 4096 are left out,
      // which is 16 bins.
      for (int i = 0; i <= L / 2 - skipBins; ++i) (pass == 0 ? e : s) += std::norm(spectrum[i]);
    }
  }
  return 10 * std::log10(e / s);
}

TEST(SelectiveFilter, FullPassBandReturnsARealRecording) {
  // The recordings folder comes from the environment; the test fails rather than skips when it is
  // unset.
  const char* folder = std::getenv("STRIDULA_RECORDINGS");
  ASSERT_NE(folder, nullptr);
  ScriptedUI ui;
  AppState st{ui};
  JobContext job{st};
  // The trailing slash is added because WAVEDIR is joined directly with the file name.
  st.GPR.WAVEDIR = std::string(folder) + "/";
  for (const char* name : {"maad_spinetail.wav", "oss_rugr_drum.wav"}) {
    TWH wh;
    const TLONGINTA in = readTrack(st, name, 1, &wh);
    ASSERT_FALSE(in.empty()) << name;
    TLONGINTA out;
    TWH outWh;
    // The pass band runs from 0 Hz to the header's FMAX.
    SELECTIVEFILTER(in, out, wh, outWh, bandpass(0, wh.FMAX), kDefaultCalibration);
    const double error = relativeErrorDb(in, out);
    const double belowNyquist = relativeErrorBelowNyquistDb(in, out, 16);
    std::printf("%s: %lld frames, relative error %.1f dB, %.1f dB without the top 16 of 4096 bins\n", name,
                static_cast<long long>(in.size()), error, belowNyquist);
    // Only the error without the top bins is asserted; the full error is only printed.
    EXPECT_LT(belowNyquist, -60.0) << name;
  }
}

TEST(SelectiveFilter, BandPassRemovesTheStoppedToneAndKeepsThePassedOne) {
  constexpr int sps = 48000;
  // Two seconds of two equal tones. Both fit whole periods (2000 and 16000), so amplitudeAt
  // measures each one cleanly.
  const TLONGINTA in = tones(96000, sps, {{1000, 4e8}, {8000, 4e8}});
  TLONGINTA out;
  TWH outWh;
  SELECTIVEFILTER(in, out, monoHeader(sps, 96000), outWh, bandpass(5000, 12000), kDefaultCalibration);
  const double stopped = 20 * std::log10(amplitudeAt(out, sps, 1000) / 4e8);
  const double passed = 20 * std::log10(amplitudeAt(out, sps, 8000) / 4e8);
  // The 1000 Hz tone, outside 5000 to 12000 Hz, must fall by more than 40 dB. The 8000 Hz tone
  // must stay within 0.5 dB of its level.
  EXPECT_LT(stopped, -40.0);
  EXPECT_NEAR(passed, 0.0, 0.5);
}

TEST(SelectiveFilter, ShortTracksAreCopied) {
  // Tracks of 0 to 3 samples, including the int32 extremes, must come back unchanged.
  for (const TLONGINTA& in : {TLONGINTA{}, TLONGINTA{5}, TLONGINTA{1, -2}, TLONGINTA{kMax, 0, -kMax}}) {
    // out starts with a value so the test shows it is replaced, not appended to.
    TLONGINTA out{99};
    TWH outWh;
    SELECTIVEFILTER(in, out, monoHeader(8000, static_cast<std::int64_t>(in.size())), outWh, bandpass(100, 200),
                    kDefaultCalibration);
    EXPECT_EQ(out, in);
  }
}

TEST(SelectiveFilter, DbaWeightsByTheCurveAndSaturates) {
  // The curve: 0 dB at 1 kHz, -19.1 dB at 100 Hz, +1.3 dB at 2.5 kHz.
  EXPECT_NEAR(F2DBA(1000), 0.0, 0.01);
  EXPECT_NEAR(F2DBA(100), -19.1, 0.05);
  EXPECT_NEAR(F2DBA(2500), 1.27, 0.02);
  EXPECT_EQ(F2DBA(0), 0.0);

  constexpr int sps = 48000;
  TWFP dba;
  dba.MODE = "dBA";
  // 93.75 Hz = 16 × 48000 / 8192, the centre of bin 16. The tone therefore sits on one bin.
  const TLONGINTA low = tones(48000, sps, {{93.75, 1e8}});  // exactly bin 16 of 8192
  TLONGINTA out;
  TWH outWh;
  SELECTIVEFILTER(low, out, monoHeader(sps, 48000), outWh, dba, kDefaultCalibration);
  // Bin 16 takes the weight of bin 17 (99.6 Hz).
  EXPECT_NEAR(20 * std::log10(amplitudeAt(out, sps, 93.75) / 1e8), F2DBA(17 * 24000.0 / 4096), 0.3);

  // A full-scale tone raised by 1.3 dB clips at the 32-bit limits instead of wrapping.
  const TLONGINTA loud = tones(48000, sps, {{2500, kMax}});
  SELECTIVEFILTER(loud, out, monoHeader(sps, 48000), outWh, dba, kDefaultCalibration);
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), kMax);
  EXPECT_EQ(*std::min_element(out.begin(), out.end()), std::numeric_limits<std::int32_t>::min());
  // Only samples above half of full scale are checked. Wrapping past the int32 limit would flip
  // their sign, while clipping keeps it.
  for (std::size_t i = 0; i < loud.size(); ++i)
    if (std::abs(static_cast<double>(loud[i])) > 0.5 * kMax) {
      ASSERT_EQ(loud[i] > 0, out[i] > 0) << "wrapped at " << i;
    }
}

// The spectral filter over a whole track at once: windowed blocks at a hop of
// L / 4 from hop - L on, overlap-added and divided by the squared window each
// sample received. The streamed filter must give exactly these samples.
TLONGINTA wholeTrackReference(const TLONGINTA& in, const TWH& wh, const TWFP& wfp) {
  const auto n = static_cast<std::int64_t>(in.size());
  // Tracks shorter than 8192 samples use one block of their own length. The hop stays at a quarter
  // block, so four windows overlap each sample.
  const int L = static_cast<int>(std::min<std::int64_t>(8192, n));
  const int hop = L / 4, bmax = L / 2;
  const DftPlan& plan = DftPlan::forLength(L);
  const std::vector<float>& w = cachedWindow(2, L);
  AlignedBuffer<float> block(L);
  AlignedBuffer<Complexf> spectrum(plan.bins());
  std::vector<double> dbaa;
  // The dBA weights are built once for the bmax bins and reused for every block.
  if (wfp.MODE == "dBA") INITDBAA(wh.FMAX, bmax, dbaa);
  std::vector<double> windowSum(hop, 0.0);
  // windowSum[p] is the sum of w² at every block offset congruent to p mod hop. This is what each
  // output sample gets after windowing twice. It is the same for every sample because all block
  // starts share one residue mod hop.
  for (int j = 0; j < L; ++j) windowSum[j % hop] += double{w[j]} * w[j];
  std::vector<float> y(in.size(), 0.0f);
  // Starting at hop - L (for L = 8192, at -6144) lets sample 0 fall in four windows like every
  // other sample. Blocks continue while their start is before n.
  for (std::int64_t s = hop - L; s < n; s += hop) {
    std::fill(block.data(), block.data() + L, 0.0f);
    // Samples before 0 or past the end read as zero, so the edges are zero-padded.
    for (int j = 0; j < L; ++j)
      if (s + j >= 0 && s + j < n) block[j] = static_cast<float>(in[s + j]) * w[j];
    plan.forwardScaled(block.data(), spectrum.data());
    if (wfp.MODE == "dBA")
      ADDDBAA(bmax, dbaa, spectrum.data(), kDefaultCalibration);
    else
      ERASEFFTBANDS(bmax, spectrum.data(), wfp, static_cast<double>(bmax) / wh.FMAX);
    // Every bin from bmax up is cleared before the inverse transform.
    for (int i = bmax; i < plan.bins(); ++i) spectrum[i] = 0;
    plan.inverse(spectrum.data(), block.data());
    for (int j = 0; j < L; ++j)
      if (s + j >= 0 && s + j < n) y[s + j] += block[j] * w[j];
  }
  TLONGINTA out(in.size());
  for (std::int64_t i = 0; i < n; ++i) {
    // i - (hop - L) is i's offset from the first block start. Its residue mod hop picks the
    // divisor, e.g. i = 0 with L = 8192 gives 6144 % 2048 = 0.
    const double v = std::nearbyint(y[i] / windowSum[(i - (hop - L)) % hop]);
    // The value is clamped to the int32 range before the cast, so large results saturate instead
    // of overflowing.
    out[i] = static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
  }
  return out;
}

TEST(TrackFilters, StreamedInAnyRunsTheSpectralFilterGivesTheWholeTrackSamples) {
  constexpr int sps = 22050;
  TWFP dba;
  dba.MODE = "dBA";
  for (const TWFP& wfp : {bandpass(300, 3000), dba}) {
    for (const std::int64_t n : {std::int64_t{601}, std::int64_t{8192}, std::int64_t{50001}}) {
      const TWH wh = monoHeader(sps, n);
      const TLONGINTA in = broadbandSignal(n, sps);
      const TLONGINTA expected = wholeTrackReference(in, wh, wfp);
      // Runs of 1, 997 (prime, so blocks never line up), 8192 and the whole track must all give
      // the same samples.
      for (const std::size_t run : {std::size_t{1}, std::size_t{997}, std::size_t{8192}, static_cast<std::size_t>(n)}) {
        if (run == 1 && n > 8192) continue;  // one sample at a time: the short tracks show it
        auto filter = makeTrackFilter(wfp, wh, n, kDefaultCalibration);
        TLONGINTA out;
        for (std::size_t at = 0; at < in.size(); at += run) {
          const std::size_t before = out.size();
          filter->push(in.data() + at, std::min(run, in.size() - at), out);
          // After each push, the output never holds more samples than the input fed so far.
          ASSERT_LE(out.size(), at + run) << "output ahead of its input";
          // The output only grows; pushed samples are never taken back.
          ASSERT_GE(out.size(), before);
        }
        filter->finish(out);
        // The comparison is exact, so streaming must reproduce the reference's arithmetic, not
        // just approximate it.
        ASSERT_EQ(out, expected) << wfp.MODE << " n=" << n << " run=" << run;
      }
    }
  }
}

TEST(TrackFilters, StreamedFramesOfSeveralChannelsMatchTheFilteredTracks) {
  // Three channels of different content, a section that starts inside the
  // file, blocks that do not divide it: each output channel holds the section
  // of its input filtered as one track.
  TempDir dir;
  ScriptedUI ui;
  constexpr int sps = 16000;
  constexpr std::int64_t n = 40000;
  std::vector<TLONGINTA> channels = {broadbandSignal(n, sps), tones(n, sps, {{700, 5e8}, {5000, 4e8}}),
                                     TLONGINTA(n, -7 << 16)};
  for (const int bps : {16, 24}) {
    const std::string in = dir.dir() + "in" + std::to_string(bps) + ".wav";
    ASSERT_TRUE(writeWave(in, sps, bps, 1, channels));
    TWH inWh;
    ASSERT_TRUE(readWaveHeaderFile(in, TPROJECT{}, inWh, ui));
    // The section covers 37531 frames and starts inside the file, so the filter has to read from
    // the middle.
    const std::int64_t first = 1234, end = 38765;
    const TWFP wfp = bandpass(1000, 6000);
    const std::string outPath = dir.dir() + "out" + std::to_string(bps) + ".wav";
    PendingRecording out;
    ASSERT_TRUE(out.create(outPath, canonicalWaveHeader(1, sps, 2, bps, end - first)));
    ASSERT_TRUE(streamFrames(
        ui, in, inWh, first, end, 2, 3, [&] { return makeTrackFilter(wfp, inWh, end - first, kDefaultCalibration); },
        out, 3001));
    ASSERT_TRUE(out.commit(std::nullopt));
    // Input channels 2 and 3 become output channels 1 and 2 of the two-channel file.
    for (int c = 2; c <= 3; ++c) {
      TLONGINTA section(end - first);
      ASSERT_TRUE(READFROMTRACK(ui, in, section, c, inWh, first, end - first));
      TLONGINTA filtered;
      TWH ignored;
      SELECTIVEFILTER(section, filtered, inWh, ignored, wfp, kDefaultCalibration);
      TWH back;
      ASSERT_TRUE(readWaveHeaderFile(outPath, TPROJECT{}, back, ui));
      TLONGINTA written(back.DCSIZE);
      ASSERT_TRUE(READFROMTRACK(ui, outPath, written, c - 1, back, 0, back.DCSIZE));
      // The file holds the samples in its own encoding.
      TWH encoding = back;
      // Each reference sample is written and read back through the output file's header. It then
      // has the same 16- or 24-bit resolution as the written samples before the exact comparison;
      // 4 bytes hold any sample used here.
      for (auto& s : filtered) {
        std::array<std::uint8_t, 4> bytes{};
        std::uint8_t* w = bytes.data();
        WRITESMP(w, encoding, s, 1);
        const std::uint8_t* r = bytes.data();
        s = READSMP(r, encoding, 1);
      }
      EXPECT_EQ(written, filtered) << bps << " bit, channel " << c;
    }
  }
  // Frames outside the input are refused before anything is written.
  PendingRecording out;
  TWH inWh;
  ASSERT_TRUE(readWaveHeaderFile(dir.dir() + "in16.wav", TPROJECT{}, inWh, ui));
  ASSERT_TRUE(out.create(dir.dir() + "bad.wav", canonicalWaveHeader(1, sps, 1, 16, 10)));
  // The section runs 5 frames past the end of the input.
  EXPECT_FALSE(streamFrames(ui, dir.dir() + "in16.wav", inWh, n - 5, n + 5, 1, 1, makeCopyFilter, out));
  // The file has three channels, so channel 4 is out of range. The message is checked only after
  // this second call.
  EXPECT_FALSE(streamFrames(ui, dir.dir() + "in16.wav", inWh, 0, 10, 3, 4, makeCopyFilter, out));
  EXPECT_EQ(ui.messages.back(), "Settings wrong!");
}

TEST(TrackFilters, SilenceAndFadeIn) {
  // At 1000 samples per second, a time in ms equals a sample index.
  const TWH wh = monoHeader(1000, 10);  // one frame per millisecond
  const TLONGINTA in{10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  struct Case {
    const char* name;
    std::string mode;
    double t1, t2;
    TLONGINTA expected;
  };
  const std::vector<Case> cases = {
      {"silence inside", "Silence Intervals", 2, 4, {10, 20, 0, 0, 0, 60, 70, 80, 90, 100}},
      {"silence beyond the end", "Silence Intervals", 7, 500, {10, 20, 30, 40, 50, 60, 70, 0, 0, 0}},
      {"silence start = stop", "Silence Intervals", 4, 4, in},
      {"silence start > stop", "Silence Intervals", 6, 2, in},
      {"silence negative start", "Silence Intervals", -5, 1, {0, 0, 30, 40, 50, 60, 70, 80, 90, 100}},
      // trunc(i*s/T2) three times: i=1: 20 -> 10 -> 5 -> 2; from i = T2 = 2 on unchanged.
      {"fade-in over 2 ms", "Fade-In", 0, 2, {0, 2, 30, 40, 50, 60, 70, 80, 90, 100}},
      {"fade-in 0 ms zeroes sample 0 only", "Fade-In", 0, 0, {0, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {"fade-in beyond the end: over the 10 samples", "Fade-In", 0, 20, {0, 0, 0, 0, 3, 7, 15, 27, 45, 72}},
  };
  for (const auto& c : cases) {
    TLONGINTA out;
    TWH outWh;
    if (c.mode == "Fade-In")
      FADEIN(in, out, c.t2, wh, outWh);
    else
      SILENCEINTERVAL(in, out, c.t1, c.t2, wh, outWh);
    EXPECT_EQ(out, c.expected) << c.name;
  }
  // Fade-in gain (i/T2)^3 on a large track.
  const TLONGINTA flat(1000, 1 << 30);
  TLONGINTA out;
  TWH outWh;
  // Halfway through a 500 ms fade, the gain is 0.5³ = 1/8. The tolerance of 2 allows for the three
  // truncations, and from sample 500 on the value is unchanged.
  FADEIN(flat, out, 500, monoHeader(1000, 1000), outWh);
  EXPECT_NEAR(out[250], (1 << 30) / 8.0, 2.0);
  EXPECT_EQ(out[500], 1 << 30);
}

// Members are initialised in declaration order: ui must exist before st takes it, and st before
// job.
class FilterWaveTest : public ::testing::Test {
 protected:
  void SetUp() override { st.GPR.WAVEDIR = dir.dir(); }
  std::string path(const std::string& rel) const { return dir.dir() + rel; }

  TempDir dir;
  ScriptedUI ui;
  AppState st{ui};
  JobContext job{st};
};

TEST_F(FilterWaveTest, BitDepthRoundTripInPlaceKeepsValuesTimeAndSize) {
  // Every value is a multiple of 65536. They are therefore exact at 16 bits and survive 24-bit,
  // float and 16-bit conversions unchanged.
  const TLONGINTA left = {0, 1 << 16, -(1 << 16), 12345 << 16, -32768 * 65536, 32767 * 65536};
  TLONGINTA right = left;
  std::reverse(right.begin(), right.end());
  ASSERT_TRUE(writeWave(path("a.wav"), 8000, 16, 1, {left, right}));
  const timespec written = stridula::testing::localTime(2023, 5, 4, 10, 11, 13, 123456789);
  ASSERT_TRUE(setMtime(path("a.wav"), written));

  struct Step {
    const char* depth;
    int bps, code;
  };
  for (const Step s : {Step{"24 Bit PCM", 24, 1}, Step{"32 Bit IEEE Float", 32, 3}, Step{"16 Bit PCM", 16, 1}}) {
    SettingsTable vle{{"Overwrite files", "TRUE", {}}, {"New Bit-Depth", s.depth, {}}};
    // Each in-place step asks one overwrite question, answered yes. That makes the three questions
    // counted at the end.
    ui.answers = {true};
    ASSERT_TRUE(CHANGEBITDEPTH(st, job, {"a.wav"}, vle)) << s.depth;
    TWH wh;
    EXPECT_EQ(readTrack(st, "a.wav", 1, &wh), left) << s.depth;
    EXPECT_EQ(readTrack(st, "a.wav", 2), right) << s.depth;
    EXPECT_EQ(wh.BPS, s.bps);
    EXPECT_EQ(wh.FORMATCODE, s.code);
    // A 44-byte header plus 6 frames × 2 channels × bytes per sample, e.g. 44 + 36 = 80 at 24
    // bits.
    EXPECT_EQ(wh.FSIZE, 44 + 6 * 2 * s.bps / 8);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(path("a.wav"))), wh.FSIZE);
    // The modification time must survive each rewrite, nanoseconds included.
    EXPECT_EQ(nanosOf(mtimeOf(path("a.wav"))), nanosOf(written)) << s.depth;
  }
  // Only the input's name is left: no "_Bit-Depth" file and no temporary file.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"a.wav"});
  EXPECT_EQ(ui.questions.size(), 3u);
}

TEST_F(FilterWaveTest, OutputsGoToTheModeFolderWithTheInputTime) {
  const TLONGINTA t = tones(4000, 8000, {{500, 1e8}});
  ASSERT_TRUE(writeWave(path("sub/a.wav"), 8000, 32, 1, {t}));
  const timespec written = stridula::testing::localTime(2023, 5, 4, 10, 11, 12);
  ASSERT_TRUE(setMtime(path("sub/a.wav"), written));
  // At 8000 samples per second, 100 to 200 ms is samples 800 to 1600, both ends included.
  SettingsTable vle{{"Overwrite files", "FALSE", {}}, {"Start (ms)", "100", {}}, {"Stop (ms)", "200", {}}};
  // Names use backslashes. The text file is passed through and skipped.
  ASSERT_TRUE(SILENCEINTERVALS(st, job, {"sub\\a.wav", "sub\\notes.txt"}, vle));
  EXPECT_TRUE(ui.questions.empty());
  const TLONGINTA out = readTrack(st, "sub\\Silence Intervals-filtered\\a.wav", 1);
  ASSERT_EQ(out.size(), t.size());
  EXPECT_EQ(out[799], t[799]);
  EXPECT_EQ(out[800], 0);
  EXPECT_EQ(out[1600], 0);
  EXPECT_EQ(out[1601], t[1601]);
  EXPECT_EQ(nanosOf(mtimeOf(path("sub/Silence Intervals-filtered/a.wav"))), nanosOf(written));
  EXPECT_EQ(readTrack(st, "sub\\a.wav", 1), t);
  EXPECT_EQ(ui.progress.front().caption, "Filtering...");
  EXPECT_EQ(ui.progress.back().processedFiles, 1);  // the text file is not counted
}

TEST_F(FilterWaveTest, DeclinedOverwriteAndFailedOutputLeaveTheInputAlone) {
  const TLONGINTA t = tones(4000, 8000, {{500, 1e8}});
  ASSERT_TRUE(writeWave(path("a.wav"), 8000, 32, 1, {t}));
  const timespec written = stridula::testing::localTime(2023, 5, 4, 10, 11, 12);
  ASSERT_TRUE(setMtime(path("a.wav"), written));
  SettingsTable vle{{"Overwrite files", "TRUE", {}}, {"Stop (ms)", "500", {}}};
  // Declining the overwrite question makes the command return false without writing.
  ui.answers = {false};
  EXPECT_FALSE(FADEINWAVES(st, job, {"a.wav"}, vle));

  // The output cannot be created (its temporary name is taken by a folder).
  fs::create_directories(path(".a.wav.part/x"));
  ui.answers = {true};
  EXPECT_FALSE(FADEINWAVES(st, job, {"a.wav"}, vle));  // nothing was written
  EXPECT_EQ(ui.messages.back(), "Audio IO error!");
  EXPECT_EQ(readTrack(st, "a.wav", 1), t);
  EXPECT_EQ(nanosOf(mtimeOf(path("a.wav"))), nanosOf(written));
  EXPECT_FALSE(fs::exists(path("a_Fade-In.wav")));
}

TEST_F(FilterWaveTest, StopBetweenFilesEndsTheBatch) {
  const TLONGINTA t = tones(800, 8000, {{500, 1e8}});
  for (const char* f : {"a.wav", "b.wav", "c.wav"}) ASSERT_TRUE(writeWave(path(f), 8000, 16, 1, {t}));
  // Called on UI events; once progress shows one file done, it stops the batch before b.wav.
  ui.onEvents = [this] {
    if (!ui.progress.empty() && ui.progress.back().processedFiles == 1) st.stopAll();
  };
  // The batch still counts as a success because a.wav was filtered before the stop.
  ASSERT_TRUE(FILTERWAVESDBA(st, job, {"a.wav", "b.wav", "c.wav"}, SettingsTable{{"Overwrite files", "FALSE", {}}}));
  EXPECT_TRUE(fs::exists(path("dBA-filtered/a.wav")));
  EXPECT_FALSE(fs::exists(path("dBA-filtered/b.wav")));
}

TEST_F(FilterWaveTest, BadSettingsProcessNothing) {
  ASSERT_TRUE(writeWave(path("a.wav"), 8000, 16, 1, {TLONGINTA(100, 1)}));
  // 8-bit output is refused with a format message.
  EXPECT_FALSE(CHANGEBITDEPTH(st, job, {"a.wav"}, SettingsTable{{"New Bit-Depth", "8 Bit PCM", {}}}));
  EXPECT_EQ(ui.messages.back(), "Audio format not supported!");
  // A frequency that does not parse is refused with a settings message.
  EXPECT_FALSE(FILTERWAVESFFT(st, job, {"a.wav"}, SettingsTable{{"Bottom Frequency Hz", "x", {}}}));
  EXPECT_EQ(ui.messages.back(), "Settings wrong!");
  // Only a.wav remains, so neither refused command created any output.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

// A run whose every file is refused is a failure; one good file makes it a success.
TEST_F(FilterWaveTest, ARunThatFilteredNothingFails) {
  const SettingsTable vle{{"Overwrite files", "FALSE", {}}};
  ASSERT_TRUE(writeWave(path("a.wav"), 8000, 16, 1, {TLONGINTA(100, 1)}));
  // A RIFF WAVE of format code 0x55 (MPEG), 8 kHz mono, with an empty data chunk.
  std::string mpeg = "RIFF";
  // Appends v as `bytes` little-endian bytes.
  auto le = [&mpeg](std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) mpeg += static_cast<char>((v >> (8 * k)) & 0xff);
  };
  le(36, 4);
  mpeg += "WAVEfmt ";
  // Fmt chunk size 16, format 0x55, 1 channel, 8000 Hz, 16000 bytes per second, block align 2, 16
  // bits.
  le(16, 4), le(0x55, 2), le(1, 2), le(8000, 4), le(16000, 4), le(2, 2), le(16, 2);
  mpeg += "data";
  le(0, 4);
  dir.write("mpeg.wav", mpeg);
  dir.write("text.wav", "not a recording");
  ui.messages.clear();
  EXPECT_FALSE(FILTERWAVESDBA(st, job, {"mpeg.wav", "text.wav"}, vle));
  // One message per refused file, in input order.
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Audio format not supported!", "Wrong file format!"}));
  // No output folder is created when no file was filtered.
  EXPECT_FALSE(fs::exists(path("dBA-filtered")));
  EXPECT_TRUE(FILTERWAVESDBA(st, job, {"mpeg.wav", "a.wav"}, vle));
  EXPECT_TRUE(fs::exists(path("dBA-filtered/a.wav")));
}

TEST_F(FilterWaveTest, WaveTimeShiftsBackAcrossMidnightAndAtLowRates) {
  ASSERT_TRUE(writeWave(path("a.wav"), 8000, 16, 1, {TLONGINTA(10)}));
  ASSERT_TRUE(writeWave(path("b.wav"), 8000, 16, 1, {TLONGINTA(10)}));
  const timespec source = stridula::testing::localTime(2024, 3, 1, 0, 0, 5, 250'000'000);
  ASSERT_TRUE(setMtime(path("a.wav"), source));
  struct Case {
    int sps;
    std::int64_t dcsize, lt, shiftMs;
  };
  // b's time is a's time minus (dcsize - lt) / sps seconds, e.g. (1000 - 500) / 500 = 1 s. With an
  // sps of 0, no shift is expected.
  for (const Case c :
       {Case{8000, 80000, 0, 10000},  // back to 23:59:55.25 of the day before
        Case{8000, 80000, 80000, 0}, Case{500, 1000, 500, 1000}, Case{44100, 441000, 0, 10000}, Case{0, 100, 0, 0}}) {
    TWH wh = monoHeader(c.sps, c.dcsize);
    ASSERT_TRUE(SETWAVETIME(st, "a.wav", "b.wav", c.lt, wh));
    EXPECT_EQ(nanosOf(mtimeOf(path("b.wav"))), nanosOf(source) - c.shiftMs * 1'000'000) << c.sps << " " << c.lt;
  }
  // The shifted time lies on the previous day in local date-time too.
  SETWAVETIME(st, "a.wav", "b.wav", 0, monoHeader(8000, 80000));
  // The whole-number parts of the two FILEWRITETIME results differ by one.
  EXPECT_EQ(std::floor(FILEWRITETIME(st, "b.wav")) + 1, std::floor(FILEWRITETIME(st, "a.wav")));
}

}  // namespace
}  // namespace stridula
