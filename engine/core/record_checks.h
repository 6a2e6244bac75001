#pragma once
// Checks of records read from files against the limits of core/record_layout.h
// and the records' own invariants. Each returns an empty text when the record
// may be used, else what is wrong ("SCRX 2147483647 out of range"), so a reader
// can refuse the file before any work is sized by it.
//
// Names stored in records are not checked here: whether a name stays inside
// its folder is a question of the file layer.
#include <string>

#include "core/records.h"

namespace stridula {

// Picture and window sizes, times, bins, channel and audio-header fields
// within the limits; every real finite; LILO 0..4, WF 0..6; the palette as
// paletteProblem.
std::string channelProblem(const TCH& ch);

// Palette positions and widths within +-kMaxPaletteValue.
std::string paletteProblem(const TECP& ecp);

// The profile fields of a terminal header (those a ".trmp" carries): reals
// finite, steps and radii and SMOOTH within kMaxTerminalReach (radii and
// SMOOTH not negative).
std::string terminalProfileProblem(const TMH& mh);

// A whole terminal: its channel, its profile fields, both rectangles with
// borders inside the model matrix (columns -1 .. SCRX, bins -1 .. BMAX + 1)
// and sizes equal to what the borders give, the matrix within kMaxModelCells,
// point counts equal to the lists, points inside the model (X 0 .. MW + 1,
// Y 0 .. BMAX, Z finite).
std::string terminalProblem(const TTERMINAL& t);

// The box of an annotation row: T1 from -kMaxInstanceFrames, DT not negative,
// T1 + DT within 32 bits, FTOP and DF finite.
std::string boxProblem(const TICOO& box);

// The profile fields of a predicate header: PTTOL finite, 0 .. kMaxTimeTolerance;
// ITOL not negative.
std::string predicateProfileProblem(const TPH& ph);

// A whole predicate: its channel and header (NOK equal to the constituents,
// at most kMaxConstituents; NOM 0 .. kMaxMergeCount), boxes with starts and
// durations within +-kMaxInstanceFrames and finite frequencies, and a tree: every ID non-empty and
// unique, every PARENT empty or the ID of another constituent, no cycle, no
// chain deeper than kMaxPredicateDepth.
std::string predicateProblem(const TPREDICATE& p);

}  // namespace stridula
