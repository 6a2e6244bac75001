/*
 * Implements the visualization's coordinate conversions as plain formulas over the channel record
 * TCH and the picture Geometry. Every integer result goes through roundTo, which rounds half to
 * even and keeps NaN and out-of-range values away from the cast. Each division by a channel or
 * picture size is checked first and returns the stated fallback instead.
 */
#include "coords/coords.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/numformat.h"

namespace stridula {
namespace {

// roundEven into an integer type; NaN gives 0 and values outside the type's
// range saturate (a conversion of such a double would be undefined).
template <typename Int>
Int roundTo(double v) {
  // The bounds are compared as doubles. The int64 maximum is not representable and becomes 2^63,
  // so v >= hi catches every value that would not fit.
  if (std::isnan(v)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (v <= lo) return std::numeric_limits<Int>::min();
  if (v >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(roundEven(v));
}

}  // namespace

// Products are formed before quotients (SPS * ms / 1000 rather than
// SPS / 1000 * ms), so a result that lies exactly half-way between two
// integers (half a frame, half a bin) is computed exactly and rounds to even.

std::int64_t MS2T(double ms, std::int32_t SPS) { return roundTo<std::int64_t>(SPS * ms / 1000.0); }

double T2MS(std::int64_t t, std::int32_t SPS) { return T2MSD(static_cast<double>(t), SPS); }

double T2MSD(double t, std::int32_t SPS) { return SPS == 0 ? 0.0 : t * 1000.0 / SPS; }

double T2S(std::int64_t t, std::int32_t SPS) { return SPS == 0 ? 0.0 : static_cast<double>(t) / SPS; }

std::int64_t X2T(double x, const TCH& ch) { return roundTo<std::int64_t>(X2TD(x, ch)); }

double X2TD(double x, const TCH& ch) { return x * ch.SDT + static_cast<double>(ch.T1); }

std::int64_t DX2DT(double dx, const TCH& ch) { return roundTo<std::int64_t>(dx * ch.SDT); }

std::int32_t T2X(std::int64_t t, const TCH& ch, const Geometry& g) {
  if (ch.DT <= 0) return 0;
  // Example: T1 = 1000, DT = 2000 frames, GX = 500, t = 2000 gives 1000 * 500 / 2000 = 250. Frames
  // before T1 give a negative x.
  return roundTo<std::int32_t>(static_cast<double>(t - ch.T1) * g.GX / static_cast<double>(ch.DT));
}

std::int32_t DT2DX(std::int64_t dt, const TCH& ch, const Geometry& g) {
  if (ch.DT <= 0) return 0;
  return roundTo<std::int32_t>(static_cast<double>(dt) * g.GX / static_cast<double>(ch.DT));
}

std::int32_t T2XD(double ms, const TCH& ch, const Geometry& g) {
  if (ch.DT <= 0) return 0;
  const double t = ch.WH.SPS * ms / 1000.0;
  return roundTo<std::int32_t>((t - static_cast<double>(ch.T1)) * g.GX / static_cast<double>(ch.DT));
}

std::int64_t X2TILU(std::int32_t x, const TCH& ch, const Geometry& g) {
  if (g.GX <= 0) return ch.T1;
  // x is in image coordinates, so the GX0 offset is removed before scaling: with GX0 = 40, x = 40
  // gives T1 itself.
  return ch.T1 + roundTo<std::int64_t>((static_cast<double>(x) - g.GX0) * static_cast<double>(ch.DT) / g.GX);
}

std::int32_t F2Y(double f, const TCH& ch, const Geometry& g) {
  if (ch.DF == 0) return 0;
  // Frequency grows upwards while y grows downwards, so F2 maps to y = 0 and a frequency above F2
  // gives a negative y.
  return roundTo<std::int32_t>((ch.F2 - f) * g.GY / ch.DF);
}

double Y2F(double y, const TCH& ch, const Geometry& g) {
  if (g.GY <= 0) return ch.F2;
  return ch.F2 - y * ch.DF / g.GY;
}

std::int32_t DF2DY(double df, const TCH& ch, const Geometry& g) {
  if (ch.DF == 0) return 0;
  return roundTo<std::int32_t>(g.GY * df / ch.DF);
}

std::int32_t F2B(double f, const TCH& ch) {
  if (ch.WH.FMAX == 0) return 0;
  return roundTo<std::int32_t>(ch.BMAX * f / ch.WH.FMAX);
}

double B2F(double b, const TCH& ch) {
  if (ch.BMAX == 0) return 0.0;
  return b * ch.WH.FMAX / ch.BMAX;
}

double MH2DF(double h, const TCH& ch) { return B2F(h, ch); }

std::int32_t Y2B(double y, const TCH& ch) {
  if (ch.SCRY <= 0) return ch.HFB;
  return roundTo<std::int32_t>(ch.HFB - y * ch.DB / ch.SCRY);
}

std::int32_t B2Y(double b, const TCH& ch) {
  if (ch.DB == 0) return 0;
  return roundTo<std::int32_t>((ch.HFB - b) * ch.SCRY / ch.DB);
}

double CH2DU(const TCH& ch) {
  switch (ch.LILO) {
    case 0:
    case 1:
    case 2:
      return 34.0;
    case 3:
      return 140.0;
    case 4:
      return 1.0;
    default:
      return 0.0;
  }
}

std::int32_t E2Y(double e, double emax, double h) {
  if (emax == 0) return 0;
  return roundTo<std::int32_t>(h * e / emax);
}

double Y2E(std::int32_t y, std::int32_t h, int mode, const TCH& ch) {
  switch (mode) {
    case 0:
      // Simplifies to y / h: 0 at the top row, 1 at the bottom.
      return h == 0 ? 0.0 : 1.0 - static_cast<double>(h - y) / h;
    case 1:
      return h == 0 ? 0.0 : CH2DU(ch) * static_cast<double>(h - y) / h;
    case 2: {
      // Integer halving: h = 101 gives half = 50, so y = 50 is the zero line and y = 0 gives
      // CH2DU.
      const std::int32_t half = h / 2;
      return half == 0 ? 0.0 : CH2DU(ch) * static_cast<double>(half - y) / half;
    }
    default:
      return 0.0;
  }
}

std::int32_t E2YCP(double e, const TCH& ch, const Geometry& g) {
  double d = CH2DU(ch);
  // Example: LILO 3 (140), CSC 1, GY 400, GYSH 300, e = 70 gives base 365; 70 * 265 / 140 = 132.5
  // rounds to 132, so y = 233. Negative energies sit at base, and a zero CSC makes d infinite or
  // NaN, which also returns base.
  if (ch.LILO == 4 && ch.MODE != "DFTP") d /= 10.0;
  d /= ch.CSC;
  const std::int32_t base = g.GY - 35;
  if (d == 0 || !std::isfinite(d)) return base;
  return base - roundTo<std::int32_t>(std::max(e, 0.0) * (g.GYSH - 35) / d);
}

double E2DB(double e, double calibration) { return e <= 0 ? 1.0 : 20.0 * std::log10(calibration * e); }

double DB2E(double d, double calibration) { return d <= 0 ? 1.0 : std::pow(10.0, d / 20.0) / calibration; }

double XY2E(std::int32_t x, std::int32_t y, const TSINGLEAA& a, const TCH& ch) {
  if (a.empty() || a.front().empty()) return 0.0;
  const std::int64_t lastColumn = static_cast<std::int64_t>(a.size()) - 1;
  const std::int64_t lastRow = static_cast<std::int64_t>(a.front().size()) - 1;
  // x and the bin are clamped separately, and the row limit comes from column 0. A later, shorter
  // column yields 0 instead of being read past its end.
  const std::int64_t col = std::clamp<std::int64_t>(x, 0, lastColumn);
  const std::int64_t row = std::clamp<std::int64_t>(Y2B(y, ch), 0, lastRow);
  const auto column = a[static_cast<std::size_t>(col)];
  if (row >= static_cast<std::int64_t>(column.size())) return 0.0;
  return column[static_cast<std::size_t>(row)];
}

}  // namespace stridula
