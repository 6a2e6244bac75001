#include "coords/geometry.h"

#include "util/numformat.h"

namespace stridula {
namespace {

// Reduces a size by one at least once and until it is a multiple of 10.
std::int32_t downToTen(std::int32_t v) {
  do {
    --v;
  } while (v % 10 != 0);
  return v;
}

std::int32_t scaled(double px, double factor) { return static_cast<std::int32_t>(roundEven(px * factor)); }

}  // namespace

Geometry computeGeometry(int screenWidth, int screenHeight, int ppiX, int ppiY) {
  Geometry g;
  g.GPPIX = ppiX;
  g.GPPIY = ppiY;
  g.GPPIXSF = ppiX / 96.0;
  g.GPPIYSF = ppiY / 96.0;
  g.GX = downToTen(screenWidth - scaled(490, g.GPPIXSF));
  g.GY = downToTen(screenHeight - scaled(360, g.GPPIYSF));
  g.GXSW = g.GX;
  g.GXSH = scaled(25, g.GPPIYSF);
  g.GYSW = scaled(100, g.GPPIXSF);
  g.GYSH = g.GY;
  g.GX0 = g.GYSW;
  g.GGH = scaled(200, g.GPPIYSF);
  return g;
}

}  // namespace stridula
