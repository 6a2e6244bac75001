// The chain sequencer over a table of n hits of one recording: calls about
// 8 ms apart with jittered starts, so that runs meet and overlap and the
// cleaning has long sequences to intersect.
#include <benchmark/benchmark.h>

#include <random>

#include "predicates/sequencer.h"
#include "sequences/instance_sorting.h"

using namespace stridula;

namespace {

TISQ jitteredHits(std::int64_t n) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> jitter(-150, 150);
  std::uniform_real_distribution<double> pitch(4000, 4400);
  TISQ isq;
  for (std::int64_t i = 0; i < n; ++i) {
    TTINST t;
    t.WAVE = "site\\night.wav";
    t.TRMNAME = "chirp.trm";
    t.CCH = 1;
    t.ICOO = TICOO{static_cast<std::int32_t>(i * 352 + jitter(random)), 300, pitch(random), 500};
    isq.push_back(t);
  }
  SORTISQBYTIME(isq);
  return isq;
}

void BM_SequencerChain(benchmark::State& state) {
  const TISQ isq = jitteredHits(state.range(0));
  // 44.1 kHz: dt 10 .. 100 ms, df 0 .. 300 Hz, at least 3 calls.
  const TIFS ifs{3, 0, 441, 4410, 0, 300};
  std::size_t sequences = 0;
  for (auto _ : state) {
    TISQSET found = SEQUENCERCHAINS(isq, ifs);
    CLEANISQSET_LENGTH(found, ifs.LMIN);
    CLEANISQSET_IDENTICALS(found, ifs.LMIN);
    sequences = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["sequences"] = static_cast<double>(sequences);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SequencerChain)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
