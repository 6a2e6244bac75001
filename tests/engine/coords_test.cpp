/*
 * Tests the coordinate conversions between frames, milliseconds, screen columns, frequencies,
 * bins, pixel rows and energy levels. Almost all are checked against views derived from one 48
 * kHz, two-second channel on an 800 x 600 area. Case turns every result into a double, so integer
 * and floating-point conversions share expectAll, which labels each failure with its case text.
 * Many cases pin down the rules callers depend on: ties round half to even, a zero rate or an
 * empty view or band gives 0, and out-of-range values saturate instead of overflowing.
 */
#include "coords/coords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace stridula {
namespace {

// A 48 kHz recording viewed over two seconds and the whole band on an 800 x 600
// matrix area: 120 frames per column, 40 Hz per pixel row, 93.75 Hz per bin.
TCH twoSecondView() {
  // SDT is 96000 / 800 = 120 frames per column, and the 256 bins split 24000 Hz into 93.75 Hz
  // each.
  TCH ch;
  ch.WH.SPS = 48000;
  ch.WH.FMAX = 24000;
  ch.WH.DCSIZE = 480000;
  ch.T1 = 0;
  ch.DT = 96000;
  ch.SDT = 120;
  ch.F1 = 0;
  ch.F2 = 24000;
  ch.DF = 24000;
  ch.DFTWW = 512;
  ch.BMAX = 256;
  ch.HFB = 256;
  ch.LFB = 0;
  ch.DB = 256;
  ch.SCRX = 800;
  ch.SCRY = 600;
  ch.LILO = 3;
  ch.CSC = 1;
  ch.MODE = "DFT";
  return ch;
}

Geometry screen800x600() {
  Geometry g;
  g.GX = 800;
  g.GY = 600;
  // GX0 is the matrix area's left edge: X2TILU maps x = 100 to the view's T1.
  g.GX0 = 100;
  g.GYSH = 600;
  return g;
}

// One conversion and its expected result; integer results compare as doubles.
struct Case {
  // Converting in the constructor lets one initializer list mix int64 and double results.
  template <typename Got, typename Want>
  Case(const char* w, Got g, Want e) : what(w), got(static_cast<double>(g)), want(static_cast<double>(e)) {}
  const char* what;
  double got;
  double want;
};

void expectAll(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.got, c.want) << c.what;
}

// MS2T(10, 44100) is 441 frames. Results at exactly half a frame go to the even neighbour: 2.5 to
// 2, 3.5 to 4, -2.5 to -2.
TEST(Coords, MillisecondsAndFrames) {
  expectAll({
      {"MS2T one second at 48 kHz", MS2T(1000, 48000), 48000},
      {"MS2T 10 ms at 44.1 kHz", MS2T(10, 44100), 441},
      {"MS2T 2.5 frames rounds to even", MS2T(2.5, 1000), 2},
      {"MS2T 3.5 frames rounds to even", MS2T(3.5, 1000), 4},
      {"MS2T -2.5 frames rounds to even", MS2T(-2.5, 1000), -2},
      {"MS2T below half a frame", MS2T(0.01, 44100), 0},
      {"T2MS", T2MS(48000, 48000), 1000},
      {"T2MS 441 frames at 44.1 kHz", T2MS(441, 44100), 10},
      {"T2MS without a sample rate", T2MS(48000, 0), 0},
      {"T2MSD keeps the fraction", T2MSD(1.5, 1000), 1.5},
      {"T2MSD without a sample rate", T2MSD(1.5, 0), 0},
      {"T2S", T2S(96000, 48000), 2},
      {"T2S without a sample rate", T2S(5, 0), 0},
  });
}

TEST(Coords, FramesAndColumns) {
  const Geometry g = screen800x600();
  const TCH ch = twoSecondView();
  TCH late = ch;
  late.T1 = 48000;
  TCH fractional = ch;  // 2.5 frames per column: every odd column is a tie
  fractional.SDT = 2.5;
  TCH empty = ch;
  empty.DT = 0;
  // 60 / 120 = 0.5 rounds to 0 and 180 / 120 = 1.5 to 2. On the fractional view, X2T(1) = 2.5
  // gives 2 and X2T(3) = 7.5 gives 8. T2XD takes milliseconds: 1000 ms is 48000 frames, or 400
  // columns from T1 = 0. X2TILU(500, late) is (500 - 100) * 120 + 48000 = 96000.
  expectAll({
      {"T2X middle", T2X(48000, ch, g), 400},
      {"X2T middle", X2T(400, ch), 48000},
      {"T2X half a column rounds to even (0)", T2X(60, ch, g), 0},
      {"T2X one and a half columns rounds to even (2)", T2X(180, ch, g), 2},
      {"T2X before the view is negative", T2X(-120, ch, g), -1},
      {"T2X relative to T1", T2X(96000, late, g), 400},
      {"T2X of an empty view", T2X(48000, empty, g), 0},
      {"DT2DX", DT2DX(24000, ch, g), 200},
      {"DT2DX tie", DT2DX(180, ch, g), 2},
      {"DT2DX of an empty view", DT2DX(180, empty, g), 0},
      {"X2T relative to T1", X2T(400, late), 96000},
      {"X2T tie down to even", X2T(1, fractional), 2},
      {"X2T tie up to even", X2T(3, fractional), 8},
      {"X2TD unrounded", X2TD(1, fractional), 2.5},
      {"DX2DT tie", DX2DT(1, fractional), 2},
      {"DX2DT", DX2DT(10, ch), 1200},
      {"T2XD one second from the file start", T2XD(1000, ch, g), 400},
      {"T2XD relative to T1", T2XD(1000, late, g), 0},
      {"T2XD of an empty view", T2XD(1000, empty, g), 0},
      {"X2TILU at the layer's matrix start", X2TILU(100, ch, g), 0},
      {"X2TILU in the layer", X2TILU(500, late, g), 96000},
      {"X2TILU left of the matrix area", X2TILU(99, ch, g), -120},
  });
}

