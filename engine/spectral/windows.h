#pragma once
// Window functions applied to the N input samples of a transform, by their
// WF code: 0 None, 1 Bartlett, 2 Hann, 3 Hamming, 4 Blackman (alpha 2.0),
// 5 BlackmanStd (alpha -0.16), 6 BlackmanOpt (alpha -0.5/(1+cos(2pi/(N-1)))).
// Weights are computed in double and stored as float.
#include <vector>

namespace stridula {

// The N weights of window wf (N >= 2); every weight 1 for WF 0 and for an
// unknown code.
std::vector<float> windowWeights(int wf, int n);

// The weights of a window, cached per (wf, n) for the life of the process.
// Thread-safe; the returned vector never changes.
const std::vector<float>& cachedWindow(int wf, int n);

}  // namespace stridula
