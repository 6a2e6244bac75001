#pragma once
// Operations on matrices (TSINGLEAA, [column][row]) and curves (TDOUBLEA).
#include <cstddef>

#include "core/records.h"
#include "spectral/dft.h"

namespace stridula {

// Energy scales by LILO code: 0 log10, 1 log2, 2 ln, 3 dB = 20 log10(v*gccal),
// 4 linear v*2^-31. A value v <= 0 becomes 0 on every scale. Other codes leave
// the values unchanged.
void applyEnergyScale(float* v, std::size_t n, int lilo, double gccal);
void applyEnergyScale(TSINGLEAA& a, int lilo, double gccal);

// The magnitudes |X[k]| * invN of bins spectrum values, put through the
// energy scale (as applyEnergyScale) and, with clip, negatives set to 0: the
// last steps of a single-width spectrum column in one pass. Log scales are
// taken of the squared magnitude, so no square root is computed for them.
void scaledMagnitudes(const Complexf* X, int bins, float invN, int lilo, double gccal, bool clip, float* out);
// scaledMagnitudes of `runs` runs of `bins` values: run i reads X + i * xStride
// and writes out + i * outStride; the scale's constants are worked out once.
void scaledMagnitudeRuns(const Complexf* X, std::ptrdiff_t xStride, int runs, int bins, float invN, int lilo,
                         double gccal, bool clip, float* out, std::ptrdiff_t outStride);

// The per-scale entry points of the matrix operations.
void NORMALIZESINGLEAA(TSINGLEAA& a);  // linear
void LOG10SINGLEAA(TSINGLEAA& a);
void LOG2SINGLEAA(TSINGLEAA& a);
void LNSINGLEAA(TSINGLEAA& a);
void DBSINGLEAA(TSINGLEAA& a, double gccal);

void FREESINGLEAA(TSINGLEAA& a);
void COPYSINGLEAA(const TSINGLEAA& a, TSINGLEAA& b);
// a[i][j] += b[i][round(j*r)] with r = (nb-1)/(na-1), only when r <= 1.
void ADDSINGLEAAVS(TSINGLEAA& a, const TSINGLEAA& b);
void MULTIPLYSINGLEAA(double x, TSINGLEAA& a);
void POSITIVESSINGLEAA(TSINGLEAA& a);

void MULTIPLYDOUBLEA(double x, TDOUBLEA& a);
void SHIFTDOUBLEA(double x, TDOUBLEA& a);
// Moving mean of width w; the first w div 2 and the trailing elements become 1.0.
void SMOOTHDOUBLEA(int w, TDOUBLEA& a);
void COPYDOUBLEA(const TDOUBLEA& a, TDOUBLEA& b);

bool INXY(int x, int y, const TSINGLEAA& a);
bool SPX(int x, int y, const TSINGLEAA& a);
bool SPY(int x, int y, const TSINGLEAA& a);
bool SPXY(int x, int y, const TSINGLEAA& a);
// Any cell above th within XRADIUS/YRADIUS of (x, y), clipped strictly inside
// the model rectangle of mh.
bool HASPNEIGHBOUR(int x, int y, double th, const TMH& mh, const TSINGLEAA& a);

}  // namespace stridula