TEST(Coords, FrequenciesBinsAndRows) {
  const Geometry g = screen800x600();
  const TCH ch = twoSecondView();
  TCH halfRows = ch;  // 2 pixel rows per bin on a 512-row area
  halfRows.SCRY = 512;
  TCH ties = ch;  // 12.5 pixel rows per bin
  ties.SCRY = 100;
  ties.DB = 8;
  TCH noBand = ch;
  noBand.DF = 0;
  noBand.DB = 0;
  noBand.WH.FMAX = 0;
  noBand.BMAX = 0;
  // F2Y(23980) = (24000 - 23980) / 40 = 0.5 rounds to 0, and F2B(1000) = 1000 / 93.75 = 10.667
  // gives 11. With 2 rows per bin, Y2B(3) = 256 - 1.5 = 254.5 gives 254. With 12.5 rows per bin,
  // B2Y(253) = 3 * 12.5 = 37.5 gives 38.
  expectAll({
      {"F2Y top", F2Y(24000, ch, g), 0},
      {"F2Y bottom", F2Y(0, ch, g), 600},
      {"F2Y half a row rounds to even (0)", F2Y(23980, ch, g), 0},
      {"F2Y one and a half rows rounds to even (2)", F2Y(23940, ch, g), 2},
      {"F2Y empty band", F2Y(1000, noBand, g), 0},
      {"Y2F middle", Y2F(300, ch, g), 12000},
      {"Y2F fractional row", Y2F(0.5, ch, g), 23980},
      {"DF2DY", DF2DY(1000, ch, g), 25},
      {"DF2DY tie", DF2DY(20, ch, g), 0},
      {"DF2DY empty band", DF2DY(1000, noBand, g), 0},
      {"F2B 1000 Hz = round(10.667)", F2B(1000, ch), 11},
      {"F2B FMAX", F2B(24000, ch), 256},
      {"F2B half a bin rounds to even (0)", F2B(46.875, ch), 0},
      {"F2B one and a half bins rounds to even (2)", F2B(140.625, ch), 2},
      {"F2B without FMAX", F2B(1000, noBand), 0},
      {"B2F lower edge of bin 11", B2F(11, ch), 1031.25},
      {"B2F without bins", B2F(11, noBand), 0},
      {"MH2DF a height of 4 bins", MH2DF(4, ch), 375},
      {"Y2B top row is HFB", Y2B(0, halfRows), 256},
      {"Y2B tie down to even", Y2B(1, halfRows), 256},
      {"Y2B tie up to even", Y2B(3, halfRows), 254},
      {"Y2B bottom", Y2B(512, halfRows), 0},
      {"B2Y top", B2Y(256, halfRows), 0},
      {"B2Y middle", B2Y(128, halfRows), 256},
      {"B2Y tie down to even", B2Y(255, ties), 12},
      {"B2Y tie up to even", B2Y(253, ties), 38},
      {"B2Y empty band", B2Y(3, noBand), 0},
  });
}

// The full value depends only on LILO: 34 for 0..2, 140 for 3, 1 for 4, and 0 for any other value,
// negative ones included.
TEST(Coords, EnergyScaleFullValues) {
  const struct {
    std::int32_t lilo;
    double du;
  } cases[] = {{0, 34}, {1, 34}, {2, 34}, {3, 140}, {4, 1}, {5, 0}, {-1, 0}};
  for (const auto& c : cases) {
    TCH ch;
    ch.LILO = c.lilo;
    EXPECT_EQ(CH2DU(ch), c.du) << "LILO " << c.lilo;
  }
}

