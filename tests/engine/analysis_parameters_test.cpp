/*
 * Checks how setAnalysis fills the analysis fields of a TCH channel from an AnalysisChoice, and
 * which field changes the three comparisons sameAnalysis, sameMatrix and sameModelCells notice.
 * Every case starts from banded(), a channel already passed through setInitialAnalysis, so the
 * expected numbers are what setAnalysis makes of those initial values. Cases are tables walked in
 * a loop, with SCOPED_TRACE naming the failing row.
 */
#include "view/analysis_parameters.h"

#include <gtest/gtest.h>

#include "palette/palette.h"

namespace stridula {
namespace {

// A new channel of a 48 kHz recording (FMAX 24000 Hz) showing 1000..5000 Hz.
TCH banded() {
  // Sets the rate, FMAX and a band whose DF equals F2 - F1 = 4000 first, then lets
  // setInitialAnalysis fill in the rest from them.
  TCH ch;
  ch.WH.SPS = 48000;
  ch.WH.FMAX = 24000;
  ch.F1 = 1000;
  ch.F2 = 5000;
  ch.DF = 4000;
  setInitialAnalysis(ch);
  return ch;
}

// In every row BMAX is half of the resulting DFTWW: 512 gives 256, 1024 gives 512, the requested 4
// is raised to 8 and gives 4, and TEA's 128 gives 64. TEA also widens the band to 0 .. FMAX.
TEST(AnalysisParameters, SetAnalysisKeepsWidthsBinsAndBandConsistent) {
  struct Want {
    const char* MODE;
    std::int32_t DFTWW, BWW, IWW, BMAX;
    double F1, F2;
  };
  const struct {
    const char* what;
    AnalysisChoice choice;
    Want want;
  } cases[] = {
      {"nothing chosen", {}, {"DFT", 512, 512, 64, 256, 1000, 5000}},
      {"widths taken, BMAX follows", {.dftww = 1024, .bww = 256, .iww = 128}, {"DFT", 1024, 256, 128, 512, 1000, 5000}},
      {"DFTWW at least 8", {.dftww = 4}, {"DFT", 8, 512, 64, 4, 1000, 5000}},
      {"CEP keeps the chosen widths", {.mode = "CEP", .dftww = 256}, {"CEP", 256, 512, 64, 128, 1000, 5000}},
      {"TEA fixes the widths at 128 and takes the whole band",
       {.mode = "TEA", .dftww = 1024, .bww = 256, .iww = 32},
       {"TEA", 128, 128, 128, 64, 0, 24000}},
  };
  // Each case also checks that a choice naming no gain, LILO or WF leaves them at 1.0, 3 and 5,
  // and that DF follows the band.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCH ch = banded();
    setAnalysis(ch, c.choice);
    EXPECT_EQ(ch.MODE, c.want.MODE);
    EXPECT_EQ(ch.DFTWW, c.want.DFTWW);
    EXPECT_EQ(ch.BWW, c.want.BWW);
    EXPECT_EQ(ch.IWW, c.want.IWW);
    EXPECT_EQ(ch.BMAX, c.want.BMAX);
    EXPECT_EQ(ch.F1, c.want.F1);
    EXPECT_EQ(ch.F2, c.want.F2);
    EXPECT_EQ(ch.DF, c.want.F2 - c.want.F1);
    EXPECT_EQ(ch.GAIN, 1.0);
    EXPECT_EQ(ch.LILO, 3);
    EXPECT_EQ(ch.WF, 5);
  }

  // Gain, LILO and WF given in the choice are taken exactly as given.
  TCH scaled = banded();
  setAnalysis(scaled, {.gain = 2.5, .lilo = 4, .wf = 2});
  EXPECT_EQ(scaled.GAIN, 2.5);
  EXPECT_EQ(scaled.LILO, 4);
  EXPECT_EQ(scaled.WF, 2);

  // A channel already in "TEA" stays at 128 whatever widths come along.
  TCH tea = banded();
  // The mode already on the channel decides as well: a choice that names no mode still gets widths
  // of 128 when the channel is in "TEA".
  tea.MODE = "TEA";
  setAnalysis(tea, {.dftww = 2048});
  EXPECT_EQ(tea.DFTWW, 128);
  EXPECT_EQ(tea.BMAX, 64);
}

// Which field changes each comparison sees: sameAnalysis decides whether
// terminals share a scan's matrix, sameMatrix whether a shown view must be
// computed again, sameModelCells whether terminals can be merged.
TEST(AnalysisParameters, ComparisonsLookAtTheFieldsOfTheirMeaning) {
  // Each row holds a one-field change and whether each comparison still reports equal; DFTWW, for
  // example, changes the analysis and the matrix but not the model cells, while the band and the
  // palette change none of the three.
  const struct {
    const char* what;
    void (*change)(TCH&);
    bool analysis, matrix, modelCells;
  } cases[] = {
      {"nothing", [](TCH&) {}, true, true, true},
      {"MODE", [](TCH& c) { c.MODE = "CEP"; }, false, false, false},
      {"WF", [](TCH& c) { c.WF = 2; }, false, false, false},
      {"SDT", [](TCH& c) { c.SDT += 0.5; }, false, false, false},
      {"DFTWW", [](TCH& c) { c.DFTWW = 1024; }, false, false, true},
      {"LILO", [](TCH& c) { c.LILO = 4; }, true, false, false},
      {"BWW", [](TCH& c) { c.BWW = 256; }, true, false, true},
      {"IWW", [](TCH& c) { c.IWW = 32; }, true, false, true},
      {"GAIN", [](TCH& c) { c.GAIN = 2; }, true, false, true},
      {"ROOT", [](TCH& c) { c.ROOT = "other.wav"; }, true, false, true},
      {"CCH", [](TCH& c) { c.CCH = 2; }, true, false, true},
      {"T1", [](TCH& c) { c.T1 += 1; }, true, false, true},
      {"DT", [](TCH& c) { c.DT += 1; }, true, false, true},
      {"SCRX", [](TCH& c) { c.SCRX = 801; }, true, true, false},
      {"WW", [](TCH& c) { c.WW += 1; }, true, true, false},
      {"BMAX", [](TCH& c) { c.BMAX = 512; }, true, true, false},
      {"FMAX", [](TCH& c) { c.WH.FMAX = 22050; }, true, true, false},
      {"SPS", [](TCH& c) { c.WH.SPS = 44100; }, true, true, false},
      {"band", [](TCH& c) { c.F1 = 0, c.F2 = 24000, c.DF = 24000, c.LFB = 0, c.HFB = 256; }, true, true, true},
      {"CSC and palette", [](TCH& c) { c.CSC = 2, c.ECP = ECP_BW1(); }, true, true, true},
  };
  // Base gives definite values to every field the rows change, so that a change such as T1 += 1 or
  // SCRX = 801 always produces a different value.
  TCH base = banded();
  base.ROOT = "meadow.wav";
  base.CCH = 1;
  base.T1 = 48000;
  base.DT = 96000;
  base.SCRX = 800;
  base.SDT = 120;
  base.WW = 120;
  base.ECP = ECP_RGB3();
  // Other is a copy of base with a single change, so the "nothing" row has all three comparisons
  // true.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCH other = base;
    c.change(other);
    EXPECT_EQ(sameAnalysis(base, other), c.analysis);
    EXPECT_EQ(sameMatrix(base, other), c.matrix);
    EXPECT_EQ(sameModelCells(base, other), c.modelCells);
  }
}

}  // namespace
}  // namespace stridula
