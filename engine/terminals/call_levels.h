#pragma once
// Thresholds of a terminal taken from the call it is cut from, so that a
// terminal finds its call without the user tuning absolute levels first:
// "Minimum" (THP) a little below the loudest cell of the model rectangle M,
// so the call's ridge becomes positive points; "Maximum" (THN) just above the
// quietest quarter of the cells beside the ridge (cells of M at most THP
// within the point radius XRADIUS/YRADIUS of a ridge cell), so those become
// negative points whatever the background is: silence, noise or a chorus.
//
// Levels are in the matrix's own units; the steps below are fractions of the
// scale's full value (CH2DU: 140 on the dB scale): on the dB scale THP is
// 10 dB below the peak, THN 0.5 dB above that quarter's level and at least
// 3 dB below THP.
#include <cstdint>
#include <string>

#include "core/records.h"

namespace stridula {

inline constexpr double kMinimumBelowPeak = 10.0 / 140.0;
inline constexpr double kMaximumAboveQuarter = 0.5 / 140.0;
inline constexpr double kMaximumBelowMinimum = 3.0 / 140.0;

struct CallLevels {
  double THP = 0, THN = 0;
  double peak = 0, background = 0;  // loudest cell of M; the quarter level beside the ridge
};

// The detection settings that go with levels from the call: "Signatures"
// "Positive" (BGND 0) and "Threshold" (PRCTH) 0.1. Negative points are still
// derived and serve a user who turns "Postive & Negative" on; measured on
// calls in noise, they made every call but the one cut miss.
inline constexpr double kCallThreshold = 0.1;
void setCallDetection(TMH& mh);

// The levels of the model rectangle M of mh in ma ([column][bin], the
// model's matrix), as above. Cells outside ma are ignored. All zero for an M
// without cells; without cells beside the ridge THN is THP less 3 dB.
CallLevels levelsFromTheCall(const TSINGLEAA& ma, const TMH& mh, const TCH& ch);

// Sets the header's THP and THN from its own matrix (levelsFromTheCall of
// ma and the header's rectangles); false, and nothing changed, when the
// matrix gives no usable levels (THP not above THN).
bool applyCallLevels(const TSINGLEAA& ma, TMH& mh, const TCH& ch, CallLevels* applied = nullptr);

// The report line: "Levels from the call: Minimum X (peak P), Maximum Y
// (quietest quarter beside the ridge Q)", two decimals.
std::string callLevelsLine(const CallLevels& l);

}  // namespace stridula
