/*
 * Builds palettes as three trapezoid ramps, one per channel, from a record's start and width
 * values, and maps values to 16-bit colour indices and then to 8-bit intensities. Renderers build
 * a palette with SETPALETTE or a fixed palette, then colour values scaled by ECPMULTIPLIER with
 * CVB. The level, merge-count and distance helpers rebuild their fixed palette on every call, and
 * no state is kept between calls.
 */
#include "palette/palette.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "coords/coords.h"
#include "util/numformat.h"

namespace stridula {
TECP makeECP(bool inv, std::int32_t r1, std::int32_t r2, std::int32_t g1, std::int32_t g2, std::int32_t b1,
             std::int32_t b2) {
  TECP e;
  e.INV = inv;
  e.RED1 = r1;
  e.RED2 = r2;
  e.GREEN1 = g1;
  e.GREEN2 = g2;
  e.BLUE1 = b1;
  e.BLUE2 = b2;
  return e;
}

namespace {

ActivePalette fixedPalette(std::int32_t r1, std::int32_t r2, std::int32_t g1, std::int32_t g2, std::int32_t b1,
                           std::int32_t b2) {
  return {rampOf(r1, r2), rampOf(g1, g2), rampOf(b1, b2)};
}

// 1024 / pi: phases 0..2pi span the indices 0..2048.
constexpr double kPhaseMultiplier = 325.94932345220167;

}  // namespace

// Example: start 768, width 150 gives POS 768, MAX 918, MIN 513, HIGH 1173.
PaletteRamp rampOf(std::int32_t start, std::int32_t width) {
  PaletteRamp r;
  r.POS = start;
  r.MAX = start + width;
  r.MIN = start - 255;
  r.HIGH = r.MAX + 255;
  return r;
}

ActivePalette SETPALETTE(const TECP& ecp) {
  return fixedPalette(ecp.RED1, ecp.RED2, ecp.GREEN1, ecp.GREEN2, ecp.BLUE1, ecp.BLUE2);
}

// Widths of 65000 or 999999 put MAX beyond 32767, the largest index, so those channels never fall
// again; SETPALETTEH's red stays at 255 from 768 upward.
ActivePalette SETPALETTEH() { return fixedPalette(768, 65000, 512, 150, 256, 75); }
ActivePalette SETPALETTENOM() { return fixedPalette(256, 75, 768, 65000, 512, 150); }
ActivePalette SETPALETTEDIST() { return fixedPalette(512, 128, 768, 999999, 256, 128); }

TECP ECP_RGB3() { return makeECP(false, 712, 100, 484, 100, 256, 100); }
TECP ECP_BW1() { return makeECP(false, 512, 100, 512, 100, 512, 100); }

std::int16_t colourIndex(double x) {
  if (std::isnan(x)) return 0;
  constexpr double lo = std::numeric_limits<std::int16_t>::min();
  constexpr double hi = std::numeric_limits<std::int16_t>::max();
  if (x <= lo) return std::numeric_limits<std::int16_t>::min();
  if (x >= hi) return std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(roundEven(x));
}

std::uint8_t rampIntensity(const PaletteRamp& ramp, std::int32_t a) {
  if (a > ramp.HIGH || a < ramp.MIN) return 0;
  // With POS 768 and MAX 918: a = 600 gives 87, a = 918 gives 255, a = 1000 gives 174, a = HIGH
  // (1173) gives 1.
  if (a > ramp.MAX) return static_cast<std::uint8_t>(256 - (a - ramp.MAX));
  if (a >= ramp.POS) return 255;
  return static_cast<std::uint8_t>(a - ramp.MIN);
}

Rgb CVB(const ActivePalette& p, double x) {
  const std::int32_t a = colourIndex(x);
  return {rampIntensity(p.R, a), rampIntensity(p.G, a), rampIntensity(p.B, a)};
}

Rgb CV(const ActivePalette& p, double x) {
  const std::int32_t a = colourIndex(x);
  // The red and blue ramps are swapped compared with CVB.
  return {rampIntensity(p.B, a), rampIntensity(p.G, a), rampIntensity(p.R, a)};
}

Rgb CVC(const ActivePalette& p, double x) { return CV(p, x); }

double ECPMULTIPLIER(const TCH& ch) {
  double m;
  if (ch.MODE == "DFTP") {
    m = kPhaseMultiplier;
  } else {
    const double du = CH2DU(ch);
    if (du == 0) return 0.0;
    // Example: CH2DU of 2 with LILO 4 gives 1024 / 2 * 10 = 5120, before CSC is applied.
    m = 1024.0 / du;
    if (ch.LILO == 4) m *= 10.0;
  }
  return m * ch.CSC;
}

Rgb cellColour(const ActivePalette& p, double multiplier, float v) {
  // The negated comparison also sends NaN to black.
  if (!(v > 0)) return {};
  return CVB(p, multiplier * v);
}

// Level 2 gives the index 410.
Rgb CVLEVELH(std::int32_t level) { return CV(SETPALETTEH(), 200.0 * level + 10); }

Rgb CVLEVELNOM(std::int32_t n, std::int32_t nomColourMultiplier) {
  // Integer division: a multiplier of 4 gives s = 15, so n = 3 maps to index 55; 0 counts as 1,
  // which gives s = 60.
  const std::int32_t s = 60 / (nomColourMultiplier < 1 ? 1 : nomColourMultiplier);
  return CV(SETPALETTENOM(), static_cast<double>(n) * s + 10);
}

Rgb CVDIST(double x) { return CV(SETPALETTEDIST(), 20.0 * x); }

}  // namespace stridula
