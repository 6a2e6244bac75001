#pragma once
// Operations on the channel parameters of a visualization that need no
// window: setting them up for an audio file, checking a file against them,
// applying a visualization profile or a terminal's or predicate's view, and
// the placeholder parameters drawn when no visualization is open. Showing the
// result is the caller's business.
#include <string>

#include "core/records.h"
#include "state/app_state.h"

namespace stridula {

class UI;

// Parameters of a new visualization of the audio file at audioRel (relative to
// GPR.WAVEDIR): the file's header, ROOT = audioRel with "\" separators,
// SCRX/SCRY = the picture size GX/GY, T1 0, DT = min(2 * SPS, DCSIZE) frames
// (two seconds or the whole file), the whole band (F1 0, F2 = DF = FMAX),
// the initial analysis (setInitialAnalysis: MODE "DFT", LILO 3 (dB),
// DFTWW = BWW = 512, ...), CCH 1 and the palette ECP_RGB3. WW, SDT, HFB, LFB
// and DB are left 0 for the correction step. When the header cannot be read: "wwf" (after the
// header reader's own message, if any), ch unchanged, false.
bool INITCH(AppState& st, TCH& ch, const std::string& audioRel);

// True when the header of the audio file at audioRel can be read and the file
// holds at least max(T1, DT) frames of ch. Silent apart from the header
// reader's own messages.
bool CHECKWAVEFILE(AppState& st, const TCH& ch, const std::string& audioRel);

// Applies a visualization profile p to ch.
//  - Always: GAIN, CSC, LILO and ECP from p; CCH from p when it is a channel of
//    the file (1 .. WH.NOC), else 1.
//  - Unless coloursOnly: MODE, WW, WF, DFTWW, BWW, IWW, BMAX, HFB, LFB, DB, F1,
//    F2, DF and DT from p; when p.DT >= WH.DCSIZE, T1 = 0 and DT = DCSIZE - 1
//    (the whole file); then the correction step under the geometry g. When the
//    corrected DB is below 8 bins: "db < 8", ch unchanged, false.
// True when ch took the result.
bool CUEP2CH(const TCH& p, TCH& ch, bool coloursOnly, const Geometry& g, UI& ui);

// Applies the view of a terminal or predicate (its channel parameters view) to
// the current visualization GCUE: only when one is open, its audio file is
// compatible with view for view.DT frames (COMPATIBLEWFILECH) and its DCSIZE is
// at least view.DT. The view keeps its centre c = T1 + DT div 2 and takes the
// time span (T1 = c - view.DT div 2, DT = view.DT); F1, F2, DF, MODE, WW, GAIN,
// CSC, LILO, SDT, WF, DFTWW, BWW, IWW, HFB, LFB, DB, BMAX and ECP are copied;
// ROOT, WH and CCH stay. Ends with the correction step under st.geometry.
// True when GCUE changed and must be shown again.
bool APPLYCH2CUE(AppState& st, const TCH& view);

// Placeholder parameters for drawing empty scales when no visualization is
// open: a one-second 48 kHz 16-bit mono ".wav" header (FSIZE 96000, OFFSET 44,
// FMAX 0), SCRX/SCRY = GX/GY, the initial analysis (setInitialAnalysis) but
// with LILO 1 (Log2), ECP_RGB3, empty ROOT, T1 = DT = 0, F1 = F2 = DF = 0,
// CCH 1. Fields not named are 0.
TCH VIRTUALCUE(const Geometry& g);

}  // namespace stridula
