/*
 * Checks how cell values become colours. SETPALETTE turns a palette description into per-channel
 * ramps, ECPMULTIPLIER turns a channel's mode and scale into a factor, and cellColour scales a
 * value by it and looks the index up with CVB. Fixed palettes, the shipped list and colour
 * inversion are checked as well.
 */
#include "palette/palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

#include "project/default_settings.h"

namespace stridula {

// Lets gtest print an Rgb in failure messages; the unary plus promotes each channel byte so it
// prints as a number rather than a character.
void PrintTo(const Rgb& c, std::ostream* os) { *os << "(" << +c.r << "," << +c.g << "," << +c.b << ")"; }

namespace {

// Sets only the mode, LILO and CSC, the three fields the multiplier cases vary.
TCH channel(const char* mode, std::int32_t lilo, double csc) {
  TCH ch;
  ch.MODE = mode;
  ch.LILO = lilo;
  ch.CSC = csc;
  return ch;
}

TEST(Palette, DefaultPaletteColoursOfTheWorkedExamples) {
  const ActivePalette p = SETPALETTE(ECP_RGB3());
  // Limits MIN/POS/MAX/HIGH: red 457/712/812/1067, green 229/484/584/839,
  // blue 1/256/356/611.
  EXPECT_EQ(p.R.MIN, 457);
  EXPECT_EQ(p.R.HIGH, 1067);
  EXPECT_EQ(p.G.MIN, 229);
  EXPECT_EQ(p.G.HIGH, 839);
  EXPECT_EQ(p.B.MIN, 1);
  EXPECT_EQ(p.B.HIGH, 611);

  // A 70 dB cell on the dB scale lands on index 512.
  const double m = ECPMULTIPLIER(channel("DFT", 3, 1.0));
  // 70 times 1024/140 gives index 512. Red has risen 55 above its MIN of 457, green sits on its
  // plateau, and blue is 155 steps past MAX+1 (357), so it falls to 100.
  EXPECT_EQ(cellColour(p, m, 70.0f), (Rgb{55, 255, 100}));
  EXPECT_EQ(CVB(p, 0), (Rgb{0, 0, 0}));
  // Index 1023 is 44 below red's HIGH of 1067, so red is 45; green and blue are past their HIGH
  // and give 0.
  EXPECT_EQ(CVB(p, 1023), (Rgb{45, 0, 0}));
  EXPECT_EQ(CVB(p, 1023).packed(), 0x2D0000u);
}

TEST(Palette, CellsAtOrBelowZeroAreBlackWhateverThePalette) {
  TECP blueAtZero;  // blue plateau 0..100: index 0 would be full blue
  blueAtZero.BLUE1 = 0;
  blueAtZero.BLUE2 = 100;
  blueAtZero.RED1 = blueAtZero.GREEN1 = 5000;
  const ActivePalette p = SETPALETTE(blueAtZero);
  ASSERT_EQ(CVB(p, 0), (Rgb{0, 0, 255}));
  // Zero, negative and NaN cells are black even though index 0 is full blue; 1.0 times 10 gives
  // index 10, on the blue plateau.
  EXPECT_EQ(cellColour(p, 10.0, 0.0f), (Rgb{}));
  EXPECT_EQ(cellColour(p, 10.0, -3.0f), (Rgb{}));
  EXPECT_EQ(cellColour(p, 10.0, std::nanf("")), (Rgb{}));
  EXPECT_EQ(cellColour(p, 10.0, 1.0f), (Rgb{0, 0, 255}));
}

TEST(Palette, RampRisesHoldsAndFallsAroundItsFourLimits) {
  const PaletteRamp r = rampOf(512, 100);  // MIN 257, POS 512, MAX 612, HIGH 867
  // Intensity is a-MIN on the rise and holds 255 through MAX+1. It then falls as 255-(a-MAX-1), so
  // 866 gives 2 and 868 gives 0.
  const struct {
    std::int32_t a;
    int intensity;
  } cases[] = {{256, 0},   {257, 0},   {258, 1}, {511, 254}, {512, 255}, {612, 255},
               {613, 255}, {614, 254}, {866, 2}, {867, 1},   {868, 0},   {-5000, 0}};
  for (const auto& c : cases) EXPECT_EQ(rampIntensity(r, c.a), c.intensity) << "index " << c.a;
}

TEST(Palette, IndexRoundsToEvenAndSaturatesAtSixteenBits) {
  const struct {
    double x;
    std::int16_t index;
  } cases[] = {{511.5, 512}, {512.5, 512},   {513.5, 514},     {-0.5, 0},
               {-1.5, -2},   {40000, 32767}, {-40000, -32768}, {std::nan(""), 0}};
  // Ties round to even (512.5 to 512, -1.5 to -2), results outside int16 saturate, and NaN gives
  // 0.
  for (const auto& c : cases) EXPECT_EQ(colourIndex(c.x), c.index) << c.x;
}

TEST(Palette, MultiplierPerScaleAndMode) {
  const struct {
    const char* mode;
    std::int32_t lilo;
    double csc;
    double multiplier;
  } cases[] = {
      {"DFT", 3, 1.0, 1024.0 / 140},
      {"DFT", 0, 0.5, 1024.0 / 34 * 0.5},
      {"CEP", 4, 1.0, 10240},
      {"DFTP", 3, 1.0, 1024 / std::numbers::pi},
      {"DFTP", 4, 2.0, 2048 / std::numbers::pi},  // the Linear factor 10 does not apply to phases
      {"DFT", 9, 1.0, 0},                         // no full value: every cell maps to index 0
  };
  // A DFT cell at 140 dB with LILO 3 reaches index 1024. CSC scales the factor linearly, and a
  // phase of 2π reaches 2048.
  for (const auto& c : cases) {
    EXPECT_NEAR(ECPMULTIPLIER(channel(c.mode, c.lilo, c.csc)), c.multiplier, 1e-9) << c.mode << " LILO " << c.lilo;
  }
  // A phase of pi sits in the middle of the 0..2048 span.
  EXPECT_EQ(colourIndex(ECPMULTIPLIER(channel("DFTP", 3, 1.0)) * std::numbers::pi), 1024);
}

TEST(Palette, FixedPalettesUnderTheSwappedPacking) {
  // CV puts the blue ramp into red and the red ramp into blue.
  const ActivePalette h = SETPALETTEH();
  // The expected colour is CVB's with red and blue exchanged.
  EXPECT_EQ(CV(h, 410), (Rgb{CVB(h, 410).b, CVB(h, 410).g, CVB(h, 410).r}));
  EXPECT_EQ(CVC(h, 610), CV(h, 610));

  // Level-count colours use a step of 60 divided by the multiplier on a base of 9, so count 4 at
  // multiplier 2 gives 129. Distance indices are twenty times the distance: 25.6 gives 512 and 60
  // gives 1200.
  const struct {
    const char* what;
    Rgb got;
    Rgb want;
  } cases[] = {
      {"level 0", CVLEVELH(0), {9, 0, 0}},
      {"level 1", CVLEVELH(1), {209, 0, 0}},
      {"level 2", CVLEVELH(2), {177, 153, 0}},
      {"level 3", CVLEVELH(3), {0, 255, 97}},
      {"level 4", CVLEVELH(4), {0, 108, 255}},
      {"merge count 0", CVLEVELNOM(0, 1), {0, 0, 9}},
      {"merge count 4 at multiplier 2 (step 30)", CVLEVELNOM(4, 2), {0, 0, 129}},
      {"merge count 4 at multiplier 0 counts as 1", CVLEVELNOM(4, 0), {0, 0, 249}},
      {"distance 0", CVDIST(0), {0, 0, 0}},
      {"distance 25.6 (index 512)", CVDIST(25.6), {128, 0, 255}},
      {"distance 60 (index 1200)", CVDIST(60), {0, 255, 0}},
      {"huge distance saturates on the green plateau", CVDIST(1e6), {0, 255, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Palette, ShippedPalettesStartWithTheFixedOnes) {
  const auto& shipped = shippedPalettes();
  // At least two entries are needed before the first two are indexed.
  ASSERT_GE(shipped.size(), 2u);
  EXPECT_EQ(shipped[0].second, ECP_RGB3());
  EXPECT_EQ(shipped[1].second, ECP_BW1());
  const ActivePalette grey = SETPALETTE(ECP_BW1());
  for (double x : {300.0, 512.0, 700.0}) {
    const Rgb c = CVB(grey, x);
    EXPECT_TRUE(c.r == c.g && c.g == c.b) << x;
  }
  EXPECT_EQ(invertColour(Rgb{255, 255, 255}), (Rgb{}));
  // Each channel is complemented, so the packed value is 0xFFFFFF minus the original.
  EXPECT_EQ(invertColour(Rgb{45, 0, 0}).packed(), 0xFFFFFFu - 0x2D0000u);
}

}  // namespace
}  // namespace stridula
