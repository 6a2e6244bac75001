// Recorded time per interval for a year of hourly recordings (8760 files of
// one hour): the arrays of the day and of the period by overlap arithmetic,
// against counting each millisecond of one recording; and the whole
// "Recording Times" output (headers, file times, four files) over 8760
// header-only-sized recordings of one hour at 1 frame per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analytics/recording_statistics.h"
#include "analytics/time_intervals.h"
#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "project/project.h"
#include "state/app_state.h"
#include "ui/ui.h"
#include "util/date_time.h"

using namespace stridula;
namespace fs = std::filesystem;

namespace {

constexpr double kJan1 = 46023;  // 1 January 2026
constexpr int kHours = 8760;

std::vector<RecordingSpan> yearOfHours() {
  std::vector<RecordingSpan> spans;
  for (int h = 0; h < kHours; ++h) spans.push_back({kJan1 + h / 24.0, 3'600'000});
  return spans;
}

void BM_RecordedTimeOfAYear(benchmark::State& state) {
  const std::int64_t msPerN = state.range(0);
  const std::int64_t n = INTERVALSPERDAY(msPerN);
  const auto spans = yearOfHours();
  for (auto _ : state) {
    auto ofDay = MSPERIVTIME(spans, n);
    const TimeScope scope = TIMESCOPE(spans, n);
    auto ofPeriod = MSPERIVDATETIME(spans, n, scope);
    benchmark::DoNotOptimize(ofDay.data());
    benchmark::DoNotOptimize(ofPeriod.data());
  }
}
BENCHMARK(BM_RecordedTimeOfAYear)->Arg(3'600'000)->Arg(60'000)->Arg(1000)->Unit(benchmark::kMillisecond);

// The millisecond-by-millisecond count of one recorded hour (a year is 8760
// of these for each of the two arrays).
void BM_CountEachMillisecondOfAnHour(benchmark::State& state) {
  const std::int64_t msPerN = 60'000, n = INTERVALSPERDAY(msPerN);
  std::vector<std::int64_t> ms(static_cast<std::size_t>(n), 0);
  for (auto _ : state) {
    const std::int64_t noon = 12 * 3'600'000;
    for (std::int64_t m = 0; m < 3'600'000; ++m) ++ms[static_cast<std::size_t>(intervalOfMs(noon + m, n))];
    benchmark::DoNotOptimize(ms.data());
  }
}
BENCHMARK(BM_CountEachMillisecondOfAnHour)->Unit(benchmark::kMillisecond);

void BM_RecordingTimesCommandOfAYear(benchmark::State& state) {
  static NullUI ui;
  static AppState st{ui};
  static const std::vector<std::string> waves = [] {
    const fs::path root = fs::temp_directory_path() / "stridula-bench-year";
    fs::remove_all(root);
    fs::create_directories(root);
    if (!CREATEPROJECT(st, {root.string() + "/", "Year", "", ""})) return std::vector<std::string>{};
    std::vector<std::string> names;
    const TWH wh = canonicalWaveHeader(1, 1, 1, 16, 3600);  // one hour at 1 frame per second
    for (int h = 0; h < kHours; ++h) {
      const std::string name = "h" + std::to_string(h) + ".wav";
      const std::string path = st.GPR.WAVEDIR.str() + name;
      if (!INITWAVEFILE(path, wh)) return std::vector<std::string>{};
      const auto end = fromDateTime(kJan1 + (h + 1) / 24.0);
      const timespec t{std::chrono::system_clock::to_time_t(end), 0};
      const timespec times[2] = {t, t};
      utimensat(AT_FDCWD, path.c_str(), times, 0);
      names.push_back(name);
    }
    return names;
  }();
  if (waves.size() != static_cast<std::size_t>(kHours)) {
    state.SkipWithError("cannot write the recordings");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(RECORDINGTIMES2CSV(st, state.range(0), waves, st.GPR.EXPORTDIR.str() + "Times/"));
}
BENCHMARK(BM_RecordingTimesCommandOfAYear)->Arg(60'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
