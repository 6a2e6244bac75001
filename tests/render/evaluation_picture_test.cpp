// The precision-recall picture: a point per threshold where its recall and
// precision put it, the suggested one ringed in red.
#include <QGuiApplication>
#include <QTest>

#include "evaluation_picture.h"

using namespace stridula;

class EvaluationPictureTest : public QObject {
  Q_OBJECT
 private slots:
  void pointsWhereTheirFiguresPutThem() {
    std::vector<EvaluationRow> rows(3);
    rows[0].threshold = 0.05, rows[0].score.recall = 0.5, rows[0].score.precision = 1.0;
    rows[1].threshold = 0.1, rows[1].score.recall = 1.0, rows[1].score.precision = 0.8, rows[1].score.f1 = 0.89;
    rows[2].threshold = 0.2, rows[2].score.recall = 1.0, rows[2].score.precision = 0.25;
    const QImage img = render::precisionRecallPicture("a.trm", rows, 0.1);
    QCOMPARE(img.size(), QSize(640, 520));
    // the plot spans x 70 .. 490 for recall 0 .. 1 and y 460 .. 40 for precision 0 .. 1
    const auto blue = [&](double recall, double precision) {
      const QColor c = img.pixelColor(qRound(70 + recall * 420), qRound(40 + (1 - precision) * 420));
      return c.blue() > 120 && c.red() < 60 && c.green() < 60;
    };
    QVERIFY(blue(0.5, 1.0));
    QVERIFY(blue(1.0, 0.25));
    // the red ring 8 pixels around the suggested point (recall 1, precision 0.8)
    int red = 0;
    for (int dx = -10; dx <= 10; ++dx)
      for (int dy = -10; dy <= 10; ++dy) {
        const QColor c = img.pixelColor(490 + dx, qRound(40 + 0.2 * 420) + dy);
        red += c.red() > 150 && c.green() < 80 && c.blue() < 80;
      }
    QVERIFY2(red > 20, qPrintable(QString::number(red)));
    // nothing red elsewhere in the plot's lower half
    int stray = 0;
    for (int y = 300; y < 455; ++y)
      for (int x = 75; x < 400; ++x) {
        const QColor c = img.pixelColor(x, y);
        stray += c.red() > 150 && c.green() < 80 && c.blue() < 80;
      }
    QCOMPARE(stray, 0);
  }
};

QTEST_MAIN(EvaluationPictureTest)
#include "evaluation_picture_test.moc"
