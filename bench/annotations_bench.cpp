// The annotations window's list at the size surveys reach: a terminal-
// annotation table of 100,000 rows read into the list (OPENSRLIST), shown
// in the window's table view (first screen painted), scrolled to its end and
// painted, sorted by Similarity, and filtered by recording.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "annotations_window.h"
#include "database/annotation_table_model.h"
#include "ui/ui.h"

using namespace stridula;
namespace fs = std::filesystem;

namespace {

constexpr int kRows = 100000;

const std::string& tablePath() {
  static const std::string path = [] {
    const fs::path p = fs::temp_directory_path() / "stridula-bench-annotations.csv";
    std::ofstream out(p, std::ios::binary);
    out << "\"Soundfile\",\"Channel\",\"Classifier\",\"Similarity\",\"Left Smp\",\"Width Smp\",\"Top Hz\",\"Height "
           "Hz\"\r\n";
    for (int i = 0; i < kRows; ++i) {
      char line[200];
      std::snprintf(
          line, sizeof line,
          "\"Site %d\\\\Night %04d.wav\",\"1\",\"Calls\\\\Call %d.trm\",%.15f,\"%d\",\"4896\",\"%d\",\"%d\"\r\n", i % 7,
          i % 500, i % 12, (i * 7919 % 10007) / 10007.0, i * 1000, 2000 + i % 9000, 500 + i % 3000);
      out << line;
    }
    return p.string();
  }();
  return path;
}

void BM_OpenTable(benchmark::State& state) {
  NullUI ui;
  tablePath();  // written before the clock runs
  for (auto _ : state) {
    AnnotationTable t;
    if (!OPENSRLIST(ui, tablePath(), t)) state.SkipWithError("the table did not open");
    benchmark::DoNotOptimize(t.rows.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OpenTable)->Unit(benchmark::kMillisecond);

// The window's list over a model, shown at a usual size.
void showList(QTableView& view, app::AnnotationListModel& model) {
  view.verticalHeader()->hide();
  view.setModel(&model);
  view.resize(1000, 600);
  view.show();
}

// Reading the table and putting its first screen on the window's list.
void BM_OpenAndShow(benchmark::State& state) {
  NullUI ui;
  for (auto _ : state) {
    AnnotationTable t;
    OPENSRLIST(ui, tablePath(), t);
    app::AnnotationListModel model(t);
    QTableView view;
    showList(view, model);
    benchmark::DoNotOptimize(view.grab());
  }
}
BENCHMARK(BM_OpenAndShow)->Unit(benchmark::kMillisecond);

// One jump from the top to the end of the list and a paint: what a drag of
// the scroll bar costs.
void BM_ScrollToEnd(benchmark::State& state) {
  NullUI ui;
  AnnotationTable t;
  OPENSRLIST(ui, tablePath(), t);
  app::AnnotationListModel model(t);
  QTableView view;
  showList(view, model);
  view.grab();
  bool end = false;
  for (auto _ : state) {
    end = !end;
    view.verticalScrollBar()->setValue(end ? view.verticalScrollBar()->maximum() : 0);
    benchmark::DoNotOptimize(view.grab());
  }
}
BENCHMARK(BM_ScrollToEnd)->Unit(benchmark::kMillisecond);

void BM_SortBySimilarity(benchmark::State& state) {
  NullUI ui;
  AnnotationTable t;
  OPENSRLIST(ui, tablePath(), t);
  bool descending = false;
  for (auto _ : state) {
    descending = !descending;
    SORTSRLV(ui, t, 4, descending);
  }
}
BENCHMARK(BM_SortBySimilarity)->Unit(benchmark::kMillisecond);

void BM_FilterByRecording(benchmark::State& state) {
  NullUI ui;
  AnnotationTable opened;
  OPENSRLIST(ui, tablePath(), opened);
  AnnotationFilter f;
  f.wavLike = "Site 3";
  for (auto _ : state) {
    state.PauseTiming();
    AnnotationTable t = opened;
    state.ResumeTiming();
    APPLYFILTER(ui, t, f);
    benchmark::DoNotOptimize(t.rows.size());
  }
}
BENCHMARK(BM_FilterByRecording)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
