/*
 * Writes and compares the analysis fields of a TCH. setInitialAnalysis fills fixed defaults, and
 * setAnalysis overlays an optional choice and then reapplies the TEA, minimum-width and BMAX
 * rules. The three comparisons nest, since sameMatrix includes sameAnalysis.
 */
#include "view/analysis_parameters.h"

#include <algorithm>

namespace stridula {
namespace {

// The widths of the time-energy mode, whose matrix has 128 rows.
constexpr std::int32_t kTimeEnergyWidth = 128;

}  // namespace

void setInitialAnalysis(TCH& ch) {
  ch.MODE = "DFT";
  ch.GAIN = 1.0;
  ch.CSC = 1.0;
  ch.LILO = 3;
  ch.WF = 5;
  ch.DFTWW = kInitialDftWidth;
  ch.BWW = kInitialDftWidth;
  ch.IWW = 64;
  ch.BMAX = kInitialDftWidth / 2;
}

void setAnalysis(TCH& ch, const AnalysisChoice& choice) {
  if (choice.mode) ch.MODE = *choice.mode;
  if (choice.gain) ch.GAIN = *choice.gain;
  if (choice.lilo) ch.LILO = *choice.lilo;
  if (choice.wf) ch.WF = *choice.wf;
  if (choice.dftww) ch.DFTWW = *choice.dftww;
  if (choice.bww) ch.BWW = *choice.bww;
  if (choice.iww) ch.IWW = *choice.iww;
  // The TEA check runs on the resulting MODE, so widths chosen in the same call are overridden to
  // 128.
  if (ch.MODE == "TEA") {
    ch.DFTWW = ch.BWW = ch.IWW = kTimeEnergyWidth;
    ch.F1 = 0;
    ch.F2 = ch.WH.FMAX;
    ch.DF = ch.F2;
  }
  // The floor of 8 is applied before BMAX is derived, so a DFTWW of 5 gives BMAX 4, not 2.
  ch.DFTWW = std::max(ch.DFTWW, 8);
  ch.BMAX = ch.DFTWW / 2;
}

bool sameAnalysis(const TCH& a, const TCH& b) {
  return a.MODE == b.MODE && a.DFTWW == b.DFTWW && a.WF == b.WF && a.SDT == b.SDT;
}

bool sameMatrix(const TCH& a, const TCH& b) {
  return sameAnalysis(a, b) && a.ROOT == b.ROOT && a.CCH == b.CCH && a.T1 == b.T1 && a.DT == b.DT && a.BWW == b.BWW &&
         a.IWW == b.IWW && a.GAIN == b.GAIN && a.LILO == b.LILO;
}

bool sameModelCells(const TCH& a, const TCH& b) {
  return a.SCRX == b.SCRX && a.SDT == b.SDT && a.WW == b.WW && a.BMAX == b.BMAX && a.WH.FMAX == b.WH.FMAX &&
         a.WH.SPS == b.WH.SPS && a.MODE == b.MODE && a.WF == b.WF && a.LILO == b.LILO;
}

}  // namespace stridula
