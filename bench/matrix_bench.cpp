// The spectrogram pipeline against the bare transform it is built on.
//
// All benchmarks compute the same 1420 columns of a 2-second view of a 48 kHz
// 16-bit recording (SDT = 67.6 frames): BM_BareFftw only runs the transforms
// on a filled buffer (the floor no spectrogram can beat); BM_DftDb is the whole
// single-width "DFT" pipeline in dB (read from the mapping, convert, window,
// transform, magnitude, scale); BM_DftMultiWidth averages the widths 256..512
// step 64; BM_Levels computes the per-column signal levels.
//
// At 100,490 columns (the 141 s view of `stridula matrix --screen 100490x1080
// --dt 6760000`, SDT = 67.3 frames): BM_BareFftwColumns runs as many
// transforms of the engine's plan (DftPlan, FFTW_ESTIMATE) and nothing else;
// BM_DftDbFresh computes the whole matrix into a new matrix every time
// (allocation and first touch of its 103 MB included);
// BM_DftDbStreamed computes it span after span into one reused buffer, as the
// command line does.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <filesystem>

#include "audio/wave_access.h"
#include "spectral/dft.h"
#include "spectral/matrix.h"
#include "view/analysis_parameters.h"

using namespace stridula;
namespace fs = std::filesystem;

