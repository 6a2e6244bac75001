#pragma once
// Scans of the current visualization with the current model, and manual
// annotation by key press.
#include "core/records.h"
#include "terminals/matching.h"
#include "view/navigation.h"

namespace stridula {

class AppState;

// Scans the current visualization with one model (converted to a terminal);
// TISR holds its hits and TISA the one-terminal group. The distance curves go
// to `curves` when given (for drawing). False without a visualization or a
// model matrix.
bool SCANSCREENT(AppState& st, const TMODEL& model, DistanceCurves* curves = nullptr);

// Annotates the visualization's selection (image pixels, the y-scale strip
// included on the left) with the terminal class mapped to `key` in the
// project's manual-annotation table: writes "Manual\<audio>_<start>_<class>.trm"
// made from the selection and appends the instance (SIM 1, VMODE 2) to TISR,
// then tells which file was written (relative to the project folder).
// "Close current Terminal first!" while a terminal is open.
bool ADDMANI(AppState& st, char key, const ViewSelection& sel);

}  // namespace stridula
