// Scanning throughput and memory: a group of 10 terminals, cut from 50-150 ms
// calls in a 2-second view (SDT 67.6), searched through a long 48 kHz mono
// recording. Prints seconds of audio per CPU-second for the matrix alone and
// for the whole scan (matrix + matching), on one worker and on every core,
// and the peak resident memory of one scan.
//
// Usage: stridula_scan_bench [MINUTES=60]    (prints one line per figure)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>

#include "audio/wave_access.h"
#include "spectral/matrix.h"
#include "state/app_state.h"
#include "terminals/matching.h"
#include "terminals/scanning.h"
#include "terminals/terminal_model.h"
#include "util/numformat.h"
#include "view/analysis_parameters.h"

using namespace stridula;
namespace fs = std::filesystem;

namespace {

constexpr int kSps = 48000;

// Calls of 50-150 ms at 2-9 kHz every 1.5 s over quiet noise.
void writeRecording(const std::string& path, double minutes) {
  const std::int64_t frames = static_cast<std::int64_t>(minutes * 60 * kSps);
  const TWH wh = canonicalWaveHeader(1, kSps, 1, 16, frames);
  INITWAVEFILE(path, wh);
  MappedFile out = MappedFile::openWrite(path);
  auto* p = reinterpret_cast<std::int16_t*>(out.writableData() + wh.OFFSET);
  std::uint32_t lcg = 3;
  for (std::int64_t i = 0; i < frames; ++i) {
    lcg = lcg * 1664525u + 1013904223u;
    double v = (static_cast<double>(lcg >> 16) - 32768.0) / 100.0;
    const double t = static_cast<double>(i) / kSps;
    const double u = std::fmod(t, 1.5);
    const int kind = static_cast<int>(t / 1.5) % 10;
    const double len = 0.05 + 0.01 * kind, f = 2000 + 700 * kind;
    if (u < len) v += 8000 * std::sin(2 * std::numbers::pi * f * u) * std::sin(std::numbers::pi * u / len);
    p[i] = static_cast<std::int16_t>(std::lround(v));
  }
}

// Ten terminals cut from the first ten calls, each in its own 2-second view.
TTIL terminals(const std::string& dir, const std::string& wave, const Geometry& g) {
  const TWH wh = canonicalWaveHeader(1, kSps, 1, 16, 60 * kSps);
  MappedFile audio = MappedFile::openRead(dir + wave);
  TTIL group;
  for (int kind = 0; kind < 10; ++kind) {
    const double start = 1.5 * kind, len = 0.05 + 0.01 * kind, f = 2000 + 700 * kind;
    TCH ch;
    ch.WH = wh;
    ch.ROOT = wave;
    ch.T1 = static_cast<std::int64_t>((start + len / 2 - 1.0) * kSps);
    ch.T1 = std::max<std::int64_t>(ch.T1, 0);
    ch.DT = 2 * kSps;
    ch.SCRX = g.GX;
    ch.SCRY = g.GY;
    ch.SDT = static_cast<double>(ch.DT) / g.GX;
    ch.WW = static_cast<std::int32_t>(roundEven(ch.SDT));
    ch.F2 = ch.DF = wh.FMAX;
    setInitialAnalysis(ch);
    ch.HFB = ch.DB = ch.BMAX;
    ch.CCH = 1;
    TSINGLEAA m, levels;
    SpectralContext ctx;
    FGENA(ch, false, SpectralSource{&audio, 0.00005}, m, levels, ctx);
    auto t = std::make_shared<TTERMINAL>();
    t->NAME = "call" + std::to_string(kind) + ".trm";
    t->CH = ch;
    INITMH(t->MH, ch, g);
    TMH& h = t->MH;
    h.ML = static_cast<std::int32_t>((start * kSps - ch.T1) / ch.SDT) - 3;
    h.MR = static_cast<std::int32_t>(((start + len) * kSps - ch.T1) / ch.SDT) + 3;
    h.MB = static_cast<std::int32_t>((f - 1500) * 256 / 24000);
    h.MT = static_cast<std::int32_t>((f + 1500) * 256 / 24000);
    h.MW = h.MR - h.ML - 1;
    h.MH = h.MT - h.MB - 1;
    h.SL = h.ML - 10, h.SR = h.MR + 10, h.SW = h.SR - h.SL - 1;
    h.THP = 38;  // the call's cells and the quiet cells around them: a few thousand points
    h.THN = 36;
    h.XRADIUS = 4;
    h.YRADIUS = 8;
    SINGLEAA2TERMINAL(m, *t);
    group.push_back(t);
  }
  return group;
}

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
      writeRecording(dir + wave, minutes);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
  }
  NullUI ui;
  AppState st(ui);
  const TTIL group = terminals(dir, wave, st.geometry);
  long points = 0;
  for (const auto& t : group) points += static_cast<long>(t->PPA.size() + t->NPA.size());
  std::printf("recording: %.0f min; terminals: %zu; points: %ld (%ld per terminal)\n", minutes, group.size(), points,
              points / static_cast<long>(group.size()));

  const std::int64_t frames = static_cast<std::int64_t>(minutes * 60 * kSps);
  const double audioSeconds = minutes * 60;
  ScanEnvironment env;
  env.waveDir = dir;
  env.blockBytes = kMaxBlockBytes;

  // The matrix alone, in the blocks a scan uses.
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
    std::printf("matrix only, 1 worker: %.2f CPU-s, %.0f x real time (peak so far %.1f MB)\n", cpu, audioSeconds / cpu,
                peakRssKb() / 1024.0);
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
  // Every core: one file per worker.
  {
    const char* forced = std::getenv("SCAN_BENCH_WORKERS");
    const unsigned cores =
        forced ? static_cast<unsigned>(std::atoi(forced)) : std::max(1u, std::thread::hardware_concurrency());
    const auto w0 = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (unsigned c = 0; c < cores; ++c)
      pool.emplace_back([&] {
        ScanContext ctx;
        TISQ h;
        GENTISR(env, wave, 0, frames, 1, group, h, ctx);
      });
    for (auto& t : pool) t.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    std::printf("scan on %u cores (one recording each): %.2f s wall, %.0f x real time in all\n", cores, wall,
                cores * audioSeconds / wall);
  }
  std::printf("peak resident memory: %.1f MB\n", peakRssKb() / 1024.0);
  return 0;
}
