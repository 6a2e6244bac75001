// Scanning throughput and memory: a group of 10 terminals, cut from 50-150 ms
// calls in a 2-second view (SDT 67.6), searched through a long 48 kHz mono
// recording. Prints seconds of audio per CPU-second for the matrix alone
// (whole columns, and only the rows of the bins the group uses, as a scan
// computes it) and for the whole scan (matrix + matching) on one worker; the
// share of the matching beside its matrix for one terminal; the rate of the
// whole scan in wall-clock time on one core and on every core (one recording
// per worker) and their ratio; and the peak resident memory.
//
// SCAN_BENCH_WORKERS=N sets the workers of the every-core line,
// SCAN_BENCH_BLOCK_MB=M the matrix budget of a block (default 64 MB).
// Usage: stridula_scan_bench [MINUTES=60]    (prints one line per figure)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "audio/wave_access.h"
#include "call_train.h"
#include "spectral/matrix.h"
#include "state/app_state.h"
#include "terminals/matching.h"
#include "terminals/scanning.h"

using namespace stridula;
namespace fs = std::filesystem;

namespace {

constexpr int kSps = stridula::testing::kTrainSps;

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

long peakRssKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::stod(argv[1]) : 60.0;
  const std::string dir = (fs::temp_directory_path() / "stridula-scan-bench/").string();
  fs::create_directories(dir);
  const std::string wave = "long" + std::to_string(static_cast<int>(minutes)) + ".wav";
  if (!fs::exists(dir + wave)) {
    // Written by a child process, so that its pages do not count in this
    // process's peak memory.
    const pid_t child = fork();
    if (child == 0) {
      stridula::testing::writeCallTrain(dir + wave, minutes * 60);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
  }
  NullUI ui;
  AppState st(ui);
  const TTIL group = stridula::testing::callTrainTerminals(dir, wave, st.geometry);
  long points = 0;
  for (const auto& t : group) points += static_cast<long>(t->PPA.size() + t->NPA.size());
  std::printf("recording: %.0f min; terminals: %zu; points: %ld (%ld per terminal)\n", minutes, group.size(), points,
              points / static_cast<long>(group.size()));

  const std::int64_t frames = static_cast<std::int64_t>(minutes * 60 * kSps);
  const double audioSeconds = minutes * 60;
  ScanEnvironment env;
  env.waveDir = dir;
  env.blockBytes = kMaxBlockBytes;
  if (const char* mb = std::getenv("SCAN_BENCH_BLOCK_MB")) env.blockBytes = std::atoll(mb) << 20;

  // The matrix alone, in the blocks a scan uses.
  double matrixCpu = 0;
  std::size_t firstBins = 0;
  double firstRowsCpu = 0;  // the rows of the first terminal's bins
  {
    TCH ch = group.front()->CH;
    ch.WH = canonicalWaveHeader(1, kSps, 1, 16, frames);
    ch.T1 = 0;
    ch.DT = frames;
    MappedFile audio = MappedFile::openRead(dir + wave);
    SpectralContext ctx;
    TSINGLEAA block;
    const std::int64_t columns = matrixColumns(ch), width = kMaxBlockBytes / (512 * 8);
    const double c0 = cpuSeconds();
    for (std::int64_t b = 0; b < columns; b += width)
      FGENACOLUMNS(ch, ColumnSpan{b, std::min(width, columns - b)}, SpectralSource{&audio, 0.00005}, block, ctx);
    const double cpu = cpuSeconds() - c0;
    matrixCpu = cpu;
    std::printf("matrix only, 1 worker: %.2f CPU-s, %.0f x real time (peak so far %.1f MB)\n", cpu, audioSeconds / cpu,
                peakRssKb() / 1024.0);
    // The same blocks as a scan computes them: the rows of the bins the
    // points use, of the whole group and of its first terminal alone.
    const auto rowsCpuOf = [&](const TTIL& terminals) {
      std::set<std::int32_t> used;
      for (const auto& t : terminals) {
        for (const TPF& p : t->PPA) used.insert(p.Y);
        if (t->MH.BGND > 0)
          for (const TPF& p : t->NPA) used.insert(p.Y);
      }
      const std::vector<std::int32_t> bins(used.begin(), used.end());
      std::vector<float> rows;
      const double r0 = cpuSeconds();
      for (std::int64_t b = 0; b < columns; b += width) {
        const std::int64_t w = std::min(width, columns - b);
        rows.resize(bins.size() * static_cast<std::size_t>(w));
        FGENAROWS(ch, ColumnSpan{b, w}, SpectralSource{&audio, 0.00005}, bins, rows.data(), ctx);
      }
      return std::pair{bins.size(), cpuSeconds() - r0};
    };
    const auto [groupBins, rowsCpu] = rowsCpuOf(group);
    std::printf("matrix rows of the %zu used bins only, 1 worker: %.2f CPU-s, %.0f x real time\n", groupBins, rowsCpu,
                audioSeconds / rowsCpu);
    std::tie(firstBins, firstRowsCpu) = rowsCpuOf({group.front()});
  }
  // The whole scan of the file with the group, one worker.
  TISQ hits;
  {
    ScanContext ctx;
    const double c0 = cpuSeconds();
    GENTISR(env, wave, 0, frames, 1, group, hits, ctx);
    const double cpu = cpuSeconds() - c0;
    std::printf(
        "scan (matrix + matching), 1 worker: %.2f CPU-s, %.0f x real time per core, %zu hits (peak so far %.1f MB)\n",
        cpu, audioSeconds / cpu, hits.size(), peakRssKb() / 1024.0);
  }
  // One terminal: the matching's share beside the matrix.
  {
    ScanContext ctx;
    TISQ one;
    const double c0 = cpuSeconds();
    GENTISR(env, wave, 0, frames, 1, {group.front()}, one, ctx);
    const double cpu = cpuSeconds() - c0;
    std::printf(
        "scan with one terminal, 1 worker: %.2f CPU-s, matching %.0f %% of the time of its matrix (the rows of its "
        "%zu bins, %.2f CPU-s)\n",
        cpu, 100.0 * (cpu - firstRowsCpu) / firstRowsCpu, firstBins, firstRowsCpu);
  }
  // One worker, then every core, one file per worker, in wall-clock time.
  {
    const char* forced = std::getenv("SCAN_BENCH_WORKERS");
    const unsigned cores =
        forced ? static_cast<unsigned>(std::atoi(forced)) : std::max(1u, std::thread::hardware_concurrency());
    const auto rateOn = [&](unsigned workers) {
      const auto w0 = std::chrono::steady_clock::now();
      std::vector<std::thread> pool;
      for (unsigned c = 0; c < workers; ++c)
        pool.emplace_back([&] {
          ScanContext ctx;
          TISQ h;
          GENTISR(env, wave, 0, frames, 1, group, h, ctx);
        });
      for (auto& t : pool) t.join();
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
      return std::pair{wall, workers * audioSeconds / wall};
    };
    const auto [wall1, rate1] = rateOn(1);
    const auto [wallN, rateN] = rateOn(cores);
    std::printf(
        "scan on 1 core: %.2f s wall, %.0f x real time; on %u cores (one recording each): %.2f s wall, %.0f x "
        "real time in all, %.2f x one core\n",
        wall1, rate1, cores, wallN, rateN, rateN / rate1);
  }
  std::printf("peak resident memory: %.1f MB\n", peakRssKb() / 1024.0);
  return 0;
}
