// The markers of a measurement over a view: each point's shape at its pixel
// with a white centre, the pitch row dotted between the left and right
// points, no frequency markers in a time-only view, only the peak without a
// qualifying cell, nothing when "Show Markers" is off, and clipping to the
// matrix area.
#include <QGuiApplication>
#include <QTest>

#include "measurement_markers.h"
#include "overlay_fixtures.h"
#include "state/options.h"

using namespace stridula;
using namespace stridula::render;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kAqua = 0xFF00FFFFu;

// The fixture's view at 1000 frames a second: 10 ms and 100 Hz a pixel, so
// (ms, Hz) lies at (ms / 10, 100 - Hz / 100).
TCH view(const char* mode) {
  TCH ch = stridula::testing::viewChannel();
  ch.MODE = mode;
  ch.WH.SPS = 1000;
  return ch;
}

// peak (50, 50), top (60, 20), bottom (70, 80), left (30, 60), right
// (150, 40), pitch row y 70.
TMES measured() {
  TMES m;
  m.PEAKE = 70, m.PEAKT = 500, m.PEAKFQ = 5000, m.PITCHFQ = 3000;
  m.TT = 600, m.TF = 8000, m.BT = 700, m.BF = 2000;
  m.LT = 300, m.LF = 4000, m.RT = 1500, m.RF = 6000;
  return m;
}

QImage blank() {
  QImage ibmp(200, 150, QImage::Format_RGB32);
  ibmp.fill(kBlack);
  return ibmp;
}

}  // namespace

class MeasurementMarkersTest : public QObject {
  Q_OBJECT

 private slots:
  void shapesAtTheMeasuredPixels_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("frequencies");
    QTest::newRow("DFT") << "DFT" << true;
    QTest::newRow("CEP") << "CEP" << true;
    QTest::newRow("TEA") << "TEA" << false;
  }
  void shapesAtTheMeasuredPixels() {
    QFETCH(QString, mode);
    QFETCH(bool, frequencies);
    const Geometry g = stridula::testing::viewGeometry();
    QImage ibmp = blank();
    DRAWMES(measured(), ibmp, view(mode.toUtf8().constData()), g, {true, kAqua});
    const auto at = [&](int x, int y) { return ibmp.pixel(x, y); };
    // the peak: white centre, cross 11 pixels each way, 5 x 5 frame
    QCOMPARE(at(50, 50), kWhite);
    QCOMPARE(at(61, 50), kAqua);
    QCOMPARE(at(62, 50), kBlack);
    QCOMPARE(at(50, 39), kAqua);
    QCOMPARE(at(50, 38), kBlack);
    QCOMPARE(at(52, 48), kAqua);
    QCOMPARE(at(53, 47), kBlack);
    // left: bar of 9 to the left, stroke of 11; right: bar to the right
    QCOMPARE(at(30, 60), kWhite);
    QCOMPARE(at(21, 60), kAqua);
    QCOMPARE(at(20, 60), kBlack);
    QCOMPARE(at(30, 55), kAqua);
    QCOMPARE(at(30, 54), kBlack);
    QCOMPARE(at(150, 40), kWhite);
    QCOMPARE(at(159, 40), kAqua);
    QCOMPARE(at(160, 40), kBlack);
    QCOMPARE(at(150, 45), kAqua);
    // top: bar of 11 and a stroke of 9 upwards; bottom: the stroke downwards;
    // the pitch row dotted from the left to the right point
    const QRgb freq = frequencies ? kAqua : kBlack;
    QCOMPARE(at(60, 20), frequencies ? kWhite : kBlack);
    QCOMPARE(at(55, 20), freq);
    QCOMPARE(at(65, 20), freq);
    QCOMPARE(at(60, 11), freq);
    QCOMPARE(at(60, 10), kBlack);
    QCOMPARE(at(70, 80), frequencies ? kWhite : kBlack);
    QCOMPARE(at(70, 89), freq);
    QCOMPARE(at(70, 90), kBlack);
    QCOMPARE(at(32, 70), freq);
    QCOMPARE(at(33, 70), kBlack);
    QCOMPARE(at(150, 70), freq);
    QCOMPARE(at(152, 70), kBlack);
  }

  // Without a positive cell only the peak is drawn; with the option off
  // nothing; points beyond the matrix area are cut at its edge.
  void peakOnlySwitchedOffAndClipped() {
    const Geometry g = stridula::testing::viewGeometry();
    TMES silent = measured();
    silent.PEAKE = 0;
    QImage ibmp = blank();
    DRAWMES(silent, ibmp, view("DFT"), g, {true, kAqua});
    QCOMPARE(ibmp.pixel(50, 50), kWhite);
    QCOMPARE(ibmp.pixel(30, 60), kBlack);
    QCOMPARE(ibmp.pixel(32, 70), kBlack);

    ibmp = blank();
    DRAWMES(measured(), ibmp, view("DFT"), g, {false, kAqua});
    QCOMPARE(ibmp, blank());

    TMES edge = measured();
    edge.LT = 0, edge.RT = 2000, edge.RF = 10000;  // x 0 and 200 (the first column beyond), y 0
    edge.BF = 500;                                 // y 95: its stroke would reach row 104
    ibmp = blank();
    DRAWMES(edge, ibmp, view("DFT"), g, {true, kAqua});
    QCOMPARE(ibmp.pixel(0, 60), kWhite);
    QCOMPARE(ibmp.pixel(0, 55), kAqua);
    QCOMPARE(ibmp.pixel(199, 0), kBlack);  // the right point lies outside: nothing reaches in
    QCOMPARE(ibmp.pixel(70, 99), kAqua);
    for (int y = g.GY; y < ibmp.height(); ++y)
      for (int x = 0; x < ibmp.width(); ++x) QCOMPARE(ibmp.pixel(x, y), kBlack);
  }

  void switchesFromTheOptions() {
    Options options;
    QCOMPARE(markerSwitchesFrom(options).shown, true);
    QCOMPARE(markerSwitchesFrom(options).colour, kAqua);
    QVERIFY(options.set("CBMark", "FALSE"));
    QVERIFY(options.set("PMark", "#FF00FF"));
    QCOMPARE(markerSwitchesFrom(options).shown, false);
    QCOMPARE(markerSwitchesFrom(options).colour, 0xFFFF00FFu);
  }
};

QTEST_MAIN(MeasurementMarkersTest)
#include "measurement_markers_test.moc"
