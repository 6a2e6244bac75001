/*
 * Scales spectrum values and matrices onto energy scales and does small element-wise operations on
 * matrices and curves. Log scales work on the squared magnitude through a bit-level log2 that the
 * compiler can vectorise; logConstants folds invN and gccal into one additive shift, so a log
 * column costs a single pass, while the linear scale and unknown codes take the square root and
 * then go through applyEnergyScale. The target_clones functions get one build per listed
 * instruction set, chosen at run time. The matrix helpers work column by column, and the peak
 * tests compare a cell with its neighbours.
 */
#include "spectral/array_ops.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "util/numformat.h"

namespace stridula {
namespace {

// log2 of a positive normal float to float precision, written so that the
// compiler vectorises the loops that call it: split exponent and mantissa,
// bring the mantissa into [sqrt(1/2), sqrt(2)), then
// ln(m) = 2 atanh(t), t = (m-1)/(m+1), |t| < 0.172, by its odd series to t^11.
inline float log2Positive(float x) {
  std::int32_t bits = std::bit_cast<std::int32_t>(x);
  // For a normal x, e is the unbiased exponent and m the mantissa in [1, 2). For example, x = 3
  // gives e = 1 and m = 1.5.
  std::int32_t e = ((bits >> 23) & 0xFF) - 127;
  float m = std::bit_cast<float>((bits & 0x007FFFFF) | 0x3F800000);
  // The choice is made arithmetically rather than by a branch, so the loop stays vectorisable. For
  // x = 3, m = 1.5 exceeds sqrt(2), so m becomes 0.75 and e becomes 2; the series then gives
  // log2(0.75) ≈ -0.415, and the result is about 1.585.
  const std::int32_t high = m > 1.41421356f;  // 0 or 1
  m = m * (1.0f - 0.5f * static_cast<float>(high));
  e += high;
  const float t = (m - 1.0f) / (m + 1.0f);
  const float t2 = t * t;
  const float series =
      t *
      (2.0f + t2 * (2.0f / 3.0f + t2 * (2.0f / 5.0f + t2 * (2.0f / 7.0f + t2 * (2.0f / 9.0f + t2 * (2.0f / 11.0f))))));
  return static_cast<float>(e) + series * 1.44269504088896341f;  // ln -> log2
}

// v <= 0 (and subnormals, which no spectrum of 32-bit samples produces) -> 0;
// otherwise factor * log2(v * pre) + offset.
__attribute__((target_clones("avx512f", "avx2", "default"))) void logScale(float* v, std::size_t n, float pre,
                                                                           float factor) {
  // pre > 0, so x >= FLT_MIN also rules out v <= 0.
  for (std::size_t i = 0; i < n; ++i) {
    // The log is taken for every element and the select throws it away for x below FLT_MIN, so no
    // branch is needed, whatever garbage the log gives for such values.
    const float x = v[i] * pre;
    const float l = factor * log2Positive(x);
    v[i] = x >= 1.17549435e-38f ? l : 0.0f;
  }
}

// out[k] = factor * (0.5 * log2(|X[k]|^2) + shift), or 0 where |X[k]| is 0
// (and, with clip, where the result is negative).
__attribute__((target_clones("avx512f", "avx2", "default"))) void logMagnitudes(const Complexf* X, int bins,
                                                                                float factor, float shift, bool clip,
                                                                                float* out) {
  const float* p = reinterpret_cast<const float*>(X);
  // Without clip the floor is far below any finite result, so std::max changes nothing.
  const float floor = clip ? 0.0f : -3.0e38f;
  for (int k = 0; k < bins; ++k) {
    const float re = p[2 * k], im = p[2 * k + 1];
    const float power = re * re + im * im;
    // 0.5 * log2(|X|^2) is log2|X|, and shift adds log2(invN * pre), so no square root or division
    // is taken per bin.
    const float l = factor * (0.5f * log2Positive(power) + shift);
    out[k] = power >= 1.17549435e-38f ? std::max(l, floor) : 0.0f;
  }
}

__attribute__((target_clones("avx512f", "avx2", "default"))) void linearScale(float* v, std::size_t n, float factor) {
  // Nonpositive values go to 0 here as on the log scales; the factor 2^-31 maps the full scale of
  // 32-bit integer samples onto 1.
  for (std::size_t i = 0; i < n; ++i) v[i] = v[i] > 0.0f ? v[i] * factor : 0.0f;
}

}  // namespace

void applyEnergyScale(float* v, std::size_t n, int lilo, double gccal) {
  switch (lilo) {
    case 0:
      // log10(v) = log10(2) * log2(v), so each log base differs only in its factor.
      logScale(v, n, 1.0f, 0.301029995663981198f);  // log10(2)
      break;
    case 1:
      logScale(v, n, 1.0f, 1.0f);
      break;
    case 2:
      logScale(v, n, 1.0f, 0.693147180559945309f);  // ln(2)
      break;
    case 3:
      // dB multiplies by gccal before the log: 20 log10(v * gccal).
      logScale(v, n, static_cast<float>(gccal), 20.0f * 0.301029995663981198f);
      break;
    case 4:
      linearScale(v, n, 1.0f / 2147483648.0f);
      break;
    default:
      break;
  }
}

namespace {

// The constants of logMagnitudes for an energy scale, when it is a logarithm:
// log_b(|X| invN pre) = factor * (0.5 log2(|X|^2) + log2(invN pre)), factor = log_b(2).
bool logConstants(float invN, int lilo, double gccal, float& factor, float& shift) {
  double pre = 1.0, f = 0.0;
  switch (lilo) {
    case 0:
      f = 0.301029995663981198;
      break;
    case 1:
      f = 1.0;
      break;
    case 2:
      f = 0.693147180559945309;
      break;
    case 3:
      f = 20.0 * 0.301029995663981198, pre = gccal;
      break;
    default:
      break;
  }
  // Returns false for the linear code, unknown codes and a dB scale whose gccal is not positive;
  // all of these go through otherMagnitudes.
  if (!(f != 0.0 && pre > 0.0)) return false;
  factor = static_cast<float>(f);
  // For example, invN = 1/1024 and pre = 1 give shift = -10, so each result is factor * (log2|X| -
  // 10).
  shift = static_cast<float>(std::log2(invN * pre));
  return true;
}

// scaledMagnitudes when the scale is not a logarithm.
void otherMagnitudes(const Complexf* X, int bins, float invN, int lilo, double gccal, bool clip, float* out) {
  const float* p = reinterpret_cast<const float*>(X);
  // The scales other than the log scales act on the magnitude itself, so the square root is needed
  // here.
  for (int k = 0; k < bins; ++k) out[k] = std::sqrt(p[2 * k] * p[2 * k] + p[2 * k + 1] * p[2 * k + 1]) * invN;
  applyEnergyScale(out, static_cast<std::size_t>(bins), lilo, gccal);
  if (clip)
    for (int k = 0; k < bins; ++k) out[k] = std::max(out[k], 0.0f);
}

}  // namespace

void scaledMagnitudes(const Complexf* X, int bins, float invN, int lilo, double gccal, bool clip, float* out) {
  float factor = 0, shift = 0;
  if (logConstants(invN, lilo, gccal, factor, shift))
    logMagnitudes(X, bins, factor, shift, clip, out);
  else
    otherMagnitudes(X, bins, invN, lilo, gccal, clip, out);
}

void scaledMagnitudeRuns(const Complexf* X, std::ptrdiff_t xStride, int runs, int bins, float invN, int lilo,
                         double gccal, bool clip, float* out, std::ptrdiff_t outStride) {
  float factor = 0, shift = 0;
  const bool log = logConstants(invN, lilo, gccal, factor, shift);
  for (int i = 0; i < runs; ++i) {
    // The strides count Complexf and float elements, not bytes.
    const Complexf* x = X + i * xStride;
    float* o = out + i * outStride;
    if (log)
      logMagnitudes(x, bins, factor, shift, clip, o);
    else
      otherMagnitudes(x, bins, invN, lilo, gccal, clip, o);
  }
}

void applyEnergyScale(TSINGLEAA& a, int lilo, double gccal) {
  for (auto& col : a) applyEnergyScale(col.data(), col.size(), lilo, gccal);
}

// gccal is passed as 1.0 for every scale except dB, which is the only one that reads it.
void NORMALIZESINGLEAA(TSINGLEAA& a) { applyEnergyScale(a, 4, 1.0); }
void LOG10SINGLEAA(TSINGLEAA& a) { applyEnergyScale(a, 0, 1.0); }
void LOG2SINGLEAA(TSINGLEAA& a) { applyEnergyScale(a, 1, 1.0); }
void LNSINGLEAA(TSINGLEAA& a) { applyEnergyScale(a, 2, 1.0); }
void DBSINGLEAA(TSINGLEAA& a, double gccal) { applyEnergyScale(a, 3, gccal); }

void FREESINGLEAA(TSINGLEAA& a) { a.release(); }

void COPYSINGLEAA(const TSINGLEAA& a, TSINGLEAA& b) { b = a; }

void ADDSINGLEAAVS(TSINGLEAA& a, const TSINGLEAA& b) {
  if (a.empty() || b.empty()) return;
  const std::size_t na = a[0].size(), nb = b[0].size();
  if (na < 2 || nb < 1) return;
  // r maps a's last row onto b's last row. For example, na = 4 and nb = 3 give r = 2/3, so rows
  // 0..3 take b's rows 0, 1, 1 and 2. The row counts come from column 0 of each matrix.
  const double r = (static_cast<double>(nb) - 1.0) / (static_cast<double>(na) - 1.0);
  if (r > 1.0) return;
  std::vector<std::size_t> from(na);
  for (std::size_t j = 0; j < na; ++j) from[j] = static_cast<std::size_t>(roundEven(static_cast<double>(j) * r));
  // Columns beyond the shorter matrix are left unchanged.
  const std::size_t cols = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < cols; ++i)
    for (std::size_t j = 0; j < na; ++j) a[i][j] += b[i][from[j]];
}

