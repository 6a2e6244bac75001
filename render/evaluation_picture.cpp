/*
 * Draws a precision-recall chart headless into a fixed 640 x 520 image and registers the "Evaluate
 * Terminals" command, whose callback saves that chart as PNG. The command passes each terminal's
 * rows, which are plotted in the order given, and the suggested threshold, which is ringed and
 * labelled when some row has exactly that threshold.
 */
#include "evaluation_picture.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include "picture_commands.h"
#include "picture_export.h"
#include "util/numformat.h"

namespace stridula::render {

QImage precisionRecallPicture(const std::string& terminal, const std::vector<EvaluationRow>& rows, double suggested) {
  constexpr int kWidth = 640, kHeight = 520, kLeft = 70, kTop = 40, kSide = 420;
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Precision is flipped so that 1 is at the top. Recall 0.5 and precision 0.8 map to (70 + 210,
  // 40 + 84) = (280, 124).
  const auto at = [&](double recall, double precision) {
    return QPointF(kLeft + recall * kSide, kTop + (1.0 - precision) * kSide);
  };
  p.setPen(QPen(QColor(200, 200, 200), 1));
  for (int i = 1; i < 10; ++i) {
    p.drawLine(at(i / 10.0, 0), at(i / 10.0, 1));
    p.drawLine(at(0, i / 10.0), at(1, i / 10.0));
  }
  p.setPen(QPen(Qt::black, 1));
  p.drawRect(QRectF(at(0, 1), at(1, 0)));
  QFont font = p.font();
  font.setPixelSize(13);
  p.setFont(font);
  // Axis labels go at every 0.2, from 0.0 to 1.0.
  for (int i = 0; i <= 10; i += 2) {
    const QString v = QString::number(i / 10.0, 'f', 1);
    p.drawText(QRectF(at(i / 10.0, 0) + QPointF(-20, 4), QSizeF(40, 16)), Qt::AlignCenter, v);
    p.drawText(QRectF(at(0, i / 10.0) + QPointF(-44, -8), QSizeF(38, 16)), Qt::AlignRight | Qt::AlignVCenter, v);
  }
  p.drawText(QRectF(kLeft, kTop + kSide + 22, kSide, 18), Qt::AlignCenter, "Recall");
  p.save();
  // Rotating by -90 about the left margin makes "Precision" read from bottom to top.
  p.translate(18, kTop + kSide / 2.0);
  p.rotate(-90);
  p.drawText(QRectF(-kSide / 2.0, -9, kSide, 18), Qt::AlignCenter, "Precision");
  p.restore();
  p.drawText(QRectF(0, 8, kWidth, 20), Qt::AlignCenter,
             QString::fromStdString(terminal + ": precision and recall by \"Threshold\""));
  if (!rows.empty()) {
    // The path starts at the first row, so the points are joined in row order.
    QPainterPath curve(at(rows.front().score.recall, rows.front().score.precision));
    for (const EvaluationRow& r : rows) curve.lineTo(at(r.score.recall, r.score.precision));
    p.setPen(QPen(QColor(0, 0, 160), 2));
    p.drawPath(curve);
    p.setBrush(QColor(0, 0, 160));
    for (const EvaluationRow& r : rows) p.drawEllipse(at(r.score.recall, r.score.precision), 3, 3);
    for (const EvaluationRow& r : rows)
      if (r.threshold == suggested) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(200, 0, 0), 2));
        const QPointF c = at(r.score.recall, r.score.precision);
        p.drawEllipse(c, 8, 8);
        p.drawText(
            QRectF(kLeft + kSide + 10, kTop, kWidth - kLeft - kSide - 14, 80), Qt::AlignLeft | Qt::TextWordWrap,
            QString("Suggested\nThreshold %1\nF1 %2")
                .arg(QString::fromStdString(FORMATR4(r.threshold)), QString::fromStdString(FORMATR2(r.score.f1))));
        break;
      }
  }
  return img;
}

void registerEvaluationPictureCommands(CommandRegistry& registry) {
  registerEvaluationCommands(registry, [](const std::string& terminal, const std::vector<EvaluationRow>& rows,
                                          double suggested, const std::string& base) {
    ensureFonts();
    // The callback's base name gets ".png" appended.
    savePicture(precisionRecallPicture(terminal, rows, suggested), base + ".png");
  });
}

}  // namespace stridula::render
