/*
 * Converts interleaved float frames from one sample rate to another with a Kaiser-windowed sinc
 * low-pass, cut below the lower Nyquist frequency. For whole rates whose phase table fits
 * kMaxWeights, the constructor stores one row of weights per phase of the reduced ratio. Otherwise
 * it stores a finely sampled kernel that is read by linear interpolation. The const frame() builds
 * one output frame from the whole input, and resample() runs it over a complete buffer.
 */
#include "sound/resampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <numeric>

namespace stridula {
namespace {

constexpr double kZeroCrossings = 24;          // of the sinc on each side of its centre
constexpr double kPassFraction = 0.9;          // of the lower Nyquist frequency
constexpr double kKaiserBeta = 8.0;            // about 80 dB of stop-band attenuation
constexpr int kTableSteps = 512;               // kernel values per input frame
constexpr std::int64_t kMaxWeights = 1 << 20;  // of the phases of a ratio of whole rates

// Modified Bessel function of the first kind, order 0 (power series).
double besselI0(double x) {
  // Each term is the previous one times (x²/4) / k², giving (x/2)^(2k) / (k!)². The loop stops
  // after 63 terms or once a term falls below 1e-12 of the sum.
  double sum = 1, term = 1;
  const double q = x * x / 4;
  for (int k = 1; k < 64 && term > 1e-12 * sum; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

}  // namespace

Resampler::Resampler(int channels, double inRate, double outRate) : channels_(channels), ratio_(outRate / inRate) {
  assert(channels > 0 && inRate > 0 && outRate > 0);
  // Cutoff is in cycles per input frame: 44100 to 48000 gives 0.45 and a half width of 24 / 0.9 ≈
  // 26.7 input frames; 48000 to 44100 gives about 0.413 and about 29.0.
  cutoff_ = 0.5 * std::min(1.0, ratio_) * kPassFraction;
  halfWidth_ = kZeroCrossings / (2 * cutoff_);
  const auto in = static_cast<std::int64_t>(inRate), out = static_cast<std::int64_t>(outRate);
  if (static_cast<double>(in) == inRate && static_cast<double>(out) == outRate) {
    const std::int64_t g = std::gcd(in, out);
    const std::int64_t reach = static_cast<std::int64_t>(std::floor(halfWidth_)) + 1;
    // 44100 to 48000: g = 300, 160 phases, step 147, reach 27, 160 × 55 = 8800 weights. 44100 to
    // 44101 needs 44101 × 55 > 2^20, so it takes the table path.
    if ((out / g) * (2 * reach + 1) <= kMaxWeights) {
      phases_ = out / g;
      step_ = in / g;
      reach_ = reach;
      weights_.resize(static_cast<std::size_t>(phases_ * (2 * reach + 1)));
      // Row p holds kernel(k - p / phases) at offset k + reach.
      for (std::int64_t p = 0; p < phases_; ++p)
        for (std::int64_t k = -reach; k <= reach; ++k)
          weights_[static_cast<std::size_t>(p * (2 * reach + 1) + k + reach)] = static_cast<float>(
              kernel(static_cast<double>(k) - static_cast<double>(p) / static_cast<double>(phases_)));
      return;
    }
  }
  // Entries lie 1/512 input frame apart; the last stays 0, so interpolation toward the edge falls
  // to zero.
  const auto n = static_cast<std::size_t>(std::ceil(halfWidth_ * kTableSteps)) + 2;
  table_.assign(n, 0.0f);
  for (std::size_t i = 0; i + 1 < n; ++i) table_[i] = static_cast<float>(kernel(static_cast<double>(i) / kTableSteps));
}

double Resampler::kernel(double distance) const {
  const double x = std::fabs(distance);
  if (x > halfWidth_) return 0;
  const double a = 2 * std::numbers::pi * cutoff_ * x;
  const double sinc = x == 0 ? 1.0 : std::sin(a) / a;
  const double r = x / halfWidth_;
  // The window is 1 at the centre and 1 / I0(β) at the edges. The 2·cutoff factor makes weights at
  // whole-frame spacing sum close to 1, so a constant input keeps its level.
  return 2 * cutoff_ * sinc * besselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - r * r))) / besselI0(kKaiserBeta);
}

float Resampler::kernelAt(double distance) const {
  const double p = std::fabs(distance) * kTableSteps;
  const auto i = static_cast<std::size_t>(p);
  if (i + 1 >= table_.size()) return 0.0f;
  // Distance 0.3 gives p = 153.6, i = 153 and f = 0.6.
  const auto f = static_cast<float>(p - static_cast<double>(i));
  return table_[i] + f * (table_[i + 1] - table_[i]);
}

std::int64_t Resampler::outputFrames(std::int64_t inFrames) const {
  // 44100 input frames at 44100 to 48000 give 48000.
  return std::llround(static_cast<double>(inFrames) * ratio_);
}

void Resampler::frame(const float* in, std::int64_t inFrames, std::int64_t j, float* out) const {
  const auto ch = static_cast<std::size_t>(channels_);
  if (phases_ > 0) {
    // plain loops over contiguous weights: this runs on the device's thread
    const std::int64_t base = j * step_ / phases_;
    // The pointer is offset by reach, so w[k] weighs input base + k for k from -reach to reach.
    const float* w = weights_.data() + static_cast<std::size_t>((j * step_ % phases_) * (2 * reach_ + 1) + reach_);
    // The window is clipped to the input, so frames before the start or past the end add nothing;
    // n is 0 when none remain and the output is 0.
    const std::int64_t first = std::max(-reach_, -base), last = std::min(reach_, inFrames - 1 - base);
    const auto n = static_cast<std::size_t>(std::max<std::int64_t>(0, last - first + 1));
    const float* wf = w + first;
    for (std::size_t c = 0; c < ch; ++c) {
      const float* x = in + static_cast<std::size_t>(base + first) * ch + c;
      float acc = 0;
      if (ch == 1) {
        for (std::size_t k = 0; k < n; ++k) acc += wf[k] * x[k];
      } else {
        for (std::size_t k = 0; k < n; ++k) acc += wf[k] * x[k * ch];
      }
      out[c] = acc;
    }
    return;
  }
  std::fill(out, out + ch, 0.0f);
  const double t = static_cast<double>(j) / ratio_;  // in input frames
  // The fallback centres the window at t = j / ratio and clips it to the input in the same way.
  const auto first = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(t - halfWidth_)));
  const auto last = std::min<std::int64_t>(inFrames - 1, static_cast<std::int64_t>(std::floor(t + halfWidth_)));
  for (std::int64_t i = first; i <= last; ++i) {
    const float w = kernelAt(static_cast<double>(i) - t);
    const float* x = in + static_cast<std::size_t>(i) * ch;
    for (std::size_t c = 0; c < ch; ++c) out[c] += w * x[c];
  }
}

std::vector<float> resample(const std::vector<float>& in, int channels, double inRate, double outRate) {
  const Resampler r(channels, inRate, outRate);
  const auto ch = static_cast<std::size_t>(channels);
  // A trailing incomplete frame is dropped by the integer division.
  const auto inFrames = static_cast<std::int64_t>(in.size() / ch);
  const std::int64_t frames = r.outputFrames(inFrames);
  std::vector<float> out(static_cast<std::size_t>(frames) * ch);
  for (std::int64_t j = 0; j < frames; ++j)
    r.frame(in.data(), inFrames, j, out.data() + static_cast<std::size_t>(j) * ch);
  return out;
}

}  // namespace stridula
