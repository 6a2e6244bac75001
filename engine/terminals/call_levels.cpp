#include "terminals/call_levels.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "coords/coords.h"
#include "util/numformat.h"

namespace stridula {

CallLevels levelsFromTheCall(const TSINGLEAA& ma, const TMH& mh, const TCH& ch) {
  CallLevels l;
  const auto cell = [&](std::int32_t x, std::int32_t y, float& v) {
    if (x < 0 || y < 0 || static_cast<std::size_t>(x) >= ma.size()) return false;
    const TSINGLEA& column = ma[static_cast<std::size_t>(x)];
    if (static_cast<std::size_t>(y) >= column.size()) return false;
    v = column[static_cast<std::size_t>(y)];
    return true;
  };
  const auto inM = [&](std::int32_t x, std::int32_t y) { return x > mh.ML && x < mh.MR && y > mh.MB && y < mh.MT; };
  double peak = -std::numeric_limits<double>::infinity();
  std::vector<float> inside, around;
  for (std::int32_t x = mh.SL + 1; x < mh.SR; ++x)
    for (std::int32_t y = mh.SB + 1; y < mh.ST; ++y) {
      float v = 0;
      if (!cell(x, y, v)) continue;
      if (inM(x, y)) {
        peak = std::max(peak, static_cast<double>(v));
        inside.push_back(v);
      }
      around.push_back(v);
    }
  if (inside.empty()) return l;
  std::vector<float>& bg = around;
  std::nth_element(bg.begin(), bg.begin() + static_cast<std::ptrdiff_t>(bg.size() / 2), bg.end());
  const double du = CH2DU(ch);
  l.peak = peak;
  l.background = bg[bg.size() / 2];
  l.THP = peak - kMinimumBelowPeak * du;
  l.THN = std::max(l.background + kMaximumAboveBackground * du, (l.background + l.THP) / 2);
  l.THN = std::min(l.THN, l.THP - kMaximumAboveBackground * du);
  return l;
}

std::string callLevelsLine(const CallLevels& l) {
  return "Levels from the call: Minimum " + FORMATR2(l.THP) + " (peak " + FORMATR2(l.peak) + "), Maximum " +
         FORMATR2(l.THN) + " (background " + FORMATR2(l.background) + ")";
}

}  // namespace stridula
