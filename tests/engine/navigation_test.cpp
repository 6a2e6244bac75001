/*
 * Exercises the view arithmetic on a TCH against a Geometry. CORRECTT clamps a time range into the
 * recording and derives the frames per pixel. CORRECTF clamps a band into 0..FMAX and snaps it to
 * whole bins. The navigation commands step, page, zoom and jump a view that view() has first
 * passed through AUTOCORRECT, and runCommandCases checks the new range and the NavResult of each.
 */
#include "view/navigation.h"

#include <gtest/gtest.h>

#include <functional>

namespace stridula {
namespace {

// A 10 s recording at 48 kHz (FMAX 24000 Hz, 256 bins of 93.75 Hz) on an
// 800 x 600 matrix area whose layer starts at x = 100.
Geometry screen() {
  Geometry g;
  g.GX = 800;
  g.GY = 600;
  g.GX0 = 100;
  return g;
}

// 480000 frames at 48000 a second make the 10 s. 24000 Hz over 256 bins gives the 93.75 Hz bin
// that CORRECTF snaps to, and DFTWW 512 is the shortest time range the cases accept.
TCH tenSeconds() {
  TCH ch;
  ch.WH.SPS = 48000;
  ch.WH.FMAX = 24000;
  ch.WH.DCSIZE = 480000;
  ch.DFTWW = 512;
  ch.BMAX = 256;
  return ch;
}

// A corrected view of the recording.
TCH view(std::int64_t t1, std::int64_t dt, double f1 = 0, double f2 = 24000) {
  TCH ch = tenSeconds();
  ch.T1 = t1;
  ch.DT = dt;
  ch.F1 = f1;
  ch.F2 = f2;
  // DF is set to agree with F1 and F2, and runCommandCases expects every command to keep DF equal
  // to F2 - F1.
  ch.DF = f2 - f1;
  AUTOCORRECT(ch, screen());
  return ch;
}

// SDT is DT over the 800 pixels: 96000 gives 120, 1200 gives 1.5 and WW 2, and 2000 gives 2.5 and
// also WW 2, so halves round to even. Past the end, a start of 450000 moves back to 480000 - 96000
// = 384000.
TEST(Correction, TimeRangeClamps) {
  const struct {
    const char* what;
    std::int64_t DCSIZE, T1, DT;
    std::int32_t DFTWW;
    std::int64_t wantT1, wantDT;
    double wantSDT;
    std::int32_t wantWW, wantDFTWW;
  } cases[] = {
      {"inside the file", 480000, 1000, 96000, 512, 1000, 96000, 120, 120, 512},
      {"past the end moves back", 480000, 450000, 96000, 512, 384000, 96000, 120, 120, 512},
      {"before the start moves to 0", 480000, -50, 96000, 512, 0, 96000, 120, 120, 512},
      {"longer than the file starts at 0 and stays longer", 48000, 0, 96000, 512, 0, 96000, 120, 120, 512},
      {"below 20 frames becomes 20, window raised to 8 afterwards", 10, 0, 10, 4, 0, 20, 0.025, 1, 8},
      {"below the DFT window becomes the window", 10, 0, 10, 512, 0, 512, 0.64, 1, 512},
      {"WW 1.5 frames rounds to 2", 480000, 0, 1200, 512, 0, 1200, 1.5, 2, 512},
      {"WW 2.5 frames rounds to 2", 480000, 0, 2000, 512, 0, 2000, 2.5, 2, 512},
  };
  // Each case starts from a default TCH with only the length, range and window set, and SCRX and
  // SCRY must come out as the screen's 800 x 600.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCH ch;
    ch.WH.DCSIZE = c.DCSIZE;
    ch.T1 = c.T1;
    ch.DT = c.DT;
    ch.DFTWW = c.DFTWW;
    CORRECTT(ch, screen());
    EXPECT_EQ(ch.T1, c.wantT1);
    EXPECT_EQ(ch.DT, c.wantDT);
    EXPECT_DOUBLE_EQ(ch.SDT, c.wantSDT);
    EXPECT_EQ(ch.WW, c.wantWW);
    EXPECT_EQ(ch.DFTWW, c.wantDFTWW);
    EXPECT_EQ(ch.SCRX, 800);
    EXPECT_EQ(ch.SCRY, 600);
  }
}

// Edges snap to multiples of 93.75 Hz: 1000 Hz is bin 10.67, rounded to 11 (1031.25), and 2000 Hz
// is bin 21.33, rounded to 21 (1968.75). LFB and HFB are those bin numbers and DB is their
// difference.
TEST(Correction, BandClampsAndSnapsToWholeBins) {
  const struct {
    const char* what;
    double F1, F2, DF;
    double wantF1, wantF2;
    std::int32_t wantLFB, wantHFB;
  } cases[] = {
      {"whole band: the top row shows bin BMAX - 1", 0, 24000, 24000, 0, 24000, 0, 256},
      {"wider than FMAX", 0, 30000, 30000, 0, 24000, 0, 256},
      {"below 0 keeps the width from 0", -1000, 5000, 6000, 0, 6000, 0, 64},
      {"above FMAX keeps the width below FMAX", 20000, 26000, 6000, 18000, 24000, 192, 256},
      {"snapped to the nearest bin edges", 1000, 2000, 1000, 1031.25, 1968.75, 11, 21},
      {"half bins round to even", 46.875, 140.625, 93.75, 0, 187.5, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCH ch = tenSeconds();
    ch.F1 = c.F1;
    ch.F2 = c.F2;
    ch.DF = c.DF;
    CORRECTF(ch);
    EXPECT_DOUBLE_EQ(ch.F1, c.wantF1);
    EXPECT_DOUBLE_EQ(ch.F2, c.wantF2);
    EXPECT_DOUBLE_EQ(ch.DF, c.wantF2 - c.wantF1);
    EXPECT_EQ(ch.LFB, c.wantLFB);
    EXPECT_EQ(ch.HFB, c.wantHFB);
    EXPECT_EQ(ch.DB, c.wantHFB - c.wantLFB);
  }
}

using Command = std::function<NavResult(TCH&, const Geometry&)>;

struct CommandCase {
  const char* what;
  TCH start;
  Command command;
  std::int64_t T1, DT;
  double F1, F2;
  NavResult result;
};

// Each case runs on a copy of its start view, so one command's changes never reach the next case.
void runCommandCases(const std::vector<CommandCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCH ch = c.start;
    EXPECT_EQ(c.command(ch, screen()), c.result);
    EXPECT_EQ(ch.T1, c.T1);
    EXPECT_EQ(ch.DT, c.DT);
    EXPECT_DOUBLE_EQ(ch.F1, c.F1);
    EXPECT_DOUBLE_EQ(ch.F2, c.F2);
    EXPECT_DOUBLE_EQ(ch.DF, c.F2 - c.F1);
  }
}

// A step is DT / 20: with 96000 it is 4800, so a start of 10000 goes to 5200. Zoom in keeps the
// centre at 80 %, so 96000 becomes 76800 starting at 9600. Zoom out at 120 % gives 115200 starting
// at 1000 - 9600, clamped to 0. A strip click at pixel 400 of 800 centres the view on frame
// 240000, so it starts at 192000.
TEST(Navigation, TimeCommandsStayInsideTheFile) {
  using R = NavResult;
  runCommandCases({
      {"step left at the start stays", view(0, 96000), MSL, 0, 96000, 0, 24000, R::Unchanged},
      {"step left by DT / 20", view(10000, 96000), MSL, 5200, 96000, 0, 24000, R::Changed},
      {"step right at the end stays", view(384000, 96000), MSR, 384000, 96000, 0, 24000, R::Unchanged},
      {"step of 50.5 frames rounds to 50", view(0, 1010), MSR, 50, 1010, 0, 24000, R::Changed},
      {"step of 51.5 frames rounds to 52", view(0, 1030), MSR, 52, 1030, 0, 24000, R::Changed},
      {"screen left", view(100000, 96000), MWL, 4000, 96000, 0, 24000, R::Changed},
      {"screen left stops at 0", view(50000, 96000), MWL, 0, 96000, 0, 24000, R::Changed},
      {"screen right stops at the end", view(300000, 96000), MWR, 384000, 96000, 0, 24000, R::Changed},
      {"zoom in x", view(0, 96000), ZIX, 9600, 76800, 0, 24000, R::Changed},
      {"zoom in x of 600 frames: 480, raised to the window", view(1000, 600), ZIX, 1060, 512, 0, 24000, R::Changed},
      {"zoom in x of 560 frames is refused", view(1000, 560), ZIX, 1000, 560, 0, 24000, R::Refused},
      {"zoom out x clamps the start", view(1000, 96000), ZOX, 0, 115200, 0, 24000, R::Changed},
      {"zoom out x ends at the file's end", view(380000, 96000), ZOX, 370400, 109600, 0, 24000, R::Changed},
      {"zoom out x of the whole file", view(0, 480000), ZOX, 0, 480000, 0, 24000, R::Unchanged},
      {"zoom out to full x", view(1000, 5000), ZTFX, 0, 480000, 0, 24000, R::Changed},
      {"strip click centres", view(0, 96000), [](TCH& c, const Geometry& g) { return MX(c, g, 400); }, 192000, 96000, 0,
       24000, R::Changed},
      {"strip click at the left edge", view(5000, 96000), [](TCH& c, const Geometry& g) { return MX(c, g, 0); }, 0,
       96000, 0, 24000, R::Changed},
      {"strip click at the right edge", view(0, 96000), [](TCH& c, const Geometry& g) { return MX(c, g, 800); }, 384000,
       96000, 0, 24000, R::Changed},
  });
}

// With DF 7500 a step is 375 Hz. Zoom in y takes 80 % of 24000 around the centre, 2400..21600 Hz,
// which snap to bins 26 and 230 (2437.5 and 21562.5). Strip clicks count y from the top, so row
// 300 of 600 centres the 6000 Hz band on 12000 Hz.
TEST(Navigation, FrequencyCommandsStayInsideTheBand) {
  using R = NavResult;
  runCommandCases({
      {"step down at 0 Hz stays", view(0, 96000, 0, 6000), MSD, 0, 96000, 0, 6000, R::Unchanged},
      {"step down by DF / 20", view(0, 96000, 3750, 11250), MSD, 0, 96000, 3375, 10875, R::Changed},
      {"step up by DF / 20", view(0, 96000, 3750, 11250), MSU, 0, 96000, 4125, 11625, R::Changed},
      {"screen up at FMAX stays", view(0, 96000, 18000, 24000), MDU, 0, 96000, 18000, 24000, R::Unchanged},
      {"screen down", view(0, 96000, 12000, 18000), MDD, 0, 96000, 6000, 12000, R::Changed},
      {"zoom in y snaps to bins", view(0, 96000), ZIY, 0, 96000, 2437.5, 21562.5, R::Changed},
      {"zoom in y of 10 bins leaves 8", view(0, 96000, 0, 937.5), ZIY, 0, 96000, 93.75, 843.75, R::Changed},
      {"zoom in y of 9 bins is refused", view(0, 96000, 0, 843.75), ZIY, 0, 96000, 0, 843.75, R::Refused},
      {"zoom out y", view(0, 96000, 3750, 11250), ZOY, 0, 96000, 3000, 12000, R::Changed},
      {"zoom out y of the whole band", view(0, 96000), ZOY, 0, 96000, 0, 24000, R::Unchanged},
      {"zoom out to full y", view(0, 96000, 3750, 11250), ZTFY, 0, 96000, 0, 24000, R::Changed},
      {"strip click centres the band", view(0, 96000, 0, 6000), [](TCH& c, const Geometry& g) { return MY(c, g, 300); },
       0, 96000, 9000, 15000, R::Changed},
      {"strip click at the top", view(0, 96000, 0, 6000), [](TCH& c, const Geometry& g) { return MY(c, g, 0); }, 0,
       96000, 18000, 24000, R::Changed},
      {"strip click at the bottom", view(0, 96000, 6000, 12000),
       [](TCH& c, const Geometry& g) { return MY(c, g, 600); }, 0, 96000, 0, 6000, R::Changed},
  });
}

TEST(Navigation, ZoomToSelection) {
  // 120 frames and 40 Hz per pixel; the selection's x is in layer pixels
  // (matrix area from 100), its y in matrix rows.
  using R = NavResult;
  // zoomTo wraps a selection in a Command, so ZTS fits the same table as the other commands.
  auto zoomTo = [](ViewSelection s) { return [s](TCH& c, const Geometry& g) { return ZTS(c, g, s); }; };
  runCommandCases({
      {"selection", view(0, 96000), zoomTo({300, 500, 150, 449}), 24000, 24000, 6000, 18000, R::Changed},
      {"5 pixels: 600 frames", view(0, 96000), zoomTo({300, 305, 150, 449}), 24000, 600, 6000, 18000, R::Changed},
      {"4 pixels: 480 frames, below the window", view(0, 96000), zoomTo({300, 304, 150, 449}), 0, 96000, 0, 24000,
       R::Refused},
      {"band of 8 bins", view(0, 96000), zoomTo({300, 500, 300, 318}), 24000, 24000, 11250, 12000, R::Changed},
      {"band of 7 bins", view(0, 96000), zoomTo({300, 500, 300, 315}), 0, 96000, 0, 24000, R::Refused},
      {"relative to the current view", view(48000, 96000, 6000, 18000), zoomTo({100, 900, 0, 599}), 48000, 96000, 6000,
       18000, R::Unchanged},
  });
}

}  // namespace
}  // namespace stridula
