/*
 * Keeps a view's layers in one LayerSet and composes them. The matrix image MBMP and the graph
 * GBMP are copied into the overlay IBMP, with the matrix on top, the x-scale strip in the middle
 * and the graph below. Grids go over that, and IBMP is placed at GX0 in the screen image IMG,
 * beside and above the scales, with the selection drawn in red. Callers draw overlays into IBMP
 * between ILUBMPS2IBMP and ILUIBMP2SCREEN, the order ILUALL2IBMP follows. SHOWXY works on a copy
 * of IMG, so its cursor vanishes with the next copy. Helpers size the geometry to a window area
 * and back.
 */
#include "view_layers.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "coords/coords.h"
#include "drawing.h"
#include "scales.h"
#include "util/numformat.h"

namespace stridula::render {
namespace {

int scaled(double v, double sf) { return static_cast<int>(roundEven(v * sf)); }
// The picture stacks the matrix (GY rows), the x-scale strip (GXSH) and the graph (GGH).
int pictureHeight(const Geometry& g) { return g.GY + g.GXSH + g.GGH; }
int stripThickness(const Geometry& g) { return scaled(10, g.GPPIXSF); }
// Rounds toward minus infinity to a multiple of ten: 123 gives 120, and -7 gives -10.
int downToMultipleOfTen(int v) { return v - ((v % 10) + 10) % 10; }
QImage whiteImage(int w, int h) {
  // At least 1 x 1, so a zero or negative size still gives a usable image.
  QImage img(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

}  // namespace

ViewOptions viewOptionsFrom(const Options& options) {
  ViewOptions v;
  v.grid = options.boolValue("CBGrid");
  v.gridColour = QColor(QString::fromStdString(options.text("PGridColor")));
  v.xScale = options.choiceIndex("CBXScale");
  v.reticule = options.boolValue("CBMPR");
  return v;
}

Geometry geometryForArea(const Geometry& base, int width, int height) {
  Geometry g = base;
  const int strip = stripThickness(base);
  // With width 800, GX0 60 and GPPIXSF 1 (strip 10), 800 - 60 - 10 = 730; results below the
  // minimums are raised to kMinPictureX or kMinPictureY.
  g.GX = std::max(kMinPictureX, downToMultipleOfTen(width - base.GX0 - strip));
  g.GY = std::max(kMinPictureY, downToMultipleOfTen(height - strip - base.GXSH - base.GGH));
  // The scale lengths follow the matrix so that ticks and grids span it exactly.
  g.GXSW = g.GX;
  g.GYSH = g.GY;
  return g;
}

QSize areaForGeometry(const Geometry& g) {
  const int strip = stripThickness(g);
  // The inverse of geometryForArea for a geometry already at multiples of ten and above the
  // minimums.
  return {g.GX0 + g.GX + strip, strip + pictureHeight(g)};
}

void INITILU(LayerSet& ilu, const Geometry& g) {
  ilu.GBMP = whiteImage(g.GX, g.GGH);
  ilu.IBMP = whiteImage(g.GX, pictureHeight(g));
  ilu.IMG = whiteImage(g.GX0 + g.GX, pictureHeight(g));
  ilu.PNIX = whiteImage(g.GX, stripThickness(g));
  ilu.PNIY = whiteImage(stripThickness(g), g.GY + 1);
  CLEARILU(ilu, g);
}

void CLEARILU(LayerSet& ilu, const Geometry& g) {
  ilu.IMG.fill(Qt::white);
  ilu.PNIX.fill(Qt::white);
  ilu.PNIY.fill(Qt::white);
  CLEARGBMP(ilu.GBMP);
  ilu.IBMP.fill(Qt::white);
  // Dropping the matrix makes the next ILUBMPS2IBMP paint the matrix area white.
  ilu.MBMP = QImage();
  RESETSELECTION(ilu, g);
}

// The whole matrix in image coordinates: SX2 is one past the last column, and SY runs from 0 to GY
// - 1. selectionIsWhole compares exactly, so any other selection is drawn.
void RESETSELECTION(LayerSet& ilu, const Geometry& g) { ilu.sel = {g.GX0, g.GX0 + g.GX, 0, g.GY - 1}; }

bool selectionIsWhole(const LayerSet& ilu, const Geometry& g) {
  return ilu.sel.SX1 == g.GX0 && ilu.sel.SX2 == g.GX0 + g.GX && ilu.sel.SY1 == 0 && ilu.sel.SY2 == g.GY - 1;
}

void ILUBMPS2IBMP(LayerSet& ilu, const TCH& ch, const Geometry& g) {
  if (ilu.IBMP.size() != QSize(g.GX, pictureHeight(g))) ilu.IBMP = whiteImage(g.GX, pictureHeight(g));
  // Rows LFB .. HFB-1 of MBMP, the highest on top, stretched to GX x GY by
  // nearest neighbour: target row y shows source row HFB-1 - floor(y * n / GY),
  // target column x source column floor(x * cols / GX).
  const int lfb = std::max(0, ch.LFB);
  // hfb is clamped to the rows MBMP has and lfb to 0, so a band outside the image gives n <= 0 and
  // a white matrix.
  const int hfb = ilu.MBMP.isNull() ? 0 : std::min(ch.HFB, ilu.MBMP.height());
  const int n = hfb - lfb;
  if (ilu.MBMP.isNull() || n <= 0) {
    for (int y = 0; y < g.GY; ++y)
      std::fill_n(reinterpret_cast<QRgb*>(ilu.IBMP.scanLine(y)), g.GX, qRgb(255, 255, 255));
  } else {
    const int cols = ilu.MBMP.width();
    std::vector<int> srcX(static_cast<std::size_t>(g.GX));
    for (int x = 0; x < g.GX; ++x)
      srcX[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<std::int64_t>(x) * cols / g.GX);
    for (int y = 0; y < g.GY; ++y) {
      // With LFB 10, HFB 50 and GY 200 (n = 40), y = 0 shows row 49 and y = 199 shows row 49 - 39
      // = 10; the 64-bit product keeps y * n from overflowing.
      const int src = hfb - 1 - static_cast<int>(static_cast<std::int64_t>(y) * n / g.GY);
      const auto* in = reinterpret_cast<const QRgb*>(ilu.MBMP.constScanLine(src));
      auto* out = reinterpret_cast<QRgb*>(ilu.IBMP.scanLine(y));
      for (int x = 0; x < g.GX; ++x) out[x] = in[srcX[static_cast<std::size_t>(x)]];
    }
  }
  QPainter p(&ilu.IBMP);
  // The strip between matrix and graph is whitened, then the graph is stretched into the band
  // below it.
  p.fillRect(0, g.GY, g.GX, g.GXSH, Qt::white);
  p.drawImage(QRect(0, g.GY + g.GXSH, g.GX, g.GGH), ilu.GBMP);
}

void drawGrids(LayerSet& ilu, const Geometry& g, const ViewOptions& opts) {
  if (!opts.grid) return;
  QPainter p(&ilu.IBMP);
  p.setPen(QPen(opts.gridColour, 1));
  // Lines at tenths of GXSW and GYSH cross the matrix in the option's colour.
  for (int i = 1; i <= 9; ++i) {
    const int x = static_cast<int>(roundEven(i * g.GXSW / 10.0));
    const int y = static_cast<int>(roundEven(i * g.GYSH / 10.0));
    p.drawLine(x, 0, x, g.GY - 1);
    p.drawLine(0, y, g.GX - 1, y);
  }
  p.setPen(QPen(QColor(200, 200, 200), 1));
  // top is the row above the graph band, so the lines start at its first row; with GGH 100 the
  // four grey horizontals lie at top + 20, 40, 60 and 80.
  const int top = g.GXSH + g.GY - 1;
  for (int i = 1; i <= 9; ++i) {
    const int x = static_cast<int>(roundEven(i * g.GXSW / 10.0));
    p.drawLine(x, top + 1, x, top + g.GGH - 1);
  }
  for (int i = 1; i <= 4; ++i) {
    const int y = top + static_cast<int>(roundEven(i * g.GGH / 5.0));
    p.drawLine(0, y, g.GX - 1, y);
  }
}

void ILUALL2IBMP(LayerSet& ilu, const TCH& ch, const Geometry& g, const ViewOptions& opts) {
  ILUBMPS2IBMP(ilu, ch, g);
  drawGrids(ilu, g, opts);
  ILUIBMP2SCREEN(ilu, ch, g, opts);
}

void ILUIBMP2SCREEN(LayerSet& ilu, const TCH& ch, const Geometry& g, const ViewOptions& opts) {
  // IMG is rebuilt when the geometry has changed, so a resize needs no separate call.
  if (ilu.IMG.size() != QSize(g.GX0 + g.GX, pictureHeight(g))) ilu.IMG = whiteImage(g.GX0 + g.GX, pictureHeight(g));
  {
    QPainter p(&ilu.IMG);
    p.drawImage(g.GX0, 0, ilu.IBMP);
  }
  PLOTSCALES(ilu.IMG, ch, g, ilu.GTYPE, opts.xScale, ilu.VPALETTE);
  SHOWSELECTION(ilu, g, ilu.IMG);
}

void SHOWSELECTION(LayerSet& ilu, const Geometry& g, QImage& img) {
  if (selectionIsWhole(ilu, g)) return;
  auto& s = ilu.sel;
  // The selection is clamped in place, so ilu.sel keeps the corrected values: SY2 no lower than
  // the matrix's last row, SX2 not left of SX1, and SY1 not below SY2.
  s.SY2 = std::min(s.SY2, g.GY - 1);
  s.SX2 = std::max(s.SX2, s.SX1);
  s.SY1 = std::min(s.SY1, s.SY2);
  QPainter p(&img);
  p.setPen(QPen(Qt::red, 1));
  p.drawLine(s.SX1, 0, s.SX1, g.GY - 1);
  p.drawLine(s.SX2, 0, s.SX2, g.GY - 1);
  p.drawLine(g.GX0, s.SY1, g.GX0 + g.GX - 1, s.SY1);
  p.drawLine(g.GX0, s.SY2, g.GX0 + g.GX - 1, s.SY2);
}

bool BORDERCHECK(int x, int y, const Geometry& g) {
  // x must lie on a matrix column, while y may be anywhere in the picture, strip and graph
  // included.
  return x >= g.GX0 && x <= g.GX0 + g.GX - 1 && y >= 0 && y < pictureHeight(g);
}

void PLOTNIX(LayerSet& ilu, const TCH& ch, const Geometry& g) {
  ilu.PNIX.fill(QColor(166, 202, 240));
  if (ch.WH.DCSIZE <= 0 || g.GX <= 0) return;
  const double perPixel = static_cast<double>(ch.WH.DCSIZE) / g.GX;
  // With DCSIZE 1000000 and GX 500 (2000 samples per pixel), T1 100000 and DT 2000 give x1 = 50
  // and x2 = 51, widened to 53 so the bar stays visible.
  int x1 = static_cast<int>(roundEven(static_cast<double>(ch.T1) / perPixel));
  int x2 = static_cast<int>(roundEven(static_cast<double>(ch.T1 + ch.DT) / perPixel));
  if (x2 - x1 < 3) x2 = x1 + 3;
  // A bar pushed past the right end is shifted left, keeping its width.
  if (x2 > ilu.PNIX.width()) {
    x1 -= x2 - ilu.PNIX.width();
    x2 = ilu.PNIX.width();
  }
  QPainter(&ilu.PNIX).fillRect(QRect(x1, 0, x2 - x1, ilu.PNIX.height()), Qt::blue);
}

void PLOTNIY(LayerSet& ilu, const TCH& ch, const Geometry& g) {
  ilu.PNIY.fill(QColor(166, 202, 240));
  if (ch.WH.FMAX <= 0 || g.GY <= 0) return;
  const double perPixel = static_cast<double>(ch.WH.FMAX) / g.GY;
  // Rows count down from the bottom: with FMAX 22050 and GY 441 (50 Hz per pixel), F1 1000 and F2
  // 2000 give bottom 421 and top 401. A bar under 3 rows grows upward, and one above the top is
  // shifted down.
  int bottom = g.GY - static_cast<int>(roundEven(ch.F1 / perPixel));
  int top = g.GY - static_cast<int>(roundEven(ch.F2 / perPixel));
  if (bottom - top < 3) top = bottom - 3;
  if (top < 0) {
    bottom -= top;
    top = 0;
  }
  QPainter(&ilu.PNIY).fillRect(QRect(0, top, ilu.PNIY.width(), bottom - top), Qt::blue);
}

QImage SHOWXY(const LayerSet& ilu, int x, int y, const TCH& ch, const Geometry& g, const ViewOptions& opts,
              const TSINGLEAA& matrix) {
  // A copy, so the cursor never reaches IMG.
  QImage img = ilu.IMG;
  x = std::max(x, 0);
  y = std::min(y, pictureHeight(g));
  QPainter p(&img);
  p.setFont(scaleFont());
  const QFontMetrics fm(p.font());
  // The inverting pen: XOR with white flips every colour, so the lines show on
  // any background and vanish with the next redraw from IMG.
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(QPen(Qt::white, 1));
  std::string yLabel;
  // A horizontal line and a label appear only in the matrix or in the graph below the strip; a y
  // inside the x-scale strip gets neither. The graph's row is taken relative to its band.
  if (y < g.GY) {
    if (opts.reticule) p.drawLine(g.GX0, y, g.GX0 + g.GX - 1, y);
    yLabel = Y2YSTR(y, 0, 0, 0, ch, g).first;
  } else if (y > g.GY + g.GXSH) {
    if (opts.reticule) p.drawLine(g.GX0, y, g.GX0 + g.GX - 1, y);
    yLabel = Y2YSTR(y - g.GY - g.GXSH, 0, 1, ilu.GTYPE, ch, g).first;
  }
  const std::string tLabel = "  " + X2TSTR(x, ch, g, opts.xScale).first + "  ";
  if (opts.reticule) {
    // The vertical line skips the x-scale strip, where the time label goes.
    p.drawLine(x, 0, x, g.GY - 1);
    p.drawLine(x, g.GY + g.GXSH, x, pictureHeight(g) - 1);
  }
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setPen(Qt::black);
  auto boxed = [&](int left, int top, const std::string& s) {
    const QString text = QString::fromStdString(s);
    const QRect r(left, top, fm.horizontalAdvance(text), fm.height());
    p.fillRect(r, Qt::white);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
  };
  if (y <= g.GY && y < g.GY && !matrix.empty()) {
    // The matrix value under the cursor, at matrix column x - GX0. Its box is centred at 30 scaled
    // pixels at the top, and its level is ticked across the palette bar's columns (20 .. 35 scaled
    // pixels, where PLOTSCALES places the bar).
    const double v = XY2E(x - g.GX0, y, matrix, ch);
    const std::string s = "  " + FORMATR4(v) + "  ";
    boxed(scaled(30, g.GPPIXSF) - fm.horizontalAdvance(QString::fromStdString(s)) / 2, 0, s);
    const int ty = E2YCP(v, ch, g);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(scaled(20, g.GPPIXSF), ty, scaled(35, g.GPPIXSF), ty);
  }
  if (!yLabel.empty()) {
    const int w = fm.horizontalAdvance(QString::fromStdString(yLabel));
    // Right-aligned against the y scale's tick area and centred on the cursor row.
    boxed(g.GYSW - w - 11, y - fm.height() / 2, yLabel);
  }
  // Centred on the cursor, at the same height as the x scale's labels.
  boxed(x - fm.horizontalAdvance(QString::fromStdString(tLabel)) / 2, g.GY + 9, tLabel);
  return img;
}

}  // namespace stridula::render
