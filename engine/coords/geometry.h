#pragma once
// Picture geometry of the editors: the data area and the strips around it, in
// pixels, derived from a screen size and resolution.
#include <cstdint>

namespace stridula {

struct Geometry {
  std::int32_t GX = 0, GY = 0;      // data area, pixels
  std::int32_t GX0 = 0;             // strip left of the data area (y-scale)
  std::int32_t GXSW = 0, GXSH = 0;  // x-scale strip
  std::int32_t GYSW = 0, GYSH = 0;  // y-scale strip
  std::int32_t GGH = 0;             // graph strip height
  std::int32_t GPPIX = 96, GPPIY = 96;
  double GPPIXSF = 1.0, GPPIYSF = 1.0;
  bool operator==(const Geometry&) const = default;
};

// Geometry for a screen of width x height pixels at ppiX x ppiY pixels per inch.
Geometry computeGeometry(int screenWidth, int screenHeight, int ppiX, int ppiY);

// A selection on a view in image pixels: SX1/SX2 in image x (the matrix area
// runs from GX0 to GX0 + GX), SY1/SY2 the top and bottom rows (0..GY-1).
struct ViewSelection {
  std::int32_t SX1 = 0, SX2 = 0, SY1 = 0, SY2 = 0;
};

// Screen assumed when there is no screen to ask (headless runs).
inline constexpr int kHeadlessScreenWidth = 1920;
inline constexpr int kHeadlessScreenHeight = 1080;
inline constexpr int kHeadlessPpi = 96;

}  // namespace stridula
