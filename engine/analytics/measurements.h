#pragma once
// Measurements of sound elements: a rectangle of a spectral matrix turned into
// one TMES (centre, extent and bandwidth at -x dB below its peak, the peak
// cell, the strongest frequency row, the absolute date-time), applied to
// stored terminal instances, and the rows of "Basic properties.csv".
//
// Units: times in TMES are milliseconds from the start of the audio file,
// frequencies Hz, T0ABS a local DateTime, WAVEDT seconds.
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula {

class AppState;

// The measured cells of a matrix: columns left .. right - 1 and bins
// bottom + 1 .. top - 1 (both bounds exclusive in frequency, as the terminal
// rectangles are stored).
struct MeasureBox {
  std::int32_t left = 0, right = 0, bottom = 0, top = 0;
};

// GENMES: the measurement of the cells of box in fa ([column][bin]) whose
// columns start at frame X2TD(x, ch) + lt1 of the recording wave (relative
// to the audio folder) at sps frames per second.
//  - WAVE, CLASSIFIER, SPS and WAVEDT (from the header) are always set; with
//    no column (right <= left) nothing else is.
//  - Peak: the first largest cell in the order bins ascending, then columns
//    ascending (a later equal cell does not replace it); pitch row: the first
//    row with the largest sum. PITCHAVE is that sum over the columns.
//  - Cells qualify when positive and at least EMAX - GXDB dB (20 log10); the
//    lowest and highest bin and the leftmost and rightmost column among them,
//    each with the other coordinate of the first qualifying cell found there,
//    give BF/BT, TF/TT, LT/LF, RT/RF. BT is taken at the rounded frame of its
//    column (X2T), the other times at the unrounded one (X2TD).
//  - DF = |TF - BF|, DT = |RT - LT|, T0 = LT + DT/2, F0 = TF - DF/2,
//    T0ABS = FILETIME0(wave) + round(T0) ms.
//  - Without a positive cell nothing qualifies: the four extremes, their
//    companions, DT, DF, T0 and F0 are 0 (T0ABS is the recording's start).
// Cells outside the matrix are not read (the box is clipped to it).
TMES GENMES(AppState& st, const MeasureBox& box, std::int64_t lt1, std::int32_t sps, const std::string& wave,
            const std::string& classifier, const TSINGLEAA& fa, const TCH& ch);

// TINST2MES: a stored terminal instance measured over a window of its
// recording that adds the terminal's environment margins to the instance's
// box (LDT0 = round((SR - MR - 1) * SDT) on the right, LDT1 =
// round((ML - SL - 1) * SDT) on the left; at least DFTWW frames), computed
// under the terminal's channel parameters on the instance's channel, bins
// inside the environment (SB .. ST). A zero TMES when the terminal or the
// header cannot be read or the window leaves the recording.
TMES TINST2MES(AppState& st, const TTINST& inst);

// The matrix of ch over its recording (ch.ROOT below the audio folder,
// header ch.WH): empty when the recording cannot be mapped (reported).
TSINGLEAA measureMatrix(AppState& st, const TCH& ch);

// TERMINAL2TRMES: NOM from the header, POS, NEG, NEUT = the numbers of
// positive, negative and neutral points; the rectangles stay 0.
TTRMES TERMINAL2TRMES(const TTERMINAL& t);

// --- "Basic properties.csv" -------------------------------------------------

std::string MESHEADERD();
std::string MES2STRD(const TMES& m);
std::string MESHEADERP();
std::string MES2STRP(const TMES& m);
std::string TRMESHEADER();
std::string TRMES2STR(const TTRMES& m);
std::string PMESHEADER();
std::string PMES2STR(const TPMES& m);

// The lines of "Basic properties.csv": the terminal layout (instance row and
// terminal statistics) when trmes is given, else the predicate layout when
// pmes is given, else the instance layout; one row per entry of mes (an
// absent or short statistics set gives zero statistics).
std::vector<std::string> basicMeasurementLines(const TMESSET& mes, const TTRMESSET* trmes, const TPMESSET* pmes);
// WRITEBASICMES: those lines as folder + "Basic properties.csv", replaced.
bool WRITEBASICMES(const TMESSET& mes, const TTRMESSET* trmes, const TPMESSET* pmes, const std::string& folder);

}  // namespace stridula
