#pragma once
// Band-limited change of sample rate: each output frame is the input
// convolved with a Kaiser-windowed sinc low-pass centred on the output
// frame's time. The pass band reaches 90 % of the lower of the two Nyquist
// frequencies; from the lower Nyquist frequency on, what the input held is
// attenuated by about 80 dB, so a rate lowered by any factor keeps no
// energy above its new Nyquist frequency (nothing folds back).
//
// The first output frame lies at the time of the first input frame; outside
// the input the signal counts as 0. Frames are interleaved, full scale ±1.
#include <cstdint>
#include <vector>

namespace stridula {

class Resampler {
 public:
  Resampler(int channels, double inRate, double outRate);

  // Output frames of an input of inFrames frames: round(inFrames * outRate / inRate).
  std::int64_t outputFrames(std::int64_t inFrames) const;
  // Output frame j (channels values into out) of the input `in` of inFrames
  // frames. Allocates nothing, so a device's callback may call it.
  void frame(const float* in, std::int64_t inFrames, std::int64_t j, float* out) const;

 private:
  double kernel(double distance) const;
  float kernelAt(double distance) const;

  int channels_;
  double ratio_;      // outRate / inRate
  double cutoff_;     // cycles per input frame
  double halfWidth_;  // of the kernel, input frames
  // Whole rates of a ratio L / M in lowest terms with few phases: output
  // frame j lies at input frame (j * M) div L plus phase (j * M) mod L of L;
  // the weights of the input frames around it, per phase, 2 * reach + 1 each.
  std::int64_t phases_ = 0, step_ = 0, reach_ = 0;
  std::vector<float> weights_;
  // Otherwise the kernel sampled every 1/512 input frame from its centre,
  // interpolated linearly.
  std::vector<float> table_;
};

// The whole of `in` at outRate.
std::vector<float> resample(const std::vector<float>& in, int channels, double inRate, double outRate);

}  // namespace stridula