void MULTIPLYSINGLEAA(double x, TSINGLEAA& a) {
  // A factor of exactly 1 changes nothing, so the pass is skipped.
  if (x == 1.0) return;
  const float f = static_cast<float>(x);
  for (auto& c : a)
    for (auto& v : c) v *= f;
}

void POSITIVESSINGLEAA(TSINGLEAA& a) {
  for (auto& c : a)
    for (auto& v : c) v = v < 0.0f ? 0.0f : v;
}

void MULTIPLYDOUBLEA(double x, TDOUBLEA& a) {
  for (auto& v : a) v *= x;
}

void SHIFTDOUBLEA(double x, TDOUBLEA& a) {
  for (auto& v : a) v += x;
}

void SMOOTHDOUBLEA(int w, TDOUBLEA& a) {
  const std::int64_t n = static_cast<std::int64_t>(a.size());
  // Every element starts at 1.0, so any element the loop does not write stays 1.0. With w < 1, or
  // with n <= w, the whole curve becomes 1.0.
  TDOUBLEA s(a.size(), 1.0);
  if (w >= 1) {
    // For example, n = 6 and w = 3 give i = 0..2, which writes s[1..3] with the means of a[0..2],
    // a[1..3] and a[2..4]; s[0], s[4] and s[5] stay 1.0.
    for (std::int64_t i = 0; i <= n - w - 1; ++i) {
      double sum = 0;
      for (std::int64_t k = i; k < i + w; ++k) sum += a[static_cast<std::size_t>(k)];
      s[static_cast<std::size_t>(w / 2 + i)] = sum / w;
    }
  }
  a.swap(s);
}