TEST(Coords, EnergiesAndHeights) {
  const Geometry g = screen800x600();  // GY = GYSH = 600: the level graph spans rows 35..565
  const TCH dB = twoSecondView();
  TCH dBDoubleContrast = dB;
  dBDoubleContrast.CSC = 2;
  TCH linear = dB;
  linear.LILO = 4;
  TCH linearPhase = linear;
  linearPhase.MODE = "DFTP";
  TCH log10 = dB;
  log10.LILO = 0;
  TCH unknownScale = dB;
  unknownScale.LILO = 7;
  // E2Y(70, 140, 200) = 70 * 200 / 140 = 100. Y2E mode 2 puts zero at h div 2, so a height of 201
  // still reads the full 140 at the top. E2YCP for Linear uses 1 / 10 = 0.1 as full value, so 0.05
  // is half and lands on the same 283 as dB 70.
  expectAll({
      {"E2Y", E2Y(70, 140, 200), 100},
      {"E2Y tie down to even", E2Y(1, 4, 2), 0},
      {"E2Y tie up to even", E2Y(3, 4, 2), 2},
      {"E2Y without full scale", E2Y(70, 0, 200), 0},
      {"Y2E mode 0 fraction from the top", Y2E(50, 200, 0, dB), 0.25},
      {"Y2E mode 1 bottom row", Y2E(200, 200, 1, dB), 0},
      {"Y2E mode 1 top row", Y2E(0, 200, 1, dB), 140},
      {"Y2E mode 1 Log10 top row", Y2E(0, 200, 1, log10), 34},
      {"Y2E mode 2 zero line", Y2E(100, 200, 2, dB), 0},
      {"Y2E mode 2 top row", Y2E(0, 200, 2, dB), 140},
      {"Y2E mode 2 below the zero line", Y2E(150, 200, 2, dB), -70},
      {"Y2E mode 2 odd height uses h div 2", Y2E(0, 201, 2, dB), 140},
      {"Y2E unknown mode", Y2E(0, 200, 3, dB), 0},
      {"Y2E empty panel", Y2E(0, 0, 1, dB), 0},
      {"Y2E mode 2 one-row panel", Y2E(0, 1, 2, dB), 0},
      // 565 - round(e * 565 / D) with a tie at 282.5
      {"E2YCP dB", E2YCP(70, dB, g), 283},
      {"E2YCP full value at the top", E2YCP(140, dB, g), 0},
      {"E2YCP negative energy stays at the bottom", E2YCP(-5, dB, g), 565},
      {"E2YCP CSC divides the full value", E2YCP(35, dBDoubleContrast, g), 283},
      {"E2YCP Linear divides the full value by 10", E2YCP(0.05, linear, g), 283},
      {"E2YCP Linear phase keeps the full value", E2YCP(0.5, linearPhase, g), 283},
      {"E2YCP scale without full value", E2YCP(5, unknownScale, g), 565},
      {"E2DB of 0 is 1", E2DB(0, 0.00005), 1},
      {"E2DB of a negative value is 1", E2DB(-3, 0.00005), 1},
      {"E2DB", E2DB(10 / 0.00005, 0.00005), 20},
      {"DB2E", DB2E(20, 0.00005), 10 / 0.00005},
      {"DB2E of 0 is 1", DB2E(0, 0.00005), 1},
      {"DB2E round trip", E2DB(DB2E(63.5, 0.00005), 0.00005), 63.5},
  });
}

TEST(Coords, MatrixValueUnderAPixel) {
  // 3 columns x 4 bins, cell = 10 * column + bin; the view shows bins 0..4
  // (HFB 4 = BMAX) on 4 pixel rows, so row y reads bin 4 - y.
  const TSINGLEAA a = {{0, 1, 2, 3}, {10, 11, 12, 13}, {20, 21, 22, 23}};
  TCH ch;
  ch.HFB = 4;
  ch.LFB = 0;
  ch.DB = 4;
  ch.SCRY = 4;
  expectAll({
      {"inside", XY2E(1, 2, a, ch), 12},
      {"top row shows the last bin", XY2E(1, 0, a, ch), 13},
      {"x below 0 reads column 0", XY2E(-5, 1, a, ch), 3},
      {"x beyond the last column reads the last", XY2E(10, 4, a, ch), 20},
      {"y below the view reads bin 0", XY2E(0, 10, a, ch), 0},
      {"empty matrix", XY2E(0, 0, TSINGLEAA{}, ch), 0},
      {"columns without rows", XY2E(0, 0, TSINGLEAA{{}, {}}, ch), 0},
  });
}

// 1e300 frames per column is far beyond int64, so the result clamps to the type's limits. NaN maps
// to 0.
TEST(Coords, RoundingSaturatesInsteadOfOverflowing) {
  TCH ch;
  ch.SDT = 1e300;
  EXPECT_EQ(X2T(1, ch), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(X2T(-1, ch), std::numeric_limits<std::int64_t>::min());
  ch.SDT = std::nan("");
  EXPECT_EQ(X2T(1, ch), 0);
}

}  // namespace
}  // namespace stridula
