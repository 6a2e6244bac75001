/*
 * Builds the weight tables of the window functions by WF code and keeps one shared copy per code
 * and length, so every caller windows its samples with the same floats. windowWeights evaluates
 * each formula in double over i = 0 .. N-1 with m = N-1, then narrows each weight to float.
 * cachedWindow builds a table under a mutex on its first request and hands out a reference to it
 * from then on.
 */
#include "spectral/windows.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>

namespace stridula {
namespace {

// With alpha -0.16 this is 0.42 - 0.5cos(2πn/m) + 0.08cos(4πn/m), the usual Blackman weights.
double blackman(double alpha, double n, double m) {
  const double pi = std::numbers::pi;
  return (alpha + 1.0) / 2.0 - 0.5 * std::cos(2.0 * pi * n / m) - (alpha / 2.0) * std::cos(4.0 * pi * n / m);
}

}  // namespace

std::vector<float> windowWeights(int wf, int n) {
  std::vector<float> w(static_cast<std::size_t>(n), 1.0f);
  const double m = n - 1;  // the formulas run over n = 0 .. N-1
  const double pi = std::numbers::pi;
  for (int i = 0; i < n; ++i) {
    double v = 1.0;
    switch (wf) {
      case 1:
        // A triangle rising from 0 to 1 at the centre and back to 0: for n = 5, m = 4 it gives 0,
        // 0.5, 1, 0.5, 0.
        v = i <= m / 2.0 ? 2.0 * i / m : 2.0 - 2.0 * i / m;
        break;
      case 2:
        v = 0.5 - 0.5 * std::cos(2.0 * pi * i / m);
        break;
      case 3:
        v = 0.54 - 0.46 * std::cos(2.0 * pi * i / m);
        break;
      case 4:
        v = blackman(2.0, i, m);
        break;
      case 5:
        v = blackman(-0.16, i, m);
        break;
      case 6:
        v = blackman(-0.5 / (1.0 + std::cos(2.0 * pi / m)), i, m);
        break;
      default:
        break;
    }
    w[static_cast<std::size_t>(i)] = static_cast<float>(v);
  }
  return w;
}

const std::vector<float>& cachedWindow(int wf, int n) {
  static std::mutex mutex;
  // The map is allocated and never deleted, so returned references stay valid until the process
  // ends.
  static auto* cache = new std::map<std::pair<int, int>, std::unique_ptr<std::vector<float>>>();
  std::lock_guard<std::mutex> lock(mutex);
  // operator[] inserts an empty slot on the first request for a pair; the vector it then gets
  // never moves.
  auto& slot = (*cache)[{wf, n}];
  if (!slot) slot = std::make_unique<std::vector<float>>(windowWeights(wf, n));
  return *slot;
}

}  // namespace stridula
