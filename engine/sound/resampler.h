#pragma once
// Band-limited change of sample rate: each output sample is the input
// convolved with a Kaiser-windowed sinc low-pass centred on the output
// sample's time. The pass band reaches 90 % of the lower of the two Nyquist
// frequencies; from the lower Nyquist frequency on, what the input held is
// attenuated by about 80 dB, so a rate lowered by any factor keeps no
// energy above its new Nyquist frequency (nothing folds back).
#include <cstdint>
#include <vector>

namespace stridula {

// `in` holds interleaved frames of `channels` channels at inRate Hz; the
// result the same signal at outRate Hz: round(frames * outRate / inRate)
// frames, interleaved likewise. The first output frame lies at the time of
// the first input frame; outside the input the signal counts as 0.
std::vector<float> resample(const std::vector<float>& in, int channels, double inRate, double outRate);

}  // namespace stridula
