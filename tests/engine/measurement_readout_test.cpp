// The measurement read-outs: the memo lines of a measurement in frequency and
// time-only views, with and without a peak, and the cells the whole view and
// the terminal model's interior measure.
#include "analytics/measurement_readout.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "coords/coords.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "util/date_time.h"

using namespace stridula;
using stridula::testing::ScriptedUI;

namespace {

TMES sample() {
  TMES m;
  m.CLASSIFIER = "Crickets\\Chirp.trm";
  m.WAVE = "Meadow\\night.wav";
  m.WAVEDT = 61.256;
  m.SPS = 48000;
  std::tm t{};
  t.tm_year = 126, t.tm_mon = 2, t.tm_mday = 14, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7;
  m.T0ABS = localDateTime(t, 0.25);
  m.T0 = 1234.5, m.F0 = 4500.25;
  m.DT = 90000, m.DF = 1000;
  m.PEAKE = 71.5, m.PEAKT = 1200, m.PEAKFQ = 4687.5;
  m.PITCHSUME = 2000, m.PITCHAVE = 12.345, m.PITCHFQ = 4500;
  m.TT = 1210, m.TF = 5000, m.BT = 1220, m.BF = 4000, m.LT = 1000, m.LF = 4400, m.RT = 1500, m.RF = 4600;
  return m;
}

TCH channel(const char* mode, std::int32_t bps, std::int32_t format) {
  TCH ch;
  ch.MODE = mode;
  ch.WH.BPS = bps;
  ch.WH.FORMATCODE = format;
  return ch;
}

std::vector<std::string> cat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace

TEST(ShowMes, LinesByModeAndPeak) {
  const std::vector<std::string> file = {"Item: Crickets\\Chirp.trm", "Audio file: Meadow\\night.wav",
                                         "Length (s): 61.26", "Sample-rate: 48000"};
  const std::vector<std::string> when = {"", "Date: 14/03/26", "Time: 09:05:07.250", ""};
  const std::vector<std::string> length = {"Length (ms): 90000.00", "Length (s): 90.00", "Length (min): 1.50",
                                           "Length (h): 0.03"};
  const std::vector<std::string> peak = {"Peak: 71.50", "Peak (ms): 1200.00"};
  const std::vector<std::string> pitch = {"Pitch-sum: 2000.00", "Pitch-averaged: 12.35", "Pitch (Hz): 4500.00"};
  const std::vector<std::string> extremes = {"",
                                             "Top (ms): 1210.00",
                                             "Top (Hz): 5000.00",
                                             "Bottom (ms): 1220.00",
                                             "Bottom (Hz): 4000.00",
                                             "Left (ms): 1000.00",
                                             "Left (Hz): 4400.00",
                                             "Right (ms): 1500.00",
                                             "Right (Hz): 4600.00"};
  TMES noPeak = sample();
  noPeak.PEAKT = -1;
  struct Case {
    const char* what;
    TMES m;
    TCH ch;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"DFT, 16 bit", sample(), channel("DFT", 16, 1),
       cat({file,
            {"16 Bit PCM"},
            when,
            {"Center (ms): 1234.50", "Center (Hz): 4500.25", ""},
            length,
            {"Bandw. (Hz): 1000.00", ""},
            peak,
            {"Peak (Hz): 4687.50"},
            pitch,
            extremes})},
      {"CEP, float", sample(), channel("CEP", 32, 3),
       cat({file,
            {"32 Bit IEEE Float"},
            when,
            {"Center (ms): 1234.50", "Center (Hz): 4500.25", ""},
            length,
            {"Bandw. (Hz): 1000.00", ""},
            peak,
            {"Peak (Hz): 4687.50"},
            pitch,
            extremes})},
      {"TEA has no frequencies", sample(), channel("TEA", 24, 1),
       cat({file, {"24 Bit PCM"}, when, {"Center (ms): 1234.50", ""}, length, {""}, peak, pitch})},
      {"no peak, 32 bit integer", noPeak, channel("DFTP", 32, 1),
       cat({file,
            {"32 bit PCM"},
            when,
            {"Center (ms): 1234.50", "Center (Hz): 4500.25", ""},
            length,
            {"Bandw. (Hz): 1000.00"},
            extremes})},
  };
  for (const Case& c : cases) EXPECT_EQ(SHOWMES(c.m, c.ch), c.lines) << c.what;
}

namespace {

// 100 Hz a bin (FMAX 800 over 8 bins), 10 frames a column at 1000 frames a
// second: column x starts at 10 x ms.
TCH gridChannel() {
  TCH ch;
  ch.MODE = "DFT";
  ch.WH.SPS = 1000;
  ch.WH.FMAX = 800;
  ch.BMAX = 8;
  ch.SDT = 10;
  return ch;
}

// A matrix of 6 columns and 6 bins, the border cells (column 0 and 5, bins 0
// and 5) loud, the inner cells given as (column, bin, value).
TSINGLEAA framed(std::initializer_list<std::tuple<int, int, float>> inner) {
  TSINGLEAA a(6, TSINGLEA(6, 0.0f));
  for (int i = 0; i < 6; ++i) a[0][i] = a[5][i] = a[i][0] = a[i][5] = 1000;
  for (const auto& [x, y, v] : inner) a[x][y] = v;
  return a;
}

}  // namespace

// The model's measurement reads the interior of M only: the loud cells on
// M's border and outside are not the peak; columns ML + 1 and MR - 1 and bins
// MB + 1 and MT - 1 are inside.
TEST(MeasureModel, InteriorOfTheModelRectangle) {
  ScriptedUI ui;
  AppState st{ui};
  st.GXDB = 20;
  TMODEL model;
  model.NAME = "m.trm";
  model.CH = gridChannel();
  model.MH.ML = 0, model.MH.MR = 5, model.MH.MB = 0, model.MH.MT = 5;
  model.MA = framed({{1, 1, 50}, {4, 4, 60}, {2, 3, 1}});
  const TMES m = measureModel(st, model);
  EXPECT_EQ(m.CLASSIFIER, "m.trm");
  EXPECT_EQ(m.PEAKE, 60);
  EXPECT_EQ(m.PEAKT, 40);
  EXPECT_EQ(m.PEAKFQ, 400);
  EXPECT_EQ(m.LT, 10);  // column 1 holds 50, within 20 dB of 60
  EXPECT_EQ(m.RT, 40);
  EXPECT_EQ(m.BF, 100);
  EXPECT_EQ(m.TF, 400);
  EXPECT_DOUBLE_EQ(m.PITCHAVE, 60.0 / 4);  // row 4 over the four inner columns
}

// The whole view: every column of the matrix, bins strictly between LFB and
// HFB.
TEST(MeasureView, EveryColumnBetweenTheBandEdges) {
  ScriptedUI ui;
  AppState st{ui};
  st.GXDB = 3;
  TCH ch = gridChannel();
  ch.LFB = 0, ch.HFB = 5;
  TSINGLEAA a = framed({{2, 2, 80}});
  for (int y = 1; y < 5; ++y) a[0][y] = a[5][y] = 0;  // the first and last column: quiet inside the band
  a[0][3] = a[5][1] = 79;
  const TMES m = measureView(st, ch, a, "view.vis");
  EXPECT_EQ(m.CLASSIFIER, "view.vis");
  EXPECT_EQ(m.PEAKE, 80);
  EXPECT_EQ(m.LT, 0);
  EXPECT_EQ(m.LF, 300);
  EXPECT_EQ(m.RT, 50);
  EXPECT_EQ(m.RF, 100);
  EXPECT_EQ(m.BF, 100);
  EXPECT_EQ(m.TF, 300);
}
