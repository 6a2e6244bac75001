// The exported picture: sizes, the matrix area copied or stretched into the
// plot and nothing else there, captions that are really drawn where they
// belong, the grid, the mark, and saving as BMP or PNG.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "picture_export.h"

using namespace stridula;
using namespace stridula::render;

namespace {

// Filled through QColor::fromRgb, so the zero alpha byte is dropped and the pixels read back as
// opaque green; a pixel of it inside the plot differs from both halves in pictureSizes and fails
// that test.
constexpr QRgb kStrip = 0x00FF00;  // below the matrix area: must never reach the plot

// The matrix area is 200 x 100 with 25 rows of scale strip and 60 rows of graph below it, which
// composedBitmap stacks into 185 rows.
Geometry smallGeometry() {
  Geometry g;
  g.GX = 200;
  g.GY = 100;
  g.GX0 = g.GYSW = 100;
  g.GXSW = g.GX;
  g.GYSH = g.GY;
  g.GXSH = 25;  // margins: 33 for the small layout, 100 for the large one
  g.GGH = 60;
  return g;
}

// A composed bitmap whose matrix area is filled by colourOf(x, y) and whose
// scale strip and graph below it are kStrip.
template <typename Colour>
QImage composedBitmap(const Geometry& g, Colour colourOf) {
  // The image is only GX wide, with no left scale strip: rows 0 .. 99 are the matrix area and rows
  // 100 .. 184 the strip and graph that the export must leave out.
  QImage img(g.GX, g.GY + g.GXSH + g.GGH, QImage::Format_RGB32);
  img.fill(QColor::fromRgb(kStrip));
  for (int y = 0; y < g.GY; ++y)
    for (int x = 0; x < g.GX; ++x) img.setPixel(x, y, colourOf(x, y));
  return img;
}

// 96000 frames at 48000 a second is 2 s over 0 .. 24000 Hz, the same values as the first
// captionTexts row ("2000.00 ms", "0 - 24000 Hz").
TCH viewChannel() {
  TCH ch;
  ch.WH.SPS = 48000;
  ch.DT = 96000;
  ch.F1 = 0;
  ch.F2 = 24000;
  return ch;
}

// Only the grid is switched off; every other field keeps its default, and the tests that need a
// mark set one themselves.
PictureOptions noGridNoMark() {
  PictureOptions o;
  o.grid = false;
  return o;
}

// dark finds the black ink of captions and arrows on a white plot; red allows for smoothed edges
// of the mark text.
bool dark(QRgb c) { return qGray(c) < 128; }
bool red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

// Bounding box and count of the pixels in area that satisfy test.
struct Ink {
  QRect box;
  int count = 0;
};
// Both ends of area are inclusive, and area must lie inside img, which is why captionsAreDrawn
// intersects its rectangles with picture.rect().
template <typename Test>
Ink inkIn(const QImage& img, const QRect& area, Test test) {
  Ink ink;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (test(img.pixel(x, y))) {
        ink.box |= QRect(x, y, 1, 1);
        ++ink.count;
      }
  return ink;
}

// An unreadable file gives an empty array, so a signature comparison fails instead of stopping the
// test.
QByteArray fileStart(const QString& path, int n) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

}  // namespace

class PictureExportTest : public QObject {
  Q_OBJECT
 private slots:
  // Size index 4 gives 233 x 133: the plot sits at column 33, row 0, with the margin on the left
  // and at the bottom, and every pixel matches the composed bitmap one for one, so nothing is
  // scaled.
  void screenSizeCopiesTheMatrixArea() {
    const Geometry g = smallGeometry();
    const QImage composed = composedBitmap(g, [](int x, int y) { return qRgb(x, (y * 7) % 256, (x * y) % 200); });
    const QImage picture = GENEBMP(composed, viewChannel(), 4, g, noGridNoMark());
    QCOMPARE(picture.size(), QSize(200 + 33, 100 + 33));
    QCOMPARE(picture.copy(33, 0, 200, 100), composed.copy(0, 0, 200, 100));
  }

