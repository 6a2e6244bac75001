#pragma once
// Threshold series of the merge commands: smin, smin + incr, ... up to smax
// inclusive. Each value is computed as smin + n * incr (not summed), and a
// value within 1e-9 above smax still counts, so 0.1 .. 0.3 step 0.1 gives
// three values although 0.1 + 0.1 + 0.1 exceeds 0.3 in floating point. The
// first value always runs; an incr of 0 or less gives the first value only.
// A bound that is not a number ends the series after its first value, and
// no series is longer than kMaxThresholds values. Each pass writes into a
// folder named by its value with two decimals ("sim 0.10"), so of values that
// print alike only the first is kept: a later one would only overwrite it.
#include <cstdio>
#include <cstring>
#include <vector>

namespace stridula {

inline constexpr long kMaxThresholds = 1000;

inline std::vector<double> thresholdSeries(double smin, double smax, double incr) {
  constexpr double kTolerance = 1e-9;
  std::vector<double> out{smin};
  if (!(incr > 0)) return out;
  char last[64], shown[64];
  std::snprintf(last, sizeof last, "%.2f", smin);
  for (long n = 1; n < kMaxThresholds; ++n) {
    const double s = smin + static_cast<double>(n) * incr;
    if (!(s <= smax + kTolerance)) break;
    std::snprintf(shown, sizeof shown, "%.2f", s);
    if (std::strcmp(shown, last) == 0) continue;
    std::memcpy(last, shown, sizeof last);
    out.push_back(s);
  }
  return out;
}

}  // namespace stridula
