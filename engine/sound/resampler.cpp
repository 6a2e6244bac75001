#include "sound/resampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace stridula {
namespace {

constexpr double kZeroCrossings = 24;  // of the sinc on each side of its centre
constexpr double kPassFraction = 0.9;  // of the lower Nyquist frequency
constexpr double kKaiserBeta = 8.0;    // about 80 dB of stop-band attenuation
constexpr int kTableSteps = 512;       // kernel values per input sample

// Modified Bessel function of the first kind, order 0 (power series).
double besselI0(double x) {
  double sum = 1, term = 1;
  const double q = x * x / 4;
  for (int k = 1; k < 64 && term > 1e-12 * sum; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

// The low-pass kernel sampled every 1/kTableSteps input samples from its
// centre to its edge (halfWidth input samples), with one 0 beyond.
struct Kernel {
  double halfWidth = 0;
  std::vector<float> table;

  Kernel(double cutoff /* cycles per input sample */) {
    halfWidth = kZeroCrossings / (2 * cutoff);
    const auto n = static_cast<std::size_t>(std::ceil(halfWidth * kTableSteps)) + 2;
    table.resize(n, 0.0f);
    const double norm = besselI0(kKaiserBeta);
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const double x = static_cast<double>(i) / kTableSteps;
      if (x > halfWidth) break;
      const double a = 2 * std::numbers::pi * cutoff * x;
      const double sinc = x == 0 ? 1.0 : std::sin(a) / a;
      const double r = x / halfWidth;
      const double window = besselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - r * r))) / norm;
      table[i] = static_cast<float>(2 * cutoff * sinc * window);
    }
  }

  // Kernel value at distance d (input samples, any sign), linearly
  // interpolated in the table.
  float at(double d) const {
    const double p = std::fabs(d) * kTableSteps;
    const auto i = static_cast<std::size_t>(p);
    if (i + 1 >= table.size()) return 0.0f;
    const auto f = static_cast<float>(p - static_cast<double>(i));
    return table[i] + f * (table[i + 1] - table[i]);
  }
};

}  // namespace

std::vector<float> resample(const std::vector<float>& in, int channels, double inRate, double outRate) {
  assert(channels > 0 && inRate > 0 && outRate > 0);
  const auto ch = static_cast<std::size_t>(channels);
  const auto inFrames = static_cast<std::int64_t>(in.size() / ch);
  const double ratio = outRate / inRate;
  const auto outFrames = static_cast<std::int64_t>(std::llround(static_cast<double>(inFrames) * ratio));
  std::vector<float> out(static_cast<std::size_t>(outFrames) * ch, 0.0f);
  const Kernel kernel(0.5 * std::min(1.0, ratio) * kPassFraction);
  std::vector<float> weights;
  for (std::int64_t j = 0; j < outFrames; ++j) {
    const double t = static_cast<double>(j) / ratio;  // in input samples
    const auto first = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(t - kernel.halfWidth)));
    const auto last = std::min<std::int64_t>(inFrames - 1, static_cast<std::int64_t>(std::floor(t + kernel.halfWidth)));
    if (last < first) continue;
    weights.resize(static_cast<std::size_t>(last - first + 1));
    for (std::int64_t i = first; i <= last; ++i)
      weights[static_cast<std::size_t>(i - first)] = kernel.at(static_cast<double>(i) - t);
    for (std::size_t c = 0; c < ch; ++c) {
      double sum = 0;
      const float* x = in.data() + static_cast<std::size_t>(first) * ch + c;
      for (std::size_t k = 0; k < weights.size(); ++k) sum += static_cast<double>(weights[k]) * x[k * ch];
      out[static_cast<std::size_t>(j) * ch + c] = static_cast<float>(sum);
    }
  }
  return out;
}

}  // namespace stridula
