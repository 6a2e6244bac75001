#pragma once
// Instances on the visualization: which of them the view shows, where their
// boxes lie on the picture, marking them by mouse for deletion, and where the
// view goes to show one.
//
// Units: instance boxes are sample frames (T1, DT) and Hz (FTOP, DF, with the
// box reaching from FTOP - DF up to FTOP); picture positions are pixels of the
// matrix area (x 0 = the column of the view's T1, y 0 = the top row).
#include <cstdint>
#include <string>

#include "coords/geometry.h"
#include "core/records.h"

namespace stridula {

class AppState;

// The mark of an instance chosen for deletion (TPCI::STATE of a terminal hit,
// TPINST::STATE of a predicate hit); 0 is unmarked.
inline constexpr std::int32_t kMarkedForDeletion = 4;

// INCUE: true when an instance of the recording WAVE, channel CCH and span
// [T1, T1 + DT] frames lies in the view of ch: WAVE equals ch.ROOT, CCH equals
// ch.CCH, and the span starts strictly inside the view's window
// (ch.T1, ch.T1 + ch.DT), ends strictly inside it, or strictly contains it.
// An instance exactly filling the window is not in it.
bool INCUE(std::int64_t T1, std::int64_t DT, std::int32_t CCH, const std::string& WAVE, const TCH& ch);

// ICOO2ILUCOO: the picture rectangle of a box. The start is icoo.T1, or T1
// when P is true (a constituent placed at a predicate's start): LEFT =
// T2X(start), WIDTH = DT2DX(icoo.DT), RIGHT = LEFT + WIDTH, TOP = F2Y(FTOP),
// HEIGHT = DF2DY(icoo.DF), BOTTOM = TOP + HEIGHT.
TXYCOO ICOO2ILUCOO(const TICOO& icoo, const TCH& ch, const Geometry& g, bool P, std::int64_t T1);

// MARKTI / MARKPI: toggles between kMarkedForDeletion and 0 the mark of the
// first hit in list order whose recording is ch.ROOT and whose box strictly
// contains the point, T = X2T(x) and F = Y2F(y): ICOO.T1 < T < ICOO.T1 +
// ICOO.DT and ICOO.FTOP - ICOO.DF < F < ICOO.FTOP. x is a column of the matrix
// area (the picture x already reduced by GX0), y a row. The channel CCH is not
// compared. True when a mark changed (the caller then redraws the view).
bool MARKTI(double x, double y, const TCH& ch, const Geometry& g, TISQ& hits);
bool MARKPI(double x, double y, const TCH& ch, const Geometry& g, TPISET& hits);
// The same on the open visualization (GCUE) and the scan results (TISR,
// PISR); false without an open visualization.
bool MARKTI(AppState& st, double x, double y);
bool MARKPI(AppState& st, double x, double y);

// The view of a jump to a terminal instance (GOTOTI), on a channel just set
// up for its recording: the instance centred, ch.T1 = round(T1 + DT / 2 -
// ch.DT / 2) and at least 0; ch.DT cut to end at the recording's last frame
// WH.DCSIZE (never below 0); ch.CCH the instance's channel.
void viewForTerminalInstance(TCH& ch, const TTINST& ti);

// The view of a jump to a predicate instance (GOTOPI): ch.T1 = T1 - DT div 4
// (at least 0), ch.DT = DT div 2 + DT, cut to end at WH.DCSIZE as above;
// the black-and-white palette ECP_BW1; ch.CCH the instance's channel.
void viewForPredicateInstance(TCH& ch, const TPINST& pi);

}  // namespace stridula
