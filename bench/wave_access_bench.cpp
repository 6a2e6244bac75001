// Converting one channel of a mapped recording to float samples: the block
// reader of the spectral engine against a READSMP loop doing the same work.
// Arguments: bits per sample, channels. Each pass reads channel 1 of 2^20
// frames in blocks of 4096 (a long DFT window).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/wave_access.h"
#include "ui/ui.h"

using namespace stridula;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kFrames = std::int64_t{1} << 20;
constexpr std::int64_t kBlock = 4096;
constexpr float kGain = 0.75f;

// A generated recording (a slow saw on every channel) removed afterwards.
struct BenchRecording {
  fs::path dir = fs::temp_directory_path() / "stridula-bench-wave";
  std::string path;
  TWH wh;
  MappedFile view;

  BenchRecording(int bps, int noc) {
    fs::create_directories(dir);
    path = (dir / ("saw_" + std::to_string(bps) + "_" + std::to_string(noc) + ".wav")).string();
    wh = canonicalWaveHeader(1, 48000, noc, bps, kFrames);
    NullUI ui;
    TLONGINTA track(static_cast<std::size_t>(kFrames));
    for (std::int64_t i = 0; i < kFrames; ++i)
      track[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(i * 40961);
    if (!INITWAVEFILE(path, wh)) throw std::runtime_error("cannot write " + path);
    for (int c = 1; c <= noc; ++c) WRITEFULLTRACK(ui, path, track, c, wh);
    view = MappedFile::openRead(path);
  }
  ~BenchRecording() {
    view = MappedFile();
    fs::remove_all(dir);
  }
};

void BM_ReadChannelBlock(benchmark::State& state) {
  const BenchRecording rec(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<float> out(kBlock);
  for (auto _ : state) {
    for (std::int64_t first = 0; first < kFrames; first += kBlock) {
      readChannelBlock(rec.view.data(), rec.wh, 1, first, kBlock, kGain, out.data());
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ReadChannelBlock)->ArgsProduct({{16, 24}, {1, 2}});

void BM_ReadSmpLoop(benchmark::State& state) {
  const BenchRecording rec(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const FrameStep mp = SETMP(rec.wh);
  std::vector<float> out(kBlock);
  for (auto _ : state) {
    for (std::int64_t first = 0; first < kFrames; first += kBlock) {
      const std::uint8_t* cursor = rec.view.data() + SETPADO(rec.wh, 1, first, mp.MP1);
      for (auto& s : out) s = static_cast<float>(READSMP(cursor, rec.wh, mp.MP2)) * kGain;
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ReadSmpLoop)->ArgsProduct({{16, 24}, {1, 2}});

}  // namespace
