#pragma once
// The terminal model: a terminal's header TMH with its two rectangles, the
// rule that turns a matrix into positive, negative and neutral points, and the
// conversions between the editable form TMODEL (a full matrix) and the stored
// form TTERMINAL (three point lists).
//
// Coordinates: a matrix is [column][bin]; columns are picture columns of the
// visualization (0 .. SCRX-1), bins are absolute DFT bins (bin b = b * FMAX /
// BMAX Hz, growing with frequency). Rectangle borders are exclusive: the
// interior of M is columns ML+1 .. MR-1 and bins MB+1 .. MT-1. A point's X is
// its column relative to ML (1 .. MW inside M), Y its absolute bin.
//
// These routines are pure: they read the records and geometry they are given.
#include <string>
#include <utility>
#include <vector>

#include "core/records.h"
#include "state/app_state.h"

namespace stridula {

class UI;

// Defaults of a new header for a visualization with channel ch on a picture
// GX columns wide: NOM 1, MAXIMA 0; THP/THN DU/100 and DU/200 with weights
// PRCCP = PRCCN = 10 on the linear scale (LILO 4), else round(DU/2) and
// round(DU/4) (ties to even) with weights 1; XINC = YINC = 1, XRADIUS 2,
// YRADIUS 2 (0 in "TEA" mode), CORR 0, BGND 1, PRCTH 0.25, SMOOTH 3, CSIM 1,
// DY 0. Columns SL = GX div 10, SR = GX - SL, ML = GX div 3, MR = GX - ML.
// Bins from HFB, LFB and DB: below 50 shown bins fixed margins (S 2 below HFB
// and 1 above LFB, M one more inside), else S DB div 25 and M DB div 5 inside
// the band. Sizes from the invariants; point counts 0.
void INITMH(TMH& mh, const TCH& ch, const Geometry& g);

// Rebuilds PPA, NPA, YPA and PP, NP, YP of t from the matrix a under t's own
// header. Visits columns ML+1, ML+1+XINC, ... < MR and in each the bins
// MB+1, MB+1+YINC, ... < MT (steps below 1 count as 1; cells outside the
// matrix are not visited):
//  - v > THP: positive when MAXIMA selects it (0 all; 1 no x-neighbour above
//    v, both x-neighbours present; 2 no y-neighbour above v; 3 both), else
//    neutral (also for MAXIMA outside 0..3);
//  - THN <= v <= THP: neutral;
//  - v < THN: negative when a cell strictly above THP lies within XRADIUS
//    columns and YRADIUS bins, clipped to the interior of M; else dropped.
// Points are appended column by column, bins upward. A negative THP or THN
// gives no points at all.
void SINGLEAA2TERMINAL(const TSINGLEAA& a, TTERMINAL& t);

// Copies CH and MH, names the terminal after the model with the extension
// ".trm", then derives the points from m.MA.
void MODEL2TERMINAL(const TMODEL& m, TTERMINAL& t);

// Copies NAME, CH and MH; MA becomes a zero matrix of SCRX columns by SCRY
// rows, grown where needed so that every point lands (at least BMAX rows and
// enough columns and rows for the points); each point of the three lists is
// written at column X + ML, bin Y. Points at negative positions are dropped.
void TERMINAL2MODEL(const TTERMINAL& t, TMODEL& m);

// The compact matrix used by merging: MW + 2 columns by BMAX bins, zero except
// the points at column X, bin Y (points outside are dropped).
void TERMINAL2SINGLEAA(const TTERMINAL& t, TSINGLEAA& a);

// Deep copy of NAME, CH, MH and the three point lists.
void COPYTERMINAL(TTERMINAL& target, const TTERMINAL& source);

// Adapts a stored model to a picture of g.GX by g.GY:
//  - same size: nothing, true;
//  - MW + 4 > GX: "Error: Screen resolution too low!", false;
//  - CH.DT scaled by GX / SCRX (rounded) so a column spans the same time;
//  - narrower source (SCRX < GX): MA widened to GX columns with zeros, the
//    rectangles stay;
//  - otherwise S is centred when SW < GX - 1 (M keeps its distance to S),
//    else M alone is centred with S = 0 .. GX-2. The sizes SW, SH, MW, MH keep
//    their values.
// Every bin of the copied columns is kept (the model's rows never shrink).
bool CONVERTMODEL(TMODEL& m, const Geometry& g, UI& ui);

// True when two terminals can be merged: channels whose models hold cells of
// the same meaning (sameModelCells: SCRX, BMAX, MODE, LILO, SDT, WW, WF,
// WH.FMAX, WH.SPS) and the same model rectangle (MW, MH, ML, MT, MR, MB).
bool COMPATIBLET(const TTERMINAL& a, const TTERMINAL& b);

// Copies the profile fields (THP, THN, XINC, YINC, XRADIUS, YRADIUS, MAXIMA,
// CORR, BGND, PRCTH, SMOOTH, PRCCP, PRCCN, CSIM, DY) of a profile header into
// mh; NOM, the rectangles and the point counts stay.
void MODP2MH(const TMH& profile, TMH& mh);

// Names of the profile fields, in the order above.
const std::vector<std::string>& profileFieldNames();

// Sets one profile field from text ("THP", "12.5"): finite reals for THP,
// THN, PRCTH, PRCCP, PRCCN, CSIM, DY; whole numbers for the others, with XINC
// and YINC 1 .. kMaxTerminalReach, XRADIUS, YRADIUS and SMOOTH 0 ..
// kMaxTerminalReach, MAXIMA 0..3, CORR and BGND 0..1. False (mh unchanged) for an unknown field or a value out of
// range.
bool setProfileField(TMH& mh, const std::string& field, const std::string& value);

// "FIELD", "value" pairs of every header field, in record order. Reals as the
// shortest text that reads back to the same double.
std::vector<std::pair<std::string, std::string>> headerFields(const TMH& mh);
// The same for a channel record; the audio header and palette as "WH.SPS",
// "ECP.RED1" ..., booleans "TRUE"/"FALSE".
std::vector<std::pair<std::string, std::string>> channelFields(const TCH& ch);

// Statistics lines of a terminal: an empty line, "Merged items: " NOM,
// "Positive data pts: ", "Negative data pts: ", "Neutral data pts: " with
// the counts, and another empty line.
std::vector<std::string> SHOWTRMES(const TTRMES& s);

// What a user needs to know of a terminal just made or changed: its point
// counts ("Points: 12 positive, 40 negative, 3 neutral") and, when it has no
// positive point (it can then find nothing), a plain warning naming the
// loudest cell against the "Minimum" (THP) in force — the loudest cell of the
// model rectangle of `matrix` when it is given, else the loudest stored point.
std::vector<std::string> pointReport(const TTERMINAL& t, const TSINGLEAA* matrix);

}  // namespace stridula
