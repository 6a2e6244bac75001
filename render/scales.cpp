/*
 * Draws the scale strips around a view into the displayed image: the time axis under the matrix,
 * the frequency or row axis beside the matrix, the value axis beside the graph, and the palette
 * bar. Every text comes from X2TSTR and Y2YSTR. Texts are placed by their top edge, with the
 * baseline one font ascent lower.
 */
#include "scales.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

#include "coords/coords.h"
#include "util/numformat.h"

namespace stridula::render {
namespace {

int scaled(double v, double sf) { return static_cast<int>(roundEven(v * sf)); }

const char* energyCaption(int lilo) {
  static const char* names[] = {"Log10", "Log2", "Ln", "dB", "Linear"};
  // A LILO outside 0 .. 4 gives an empty caption.
  return lilo >= 0 && lilo < 5 ? names[lilo] : "";
}

void rightAligned(QPainter& p, int right, int top, const QString& text) {
  const QFontMetrics fm(p.font());
  // right is where the text ends; top + ascent sets the baseline so that the text's top is at top.
  p.drawText(right - fm.horizontalAdvance(text), top + fm.ascent(), text);
}

void centred(QPainter& p, int centre, int top, const QString& text) {
  const QFontMetrics fm(p.font());
  p.drawText(centre - fm.horizontalAdvance(text) / 2, top + fm.ascent(), text);
}

// Ticks and labels of a y scale: N positions over h pixels from the bottom,
// long ticks numbered k from the bottom at multiples of 10; y0 is the strip's
// top in img.
template <typename Label>
void yTicks(QPainter& p, int y0, int h, int n, int gysw, Label label) {
  int k = 0;
  for (int i = 0; i < n; ++i) {
    // Positions run from the bottom: with h = 300 and n = 100, i = 10 lies at y = 270; i = n, the
    // top edge, gets no tick.
    const int y = h - static_cast<int>(roundEven(static_cast<double>(i) * h / n));
    const bool major = i % 10 == 0;
    p.drawLine(gysw - (major ? 8 : 5), y0 + y, gysw - 1, y0 + y);
    if (!major) continue;
    // The bottom long tick (i = 0) has no label but still counts, so the first label gets k = 1;
    // with n = 100 the labels are k = 1 .. 9.
    if (i > 0) {
      const auto [text, unit] = label(y, k);
      // Only the text of the pair is shown; its top sits 7 pixels above the tick, right-aligned 3
      // pixels left of the long ticks.
      rightAligned(p, gysw - 8 - 3, y0 + y - 7, QString::fromStdString(text));
    }
    ++k;
  }
}

}  // namespace

QFont scaleFont() {
  QFont f("Sans Serif");
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(11);  // 8 pt at 96 dpi
  return f;
}

std::pair<std::string, std::string> X2TSTR(int x, const TCH& ch, const Geometry& g, int xScale) {
  const std::int64_t t = X2TILU(x, ch, g);
  // Samples per millisecond: with SPS 44100, an offset of 4410 samples gives 100 ms. A rate of 0
  // gives 0 instead of a division by zero.
  const double perMs = ch.WH.SPS / 1000.0;
  switch (xScale) {
    case 0:
      return {FORMATR2(perMs > 0 ? static_cast<double>(t - ch.T1) / perMs : 0), "ms local"};
    case 2:
      return {FORMATP(static_cast<double>(t - ch.T1)), "samples local"};
    case 3:
      return {FORMATP(static_cast<double>(t)), "samples global"};
    // Option 1 and any unknown value show global milliseconds.
    default:
      return {FORMATR2(perMs > 0 ? static_cast<double>(t) / perMs : 0), "ms global"};
  }
}

std::pair<std::string, std::string> Y2YSTR(int y, int k, int area, int gtype, const TCH& ch, const Geometry& g) {
  if (area == 0) {
    if (ch.DF == 0) return {"", ""};
    const std::string mode = ch.MODE.str();
    if (mode == "TEA") {
      static const char* rows[] = {"", "E max.", "E avg.", "cU+-"};
      return {k >= 1 && k <= 3 ? rows[k] : "", "Visualization"};
    }
    return {std::to_string(roundEven(Y2F(y, ch, g))), "Hz"};
  }
  const double e = Y2E(y, g.GGH, gtype, ch);
  // Magnitudes above 100000 switch to FORMATE4; any area other than 0 counts as the graph.
  return {std::fabs(e) > 100000 ? FORMATE4(e) : FORMATR4(e), gtype == 0 ? "Distance" : energyCaption(ch.LILO)};
}

void PLOTSCALES(QImage& img, const TCH& ch, const Geometry& g, int gtype, int xScale, const QImage& paletteBar) {
  QPainter p(&img);
  p.setFont(scaleFont());
  p.setPen(QPen(Qt::black, 1));
  const int gysw = g.GYSW;

  // x scale
  p.fillRect(0, g.GY, gysw + g.GXSW, g.GXSH, Qt::white);
  p.drawLine(gysw - 8, g.GY, gysw + g.GXSW, g.GY);
  p.drawLine(gysw - 1, g.GY, gysw - 1, g.GY + 3);
  int x99 = gysw;
  // 99 ticks at hundredths of GXSW: every 20th (s = 20, 40, 60, 80) is long and labelled, and the
  // other even ones are short; with GXSW = 500, s = 20 lies at gysw + 100.
  for (int s = 1; s <= 99; ++s) {
    const int x = gysw + static_cast<int>(roundEven(static_cast<double>(s) * g.GXSW / 100));
    if (s == 99) x99 = x;
    if (s % 20 == 0) {
      p.drawLine(x, g.GY, x, g.GY + 8);
      centred(p, x, g.GY + 9, QString::fromStdString(X2TSTR(x, ch, g, xScale).first));
    } else if (s % 2 == 0) {
      p.drawLine(x, g.GY, x, g.GY + 3);
    }
  }
  // The unit is right-aligned at the 99th tick, so it ends near the right edge; the x passed here
  // only selects the unit.
  rightAligned(p, x99, g.GY + 9, QString::fromStdString(X2TSTR(gysw, ch, g, xScale).second));

  // y scale of the matrix
  p.fillRect(0, 0, gysw, g.GYSH + 10, Qt::white);
  p.drawLine(gysw - 1, 0, gysw - 1, g.GYSH + 9);
  yTicks(p, 0, g.GYSH, 100, gysw, [&](int y, int k) { return Y2YSTR(y, k, 0, gtype, ch, g); });
  rightAligned(p, gysw - 8 - 3, 1, QString::fromStdString(Y2YSTR(0, 0, 0, gtype, ch, g).second));

  // y scale of the graph
  const int gy0 = g.GY + g.GXSH - 1;
  p.fillRect(0, gy0, gysw, g.GGH + 1, Qt::white);
  p.drawLine(gysw - 1, gy0 + 1, gysw - 1, gy0 + g.GGH);
  // 50 positions over the graph give long ticks at i = 0, 10 .. 40, so the labels are k = 1 .. 4.
  yTicks(p, gy0, g.GGH, 50, gysw, [&](int y, int k) { return Y2YSTR(y, k, 1, gtype, ch, g); });
  rightAligned(p, gysw - 8 - 3, gy0 + 1, QString::fromStdString(Y2YSTR(0, 0, 1, gtype, ch, g).second));

  // palette bar
  if (!paletteBar.isNull()) {
    const int x = scaled(20, g.GPPIXSF);
    const int w = scaled(15, g.GPPIXSF);
    // The bar fills rows 35 .. GYSH - 35, stretched from the bar image whatever its height; with
    // GYSH of 70 or less it is left out, and "0" marks its bottom.
    const int top = 35, bottom = g.GYSH - 35;
    if (bottom > top) {
      p.drawImage(QRect(x, top, w, bottom - top), paletteBar);
      p.drawText(x + scaled(3, g.GPPIXSF), bottom + QFontMetrics(p.font()).ascent() + 1, "0");
    }
  }
}

}  // namespace stridula::render
