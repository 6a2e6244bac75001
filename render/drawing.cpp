/*
 * Turns numeric matrices into RGB32 pixels. SINGLEAA2BMP maps each cell through a palette table
 * built once per call, and GENBITMAPS and GENPALETTE build the 1 x 1024 palette bar. The TEA2*
 * functions paint one slot of a columns x slots matrix as a curve, bars or an oscillogram over a
 * graph bitmap cleared by CLEARGBMP. SA2TEA0 spreads a distance vector over matrix columns so that
 * DRAWSA can pass three such vectors through TEA2GBMP and add a threshold line. INVERTBMP and the
 * line setters write scan lines directly, which works because every bitmap here holds one 32-bit
 * word per pixel.
 */
#include "drawing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "coords/coords.h"
#include "util/numformat.h"

namespace stridula::render {

QImage SINGLEAA2BMP(const TSINGLEAA& a, const TCH& ch) {
  if (a.empty() || a[0].empty()) return {};
  const int cols = static_cast<int>(a.size());
  const int rows = static_cast<int>(a[0].size());
  QImage bmp(cols, rows, QImage::Format_RGB32);
  const ActivePalette p = SETPALETTE(ch.ECP);
  const double m = ECPMULTIPLIER(ch);
  // The index scale is short (a signed 16-bit index, in practice about
  // -2048..2048 plus saturation), so colours come from a table of every index
  // hit: a cell costs one multiply and one lookup.
  constexpr int kLo = -32768, kHi = 32767;
  // The entry for index i sits at i - kLo, so index 0 is entry 32768 and the table has 65536
  // entries.
  std::vector<QRgb> table(static_cast<std::size_t>(kHi - kLo + 1));
  for (int i = kLo; i <= kHi; ++i) table[static_cast<std::size_t>(i - kLo)] = toQRgb(CVB(p, i));
  const QRgb black = qRgb(0, 0, 0);
  for (int y = 0; y < rows; ++y) {
    // Casting the scan line to QRgb holds only because Format_RGB32 stores one 32-bit word per
    // pixel.
    auto* line = reinterpret_cast<QRgb*>(bmp.scanLine(y));
    for (int x = 0; x < cols; ++x) {
      const auto& column = a[static_cast<std::size_t>(x)];
      const float v = y < static_cast<int>(column.size()) ? column[static_cast<std::size_t>(y)] : 0.0f;
      // Values at or below zero never reach the palette, so padded and empty cells stay black.
      line[x] = v <= 0 ? black : table[static_cast<std::size_t>(colourIndex(m * v) - kLo)];
    }
  }
  // Inversion comes after colouring, so black cells become white when the palette is inverted.
  if (ch.ECP.INV) INVERTBMP(bmp);
  return bmp;
}

QImage GENBITMAPS(const ActivePalette& p) {
  QImage bar(1, 1024, QImage::Format_RGB32);
  // Row 1023 - a puts index 0 on the bottom row and index 1023 on the top row.
  for (int a = 0; a < 1024; ++a) bar.setPixel(0, 1023 - a, toQRgb(CVB(p, a)));
  return bar;
}

QImage GENPALETTE(const TECP& ecp) {
  QImage bar = GENBITMAPS(SETPALETTE(ecp));
  if (ecp.INV) INVERTBMP(bar);
  return bar;
}

void INVERTBMP(QImage& bmp) {
  for (int y = 0; y < bmp.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(bmp.scanLine(y));
    // Only the RGB bits are flipped and alpha is forced opaque: 0x102030 becomes 0xEFDFCF.
    for (int x = 0; x < bmp.width(); ++x) line[x] = 0xFF000000u | (0xFFFFFFu - (line[x] & 0xFFFFFFu));
  }
}

void CLEARBMP(QImage& bmp) { bmp.fill(Qt::white); }
void CLEARBMPBLACK(QImage& bmp) { bmp.fill(Qt::black); }

QColor captionColourOn(const QColor& background) {
  const auto linear = [](int channel) {
    const double c = channel / 255.0;
    // Converts an sRGB channel to linear light, with the linear segment below 0.04045.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  // For mid grey (128,128,128) each channel is about 0.216, so l is about 0.216. Against black the
  // ratio is 0.266 / 0.05 = 5.3, and against white it is 1.05 / 0.266 = 3.95, so the caption is
  // black. A tie also gives black.
  const double l =
      0.2126 * linear(background.red()) + 0.7152 * linear(background.green()) + 0.0722 * linear(background.blue());
  // contrast ratios (lighter + 0.05) / (darker + 0.05) against black and white
  return (l + 0.05) / 0.05 >= 1.05 / (l + 0.05) ? QColor(Qt::black) : QColor(Qt::white);
}

void CLEARGBMP(QImage& bmp) {
  bmp.fill(Qt::white);
  // x2 is exclusive, so passing the width covers every column of the bottom row.
  if (bmp.height() > 0) SETXLINECOL(0, bmp.width(), bmp.height() - 1, qRgb(0, 0, 0), bmp);
}

void SETXLINECOL(int x1, int x2, int y, QRgb colour, QImage& bmp) {
  // An out-of-range line is dropped whole rather than clipped.
  if (y < 0 || y >= bmp.height() || x1 < 0 || x2 > bmp.width()) return;
  auto* line = reinterpret_cast<QRgb*>(bmp.scanLine(y));
  for (int x = x1; x < x2; ++x) line[x] = colour;
}

void SETYLINECOL(int x, int y1, int y2, QRgb colour, QImage& bmp) {
  if (x < 0 || x >= bmp.width() || y1 < 0 || y2 > bmp.height()) return;
  for (int y = y1; y < y2; ++y) reinterpret_cast<QRgb*>(bmp.scanLine(y))[x] = colour;
}

namespace {

// First and last column whose height is above 0; false when there is none.
bool drawnColumns(const TSINGLEAA& a, int slot, double emax, int h, int& j, int& i) {
  j = -1;
  i = -1;
  for (int k = 0; k < static_cast<int>(a.size()); ++k) {
    const auto& col = a[static_cast<std::size_t>(k)];
    if (slot >= static_cast<int>(col.size())) continue;
    // Only a height above 0 counts, so a trailing run of zero columns is not drawn.
    if (E2Y(col[static_cast<std::size_t>(slot)], emax, h) > 0) {
      if (j < 0) j = k;
      i = k;
    }
  }
  return j >= 0;
}

double slotValue(const TSINGLEAA& a, int k, int slot) {
  const auto& col = a[static_cast<std::size_t>(k)];
  return slot < static_cast<int>(col.size()) ? col[static_cast<std::size_t>(slot)] : 0.0;
}

}  // namespace

void TEA2GBMP0(const TSINGLEAA& a, int slot, QColor colour, double emax, int h, QImage& bmp) {
  if (a.size() < 2) return;
  int j = 0, i = 0;
  if (!drawnColumns(a, slot, emax, h, j, i)) return;
  QPainter p(&bmp);
  p.setPen(QPen(colour, 1));
  // A negative E2Y would put y below the bitmap; the clamp holds it at the last row plus one.
  auto y = [&](int k) { return std::min(bmp.height(), h - E2Y(slotValue(a, k, slot), emax, h)); };
  QPoint last(j, h - E2Y(slotValue(a, j, slot), emax, h));
  // Columns between j and i with zero height are still joined, so the curve drops to the baseline
  // y = h there.
  for (int k = j; k <= i; ++k) {
    const QPoint next(k, y(k));
    p.drawLine(last, next);
    last = next;
  }
}

void TEA2GBMPP(const TSINGLEAA& a, int slot, QColor colour, double emax, int h, QImage& bmp) {
  if (a.size() < 2) return;
  int j = 0, i = 0;
  if (!drawnColumns(a, slot, emax, h, j, i)) return;
  QPainter p(&bmp);
  p.setPen(QPen(colour, 1));
  // Each bar runs from the baseline h up to the column's height.
  for (int k = j; k <= i; ++k) p.drawLine(k, h, k, h - E2Y(slotValue(a, k, slot), emax, h));
}

void TEA2GBMP(const TSINGLEAA& a, int s1, int s2, int s3, double emax, int h, QImage& bmp) {
  // Clearing comes first because the three curves only add pixels; later slots overwrite earlier
  // ones, so blue lies on top.
  CLEARGBMP(bmp);
  TEA2GBMP0(a, s1, QColor(200, 0, 0), emax, h, bmp);
  TEA2GBMP0(a, s2, QColor(0, 160, 0), emax, h, bmp);
  TEA2GBMP0(a, s3, QColor(0, 0, 200), emax, h, bmp);
}

void SA2TEA0(int slot, int w, const TDOUBLEA& sa, TSINGLEAA& m) {
  if (sa.empty()) return;
  // o centres each value under the middle of a window w columns wide. With 100 columns, w = 10 and
  // 45 values: o = 5, n = 90 and r = 2, so value 3 goes to column 11.
  const int o = w / 2;
  const int n = static_cast<int>(m.size()) - w;
  const double r = static_cast<double>(n) / static_cast<double>(sa.size());
  auto cell = [&](int column) -> float& { return m[static_cast<std::size_t>(column)][static_cast<std::size_t>(slot)]; };
  for (std::size_t i = 0; i < sa.size(); ++i) {
    const int f = static_cast<int>(roundEven(static_cast<double>(i) * r)) + o;
    // In that example value 43 maps to 91 >= n and is dropped; column 0 is never written.
    if (f < 1 || f >= n) continue;
    // the best similarity of the positions that land on one column
    cell(f) = std::max(cell(f), static_cast<float>(1.0 - sa[i]));
    // For r > 1 the columns skipped between two targets copy their left neighbour, so the curve
    // has no gaps of zero. With r = 2, column 10 repeats column 9.
    const int previous = i == 0 ? f : static_cast<int>(roundEven(static_cast<double>(i - 1) * r)) + o;
    for (int c = std::max(previous + 1, 1); c < f; ++c) cell(c) = cell(c - 1);
  }
}

bool DRAWSA(QImage& gbmp, const TDOUBLEA& nsa, const TDOUBLEA& psa, const TDOUBLEA& isa, std::int32_t modelMW,
            double modelSDT, double th, const TCH& ch, const Geometry& g) {
  // The SDT check also guards the division on the next line.
  if (isa.size() < 2 || g.GX < 1 || ch.SDT <= 0) return false;
  // MW = 20, modelSDT = 5 and ch.SDT = 10 give w = 10 view columns.
  const int w = static_cast<int>(roundEven(modelMW * modelSDT / ch.SDT));
  TSINGLEAA m(static_cast<std::size_t>(g.GX), TSINGLEA(3, 0.0f));
  SA2TEA0(0, w, nsa, m);
  SA2TEA0(1, w, psa, m);
  SA2TEA0(2, w, isa, m);
  // Full scale is 1.0 because every plotted value is a similarity 1 - distance.
  TEA2GBMP(m, 0, 1, 2, 1.0, g.GGH, gbmp);
  QPainter p(&gbmp);
  p.setPen(QColor(0, 0, 0));
  // y counts from the top, so th = 0.5 with GGH = 100 draws the line on row 50.
  const int y = static_cast<int>(roundEven(g.GGH * th));
  p.drawLine(0, y, gbmp.width() - 1, y);
  return true;
}

void TEA2OBMP(const TSINGLEAA& a, const TCH& ch, int h, QImage& bmp) {
  CLEARGBMP(bmp);
  if (a.empty()) return;
  const double d = CH2DU(ch);
  const int half = h / 2;
  // m is the middle row of the bitmap, and each half of the trace has half = h / 2 rows of
  // amplitude.
  const int m = bmp.height() / 2;
  QPainter p(&bmp);
  auto trace = [&](int upSlot, int downSlot, QColor colour) {
    p.setPen(QPen(colour, 1));
    QPoint last(0, m - E2Y(slotValue(a, 0, upSlot), d, half));
    for (int i = 0; i < static_cast<int>(a.size()); ++i) {
      const int u = E2Y(slotValue(a, i, upSlot), d, half);
      const int dn = E2Y(slotValue(a, i, downSlot), d, half);
      auto to = [&](QPoint q) {
        p.drawLine(last, q);
        last = q;
      };
      // Per column the pen visits the upper peak, then the lower one, so each column becomes a
      // vertical stroke. When both are 0 the pen returns to the middle line.
      if (u != 0) to({i, m - u});
      if (dn != 0) to({i, m + dn});
      if (u == 0 && dn == 0) to({i, m});
    }
  };
  trace(5, 6, QColor(0, 160, 0));
  p.setPen(QPen(QColor(100, 100, 100), 1));
  // The grey line lies on row h / 2, which is the middle line m only when h equals the bitmap
  // height.
  p.drawLine(0, half, static_cast<int>(a.size()) - 1, half);
  // The blue trace is drawn after the grey line, so it stays visible over it.
  trace(7, 8, QColor(0, 0, 200));
}

}  // namespace stridula::render
