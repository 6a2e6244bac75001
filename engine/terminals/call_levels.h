#pragma once
// Thresholds of a terminal taken from the call it is cut from, so that a
// terminal finds its call without the user tuning absolute levels first:
// "Minimum" (THP) a little below the loudest cell of the model rectangle M,
// so the call's ridge becomes positive points, and "Maximum" (THN) halfway
// between THP and the median cell of the environment S (M included: points
// are taken from M, and a box cut around a call is mostly background), at
// least a step above that median, so the quiet cells beside the ridge become
// negative points.
//
// Levels are in the matrix's own units; the steps below are fractions of the
// scale's full value (CH2DU: 140 on the dB scale), so on the dB scale THP is
// 10 dB below the peak and THN at least 3 dB above the median background.
#include <cstdint>
#include <string>

#include "core/records.h"

namespace stridula {

inline constexpr double kMinimumBelowPeak = 10.0 / 140.0;
inline constexpr double kMaximumAboveBackground = 3.0 / 140.0;

struct CallLevels {
  double THP = 0, THN = 0;
  double peak = 0, background = 0;  // loudest cell of M, median cell of S
};

// The levels of the model rectangle and its environment in ma ([column][bin],
// the model's matrix) for the rectangles of mh: THP = peak - the step, THN =
// max(median + the step, (median + THP) / 2), kept a step below THP. Cells outside ma are
// ignored. All zero for an M without cells.
CallLevels levelsFromTheCall(const TSINGLEAA& ma, const TMH& mh, const TCH& ch);

// A report line: "Levels from the call: Minimum X (peak P - D), Maximum Y
// (background B + E)" with two decimals.
std::string callLevelsLine(const CallLevels& l);

}  // namespace stridula
