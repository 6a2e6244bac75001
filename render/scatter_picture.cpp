#include "scatter_picture.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "palette/palette.h"
#include "picture_commands.h"
#include "picture_export.h"
#include "reports/analysis_commands.h"
#include "util/numformat.h"

namespace stridula::render {
namespace {

constexpr int kPlotSize = kScatterCells + 20;

QColor colour(const Rgb& c) { return QColor(c.r, c.g, c.b); }

QFont pictureFont() {
  QFont f("Sans Serif");
  f.setPixelSize(16);
  return f;
}

// Text whose top-left corner is at (x, y).
void textAt(QPainter& p, int x, int y, const QString& text) {
  p.drawText(QRect(x, y, 200, 40), Qt::AlignLeft | Qt::AlignTop, text);
}

}  // namespace

QImage scatterPicture(const ScatterPlot& plot) {
  const std::int32_t cmax = std::max(*std::max_element(plot.counts.begin(), plot.counts.end()), 50);
  const double maxdiv = std::max(cmax / 50.0, 1.0);

  QImage cells(kPlotSize, kPlotSize, QImage::Format_RGB32);
  cells.fill(Qt::white);
  {
    QPainter p(&cells);
    p.setFont(pictureFont());
    p.setBrush(Qt::NoBrush);
    // A cell is drawn once per level it reaches, so the last drawing of each
    // is at its own count: drawing each once in order of count, then column,
    // then row gives the same picture.
    std::vector<std::tuple<std::int32_t, int, int>> order;
    for (int i = 0; i < kScatterCells; ++i)
      for (int j = 0; j < kScatterCells; ++j)
        if (plot.at(i, j) > 0) order.emplace_back(plot.at(i, j), i, j);
    std::sort(order.begin(), order.end());
    for (const auto& [c, i, j] : order) {
      p.setPen(colour(CVDIST(c / maxdiv)));
      textAt(p, i, 254 - j, QString::number(c));
    }
  }

  QImage picture(610, 580, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setFont(pictureFont());
  p.setBrush(Qt::NoBrush);
  double v = 0;
  for (int n = 0; cmax > v && n <= 48;) {
    v += maxdiv;
    n += 1;
    if (n % 2 != 0) continue;
    p.setPen(colour(CVDIST(v / maxdiv)));
    p.drawText(QRect(404, 538 - 10 * n, 200, 30), Qt::AlignRight | Qt::AlignTop,
               QString::number(static_cast<long long>(roundEven(v))));
  }
  p.setPen(Qt::black);
  for (const QPoint corner : {QPoint(30, 30), QPoint(550, 30), QPoint(30, 550), QPoint(550, 550)}) {
    const int dx = corner.x() < 100 ? -15 : 15, dy = corner.y() < 100 ? -15 : 15;
    p.drawLine(corner, corner + QPoint(dx, 0));
    p.drawLine(corner, corner + QPoint(0, dy));
  }
  p.drawImage(QRect(31, 30, 550 - 31, 550 - 30), cells);
  p.drawRect(QRect(30, 30, 551 - 30, 551 - 30));
  const std::string caption = "x = " + quantityName(plot.x) + ": " + FORMATR2(plot.xr.min) + " - " +
                              FORMATR2(plot.xr.max) + ";   y = " + quantityName(plot.y) + ": " + FORMATR2(plot.yr.min) +
                              " - " + FORMATR2(plot.yr.max);
  // centred at x = 290; a caption too long for the picture at that centre is
  // set smaller until it fits (long quantity names would run off the left edge)
  const QString text = QString::fromStdString(caption);
  QFont font = p.font();
  while (font.pixelSize() > 8 && 2 * (QFontMetrics(font).horizontalAdvance(text) / 2 + 1) > 2 * 290 - 4)
    font.setPixelSize(font.pixelSize() - 1);
  p.setFont(font);
  p.drawText(QRect(290 - 400, 560, 800, 20), Qt::AlignHCenter | Qt::AlignTop, text);
  return picture;
}

bool GENSCATTERBMP(const ScatterPlot& plot, const std::string& path) {
  ensureFonts();
  const QImage picture = scatterPicture(plot);
  const std::string png = path.substr(0, path.size() - std::min<std::size_t>(path.size(), 4)) + ".png";
  const bool bmp = savePicture(picture, path);
  return savePicture(picture, png) && bmp;
}

void registerAnalysisPictureCommands(CommandRegistry& registry) { registerAnalysisCommands(registry, GENSCATTERBMP); }

}  // namespace stridula::render
