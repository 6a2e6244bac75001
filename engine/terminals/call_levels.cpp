/*
 * Derives a terminal header's THP and THN from the cells of its model rectangle M in its own
 * matrix. levelsFromTheCall finds the loudest cell of M and sets THP a fixed step below it. It
 * then gathers the cells at or below THP that lie within the point radius of a cell above THP, and
 * takes their lower quartile as the background that THN is set from. applyCallLevels writes both
 * levels into the header only when THP stays above THN.
 */
#include "terminals/call_levels.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "coords/coords.h"
#include "util/numformat.h"

namespace stridula {

void setCallDetection(TMH& mh) {
  mh.BGND = 0;
  mh.PRCTH = kCallThreshold;
}

CallLevels levelsFromTheCall(const TSINGLEAA& ma, const TMH& mh, const TCH& ch) {
  CallLevels l;
  // the cells of M that lie in the matrix
  const std::int32_t x0 = std::max(mh.ML + 1, 0),
                     x1 = std::min<std::int32_t>(mh.MR, static_cast<std::int32_t>(ma.size()));
  const auto value = [&](std::int32_t x, std::int32_t y, float& v) {
    // Neighbours outside M or beyond a column's length never count, in the peak or the ridge test.
    if (x < x0 || x >= x1 || y <= mh.MB || y >= mh.MT || y < 0) return false;
    const auto column = ma[static_cast<std::size_t>(x)];
    if (static_cast<std::size_t>(y) >= column.size()) return false;
    v = column[static_cast<std::size_t>(y)];
    return true;
  };
  double peak = -std::numeric_limits<double>::infinity();
  bool any = false;
  for (std::int32_t x = x0; x < x1; ++x)
    for (std::int32_t y = mh.MB + 1; y < mh.MT; ++y) {
      float v = 0;
      if (value(x, y, v)) {
        peak = std::max(peak, static_cast<double>(v));
        any = true;
      }
    }
  // An M without cells returns all zeros, which applyCallLevels refuses because THP is not above
  // THN.
  if (!any) return l;
  const double du = CH2DU(ch);
  l.peak = peak;
  // On the dB scale (du 140) a peak of -20 gives a THP of -30.
  l.THP = peak - kMinimumBelowPeak * du;
  // the quieter cells beside the ridge: every cell of M at most THP within
  // the point radius of a cell above THP
  std::vector<float> beside;
  for (std::int32_t x = x0; x < x1; ++x)
    for (std::int32_t y = mh.MB + 1; y < mh.MT; ++y) {
      float v = 0;
      if (!value(x, y, v) || v > l.THP) continue;
      bool nearRidge = false;
      for (std::int32_t dx = -mh.XRADIUS; dx <= mh.XRADIUS && !nearRidge; ++dx)
        for (std::int32_t dy = -mh.YRADIUS; dy <= mh.YRADIUS && !nearRidge; ++dy) {
          float w = 0;
          nearRidge = value(x + dx, y + dy, w) && w > l.THP;
        }
      if (nearRidge) beside.push_back(v);
    }
  if (beside.empty()) {
    l.background = l.THP - kMaximumBelowMinimum * du;
  } else {
    // nth_element puts the value at index size/4 in its sorted place, which is the lower quartile:
    // for 8 cells, the third smallest.
    const auto q = beside.begin() + static_cast<std::ptrdiff_t>(beside.size() / 4);
    std::nth_element(beside.begin(), q, beside.end());
    l.background = *q;
  }
  // just above the quietest quarter, so that quarter becomes negative points
  l.THN = std::min(l.background + kMaximumAboveQuarter * du, l.THP - kMaximumBelowMinimum * du);
  return l;
}

bool applyCallLevels(const TSINGLEAA& ma, TMH& mh, const TCH& ch, CallLevels* applied) {
  const CallLevels l = levelsFromTheCall(ma, mh, ch);
  // The negated comparison also refuses NaN levels.
  if (!(l.THP > l.THN)) return false;
  mh.THP = l.THP;
  mh.THN = l.THN;
  if (applied) *applied = l;
  return true;
}

std::string callLevelsLine(const CallLevels& l) {
  return "Levels from the call: Minimum " + FORMATR2(l.THP) + " (peak " + FORMATR2(l.peak) + "), Maximum " +
         FORMATR2(l.THN) + " (quietest quarter beside the ridge " + FORMATR2(l.background) + ")";
}

}  // namespace stridula
