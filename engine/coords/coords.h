#pragma once
// Conversions between the coordinate systems of a visualization: sample frames
// of the audio file (int64, 0 = first frame), milliseconds, image pixels
// (x 0..GX-1 from the left, y 0..GY-1 from the top), frequency in Hz (double),
// DFT bins (0..BMAX-1, bin b starts at b * FMAX / BMAX Hz) and energy values
// against the full value of the channel's energy scale.
//
// Every part of the system converts through these functions so that a box cut
// in one place lands on the same pixels and bins everywhere else. All are pure:
// they read the channel parameters, the picture geometry and the matrix they
// are given, nothing else.
//
// "round" is round-to-nearest with ties to even (roundEven). Where a formula
// would divide by zero (no sample rate, an empty view, an empty band, a zero
// picture size) the function returns the value stated with it instead.
#include <cstdint>

#include "coords/geometry.h"
#include "core/records.h"

namespace stridula {

// --- time and milliseconds ---------------------------------------------------

// round(SPS/1000 * ms) frames.
std::int64_t MS2T(double ms, std::int32_t SPS);
// t / (SPS/1000) ms; 0 when SPS = 0.
double T2MS(std::int64_t t, std::int32_t SPS);
// The same for a fractional frame position.
double T2MSD(double t, std::int32_t SPS);
// t / SPS seconds; 0 when SPS = 0.
double T2S(std::int64_t t, std::int32_t SPS);

// --- time and x pixels -------------------------------------------------------
// x is a column of the matrix area (0 = the column of T1) unless stated.

// round(x * SDT + T1) frames.
std::int64_t X2T(double x, const TCH& ch);
// x * SDT + T1 frames, unrounded.
double X2TD(double x, const TCH& ch);
// round(dx * SDT) frames.
std::int64_t DX2DT(double dx, const TCH& ch);
// round((t - T1) * GX / DT) pixels; 0 when DT <= 0.
std::int32_t T2X(std::int64_t t, const TCH& ch, const Geometry& g);
// round(dt * GX / DT) pixels; 0 when DT <= 0.
std::int32_t DT2DX(std::int64_t dt, const TCH& ch, const Geometry& g);
// Milliseconds from the file start to x: round((SPS/1000 * ms - T1) * GX / DT)
// pixels; 0 when DT <= 0.
std::int32_t T2XD(double ms, const TCH& ch, const Geometry& g);
// x measured in the image's layer (the matrix area starts at GX0) to frames:
// T1 + round((x - GX0) * DT / GX); T1 when GX <= 0.
std::int64_t X2TILU(std::int32_t x, const TCH& ch, const Geometry& g);

// --- frequency, bins and y pixels --------------------------------------------
// F2Y, Y2F and DF2DY use the global picture height GY; Y2B and B2Y the height
// SCRY stored in the channel by the correction step.

// round((F2 - f) / (DF / GY)) pixels from the top; 0 when DF = 0.
std::int32_t F2Y(double f, const TCH& ch, const Geometry& g);
// F2 - y * DF / GY Hz; F2 when GY <= 0.
double Y2F(double y, const TCH& ch, const Geometry& g);
// round(GY / DF * df) pixels; 0 when DF = 0.
std::int32_t DF2DY(double df, const TCH& ch, const Geometry& g);
// round(BMAX / FMAX * f) bins; 0 when FMAX = 0.
std::int32_t F2B(double f, const TCH& ch);
// b * FMAX / BMAX Hz, the lower edge of bin b; 0 when BMAX = 0.
double B2F(double b, const TCH& ch);
// A height of h bins as Hz: h * FMAX / BMAX; 0 when BMAX = 0.
double MH2DF(double h, const TCH& ch);
// round(HFB - y * DB / SCRY) bins; HFB when SCRY <= 0.
std::int32_t Y2B(double y, const TCH& ch);
// round((HFB - b) * SCRY / DB) pixels from the top; 0 when DB = 0.
std::int32_t B2Y(double b, const TCH& ch);

// --- energy ------------------------------------------------------------------

// Full value of the channel's energy scale: 34 for LILO 0..2 (Log10, Log2, Ln),
// 140 for 3 (dB), 1 for 4 (Linear), 0 for any other.
double CH2DU(const TCH& ch);
// An energy as a height in pixels: round(h / emax * e); 0 when emax = 0.
std::int32_t E2Y(double e, double emax, double h);
// Energy at height y of a graph panel h pixels high:
//   mode 0: fraction from the top, 1 - (h - y) / h;
//   mode 1: CH2DU * (h - y) / h, 0 at the bottom row y = h;
//   mode 2: as mode 1 with h replaced by h div 2 (zero line in the middle).
// 0 for another mode or a panel height that leaves nothing to divide by.
double Y2E(std::int32_t y, std::int32_t h, int mode, const TCH& ch);
// y pixel of energy e in the level graph beside the image, with
// D = CH2DU (divided by 10 when LILO = 4 and MODE is not "DFTP") / CSC:
// (GY - 35) - round(max(e, 0) * (GYSH - 35) / D); GY - 35 when D is 0 or
// CSC is 0.
std::int32_t E2YCP(double e, const TCH& ch, const Geometry& g);
// Level in dB of a linear value under the calibration factor (GCCAL):
// 20 * log10(calibration * e); 1 when e <= 0.
double E2DB(double e, double calibration);
// Inverse of E2DB: 10^(d/20) / calibration; 1 when d <= 0.
double DB2E(double d, double calibration);
// The matrix value under a pixel of the matrix area; a is [column][bin] (the
// visualization matrix or a terminal model's matrix). x below 0 reads column
// 0, beyond the last column the last; the row is Y2B(y), limited to
// 0 .. (rows of column 0) - 1. 0 for an empty matrix.
double XY2E(std::int32_t x, std::int32_t y, const TSINGLEAA& a, const TCH& ch);

}  // namespace stridula
