// Pixel rules of the render library: cell colours and inversion, lines that
// refuse to clip, empty graphs, the flip and crop of the composition, the
// navigation strip's minimum mark and the undrawn whole selection.
#include <QGuiApplication>
#include <QTest>

#include "drawing.h"
#include "palette/palette.h"
#include "scales.h"
#include "util/numformat.h"
#include "view/channel_ops.h"
#include "view_layers.h"

using namespace stridula;
using namespace stridula::render;

namespace {

// Builds a decibel-scaled DFT channel on the RGB3 palette. The flag lets cellColours check one
// value with and without inversion, and timeReadoutNamesItsUnit starts from the plain one and adds
// its own timing.
TCH dbChannel(bool inverted) {
  TCH ch;
  ch.MODE = "DFT";
  ch.LILO = 3;  // dB, full value 140
  ch.CSC = 1;
  ch.ECP = ECP_RGB3();
  ch.ECP.INV = inverted;
  return ch;
}

// A 200 by 100 picture after a 100-pixel left strip, so image x is GX0 plus the picture column;
// the strips match the picture's width and height, and the graph below is 60 rows high.
Geometry smallGeometry() {
  Geometry g;
  g.GX = 200;
  g.GY = 100;
  g.GX0 = g.GYSW = 100;
  g.GXSW = g.GX;
  g.GYSH = g.GY;
  g.GXSH = 25;
  g.GGH = 60;
  return g;
}

// Masks off alpha so only RGB is compared; an empty image counts as white.
bool allWhite(const QImage& img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return false;
  return true;
}

}  // namespace

