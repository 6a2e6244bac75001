#include "state/app_state.h"

#include <gtest/gtest.h>

#include "scripted_ui.h"

namespace stridula {
namespace {

TEST(AppStateGeometry, DataAreaShrinksToTheNextLowerMultipleOfTen) {
  struct Case {
    int width, height, ppi;
    std::int32_t GX, GY, GX0, GXSH, GGH;
  };
  const Case cases[] = {
      {1920, 1080, 96, 1420, 710, 100, 25, 200},   // 1430 and 720 are multiples already: still lose 10
      {1915, 1085, 96, 1420, 720, 100, 25, 200},   // 1425 -> 1420, 725 -> 720
      {1920, 1080, 144, 1180, 530, 150, 38, 300},  // 1920 - 735 = 1185; 25 x 1.5 = 37.5 rounds to 38
      {1923, 1080, 120, 1310, 620, 125, 31, 250},  // 490 x 1.25 = 612.5 rounds to 612: 1311 -> 1310
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const Geometry g = computeGeometry(c.width, c.height, c.ppi, c.ppi);
    EXPECT_EQ(g.GX, c.GX);
    EXPECT_EQ(g.GY, c.GY);
    EXPECT_EQ(g.GX0, c.GX0);
    EXPECT_EQ(g.GYSW, c.GX0);
    EXPECT_EQ(g.GXSW, g.GX);
    EXPECT_EQ(g.GYSH, g.GY);
    EXPECT_EQ(g.GXSH, c.GXSH);
    EXPECT_EQ(g.GGH, c.GGH);
  }
}

TEST(AppState, StartsWithDefaultOptionsAndStopClearsTheRunFlags) {
  testing::ScriptedUI ui;
  AppState st(ui);
  EXPECT_EQ(st.options().choiceIndex("CBXScale"), 1);
  EXPECT_EQ(st.options().choiceIndex("CBResolution"), 3);
  EXPECT_EQ(st.options().text("CBMSPS"), "48000");
  EXPECT_TRUE(st.options().boolValue("CBGrid"));
  EXPECT_FALSE(st.options().boolValue("CBSilentMode"));
  EXPECT_EQ(st.GXDB, 3);
  EXPECT_EQ(st.geometry.GX, 1420);

  {
    // Stop reaches every running command; a job that ended is not reached,
    // one started afterwards runs.
    JobContext scan(st), batch(st);
    { JobContext ended(st); }
    EXPECT_EQ(st.runningJobs.count(), 2u);
    st.GMON = st.GPLY = true;
    st.stopAll();
    EXPECT_TRUE(scan.stopRequested());
    EXPECT_TRUE(batch.stopRequested());
    EXPECT_TRUE(st.GMON);  // monitoring and playback have their own switches
    EXPECT_TRUE(st.GPLY);
    JobContext next(st);
    EXPECT_FALSE(next.stopRequested());
  }
  EXPECT_EQ(st.runningJobs.count(), 0u);
}

}  // namespace
}  // namespace stridula
