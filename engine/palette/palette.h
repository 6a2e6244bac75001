#pragma once
// Colour arithmetic: a palette maps a colour index (about 0..1023) to a colour
// through three overlapping trapezoid ramps, one per colour channel. Each ramp
// rises over the 255 indices before its start POS, stays at full intensity up
// to MAX = POS + width and falls over the 255 indices after MAX.
//
// The limits of the active palette are a value (ActivePalette) that renderers
// build with SETPALETTE (or one of the fixed palettes) right before use and
// pass to CV/CVB/CVC; nothing here is process-wide.
//
// Colours are 8-bit RGB; no drawing happens here.
#include <cstdint>

#include "core/records.h"

namespace stridula {

// A palette record from its inversion flag and the start and width of each
// channel's plateau.
TECP makeECP(bool inv, std::int32_t r1, std::int32_t r2, std::int32_t g1, std::int32_t g2, std::int32_t b1,
             std::int32_t b2);

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  // 0xRRGGBB
  constexpr std::uint32_t packed() const {
    return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | std::uint32_t{b};
  }
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour 0xFFFFFF - c (the inversion of inverted palettes).
constexpr Rgb invertColour(Rgb c) {
  return {static_cast<std::uint8_t>(255 - c.r), static_cast<std::uint8_t>(255 - c.g),
          static_cast<std::uint8_t>(255 - c.b)};
}

// One channel's ramp on the colour index scale: MIN = POS - 255 (start of the
// rise), POS (start of the plateau), MAX (end of the plateau), HIGH = MAX + 255
// (end of the fall).
struct PaletteRamp {
  std::int32_t POS = 0, MIN = 0, MAX = 0, HIGH = 0;
};

// The twelve limits of a palette (RPOS, RMIN, RMAX, RHIGH, GPOS ... BHIGH).
struct ActivePalette {
  PaletteRamp R, G, B;
};

// Ramp from a start and a plateau width (both colour indices).
PaletteRamp rampOf(std::int32_t start, std::int32_t width);

// Limits of a palette record (INV is applied by the renderer, not here).
ActivePalette SETPALETTE(const TECP& ecp);
// Fixed palettes used with CV: predicate hierarchy levels, merge counts
// ("Compression") and distances in scatter plots.
ActivePalette SETPALETTEH();
ActivePalette SETPALETTENOM();
ActivePalette SETPALETTEDIST();

// Default palette of new visualizations and the grey scale of instance pictures.
TECP ECP_RGB3();
TECP ECP_BW1();

// The colour index of a value: rounded (ties to even) and held as a signed
// 16-bit value. Values outside -32768..32767 saturate to the nearest end and
// NaN gives 0 (the 16-bit index of the system would wrap instead).
std::int16_t colourIndex(double x);

// Intensity 0..255 of one ramp at index a:
//   a < MIN or a > HIGH: 0;  MIN <= a < POS: a - MIN;  POS <= a <= MAX: 255;
//   MAX < a <= HIGH: 256 - (a - MAX).
std::uint8_t rampIntensity(const PaletteRamp& ramp, std::int32_t a);

// Colour of the index colourIndex(x): CVB packs the red, green and blue ramps as
// red, green and blue (matrices, instance pictures, the palette bar); CV and
// CVC put the blue ramp into red and the red ramp into blue (levels, merge
// counts, distances, and their palette bars).
Rgb CVB(const ActivePalette& p, double x);
Rgb CV(const ActivePalette& p, double x);
Rgb CVC(const ActivePalette& p, double x);

// Factor from matrix values to colour indices: 1024 / CH2DU (times 10 for the
// "Linear" scale, LILO 4), or 1024/pi in mode "DFTP" so that phases 0..2pi span
// the indices 0..2048; then times CSC. 0 when the energy scale has no full
// value (an unknown LILO).
double ECPMULTIPLIER(const TCH& ch);

// Colour of a matrix cell under a palette and multiplier: black for a value
// <= 0, else CVB(multiplier * v). Inversion (ECP.INV) is left to the renderer.
Rgb cellColour(const ActivePalette& p, double multiplier, float v);

// Colour of a predicate hierarchy level: CV(SETPALETTEH, 200 * level + 10).
Rgb CVLEVELH(std::int32_t level);
// Colour of a merge count n: CV(SETPALETTENOM, n * s + 10) with
// s = 60 div nomColourMultiplier (the "ENomCol" option; values below 1 count
// as 1).
Rgb CVLEVELNOM(std::int32_t n, std::int32_t nomColourMultiplier);
// Colour of a distance: CV(SETPALETTEDIST, 20 * x).
Rgb CVDIST(double x);

}  // namespace stridula
