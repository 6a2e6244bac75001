#pragma once
// The analysis parameters of a channel (TCH): the mode, gain, colour scaling,
// energy scale, window function and the three window widths with the bin
// count BMAX. This is their one owner: the values a new channel starts with,
// the one way to change them that keeps them consistent, and the comparisons
// that tell whether two channels analyse alike. Widths are in samples.
#include <cstdint>
#include <optional>
#include <string>

#include "core/records.h"

namespace stridula {

// The DFT width (Max. Width) of a new channel; also what the inspector takes
// for an empty width box.
inline constexpr std::int32_t kInitialDftWidth = 512;

// Sets the analysis of a new channel: MODE "DFT", GAIN 1, CSC 1, LILO 3 (dB),
// WF 5 (BlackmanStd), DFTWW = BWW = 512, IWW 64, BMAX 256. Every other field
// (file, view, band, channel CCH, palette) is left as it is.
void setInitialAnalysis(TCH& ch);

// A change of a channel's analysis; a field left empty keeps the channel's.
struct AnalysisChoice {
  std::optional<std::string> mode{};  // "DFT", "DFTP", "TEA", "CEP"
  std::optional<double> gain{};
  std::optional<std::int32_t> lilo{}, wf{};
  std::optional<std::int32_t> dftww{}, bww{}, iww{};
};

// Applies a choice to ch, then the rules every analysis obeys:
//  - In "TEA" mode (the resulting MODE) the widths are fixed,
//    DFTWW = BWW = IWW = 128, and the band is the whole one: F1 = 0,
//    F2 = DF = WH.FMAX.
//  - DFTWW is at least 8.
//  - BMAX = DFTWW div 2.
// The view (T1, DT, SDT, WW, HFB, LFB, DB) is not corrected here: the caller
// runs the correction step afterwards.
void setAnalysis(TCH& ch, const AnalysisChoice& choice);

// Same mode, DFT width, window function and column hop: a matrix computed
// under one serves terminals cut under the other (their points lie on the
// same bins and columns).
bool sameAnalysis(const TCH& a, const TCH& b);

// The same analysis of the same region: sameAnalysis and the same file ROOT,
// channel CCH, first frame T1 and length DT, multi-width widths BWW and IWW,
// GAIN and energy scale LILO — every field the matrix's values depend on. The
// band (F1, F2), CSC and the palette only change how it is drawn.
bool sameMatrix(const TCH& a, const TCH& b);

// Terminal models cut under a and b hold cells of the same meaning and can be
// merged cell by cell: the same picture width SCRX, column hop SDT and level
// window WW, the same bin count BMAX over the same band WH.FMAX at the same
// sample rate WH.SPS, and the same mode, window function and energy scale.
bool sameModelCells(const TCH& a, const TCH& b);

}  // namespace stridula