namespace {

constexpr int kSps = 48000;
constexpr int kColumns = 1420;
constexpr std::int64_t kViewFrames = 96000;

struct Recording {
  fs::path path = fs::temp_directory_path() / "stridula-bench-spectral.wav";
  TWH wh;
  Recording() {
    const std::int64_t frames = 150 * kSps;  // the long view needs 141 s
    wh = canonicalWaveHeader(1, kSps, 1, 16, frames);
    INITWAVEFILE(path.string(), wh);
    MappedFile out = MappedFile::openWrite(path.string());
    std::uint8_t* cursor = out.writableData() + wh.OFFSET;
    const FrameStep step = SETMP(wh);
    std::uint32_t lcg = 1;
    for (std::int64_t i = 0; i < frames; ++i) {
      lcg = lcg * 1664525u + 1013904223u;
      const double v = 8000 * std::sin(2 * M_PI * 4000.0 * i / kSps) + (static_cast<double>(lcg >> 16) - 32768) / 8;
      WRITESMP(cursor, wh, static_cast<std::int32_t>(std::lround(v)) * 65536, step.MP2);
    }
  }
  ~Recording() { fs::remove(path); }
};

const Recording& recording() {
  static Recording r;
  return r;
}

TCH view(const TWH& wh) {
  TCH ch;
  ch.WH = wh;
  ch.T1 = 2 * kSps;
  ch.DT = kViewFrames;
  ch.SCRX = kColumns;
  ch.SDT = static_cast<double>(kViewFrames) / kColumns;
  ch.WW = static_cast<std::int32_t>(std::lround(ch.SDT));
  setInitialAnalysis(ch);
  ch.CCH = 1;
  return ch;
}

void BM_BareFftw(benchmark::State& state) {
  const int n = 512;
  float* in = fftwf_alloc_real(n);
  fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
  const unsigned flags = state.range(0) ? FFTW_MEASURE : FFTW_ESTIMATE;
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, flags);
  for (int i = 0; i < n; ++i) in[i] = std::sin(0.1f * i) * 1e9f;
  for (auto _ : state) {
    for (int c = 0; c < kColumns; ++c) {
      fftwf_execute(plan);
      benchmark::DoNotOptimize(out[c % (n / 2)][0]);
    }
  }
  state.counters["columns_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kColumns, benchmark::Counter::kIsRate);
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}
BENCHMARK(BM_BareFftw)->Arg(0)->Arg(1)->ArgName("measure");

// The transforms alone through the engine's own plan, `columns` of them.
void BM_BareFftwColumns(benchmark::State& state) {
  const int n = 512;
  const std::int64_t columns = state.range(0);
  const DftPlan& plan = DftPlan::forLength(n);
  AlignedBuffer<float> in;
  AlignedBuffer<Complexf> out;
  in.resize(n);
  out.resize(n / 2 + 1);
  for (int i = 0; i < n; ++i) in[i] = std::sin(0.1f * i) * 1e9f;
  for (auto _ : state) {
    for (std::int64_t c = 0; c < columns; ++c) {
      plan.forwardUnscaled(in.data(), out.data());
      benchmark::DoNotOptimize(out[c % (n / 2)]);
    }
  }
  state.counters["columns_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * columns, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareFftwColumns)->Arg(kColumns)->Arg(100490)->ArgName("columns")->Unit(benchmark::kMillisecond);

// The 2-second view at 1,420 columns, or the 141 s view at any other count.
TCH viewOfColumns(std::int64_t columns) {
  TCH ch = view(recording().wh);
  ch.T1 = 0;
  ch.DT = columns == kColumns ? kViewFrames : 6760000;
  ch.SCRX = static_cast<std::int32_t>(columns);
  ch.SDT = static_cast<double>(ch.DT) / static_cast<double>(columns);
  return ch;
}

// The whole "DFT" in dB of a long view into a fresh matrix, as `stridula matrix` does.
void BM_DftDbFresh(benchmark::State& state) {
  const std::int64_t columns = state.range(0);
  const TCH ch = viewOfColumns(columns);
  MappedFile audio = MappedFile::openRead(recording().path.string());
  SpectralContext ctx;
  for (auto _ : state) {
    TSINGLEAA gtfa, gtea;
    FGENA(ch, false, SpectralSource{&audio, 0.00005}, gtfa, gtea, ctx);
    benchmark::DoNotOptimize(gtfa.data());
  }
  state.counters["columns_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * columns, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DftDbFresh)->Arg(kColumns)->Arg(100490)->ArgName("columns")->Unit(benchmark::kMillisecond);

// The same matrix span after span into one reused 4 MiB buffer, as
// `stridula matrix` computes it before each span goes to the file.
void BM_DftDbStreamed(benchmark::State& state) {
  const std::int64_t columns = state.range(0);
  const TCH ch = viewOfColumns(columns);
  MappedFile audio = MappedFile::openRead(recording().path.string());
  SpectralContext ctx;
  for (auto _ : state) {
    const MatrixShape shape = FGENASPANS(ch, SpectralSource{&audio, 0.00005}, ctx, std::size_t{4} << 20,
                                         [](std::int64_t, const TSINGLEAA& span) {
                                           benchmark::DoNotOptimize(span.data());
                                           return true;
                                         });
    benchmark::DoNotOptimize(shape.columns);
  }
  state.counters["columns_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * columns, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DftDbStreamed)->Arg(kColumns)->Arg(100490)->ArgName("columns")->Unit(benchmark::kMillisecond);

void runFgena(benchmark::State& state, TCH ch, bool levels) {
  MappedFile audio = MappedFile::openRead(recording().path.string());
  SpectralContext ctx;
  TSINGLEAA gtfa, gtea;
  for (auto _ : state) {
    FGENA(ch, levels, SpectralSource{&audio, 0.00005}, gtfa, gtea, ctx);
    benchmark::DoNotOptimize(gtfa.data());
  }
  state.counters["columns_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kColumns, benchmark::Counter::kIsRate);
}

void BM_DftDb(benchmark::State& state) { runFgena(state, view(recording().wh), false); }
BENCHMARK(BM_DftDb);

void BM_DftMultiWidth(benchmark::State& state) {
  TCH ch = view(recording().wh);
  ch.BWW = 256;
  runFgena(state, ch, false);
}
BENCHMARK(BM_DftMultiWidth);

void BM_Levels(benchmark::State& state) {
  TCH ch = view(recording().wh);
  ch.MODE = "TEA";
  runFgena(state, ch, true);
}
BENCHMARK(BM_Levels);

}  // namespace