  // The plot holds exactly the matrix area stretched by nearest neighbour: its
  // two halves' colours, no blend, no white, none of the strip below it, and
  // the halves meet in the middle.
  void pictureSizes_data() {
    // Indexes 9 and -1 get the same plot and margin as index 3, so any index outside 0 .. 5 falls
    // back to the largest layout.
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<QSize>("plot");
    QTest::addColumn<int>("margin");
    QTest::newRow("0: 800 x 600") << 0 << QSize(598, 500) << 33;
    QTest::newRow("1: 1024 x 768") << 1 << QSize(1024, 768) << 33;
    QTest::newRow("2: 1280 x 1024") << 2 << QSize(1280, 1024) << 100;
    QTest::newRow("3: 1600 x 1200") << 3 << QSize(1600, 1200) << 100;
    QTest::newRow("4: screen size") << 4 << QSize(200, 100) << 33;
    QTest::newRow("5") << 5 << QSize(750, 475) << 33;
    QTest::newRow("other") << 9 << QSize(1600, 1200) << 100;
    QTest::newRow("negative") << -1 << QSize(1600, 1200) << 100;
  }
  // With index 3 the plot is 1600 wide at margin 100, so the first right-half pixel on the middle
  // row should sit within 3 of column 900.
  void pictureSizes() {
    QFETCH(int, sizeIndex);
    QFETCH(QSize, plot);
    QFETCH(int, margin);
    const Geometry g = smallGeometry();
    const QRgb leftHalf = qRgb(0, 0, 200), rightHalf = qRgb(50, 50, 50);
    const QImage composed = composedBitmap(g, [&](int x, int) { return x < g.GX / 2 ? leftHalf : rightHalf; });
    const QImage picture = GENEBMP(composed, viewChannel(), sizeIndex, g, noGridNoMark());
    QCOMPARE(picture.size(), plot + QSize(margin, margin));
    const QRect plotRect(margin, 0, plot.width(), plot.height());
    const Ink foreign = inkIn(picture, plotRect, [&](QRgb c) { return c != leftHalf && c != rightHalf; });
    QCOMPARE(foreign.count, 0);
    const int row = plot.height() / 2;
    // When no right-half pixel is found, the scan stops at the picture's width and the distance
    // check then fails.
    int firstRight = margin;
    while (firstRight < picture.width() && picture.pixel(firstRight, row) != rightHalf) ++firstRight;
    QVERIFY2(std::abs(firstRight - (margin + plot.width() / 2)) <= 3, qPrintable(QString::number(firstRight)));
  }

  void captionTexts_data() {
    QTest::addColumn<double>("f1");
    QTest::addColumn<double>("f2");
    QTest::addColumn<qint64>("dt");
    QTest::addColumn<int>("sps");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("frequency");
    QTest::newRow("whole band, 2 s") << 0.0 << 24000.0 << qint64(96000) << 48000 << "2000.00 ms"
                                     << "0 - 24000 Hz";
    // 480 / 44100 s is 10.884 ms, shown as 10.88; the frequencies round halves to even, 12.5 to 12
    // and 15000.5 to 15000.
    QTest::newRow("halves round to even") << 12.5 << 15000.5 << qint64(480) << 44100 << "10.88 ms"
                                          << "12 - 15000 Hz";
    // 13.5 goes up to 14 and 999.5 to 1000, their even neighbours, and one frame at 1000 a second
    // prints as 1.00 ms.
    QTest::newRow("halves round up when odd") << 13.5 << 999.5 << qint64(1) << 1000 << "1.00 ms"
                                              << "14 - 1000 Hz";
  }
  void captionTexts() {
    QFETCH(double, f1);
    QFETCH(double, f2);
    QFETCH(qint64, dt);
    QFETCH(int, sps);
    QFETCH(QString, time);
    QFETCH(QString, frequency);
    TCH ch;
    ch.F1 = f1;
    ch.F2 = f2;
    ch.DT = dt;
    ch.WH.SPS = sps;
    const Geometry g = smallGeometry();
    std::vector<std::string> captions;
    // The optional last argument collects the caption texts in order: time first, then frequency,
    // then the mark when there is one.
    GENEBMP(composedBitmap(g, [](int, int) { return qRgb(0, 0, 0); }), ch, 0, g, noGridNoMark(), &captions);
    const std::vector<std::string> expected{time.toStdString(), frequency.toStdString()};
    QCOMPARE(captions, expected);
  }

