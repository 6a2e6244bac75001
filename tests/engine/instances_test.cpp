// Instances on the visualization: which lie in the view, their picture
// rectangles, marking by mouse, and the view of a jump to one.
#include "view/instances.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "palette/palette.h"
#include "state/app_state.h"

namespace stridula {
namespace {

// Frames 1000 .. 3000 of "site\rec.wav" channel 1 on 200 columns (10 frames
// each), 2000 .. 10000 Hz on 100 rows (80 Hz each).
TCH viewChannel() {
  TCH ch;
  ch.ROOT = "site\\rec.wav";
  ch.CCH = 1;
  ch.T1 = 1000;
  ch.DT = 2000;
  // 10 frames per column over 200 columns give the view's 2000 frames. 8000 Hz over 100 rows give
  // 80 Hz per row.
  ch.SDT = 10;
  ch.F1 = 2000;
  ch.F2 = 10000;
  ch.DF = 8000;
  // The recording's length, which jumps clamp their view against.
  ch.WH.DCSIZE = 100000;
  return ch;
}

Geometry viewGeometry() {
  Geometry g;
  g.GX = 200;
  g.GY = 100;
  g.GX0 = 60;
  return g;
}

TTINST hit(const std::string& wave, std::int32_t cch, std::int32_t t1, std::int32_t dt, double ftop, double df) {
  TTINST h;
  h.WAVE = wave;
  h.CCH = cch;
  h.TRMNAME = "call.trm";
  h.ICOO = {t1, dt, ftop, df};
  return h;
}

// A span counts only when its start or its end lies strictly inside the window, or it reaches
// strictly past both window edges, and its channel and recording match the view's. Touching an
// edge is not enough, which is why the span that exactly fills the window is out.
TEST(Instances, IncueNeedsTheSpanStrictlyInsideOrAcrossTheWindow) {
  struct Case {
    const char* what;
    std::int64_t t1, dt;
    std::int32_t cch;
    const char* wave;
    bool in;
  };
  const Case cases[] = {
      {"exactly filling the window", 1000, 2000, 1, "site\\rec.wav", false},
      {"start inside", 2500, 1000, 1, "site\\rec.wav", true},
      {"end inside", 500, 600, 1, "site\\rec.wav", true},
      {"start at the window's start, end inside", 1000, 500, 1, "site\\rec.wav", true},
      {"ending at the window's start", 500, 500, 1, "site\\rec.wav", false},
      {"starting at the window's end", 3000, 100, 1, "site\\rec.wav", false},
      {"strictly across the window", 900, 2200, 1, "site\\rec.wav", true},
      {"across, sharing the start", 1000, 2200, 1, "site\\rec.wav", false},
      {"another channel", 1500, 100, 2, "site\\rec.wav", false},
      {"another recording", 1500, 100, 1, "site\\other.wav", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(INCUE(c.t1, c.dt, c.cch, c.wave, viewChannel()), c.in);
  }
}

TEST(Instances, BoxToPictureRectangle) {
  // 1500 frames is column 50, 400 frames 40 columns; 8000 Hz is row 25,
  // 2000 Hz 25 rows.
  const TICOO box{1500, 400, 8000, 2000};
  // Left = (1500 - 1000) / 10 = 50 and width = 400 / 10 = 40. Top = (10000 - 8000) / 80 = 25 and
  // height = 2000 / 80 = 25, so the bottom is 50.
  const TXYCOO own = ICOO2ILUCOO(box, viewChannel(), viewGeometry(), false, 0);
  EXPECT_EQ((std::array{own.LEFT, own.RIGHT, own.WIDTH, own.TOP, own.BOTTOM, own.HEIGHT}),
            (std::array{50, 90, 40, 25, 50, 25}));
  // With true, the given frame 1200 replaces the box's start: left = (1200 - 1000) / 10 = 20, with
  // the width unchanged.
  const TXYCOO placed = ICOO2ILUCOO(box, viewChannel(), viewGeometry(), true, 1200);
  EXPECT_EQ((std::array{placed.LEFT, placed.RIGHT, placed.WIDTH}), (std::array{20, 60, 40}));
}

// The hit "a": frames 1200 .. 1600, 6000 .. 8000 Hz, i.e. columns 20 .. 60
// and rows 25 .. 50 of the view.
TEST(Instances, MarktiTogglesTheFirstHitStrictlyContainingThePoint) {
  struct Case {
    const char* what;
    double x, y;
    bool changed;
  };
  const Case cases[] = {
      {"inside", 30, 40, true},
      {"on the left border", 20, 40, false},
      {"on the right border", 60, 40, false},
      {"on the top border", 30, 25, false},
      {"on the bottom border", 30, 50, false},
      {"outside", 70, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TISQ hits{hit("site\\rec.wav", 1, 1200, 400, 8000, 2000)};
    // Only a point strictly inside the rectangle toggles the mark; each case starts from a fresh
    // unmarked hit.
    EXPECT_EQ(MARKTI(c.x, c.y, viewChannel(), viewGeometry(), hits), c.changed);
    EXPECT_EQ(hits[0].PCI.STATE, c.changed ? kMarkedForDeletion : 0);
  }

  // Overlapping hits: one on another recording comes first in the list and is
  // passed over; the next one is marked although its channel differs from the
  // view's; the one after it stays. A second click takes the mark away.
  TISQ hits{hit("site\\other.wav", 1, 1000, 2000, 10000, 8000), hit("site\\rec.wav", 2, 1200, 400, 8000, 2000),
            hit("site\\rec.wav", 1, 1100, 1000, 9000, 5000)};
  // The channel is not compared, but the recording is. Only the first matching hit in list order
  // is toggled, even if later hits also contain the point.
  EXPECT_TRUE(MARKTI(30, 40, viewChannel(), viewGeometry(), hits));
  EXPECT_EQ(hits[0].PCI.STATE, 0);
  EXPECT_EQ(hits[1].PCI.STATE, kMarkedForDeletion);
  EXPECT_EQ(hits[2].PCI.STATE, 0);
  EXPECT_TRUE(MARKTI(30, 40, viewChannel(), viewGeometry(), hits));
  EXPECT_EQ(hits[1].PCI.STATE, 0);
  EXPECT_EQ(hits[2].PCI.STATE, 0);
}

TEST(Instances, MarkpiOnTheOpenVisualization) {
  NullUI ui;
  AppState st(ui);
  TPINST pi;
  pi.WAVE = "site\\rec.wav";
  pi.CCH = 3;
  pi.ICOO = {1200, 400, 8000, 2000};
  st.PISR = {pi};
  st.geometry = viewGeometry();
  // Without an open visualization nothing can be hit, so this returns false and leaves the state
  // as it was.
  EXPECT_FALSE(MARKPI(st, 30, 40));  // no visualization open
  EXPECT_EQ(st.PISR[0].STATE, 0);

  st.GCUE = std::make_unique<TCUE>();
  st.GCUE->CH = viewChannel();
  // x = 20 is the left border and does not count.
  EXPECT_FALSE(MARKPI(st, 20, 40));
  EXPECT_TRUE(MARKPI(st, 30, 40));
  EXPECT_EQ(st.PISR[0].STATE, kMarkedForDeletion);
  // (59, 49) lies just inside the right and bottom borders, and a second hit toggles the mark off.
  EXPECT_TRUE(MARKPI(st, 59, 49));
  EXPECT_EQ(st.PISR[0].STATE, 0);
}

TEST(Instances, JumpToATerminalInstanceCentresIt) {
  struct Case {
    const char* what;
    std::int32_t t1, dt;
    std::int64_t dcsize;
    std::int64_t viewT1, viewDT;
  };
  const Case cases[] = {
      {"centred", 5000, 400, 100000, 4200, 2000},
      {"near the start", 100, 400, 100000, 0, 2000},
      {"near the end", 4800, 200, 5000, 3900, 1100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCH ch = viewChannel();
    ch.WH.DCSIZE = c.dcsize;
    // The view keeps its width and is centred on the instance's middle, e.g. 5200 - 1000 = 4200.
    // It is clamped at frame 0. At the file's end, centre 4900 gives start 3900 and the length is
    // cut to 5000 - 3900 = 1100. The channel becomes the hit's.
    viewForTerminalInstance(ch, hit("site\\rec.wav", 2, c.t1, c.dt, 8000, 2000));
    EXPECT_EQ(ch.T1, c.viewT1);
    EXPECT_EQ(ch.DT, c.viewDT);
    EXPECT_EQ(ch.CCH, 2);
  }
}

TEST(Instances, JumpToAPredicateInstanceStartsBeforeIt) {
  struct Case {
    const char* what;
    std::int32_t t1, dt;
    std::int64_t dcsize;
    std::int64_t viewT1, viewDT;
  };
  const Case cases[] = {
      {"at the very start", 100, 800, 100000, 0, 1200},
      {"inside", 2000, 802, 100000, 1800, 1203},
      {"near the end", 4500, 800, 5000, 4300, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCH ch = viewChannel();
    ch.WH.DCSIZE = c.dcsize;
    TPINST pi;
    pi.CCH = 2;
    pi.ICOO = {c.t1, c.dt, 8000, 2000};
    // The view starts a quarter of the length before the instance and spans 1.5 times its length,
    // e.g. 2000 - 802 / 4 ≈ 1800 and 802 × 1.5 = 1203. A negative start is clamped to 0. At the
    // end, 4300 + 1200 exceeds 5000, so the length becomes 700. The display setting ECP is set as
    // well.
    viewForPredicateInstance(ch, pi);
    EXPECT_EQ(ch.T1, c.viewT1);
    EXPECT_EQ(ch.DT, c.viewDT);
    EXPECT_EQ(ch.CCH, 2);
    EXPECT_EQ(ch.ECP, ECP_BW1());
  }
}

}  // namespace
}  // namespace stridula
