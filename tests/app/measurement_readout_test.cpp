// The measurement read-outs in the real window on the demo project (offscreen
// platform): the visualization's memo lists the measurement of the whole view
// and the view shows its markers; the terminal editor's memo measures the
// open model and lists its statistics, and its picture shows the markers.
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>

#include "analytics/measurement_readout.h"
#include "analytics/measurements.h"
#include "coords/coords.h"
#include "demo_window.h"
#include "render/measurement_markers.h"
#include "terminal_page.h"
#include "terminals/terminal_lifecycle.h"
#include "visualization_page.h"

using namespace stridula;

namespace {

constexpr QRgb kAqua = 0x00FFFF, kFuchsia = 0xFF00FF, kWhite = 0xFFFFFF;

QString joined(const std::vector<std::string>& lines) {
  QStringList l;
  for (const auto& s : lines) l << QString::fromStdString(s);
  return l.join('\n');
}

}  // namespace

class MeasurementReadoutTest : public QObject {
  Q_OBJECT

 private:
  testing::DemoWindow<> demo_;
  std::unique_ptr<AppState>& st_ = demo_.st;
  std::unique_ptr<app::MainWindow>& w_ = demo_.w;

  app::VisualizationPage* page() { return w_->visualizationPage(); }
  app::TerminalPage* editor() { return w_->terminalPage(); }
  const Geometry& g() { return st_->geometry; }
  QRgb rgbAt(const QImage& img, QPoint p) { return img.pixel(g().GX0 + p.x(), p.y()) & 0xFFFFFF; }
  void redraw() {
    page()->display().SHOWCUE();
    page()->display().waitForPicture();
  }
  // The measurement of the shown view as the engine makes it from a matrix
  // computed afresh for the shown parameters.
  TMES measuredAfresh() {
    const TCH& ch = page()->display().shownParameters();
    const TSINGLEAA fresh = measureMatrix(*st_, ch);
    return GENMES(*st_, {0, static_cast<std::int32_t>(fresh.size()), ch.LFB, ch.HFB}, 0, ch.WH.SPS, ch.ROOT.str(),
                  st_->GCUE->NAME, fresh, ch);
  }

 private slots:
  void initTestCase() {
    QVERIFY(demo_.start(QSize(1500, 900)));
    QVERIFY(w_->openProject(demo_.srp));
    QVERIFY(page()->display().OPENCUEDYNA("Meadow Crickets.vis"));
    page()->display().waitForPicture();
  }

  // After each display the memo lists the measurement of the whole view,
  // equal to the engine's measurement of the same view; it follows the view.
  void memoListsTheMeasurementOfTheView() {
    for (int step = 0; step < 2; ++step) {
      const TMES expected = measuredAfresh();
      QVERIFY(expected.PEAKE > 0 && expected.DF > 0);  // the crickets call in the view
      QCOMPARE(page()->memo()->toPlainText(), joined(SHOWMES(expected, st_->GCUE->CH)));
      QVERIFY(page()->memo()->toPlainText().contains("Pitch (Hz): "));
      st_->GCUE->CH.T1 += st_->GCUE->CH.DT / 2;
      redraw();
    }
    st_->GCUE->CH.T1 = 0;
    redraw();
  }

  // With "Show Markers" ticked the view shows the peak and the extremes at
  // their pixels in the marker colour; unticked, none; the colour follows
  // the option "Markers".
  void markersOnTheView() {
    QVERIFY(page()->display().measurement());
    const TMES m = *page()->display().measurement();
    const TCH& ch = page()->display().shownParameters();
    const QPoint peak = render::markerPoint(m.PEAKT, m.PEAKFQ, ch, g());
    const QPoint left = render::markerPoint(m.LT, m.LF, ch, g());
    const QPoint top = render::markerPoint(m.TT, m.TF, ch, g());
    const QPoint arm(8, 0), up(0, -9);
    const QImage& img = page()->display().layers().IMG;
    QCOMPARE(rgbAt(img, peak), kWhite);
    QCOMPARE(rgbAt(img, peak + arm), kAqua);
    QCOMPARE(rgbAt(img, peak - arm), kAqua);
    QCOMPARE(rgbAt(img, left), kWhite);
    QCOMPARE(rgbAt(img, left + QPoint(0, 5)), kAqua);
    QCOMPARE(rgbAt(img, top + up), kAqua);

    QVERIFY(st_->options().set("CBMark", "FALSE"));
    page()->display().ILUALL2SCREEN();
    QVERIFY(rgbAt(img, peak + arm) != kAqua);
    QVERIFY(rgbAt(img, left + QPoint(0, 5)) != kAqua);
    QVERIFY(rgbAt(img, top + up) != kAqua);

    QVERIFY(st_->options().set("CBMark", "TRUE"));
    QVERIFY(st_->options().set("PMark", "#FF00FF"));
    redraw();
    QCOMPARE(rgbAt(img, peak + arm), kFuchsia);
    QVERIFY(st_->options().set("PMark", "#00FFFF"));
    redraw();
  }

  // The terminal editor's memo: the measurement of the inside of the model's
  // rectangle M, then the statistics; the markers on the model's picture.
  void terminalMemoAndMarkers() {
    QVERIFY(editor()->openTerminal("Crickets\\Chirp.trm"));
    const TMODEL& model = *st_->GTMA;
    const TMH& mh = model.MH;
    const TMES expected = GENMES(*st_, {mh.ML + 1, mh.MR, mh.MB, mh.MT}, 0, model.CH.WH.SPS, model.CH.ROOT.str(),
                                 model.NAME, model.MA, model.CH);
    QVERIFY(expected.PEAKE > 0);
    std::vector<std::string> lines = SHOWMES(expected, model.CH);
    for (const auto& s : TMAMES(*st_)) lines.push_back(s);
    const QString memo = editor()->memo()->toPlainText();
    QCOMPARE(memo, joined(lines));
    QVERIFY(memo.startsWith("Item: Crickets\\Chirp.trm\n"));
    QVERIFY(memo.contains("Positive data pts: "));

    const QImage& img = editor()->layers().IMG;
    const QPoint peak = render::markerPoint(expected.PEAKT, expected.PEAKFQ, model.CH, g());
    QCOMPARE(rgbAt(img, peak), kWhite);
    QCOMPARE(rgbAt(img, peak + QPoint(0, 8)), kAqua);

    CLOSETMA(*st_, editor()->hooks());
    QVERIFY(editor()->memo()->toPlainText().isEmpty());
  }

  void cleanupTestCase() {
    w_.reset();
    st_.reset();
  }
};

QTEST_MAIN(MeasurementReadoutTest)
#include "measurement_readout_test.moc"