  // The captions and arrows leave ink in the margins: the time caption
  // centred under the plot, the frequency caption upright and centred along
  // the left margin, an arrow at each end of both.
  void captionsAreDrawn_data() {
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("axisPen");
    QTest::addColumn<int>("charHeight");
    QTest::newRow("small layout") << 0 << 33 << 1 << 22;
    QTest::newRow("large layout") << 3 << 100 << 3 << 58;
  }
  void captionsAreDrawn() {
    QFETCH(int, sizeIndex);
    QFETCH(int, margin);
    QFETCH(int, axisPen);
    QFETCH(int, charHeight);
    const Geometry g = smallGeometry();
    const QImage composed = composedBitmap(g, [](int, int) { return qRgb(255, 255, 255); });
    const QImage picture = GENEBMP(composed, viewChannel(), sizeIndex, g, noGridNoMark());
    // iw and ih are the plot's size; the margin takes the left columns and the bottom rows.
    const int iw = picture.width() - margin, ih = picture.height() - margin;
    const int below = ih + axisPen;  // first row under the bottom line

    // The time caption is looked for under the middle half of the plot; being wider than tall
    // shows it is drawn horizontally.
    const Ink time = inkIn(picture, QRect(margin + iw / 4, below, iw / 2, picture.height() - below), dark);
    QVERIFY2(time.count > 50, qPrintable(QString::number(time.count)));
    QVERIFY(std::abs(time.box.center().x() - (margin + iw / 2)) <= 4);
    QVERIFY(time.box.width() > time.box.height());

    // The frequency caption is looked for in the left margin, left of the axis line, over the
    // middle half of the plot's height; being taller than wide shows it is drawn upright.
    const Ink frequency = inkIn(picture, QRect(0, ih / 4, margin - axisPen, ih / 2), dark);
    QVERIFY2(frequency.count > 50, qPrintable(QString::number(frequency.count)));
    QVERIFY(std::abs(frequency.box.center().y() - ih / 2) <= 4);
    QVERIFY(frequency.box.height() > frequency.box.width());

    // Each arrow is looked for in a square of one and a half character heights: 33 pixels for the
    // small layout and 87 for the large one.
    const int cell = charHeight * 3 / 2;
    const QRect arrowAreas[] = {
        {margin + 2, below, cell, cell},                        // time, left
        {picture.width() - cell, below, cell - axisPen, cell},  // time, right (beside the corner mark)
        {0, ih - 2 - cell, margin - axisPen, cell},             // frequency, down
        {0, axisPen, margin - axisPen, cell},                   // frequency, up (under the corner mark)
    };
    // In the small layout the time areas start at row 501 and would reach row 534, past the
    // picture's 533 rows, hence the intersection.
    for (const QRect& area : arrowAreas)
      QVERIFY2(
          inkIn(picture, area & picture.rect(), dark).count > 5,
          qPrintable(
              QString("no arrow in %1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
  }

  // Size 5 gives a 750 x 475 plot at column 33, so vertical lines at each tenth fall at 33 + 75 k,
  // for k from 1 to 9, and horizontal lines near 47.5 k.
  void gridAtTenths() {
    const Geometry g = smallGeometry();
    const QImage composed = composedBitmap(g, [](int, int) { return qRgb(0, 0, 128); });
    PictureOptions o = noGridNoMark();
    o.gridColour = QColor(255, 0, 255);
    // The alpha byte is masked off so only the RGB value decides.
    const auto gridColoured = [](QRgb c) { return (c & 0xFFFFFF) == 0xFF00FF; };
    const QRect plot(33, 0, 750, 475);  // size 5

    // Even with a grid colour set, a grid that is switched off leaves no pixel of that colour
    // anywhere.
    const QImage off = GENEBMP(composed, viewChannel(), 5, g, o);
    QCOMPARE(inkIn(off, off.rect(), gridColoured).count, 0);

    o.grid = true;
    const QImage on = GENEBMP(composed, viewChannel(), 5, g, o);
    // Row 20 and column 43 lie between grid lines, so each scan crosses the lines of the other
    // direction instead of running along one.
    const int row = 20, column = 33 + 10;  // between the lines
    QList<int> xs, ys;
    for (int x = 0; x < on.width(); ++x)
      if (gridColoured(on.pixel(x, row))) xs << x;
    for (int y = 0; y < on.height(); ++y)
      if (gridColoured(on.pixel(column, y))) ys << y;
    QCOMPARE(xs, (QList<int>{108, 183, 258, 333, 408, 483, 558, 633, 708}));
    QCOMPARE(ys.size(), 9);
    for (int i = 0; i < 9; ++i) QVERIFY(std::abs(ys[i] - (i + 1) * 47.5) <= 1);
    const Ink all = inkIn(on, on.rect(), gridColoured);
    // Every grid pixel must lie inside the plot, none in the margins.
    QVERIFY(plot.contains(all.box));
  }

  void mark_data() {
    QTest::addColumn<QString>("mark");
    QTest::newRow("empty: no mark") << "";
    QTest::newRow("text") << "Field station 7";
  }
  void mark() {
    QFETCH(QString, mark);
    const Geometry g = smallGeometry();
    const QImage composed = composedBitmap(g, [](int, int) { return qRgb(128, 128, 128); });
    PictureOptions o = noGridNoMark();
    o.mark = mark.toStdString();
    std::vector<std::string> captions;
    const QImage picture = GENEBMP(composed, viewChannel(), 1, g, o, &captions);
    const Ink ink = inkIn(picture, picture.rect(), red);
    // An empty mark draws no red and adds no third caption.
    if (mark.isEmpty()) {
      QCOMPARE(ink.count, 0);
      QCOMPARE(captions.size(), size_t(2));
      return;
    }
    QCOMPARE(captions.back(), mark.toStdString());
    QVERIFY2(ink.count > 30, qPrintable(QString::number(ink.count)));
    const int w = picture.width();
    // At size index 1 the picture is 1057 wide, so the mark's right edge must fall between columns
    // 997 and 1007, in a band 10 .. 39 rows from the top, wholly in the right half.
    QVERIFY2(ink.box.right() <= w - 50 && ink.box.right() >= w - 60, qPrintable(QString::number(ink.box.right())));
    QVERIFY(ink.box.top() >= 10 && ink.box.bottom() < 10 + 30);
    QVERIFY(ink.box.left() > w / 2);
  }

  // Default options give a silver grid that is switched on, no mark and size index 3; the mark is
  // checked only if the options accept that key.
  void optionsRead() {
    Options options;
    PictureOptions o = pictureOptionsFrom(options);
    QVERIFY(o.grid);
    QCOMPARE(o.gridColour, QColor(192, 192, 192));
    QVERIFY(o.mark.empty());
    QCOMPARE(exportSizeIndex(options), 3);

    QVERIFY(options.set("CBGrid", "FALSE"));
    QVERIFY(options.set("PGridColor", "#112233"));
    QVERIFY(options.set("CBResolution", "4"));
    o = pictureOptionsFrom(options);
    QVERIFY(!o.grid);
    QCOMPARE(o.gridColour, QColor(0x11, 0x22, 0x33));
    QCOMPARE(exportSizeIndex(options), 4);
    if (options.set("EPictureMark", "Field station 7")) QCOMPARE(pictureOptionsFrom(options).mark, "Field station 7");
  }

  // The second save must replace the first file: the header is a 24-bit BMP, it reads back as the
  // second picture, and hidden files are listed too, so a temporary file left behind would fail
  // the last check.
  void savesBmpReplacingTheFile() {
    QTemporaryDir dir;
    const Geometry g = smallGeometry();
    const QImage first =
        GENEBMP(composedBitmap(g, [](int x, int y) { return qRgb(x, y, 7); }), viewChannel(), 4, g, noGridNoMark());
    PictureOptions o;
    o.mark = "Field station 7";
    const QImage second =
        GENEBMP(composedBitmap(g, [](int x, int y) { return qRgb(y, x, 99); }), viewChannel(), 0, g, o);
    const QString path = dir.filePath("a.bmp");
    QVERIFY(savePicture(first, path.toStdString()));
    QVERIFY(savePicture(second, path.toStdString()));
    const QByteArray header = fileStart(path, 30);
    QCOMPARE(header.left(2), QByteArray("BM"));
    // In a BMP header the bits per pixel sit at byte offset 28.
    QCOMPARE(int(uchar(header[28])), 24);  // bits per pixel
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), second);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.bmp"});
  }

  // Only the last extension counts, in any case, and without one the file is a BMP; a missing
  // folder in the path is created.
  void formatByExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("signature");
    QTest::newRow("png") << "b.png" << QByteArray("\x89PNG", 4);
    QTest::newRow("PNG") << "c.Png" << QByteArray("\x89PNG", 4);
    QTest::newRow("png inside the name") << "d.png.bmp" << QByteArray("BM");
    QTest::newRow("no extension") << "e" << QByteArray("BM");
    QTest::newRow("folder created") << "new/f.png" << QByteArray("\x89PNG", 4);
  }
  void formatByExtension() {
    QFETCH(QString, name);
    QFETCH(QByteArray, signature);
    QTemporaryDir dir;
    const Geometry g = smallGeometry();
    const QImage picture =
        GENEBMP(composedBitmap(g, [](int x, int y) { return qRgb(x, y, x ^ y); }), viewChannel(), 4, g, noGridNoMark());
    const QString path = dir.filePath(name);
    QVERIFY(savePicture(picture, path.toStdString()));
    QCOMPARE(fileStart(path, signature.size()), signature);
    // Reading the file back must give the picture exactly, so both formats are stored without
    // loss.
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), picture);
  }

  // A plain file used as a folder in the path makes the save return false.
  void unwritableFolderFails() {
    QTemporaryDir dir;
    QFile file(dir.filePath("plain-file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QImage picture = GENEBMP(composedBitmap(smallGeometry(), [](int, int) { return qRgb(1, 2, 3); }),
                                   viewChannel(), 4, smallGeometry(), noGridNoMark());
    QVERIFY(!savePicture(picture, dir.filePath("plain-file/x.bmp").toStdString()));
  }
};

// QTEST_MAIN builds the application object that painting text needs and runs each private slot,
// feeding it the rows of its _data slot.
QTEST_MAIN(PictureExportTest)
#include "picture_export_test.moc"
