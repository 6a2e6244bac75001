// Reading object files: a large terminal, and a predicate file whose announced
// count does not fit its length (must be rejected without allocating).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "core/le.h"
#include "core/record_layout.h"
#include "files/object_files.h"
#include "state/app_state.h"
#include "util/wildcard.h"

using namespace stridula;
namespace fs = std::filesystem;

namespace {

// The folder paths end in a slash because file names are appended to them; the destructor removes
// the whole temporary tree.
struct BenchProject {
  NullUI ui;
  AppState st{ui};
  fs::path dir = fs::temp_directory_path() / "stridula-bench";
  BenchProject() {
    fs::create_directories(dir / "Terminals");
    fs::create_directories(dir / "Predicates");
    st.GPR.MODDIR = (dir / "Terminals").string() + "/";
    st.GPR.PREDDIR = (dir / "Predicates").string() + "/";
  }
  ~BenchProject() { fs::remove_all(dir); }
};

// The terminal is written once with state.range(0) points, and only the reads are timed; a refused
// read marks the benchmark as failed.
void BM_ReadTerminal(benchmark::State& state) {
  BenchProject p;
  // A model filling a picture of 400 columns by 256 bins.
  TTERMINAL t;
  t.CH.SCRX = 400;
  t.CH.SCRY = t.CH.BMAX = 256;
  t.MH.SL = t.MH.ML = t.MH.SB = t.MH.MB = -1;
  t.MH.SR = t.MH.MR = 400;
  t.MH.ST = t.MH.MT = 257;
  t.MH.SW = t.MH.MW = 400;
  t.MH.SH = t.MH.MH = 257;
  // Points run across the 400 columns row by row, e.g. i = 401 gives column 1, row 1, value 200.5.
  for (int i = 0; i < state.range(0); ++i) t.PPA.push_back({i % 400, i / 400, i * 0.5});
  WRITETERMINAL(p.st, "big.trm", t);
  for (auto _ : state) {
    TTERMINAL r;
    if (!READTERMINAL(p.st, "big.trm", "BENCH", r)) state.SkipWithError("the terminal was refused");
    benchmark::DoNotOptimize(r);
  }
  // Each read counts 632 bytes plus 16 per point, e.g. 16,632 bytes for 1000 points.
  state.SetBytesProcessed(state.iterations() * (632 + 16 * state.range(0)));
}
BENCHMARK(BM_ReadTerminal)->Arg(1000)->Arg(100000);

void BM_RejectOversizedPredicate(benchmark::State& state) {
  BenchProject p;
  // The file is all zeros apart from the count field, so nothing else in it announces data.
  std::vector<std::uint8_t> bytes(600, 0);
  le::putI32(bytes, 480, 0x7fffffff);  // TPH.NOK
  std::ofstream(p.dir / "Predicates" / "huge.prd", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  for (auto _ : state) {
    TPREDICATE r;
    // The result is only kept from being optimized away; it is not checked here.
    benchmark::DoNotOptimize(READPREDICATE(p.st, "huge.prd", r));
  }
}
BENCHMARK(BM_RejectOversizedPredicate);

void BM_WildcardMatch(benchmark::State& state) {
  const std::string name = "Survey 2024\\Night 03\\REC_20240612_231500_channel2.wav";
  // The pattern and the name differ in letter case in several places.
  for (auto _ : state) benchmark::DoNotOptimize(COMPAREWILDSTRING("*night*REC_*_23????_*.WAV", name));
}
BENCHMARK(BM_WildcardMatch);

}  // namespace
