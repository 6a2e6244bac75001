// The scatter picture: its size, frame and corner ticks, a count drawn where
// its cell lies in its level's colour and nothing else in the plot, the
// legend and caption, and the BMP with its PNG beside it.
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include "palette/palette.h"
#include "scatter_picture.h"

using namespace stridula;
using namespace stridula::render;

namespace {

// One cell (128, 128) holding 100 items: CMAX 100, levels of 2 items.
ScatterPlot onePoint() {
  ScatterPlot plot;
  plot.x = Quantity::Bandwidth;
  plot.y = Quantity::TopFrequency;
  plot.xr = {0, 4000, 4000};
  plot.yr = {0, 8000, 8000};
  plot.counts[128 * kScatterCells + 128] = 100;
  return plot;
}

bool white(QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; }

// Whether a pixel of exactly colour c lies in the rectangle.
bool hasColour(const QImage& img, const QRect& r, const Rgb& c) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == c.packed()) return true;
  return false;
}

}  // namespace

class ScatterPictureTest : public QObject {
  Q_OBJECT

 private slots:
  void frameTicksAndSize() {
    const QImage img = scatterPicture(onePoint());
    QCOMPARE(img.size(), QSize(610, 580));
    for (const QPoint p : {QPoint(30, 300), QPoint(551, 300), QPoint(300, 30), QPoint(300, 551)})
      QCOMPARE(img.pixel(p) & 0xFFFFFF, 0u);
    // Ticks of 15 pixels outward from the corners.
    for (const QPoint p : {QPoint(20, 30), QPoint(30, 20), QPoint(560, 30), QPoint(550, 20), QPoint(20, 550),
                           QPoint(30, 560), QPoint(560, 550), QPoint(550, 560)})
      QCOMPARE(img.pixel(p) & 0xFFFFFF, 0u);
    QVERIFY(white(img.pixel(10, 10)));
  }

  void theCountLiesOnItsCellInItsLevelsColour() {
    const QImage img = scatterPicture(onePoint());
    // Cell (128, 128) is drawn at (128, 126) of the 276-pixel plot, scaled
    // into (31, 30)-(550, 550): about (272, 267) and a few glyphs right and down.
    const QRect expected(262, 257, 80, 50);
    bool any = false;
    for (int y = 32; y < 549; ++y)
      for (int x = 32; x < 549; ++x) {
        if (white(img.pixel(x, y))) continue;
        any = true;
        QVERIFY2(expected.contains(x, y), qPrintable(QString("ink at %1, %2").arg(x).arg(y)));
      }
    QVERIFY(any);
    QVERIFY(hasColour(img, expected, CVDIST(50)));
  }

  void legendAndCaption() {
    const QImage img = scatterPicture(onePoint());
    // Every second level up to 48 steps: the highest, 96, at y = 538 - 480.
    QVERIFY(hasColour(img, QRect(560, 58, 45, 18), CVDIST(48)));
    QVERIFY(hasColour(img, QRect(560, 518, 45, 18), CVDIST(2)));
    bool caption = false;
    for (int x = 100; x < 480 && !caption; ++x)
      for (int y = 562; y < 578 && !caption; ++y) caption = !white(img.pixel(x, y));
    QVERIFY(caption);
  }

  void savedAsBmpWithAPngBeside() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("Bandwidth vs TopFrequency.bmp").toStdString();
    QVERIFY(GENSCATTERBMP(onePoint(), path));
    QFile bmp(QString::fromStdString(path));
    QVERIFY(bmp.open(QIODevice::ReadOnly));
    QCOMPARE(bmp.read(2), QByteArray("BM"));
    QCOMPARE(QImage(dir.filePath("Bandwidth vs TopFrequency.png")).size(), QSize(610, 580));
  }
};

QTEST_MAIN(ScatterPictureTest)
#include "scatter_picture_test.moc"
