#pragma once
// Pixel drawing shared by the overlays of hits and predicates: lines and
// frames set pixel by pixel, skipping what lies outside a clip rectangle
// (the matrix area of the picture).
#include <QImage>
#include <QRect>
#include <algorithm>

#include "coords/geometry.h"

namespace stridula::render::overlay {

// The pixels an overlay may touch: the matrix area of the picture, as far as
// the bitmap reaches.
inline QRect matrixArea(const QImage& ibmp, const Geometry& g) {
  return QRect(0, 0, g.GX, g.GY).intersected(ibmp.rect());
}

// Pixel setters that skip what lies outside `clip` (inclusive ends).
inline void hline(QImage& bmp, const QRect& clip, int x1, int x2, int y, QRgb c) {
  if (y < clip.top() || y > clip.bottom()) return;
  for (int x = std::max(x1, clip.left()); x <= std::min(x2, clip.right()); ++x) bmp.setPixel(x, y, c);
}
inline void vline(QImage& bmp, const QRect& clip, int x, int y1, int y2, QRgb c) {
  if (x < clip.left() || x > clip.right()) return;
  for (int y = std::max(y1, clip.top()); y <= std::min(y2, clip.bottom()); ++y) bmp.setPixel(x, y, c);
}
// The outline of columns l..r and rows t..b.
inline void frame(QImage& bmp, const QRect& clip, int l, int t, int r, int b, QRgb c) {
  if (l > r || t > b) return;
  hline(bmp, clip, l, r, t, c);
  hline(bmp, clip, l, r, b, c);
  vline(bmp, clip, l, t, b, c);
  vline(bmp, clip, r, t, b, c);
}

}  // namespace stridula::render::overlay