void COPYDOUBLEA(const TDOUBLEA& a, TDOUBLEA& b) { b = a; }

bool INXY(int x, int y, const TSINGLEAA& a) {
  // The row bound comes from column 0, so every column is taken to have the same length.
  return x >= 0 && static_cast<std::size_t>(x) < a.size() && y >= 0 && !a.empty() &&
         static_cast<std::size_t>(y) < a[0].size();
}

bool SPX(int x, int y, const TSINGLEAA& a) {
  // Both horizontal neighbours must exist. A tie counts as a peak.
  if (!INXY(x - 1, y, a) || !INXY(x + 1, y, a)) return false;
  const float v = a[x][y];
  return v >= a[x - 1][y] && v >= a[x + 1][y];
}

bool SPY(int x, int y, const TSINGLEAA& a) {
  // Unlike SPX, there is no bounds check here, so the caller must keep y - 1 and y + 1 inside the
  // matrix; SPXY needs all four neighbours inside it.
  const float v = a[x][y];
  return v >= a[x][y - 1] && v >= a[x][y + 1];
}

bool SPXY(int x, int y, const TSINGLEAA& a) {
  const float v = a[x][y];
  return v >= a[x - 1][y] && v >= a[x + 1][y] && v >= a[x][y - 1] && v >= a[x][y + 1];
}

bool HASPNEIGHBOUR(int x, int y, double th, const TMH& mh, const TSINGLEAA& a) {
  // The window is clipped strictly inside ML..MR and MB..MT, and INXY also keeps it inside the
  // matrix. A cell must exceed th strictly.
  const int i0 = std::max(x - mh.XRADIUS, mh.ML + 1), i1 = std::min(x + mh.XRADIUS, mh.MR - 1);
  const int j0 = std::max(y - mh.YRADIUS, mh.MB + 1), j1 = std::min(y + mh.YRADIUS, mh.MT - 1);
  for (int i = i0; i <= i1; ++i)
    for (int j = j0; j <= j1; ++j)
      if (INXY(i, j, a) && a[i][j] > th) return true;
  return false;
}

}  // namespace stridula
