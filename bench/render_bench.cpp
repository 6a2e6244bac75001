// Interactive redraw of the visualization: one step right or one zoom in/out
// on a 2-second view at the default parameters, from the navigation command
// to the composed picture (matrix recomputed, rendered, graph, grid, scales,
// palette bar and strips), as the main window does on a key press.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <filesystem>

#include "audio/wave_access.h"
#include "demo/demo_project.h"
#include "render/visualization_display.h"
#include "view/navigation.h"

using namespace stridula;
namespace fs = std::filesystem;

namespace {

struct Fixture {
  NullUI ui;
  AppState st{ui};
  fs::path folder = fs::temp_directory_path() / "stridula-bench-render";
  std::unique_ptr<render::VisualizationDisplay> display;

  Fixture() {
    fs::create_directories(folder);
    const auto scape = demoSoundscapes().front();
    const TWH wh = canonicalWaveHeader(1, 48000, 1, 16, static_cast<std::int64_t>(scape.samples.size()));
    const std::string path = (folder / "scape.wav").string();
    INITWAVEFILE(path, wh);
    WRITEFULLTRACK(ui, path, scape.samples, 1, wh);
    st.GPR.WAVEDIR = folder.string() + "/";
    display = std::make_unique<render::VisualizationDisplay>(st);
    display->openRecording("scape.wav");  // the default two-second view
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_StepRedraw(benchmark::State& state) {
  auto& f = fixture();
  f.display->openRecording("scape.wav");
  for (auto _ : state) {
    TCH& ch = f.st.GCUE->CH;
    if (MSR(ch, f.st.geometry) != NavResult::Changed) ch.T1 = 0;
    f.display->SHOWCUE();
    benchmark::DoNotOptimize(f.display->layers().IMG.constBits());
  }
  state.counters["columns"] = static_cast<double>(f.st.GTFA.size());
}
BENCHMARK(BM_StepRedraw)->Unit(benchmark::kMillisecond);

void BM_ZoomRedraw(benchmark::State& state) {
  auto& f = fixture();
  f.display->openRecording("scape.wav");
  bool in = true;
  for (auto _ : state) {
    TCH& ch = f.st.GCUE->CH;
    in ? ZIX(ch, f.st.geometry) : ZOX(ch, f.st.geometry);
    in = !in;
    f.display->SHOWCUE();
    benchmark::DoNotOptimize(f.display->layers().IMG.constBits());
  }
}
BENCHMARK(BM_ZoomRedraw)->Unit(benchmark::kMillisecond);

// A palette change: the same matrix rendered and composed again.
void BM_RerenderOnly(benchmark::State& state) {
  auto& f = fixture();
  f.display->openRecording("scape.wav");
  for (auto _ : state) {
    f.st.GCUE->CH.CSC = f.st.GCUE->CH.CSC == 1.0 ? 2.0 : 1.0;
    f.display->SHOWCUE();
  }
}
BENCHMARK(BM_RerenderOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