// Each slot checks one pixel or text rule of the render library against values worked out by hand;
// each data-driven slot takes its rows from the matching _data slot.
class RenderTest : public QObject {
  Q_OBJECT
 private slots:
  void cellColours_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<uint>("colour");
    QTest::newRow("70 dB") << 70.0f << false << 0x37FF64u;  // (55, 255, 100)
    // Inversion complements each channel of the 70 dB colour (55, 255, 100): 255 - 55 = 0xC8, 255
    // - 255 = 0 and 255 - 100 = 0x9B.
    QTest::newRow("70 dB inverted") << 70.0f << true << 0xC8009Bu;
    QTest::newRow("zero is black") << 0.0f << false << 0x000000u;
    QTest::newRow("negative is black") << -3.0f << false << 0x000000u;
    // Values at or below zero become black first, and inversion then turns that black into white.
    QTest::newRow("black before inversion") << 0.0f << true << 0xFFFFFFu;
    QTest::newRow("top of the scale") << 139.9f << false << 0x2D0000u;  // index 1023 -> (45,0,0)
  }
  void cellColours() {
    QFETCH(float, value);
    QFETCH(bool, inverted);
    QFETCH(uint, colour);
    // One column of two cells gives a 1 by 2 bitmap; only row 0 is compared, with alpha masked
    // off.
    const TSINGLEAA a{{value, 1.0f}};
    const QImage bmp = SINGLEAA2BMP(a, dbChannel(inverted));
    QCOMPARE(bmp.size(), QSize(1, 2));
    QCOMPARE(bmp.pixel(0, 0) & 0xFFFFFF, colour);
  }

  void captionContrastsWithItsButton_data() {
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("caption");
    QTest::newRow("black") << "#000000"
                           << "#ffffff";
    QTest::newRow("white") << "#ffffff"
                           << "#000000";
    QTest::newRow("red") << "#ff0000"
                         << "#000000";
    QTest::newRow("fuchsia") << "#ff00ff"
                             << "#000000";
    QTest::newRow("aqua") << "#00ffff"
                          << "#000000";
    QTest::newRow("silver") << "#c0c0c0"
                            << "#000000";
    // Full red takes a black caption but full blue a white one, so the choice does not treat the
    // three channels equally.
    QTest::newRow("blue") << "#0000ff"
                          << "#ffffff";
    QTest::newRow("navy") << "#000080"
                          << "#ffffff";
    QTest::newRow("dark green") << "#008000"
                                << "#ffffff";
  }
  void captionContrastsWithItsButton() {
    QFETCH(QString, background);
    QFETCH(QString, caption);
    QCOMPARE(captionColourOn(QColor(background)).name(), caption);
  }

  void timeReadoutNamesItsUnit_data() {
    QTest::addColumn<int>("xScale");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("unit");
    // matrix column 100 of 200 over frames 48,000 .. 144,000 at 48 kHz: frame 96,000
    QTest::newRow("ms local") << 0 << "1000.00"
                              << "ms local";
    QTest::newRow("ms global") << 1 << "2000.00"
                               << "ms global";
    QTest::newRow("samples local") << 2 << "48,000"
                                   << "samples local";
    QTest::newRow("samples global") << 3 << "96,000"
                                    << "samples global";
  }
  void timeReadoutNamesItsUnit() {
    QFETCH(int, xScale);
    QFETCH(QString, value);
    QFETCH(QString, unit);
    TCH ch = dbChannel(false);
    ch.WH.SPS = 48000;
    ch.T1 = 48000;
    ch.DT = 96000;
    ch.SDT = 480;
    const Geometry g = smallGeometry();
    // Column 100 of 200 over DT 96,000 from T1 48,000 is frame 48,000 + 48,000 = 96,000: global
    // shows 96,000 samples or 2000 ms, and local is 48,000 samples past T1, or 1000 ms at 48 kHz.
    const auto [shown, named] = X2TSTR(g.GX0 + 100, ch, g, xScale);  // image x, left strip included
    QCOMPARE(QString::fromStdString(shown), value);
    QCOMPARE(QString::fromStdString(named), unit);
  }

  void linesDoNotClip() {
    QImage img(10, 10, QImage::Format_RGB32);
    CLEARBMP(img);
    SETXLINECOL(2, 11, 3, qRgb(255, 0, 0), img);   // beyond the width: nothing
    SETYLINECOL(4, -1, 5, qRgb(255, 0, 0), img);   // above the top: nothing
    SETXLINECOL(0, 10, 10, qRgb(255, 0, 0), img);  // below the bottom: nothing
    QVERIFY(allWhite(img));
    // An end of 10 on a 10-wide image is accepted and reaches column 9, while an end of 11 drew
    // nothing at all, so a line past the edge is dropped whole rather than shortened.
    SETXLINECOL(2, 10, 3, qRgb(255, 0, 0), img);
    QCOMPARE(img.pixel(2, 3) & 0xFFFFFF, 0xFF0000u);
    QCOMPARE(img.pixel(9, 3) & 0xFFFFFF, 0xFF0000u);
    QCOMPARE(img.pixel(1, 3) & 0xFFFFFF, 0xFFFFFFu);
  }

  void graphOfSilenceDrawsNothing() {
    QImage img(50, 60, QImage::Format_RGB32);
    CLEARBMP(img);
    const TSINGLEAA silent(50, TSINGLEA(3, 0.0f));
    TEA2GBMP0(silent, 1, Qt::red, 140, 60, img);
    QVERIFY(allWhite(img));
    TSINGLEAA loud = silent;
    // 70 is half of the full value 140 passed below, so cell 1 is drawn at half of the 60-row
    // height.
    for (auto& c : loud) c[1] = 70;
    TEA2GBMP0(loud, 1, Qt::red, 140, 60, img);
    QCOMPARE(img.pixel(25, 30) & 0xFFFFFF, 0xFF0000u);  // half scale at half height
  }

  // Distances over the view's columns: each position at round(i * r) + w/2
  // as its similarity, the columns between repeating the one before, the
  // best similarity kept where positions share a column.
  void distancesSpreadOverTheColumns() {
    TSINGLEAA m(20, TSINGLEA(3, 0.0f));
    SA2TEA0(1, 4, {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2}, m);  // o = 2, n = 16, r = 2
    const float want[20] = {0,    0,    0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.4f, 0.4f,
                            0.5f, 0.5f, 0.6f, 0.6f, 0.7f, 0,    0,    0,    0,    0};
    // The first argument picks the cell written: cell 1 gets one minus each similarity, so 0.9
    // gives 0.1 in columns 2 and 3 with r = 2, while cell 0 stays zero.
    for (int c = 0; c < 20; ++c) {
      QVERIFY2(std::abs(m[c][1] - want[c]) < 1e-6, qPrintable(QString::number(c)));
      QCOMPARE(m[c][0], 0.0f);
    }
    TSINGLEAA shared(6, TSINGLEA(3, 0.0f));
    SA2TEA0(0, 0, {0.7, 0.2, 0.9, 0.6}, shared);  // r = 1.5: position 0 -> column 0 (skipped), 1 -> 2, 2 -> 3, 3 -> 4
    QCOMPARE(shared[3][0], static_cast<float>(1 - 0.9));
    QCOMPARE(shared[4][0], static_cast<float>(1 - 0.6));
    TSINGLEAA same(6, TSINGLEA(3, 0.0f));
    SA2TEA0(0, 0, {0.9, 0.9, 0.8, 0.1, 0.9, 0.9, 0.9, 0.9}, same);  // r = 0.75: positions 2 and 3 share column 2
    QCOMPARE(same[2][0], static_cast<float>(1 - 0.1));

    Geometry g = smallGeometry();
    QImage gbmp(g.GX, g.GGH, QImage::Format_RGB32);
    TCH view;
    view.SDT = 10;
    // Arrays shorter than the view's GX columns are refused with false; the next call gives a full
    // 200-entry array, which draws.
    QVERIFY(!DRAWSA(gbmp, {0.5}, {0.5}, {0.5}, 10, 10, 0.25, view, g));
    const TDOUBLEA isa(static_cast<std::size_t>(g.GX), 0.1);
    QVERIFY(DRAWSA(gbmp, isa, isa, isa, 10, 10, 0.25, view, g));
    // A threshold of 0.25 on a 60-row graph puts the black line at row round(15.0) = 15.
    const int y = static_cast<int>(roundEven(g.GGH * 0.25));
    QCOMPARE(gbmp.pixel(g.GX / 2, y) & 0xFFFFFF, 0u);  // the threshold line
  }

  void compositionFlipsAndCropsTheBand() {
    const Geometry g = smallGeometry();
    LayerSet ilu;
    INITILU(ilu, g);
    // a matrix of 256 bins whose row b has the colour b: rows 64..255 are shown
    ilu.MBMP = QImage(4, 256, QImage::Format_RGB32);
    for (int b = 0; b < 256; ++b)
      for (int x = 0; x < 4; ++x) ilu.MBMP.setPixel(x, b, qRgb(b, 0, 0));
    TCH ch;
    ch.LFB = 64;
    ch.HFB = 256;  // F2 = FMAX: the top row shows bin BMAX - 1
    ILUBMPS2IBMP(ilu, ch, g);
    // The band is flipped so the highest shown bin, 255, lands in the top row.
    QCOMPARE(qRed(ilu.IBMP.pixel(0, 0)), 255);
    // The bottom row shows bin 64 + 192 / 100 = 65 in integer arithmetic.
    QCOMPARE(qRed(ilu.IBMP.pixel(g.GX - 1, g.GY - 1)), 64 + (256 - 64) / g.GY);
    // Row 50 shows bin 255 - 50 * 192 / 100 = 255 - 96 = 159.
    QCOMPARE(qRed(ilu.IBMP.pixel(10, g.GY / 2)), 255 - (g.GY / 2) * (256 - 64) / g.GY);
  }

  // The picture and its two strips take the window's picture area: as large
  // as fits, in steps of ten pixels, never below the smallest picture.
  void geometryFollowsThePictureArea() {
    const Geometry screen = computeGeometry(1920, 1080, 96, 96);
    struct Case {
      int width, height, gx, gy;
    };
    // the strips are 10 px, GX0 = 100, GXSH = 25, GGH = 200
    for (const Case& c : {Case{1520, 935, 1410, 700}, Case{874, 604, 760, 360}, Case{879, 609, 760, 370},
                          Case{100, 100, kMinPictureX, kMinPictureY}}) {
      // Each case takes off 110 px of width (GX0 and a strip) and 235 px of height (GGH, GXSH and
      // a strip), then rounds down to tens: 874 - 110 = 764 gives 760, and 609 - 235 = 374 gives
      // 370.
      const Geometry g = geometryForArea(screen, c.width, c.height);
      QCOMPARE(g.GX, c.gx);
      QCOMPARE(g.GY, c.gy);
      QCOMPARE(g.GXSW, g.GX);
      QCOMPARE(g.GYSH, g.GY);
      QCOMPARE(g.GX0, screen.GX0);
      QCOMPARE(g.GGH, screen.GGH);
      LayerSet ilu;
      INITILU(ilu, g);
      const QSize used = areaForGeometry(g);
      QCOMPARE(used, QSize(ilu.IMG.width() + ilu.PNIY.width(), ilu.PNIX.height() + ilu.IMG.height()));
      // The fit check is skipped for the smallest picture, which is larger than the 100 by 100
      // area it was asked for.
      if (c.gx > kMinPictureX) {
        QVERIFY(used.width() <= c.width && used.width() + 10 > c.width);
        QVERIFY(used.height() <= c.height && used.height() + 10 > c.height);
      }
    }
  }

  void stripMarkIsAtLeastThreePixels() {
    const Geometry g = smallGeometry();
    LayerSet ilu;
    INITILU(ilu, g);
    TCH ch;
    // A 512-frame view in an hour of audio, and a 10 Hz band out of 24 kHz, would each mark well
    // under a pixel on the strips, so both marks are widened to their minimum.
    ch.WH.DCSIZE = 48000LL * 3600;  // an hour
    ch.WH.FMAX = 24000;
    ch.T1 = 48000LL * 1800;
    ch.DT = 512;
    ch.F1 = 1000;
    ch.F2 = 1010;
    PLOTNIMGS(ilu, ch, g);
    int marked = 0;
    // Counts pure blue pixels along row 0 of the horizontal strip; the next loop does the same
    // down column 0 of the vertical strip.
    for (int x = 0; x < ilu.PNIX.width(); ++x) marked += (ilu.PNIX.pixel(x, 0) & 0xFFFFFF) == 0x0000FF;
    QCOMPARE(marked, 3);
    int rows = 0;
    for (int y = 0; y < ilu.PNIY.height(); ++y) rows += (ilu.PNIY.pixel(0, y) & 0xFFFFFF) == 0x0000FF;
    QCOMPARE(rows, 3);
  }

  void wholeSelectionIsNotDrawn() {
    const Geometry g = smallGeometry();
    LayerSet ilu;
    INITILU(ilu, g);
    QImage img(g.GX0 + g.GX, g.GY, QImage::Format_RGB32);
    CLEARBMP(img);
    // The selection as INITILU leaves it draws nothing; once its left edge SX1 moves to image
    // column GX0 + 20, that column shows red at row 50.
    SHOWSELECTION(ilu, g, img);
    QVERIFY(allWhite(img));
    ilu.sel.SX1 = g.GX0 + 20;
    SHOWSELECTION(ilu, g, img);
    QCOMPARE(img.pixel(g.GX0 + 20, 50) & 0xFFFFFF, 0xFF0000u);
  }
};

// Supplies main, creating the Qt application that QImage and QColor need before any slot runs.
QTEST_MAIN(RenderTest)
#include "render_test.moc"
