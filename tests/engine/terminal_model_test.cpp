#include "terminals/terminal_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/all_commands.h"
#include "commands/registry.h"
#include "coords/coords.h"
#include "files/object_files.h"
#include "files/profiles.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"
#include "terminals/call_levels.h"
#include "terminals/terminal_commands.h"
#include "terminals/terminal_lifecycle.h"
#include "view/channel_ops.h"
#include "view/navigation.h"

namespace stridula {
namespace {

using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

// A matrix of cols x rows filled with v.
TSINGLEAA filled(int cols, int rows, float v) { return TSINGLEAA(cols, TSINGLEA(rows, v)); }

// A terminal header whose model rectangle has the interior columns 1..cols-2
// and bins 1..rows-2 of a cols x rows matrix, THP 17, THN 8.
TTERMINAL boxed(int cols, int rows) {
  TTERMINAL t;
  t.MH.ML = 0;
  t.MH.MR = cols - 1;
  t.MH.MB = 0;
  t.MH.MT = rows - 1;
  t.MH.MW = cols - 2;
  t.MH.MH = rows - 2;
  t.MH.THP = 17;
  t.MH.THN = 8;
  t.MH.XINC = t.MH.YINC = 1;
  t.MH.XRADIUS = t.MH.YRADIUS = 1;
  return t;
}

TEST(TerminalModel, InitmhDefaultsFollowScaleModeAndBand) {
  struct Case {
    std::int32_t lilo;
    const char* mode;
    std::int32_t lfb, hfb;
    double thp, thn, weight;
    std::int32_t yradius, st, sb, mt, mb;
  };
  const Case cases[] = {
      // fixed margins below 50 shown bins
      {4, "DFT", 10, 59, 0.01, 0.005, 10.0, 2, 57, 11, 56, 12},
      // DB 50: S DB div 25 = 2 inside, M DB div 5 = 10 inside
      {0, "DFT", 10, 60, 17, 8, 1.0, 2, 58, 12, 50, 20},
      {3, "TEA", 0, 128, 70, 35, 1.0, 0, 123, 5, 103, 25},
  };
  Geometry g;
  g.GX = 1000;
  for (const Case& c : cases) {
    TCH ch;
    ch.LILO = c.lilo;
    ch.MODE = c.mode;
    ch.LFB = c.lfb;
    ch.HFB = c.hfb;
    ch.DB = c.hfb - c.lfb;
    TMH mh;
    mh.PP = 9;
    INITMH(mh, ch, g);
    SCOPED_TRACE(std::string(c.mode) + " LILO " + std::to_string(c.lilo) + " DB " + std::to_string(ch.DB));
    EXPECT_DOUBLE_EQ(mh.THP, c.thp);
    EXPECT_DOUBLE_EQ(mh.THN, c.thn);
    EXPECT_DOUBLE_EQ(mh.PRCCP, c.weight);
    EXPECT_DOUBLE_EQ(mh.PRCCN, c.weight);
    EXPECT_EQ(mh.YRADIUS, c.yradius);
    EXPECT_EQ(mh.ST, c.st);
    EXPECT_EQ(mh.SB, c.sb);
    EXPECT_EQ(mh.MT, c.mt);
    EXPECT_EQ(mh.MB, c.mb);
    EXPECT_EQ(mh.SL, 100);
    EXPECT_EQ(mh.SR, 900);
    EXPECT_EQ(mh.ML, 333);
    EXPECT_EQ(mh.MR, 667);
    EXPECT_EQ(mh.SW, mh.SR - mh.SL - 1);
    EXPECT_EQ(mh.SH, mh.ST - mh.SB - 1);
    EXPECT_EQ(mh.MW, mh.MR - mh.ML - 1);
    EXPECT_EQ(mh.MH, mh.MT - mh.MB - 1);
    EXPECT_EQ(mh.NOM, 1);
    EXPECT_EQ(mh.PP, 0);
    EXPECT_EQ(mh.SMOOTH, 3);
    EXPECT_DOUBLE_EQ(mh.PRCTH, 0.25);
  }
}

// Levels from the call on the dB scale (full value 140): "Minimum" 10 dB
// below the loudest cell of M; "Maximum" 0.5 dB above the quietest quarter of
// the cells beside the ridge, at least 3 dB below "Minimum". The points
// derived with them: the ridge positive, that quarter negative.
TEST(TerminalModel, LevelsFromTheCall) {
  TCH ch;
  ch.LILO = 3;
  ASSERT_EQ(CH2DU(ch), 140.0);
  // 10 x 8 matrix, M's interior columns 1..8 and bins 1..6: a ridge of 80 dB
  // on bin 3, bins 2 and 4 at 60 dB beside it, the rest 20 dB (bins 1, 5 are
  // beside it too: radius 2).
  TTERMINAL t = boxed(10, 8);
  t.MH.XRADIUS = t.MH.YRADIUS = 2;
  TSINGLEAA a = filled(10, 8, 20);
  for (int x = 1; x <= 8; ++x) {
    a[x][3] = 80;
    a[x][2] = a[x][4] = 60;
  }
  const CallLevels l = levelsFromTheCall(a, t.MH, ch);
  EXPECT_DOUBLE_EQ(l.peak, 80);
  EXPECT_DOUBLE_EQ(l.THP, 70);
  EXPECT_DOUBLE_EQ(l.background, 20);  // beside: bins 2, 4 at 60 and 1, 5 at 20 (bin 6 is out of reach)
  EXPECT_DOUBLE_EQ(l.THN, 20.5);
  t.MH.THP = l.THP;
  t.MH.THN = l.THN;
  SINGLEAA2TERMINAL(a, t);
  EXPECT_EQ(t.MH.PP, 8);
  EXPECT_GT(t.MH.NP, 0);
  for (const TPF& p : t.NPA) EXPECT_EQ(p.Z, 20);

  // nothing beside a ridge that fills M: "Maximum" 3 dB below "Minimum"
  const CallLevels full = levelsFromTheCall(filled(10, 8, 50), t.MH, ch);
  EXPECT_DOUBLE_EQ(full.THP, 40);
  EXPECT_DOUBLE_EQ(full.THN, 37);
  // an M outside the matrix: nothing
  EXPECT_EQ(levelsFromTheCall(filled(1, 1, 50), t.MH, ch).THP, 0);
}

TEST(TerminalModel, PointsFromAMatrixByThresholds) {
  // 6 x 6 matrix: interior columns and bins 1..4, 16 cells.
  TTERMINAL quiet = boxed(6, 6);
  SINGLEAA2TERMINAL(filled(6, 6, 10), quiet);
  EXPECT_EQ(quiet.YPA.size(), 16u);
  EXPECT_TRUE(quiet.PPA.empty());
  EXPECT_TRUE(quiet.NPA.empty());
  EXPECT_EQ(quiet.MH.YP, 16);

  TTERMINAL silent = boxed(6, 6);
  SINGLEAA2TERMINAL(filled(6, 6, 5), silent);
  EXPECT_EQ(silent.MH.PP + silent.MH.NP + silent.MH.YP, 0);

  // One loud cell at (2, 2); the borders THP and THN themselves are neutral;
  // quiet cells become negative only within one column and bin of the sound.
  TSINGLEAA a = filled(6, 6, 5);
  a[2][2] = 30;
  a[3][3] = 17;
  a[4][4] = 8;
  a[0][1] = 99;  // outside the interior: neither a point nor a neighbour
  TTERMINAL t = boxed(6, 6);
  SINGLEAA2TERMINAL(a, t);
  ASSERT_EQ(t.PPA.size(), 1u);
  EXPECT_EQ(t.PPA[0], (TPF{2, 2, 30}));
  EXPECT_EQ(t.YPA, (TPA{{3, 3, 17}, {4, 4, 8}}));
  const TPA negatives{{1, 1, 5}, {1, 2, 5}, {1, 3, 5}, {2, 1, 5}, {2, 3, 5}, {3, 1, 5}, {3, 2, 5}};
  EXPECT_EQ(t.NPA, negatives);
  EXPECT_EQ(t.MH.NP, 7);

  TTERMINAL negative = boxed(6, 6);
  negative.MH.THN = -1;
  SINGLEAA2TERMINAL(a, negative);
  EXPECT_EQ(negative.MH.PP + negative.MH.NP + negative.MH.YP, 0);
}

TEST(TerminalModel, LocalMaximaAndSampling) {
  // Columns 0..4, bins 0..4; a ridge in column 0 (first column of the matrix)
  // and a peak at (2, 2) with a tie at (2, 3).
  TSINGLEAA a = filled(5, 5, 10);
  for (int y = 0; y < 5; ++y) a[0][y] = 50;
  a[2][2] = 40;
  a[2][3] = 40;
  a[1][2] = 30;
  a[3][2] = 30;
  const TPA every = {{1, 0, 50}, {1, 1, 50}, {1, 2, 50}, {1, 3, 50}, {2, 2, 30}, {3, 2, 40}, {3, 3, 40}, {4, 2, 30}};
  struct Case {
    std::int32_t maxima;
    TPA positive;
  };
  const Case cases[] = {
      {0, every},
      {1, {{3, 2, 40}, {3, 3, 40}}},  // column 0 lacks a left neighbour
      {2, every},                     // the first and last bin compare with the neighbour they have
      {3, {{3, 2, 40}, {3, 3, 40}}},
      {7, {}},
  };
  for (const Case& c : cases) {
    TTERMINAL t;
    t.MH.ML = -1;  // interior columns 0..3
    t.MH.MR = 4;
    t.MH.MB = -1;  // interior bins 0..3
    t.MH.MT = 4;
    t.MH.THP = 20;
    t.MH.THN = 0;
    t.MH.XINC = t.MH.YINC = 1;
    t.MH.MAXIMA = c.maxima;
    SINGLEAA2TERMINAL(a, t);
    SCOPED_TRACE("MAXIMA " + std::to_string(c.maxima));
    EXPECT_EQ(t.PPA, c.positive);
    // every cell above THP that is not positive is neutral
    EXPECT_EQ(t.PPA.size() + t.YPA.size(), 16u);
  }

  TTERMINAL sampled = boxed(7, 4);  // interior columns 1..5, bins 1..2
  sampled.MH.XINC = 2;
  SINGLEAA2TERMINAL(filled(7, 4, 10), sampled);
  EXPECT_EQ(sampled.YPA, (TPA{{1, 1, 10}, {1, 2, 10}, {3, 1, 10}, {3, 2, 10}, {5, 1, 10}, {5, 2, 10}}));
}

TEST(TerminalModel, ModelAndTerminalFormsConvert) {
  TTERMINAL t = boxed(8, 8);
  t.NAME = "a\\b.trm";
  t.CH.SCRX = 10;
  t.CH.SCRY = 6;  // fewer rows than bins: the model still holds every point
  t.CH.BMAX = 8;
  t.MH.ML = 2;
  t.MH.MR = 7;
  t.MH.MW = 4;
  t.MH.XINC = 2;
  TSINGLEAA a = filled(10, 8, 10);
  a[3][6] = 60;
  TMODEL m;
  m.MA = a;
  m.NAME = "a\\b.xyz";
  m.CH = t.CH;
  m.MH = t.MH;
  TTERMINAL derived;
  MODEL2TERMINAL(m, derived);
  EXPECT_EQ(derived.NAME, "a\\b.trm");
  EXPECT_EQ(derived.PPA, (TPA{{1, 6, 60}}));

  TMODEL back;
  TERMINAL2MODEL(derived, back);
  ASSERT_EQ(back.MA.size(), 10u);
  ASSERT_EQ(back.MA[0].size(), 8u);
  EXPECT_EQ(back.MA[3][6], 60);
  EXPECT_EQ(back.MA[3][1], 10);
  EXPECT_EQ(back.MA[4][1], 0);  // skipped by XINC 2
  EXPECT_EQ(back.MA[0][0], 0);
  TTERMINAL again;
  MODEL2TERMINAL(back, again);
  EXPECT_EQ(again.PPA, derived.PPA);
  EXPECT_EQ(again.YPA, derived.YPA);

  TSINGLEAA compact;
  TERMINAL2SINGLEAA(derived, compact);
  ASSERT_EQ(compact.size(), 6u);
  ASSERT_EQ(compact[0].size(), 8u);
  EXPECT_EQ(compact[1][6], 60);
  EXPECT_EQ(compact[2][1], 0);

  TTERMINAL copy;
  COPYTERMINAL(copy, derived);
  EXPECT_EQ(copy.NAME, derived.NAME);
  EXPECT_EQ(copy.PPA, derived.PPA);
  EXPECT_EQ(copy.YPA, derived.YPA);
  EXPECT_EQ(copy.MH.YP, derived.MH.YP);
}

// A model 800 columns wide with M at columns 300..340 and S at 299..341,
// points in M's first and last interior column.
TMODEL wideModel() {
  TMODEL m;
  m.CH.SCRX = 800;
  m.CH.SCRY = 400;
  m.CH.DT = 48000;
  m.CH.DB = 256;
  m.CH.BMAX = 256;
  m.MH.ML = 300;
  m.MH.MR = 340;
  m.MH.MW = 39;
  m.MH.SL = 299;
  m.MH.SR = 341;
  m.MH.SW = 41;
  m.MH.MB = 100;
  m.MH.MT = 120;
  m.MH.MH = 19;
  m.MA = filled(800, 256, 0);
  m.MA[301][110] = 50;
  m.MA[339][119] = 60;
  return m;
}

TEST(TerminalModel, ConvertModelAdaptsToThePicture) {
  ScriptedUI ui;
  Geometry wider;
  wider.GX = 1000;
  wider.GY = 500;
  TMODEL m = wideModel();
  ASSERT_TRUE(CONVERTMODEL(m, wider, ui));
  EXPECT_EQ(m.CH.DT, 60000);
  EXPECT_EQ(m.CH.SCRX, 1000);
  EXPECT_EQ(m.MA.size(), 1000u);
  EXPECT_EQ(m.MA[301][110], 50);
  EXPECT_EQ(m.MA[339][119], 60);
  EXPECT_EQ(m.MH.ML, 300);

  struct Case {
    std::int32_t gx, slIn, srIn, sl, sr, ml;
  };
  // 600: S (41 wide) is centred at (600 - 41) div 2 and M keeps its distance
  // to S; 300: S (299 wide) does not fit (SW >= GX - 1), M (39 wide) is
  // centred at (300 - 39) div 2 and S spans 0 .. GX - 2.
  for (const Case c : {Case{600, 299, 341, 279, 321, 280}, Case{300, 200, 500, 0, 298, 130}}) {
    Geometry g;
    g.GX = c.gx;
    g.GY = 400;
    TMODEL n = wideModel();
    n.MH.SL = c.slIn;
    n.MH.SR = c.srIn;
    n.MH.SW = c.srIn - c.slIn - 1;
    ASSERT_TRUE(CONVERTMODEL(n, g, ui));
    SCOPED_TRACE("GX " + std::to_string(c.gx));
    EXPECT_EQ(n.MH.SL, c.sl);
    EXPECT_EQ(n.MH.SR, c.sr);
    EXPECT_EQ(n.MH.ML, c.ml);
    EXPECT_EQ(n.MH.MR, n.MH.ML + 40);
    EXPECT_EQ(n.MH.SW, c.srIn - c.slIn - 1);
    EXPECT_EQ(n.MA.size(), static_cast<std::size_t>(c.gx));
    EXPECT_EQ(n.CH.DT, std::llround(48000.0 * c.gx / 800));
    TTERMINAL t;
    MODEL2TERMINAL(n, t);
    EXPECT_EQ(t.PPA, (TPA{{1, 110, 50}, {39, 119, 60}}));
  }

  Geometry narrow;
  narrow.GX = 42;
  narrow.GY = 400;
  TMODEL tooWide = wideModel();
  EXPECT_FALSE(CONVERTMODEL(tooWide, narrow, ui));
  EXPECT_EQ(ui.messages.back(), "Error: Screen resolution too low!");
}

TEST(TerminalModel, CompatibilityComparesEveryField) {
  TTERMINAL a;
  a.CH.SCRX = 800;
  a.CH.BMAX = 256;
  a.CH.MODE = "DFT";
  a.CH.SDT = 12.5;
  a.MH.MW = 10;
  EXPECT_TRUE(COMPATIBLET(a, a));
  const std::vector<void (*)(TTERMINAL&)> changes = {
      [](TTERMINAL& t) { t.CH.SCRX = 801; },   [](TTERMINAL& t) { t.CH.BMAX = 512; },
      [](TTERMINAL& t) { t.CH.MODE = "CEP"; }, [](TTERMINAL& t) { t.CH.LILO = 1; },
      [](TTERMINAL& t) { t.CH.SDT = 12.6; },   [](TTERMINAL& t) { t.CH.WW = 3; },
      [](TTERMINAL& t) { t.CH.WF = 1; },       [](TTERMINAL& t) { t.CH.WH.FMAX = 1; },
      [](TTERMINAL& t) { t.CH.WH.SPS = 2; },   [](TTERMINAL& t) { t.MH.MW = 11; },
      [](TTERMINAL& t) { t.MH.MH = 1; },       [](TTERMINAL& t) { t.MH.ML = 1; },
      [](TTERMINAL& t) { t.MH.MT = 1; },       [](TTERMINAL& t) { t.MH.MR = 1; },
      [](TTERMINAL& t) { t.MH.MB = 1; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    TTERMINAL b = a;
    changes[i](b);
    EXPECT_FALSE(COMPATIBLET(a, b)) << "change " << i;
  }
  TTERMINAL other = a;
  other.CH.DT = 99;  // not compared
  other.MH.SL = 7;
  EXPECT_TRUE(COMPATIBLET(a, other));
}

TEST(TerminalModel, ProfileFieldsCopyAndParse) {
  TMH p;
  p.THP = 40;
  p.DY = -0.5;
  p.MAXIMA = 3;
  p.NOM = 9;
  p.ML = 77;
  p.PP = 5;
  TMH mh;
  mh.NOM = 2;
  mh.ML = 3;
  mh.PP = 1;
  MODP2MH(p, mh);
  EXPECT_DOUBLE_EQ(mh.THP, 40);
  EXPECT_DOUBLE_EQ(mh.DY, -0.5);
  EXPECT_EQ(mh.MAXIMA, 3);
  EXPECT_EQ(mh.NOM, 2);
  EXPECT_EQ(mh.ML, 3);
  EXPECT_EQ(mh.PP, 1);

  struct Case {
    const char* field;
    const char* value;
    bool ok;
  };
  const Case cases[] = {{"THP", "12.5", true}, {"XINC", "0", false},    {"XINC", "2", true}, {"MAXIMA", "4", false},
                        {"CORR", "1", true},   {"SMOOTH", "x", false},  {"ML", "3", false},  {"thp", "1", false},
                        {"DY", "-3", true},    {"YRADIUS", "-1", false}};
  for (const Case& c : cases) {
    TMH h;
    EXPECT_EQ(setProfileField(h, c.field, c.value), c.ok) << c.field << "=" << c.value;
  }
  TMH h;
  ASSERT_TRUE(setProfileField(h, "THP", "12.5"));
  ASSERT_TRUE(setProfileField(h, "YINC", "3"));
  EXPECT_DOUBLE_EQ(h.THP, 12.5);
  EXPECT_EQ(h.YINC, 3);
  EXPECT_EQ(profileFieldNames().size(), 15u);
}

// --- terminals cut from a recording ------------------------------------------

std::string le16(std::uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// 16-bit mono WAVE at 48 kHz, one second, silent except a 6 kHz tone at half
// full scale from frame 19200 to 28800 (0.4 .. 0.6 s).
std::string toneWave() {
  const std::uint32_t frames = 48000;
  std::string data;
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double s = (i >= 19200 && i < 28800) ? 16384 * std::sin(2 * M_PI * 6000 * i / 48000.0) : 0;
    data += le16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s))));
  }
  return "RIFF" + le32(36 + frames * 2) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(48000) + le32(96000) +
         le16(2) + le16(16) + "data" + le32(frames * 2) + data;
}

struct TerminalFiles : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};

  void SetUp() override {
    st.GPR.WAVEDIR = tmp.dir() + "Waves/";
    st.GPR.MODDIR = tmp.dir() + "Terminals/";
    st.GPR.SETDIR = tmp.dir() + "Settings/";
    st.geometry.GX = 400;
    st.geometry.GY = 300;
    tmp.write("Waves/tone.wav", toneWave());
  }

  // Opens tone.wav as the visualization: the whole second, the whole band.
  void openTone() {
    TCH ch;
    ASSERT_TRUE(INITCH(st, ch, "tone.wav"));
    ch.DT = 48000;
    AUTOCORRECT(ch, st.geometry);
    st.GCUE = std::make_unique<TCUE>();
    st.GCUE->CH = ch;
  }

  // The instance around the tone: 0.4 .. 0.6 s, 4 .. 8 kHz.
  static TTINST toneBox() {
    TTINST i;
    i.ICOO.T1 = 19200;
    i.ICOO.DT = 9600;
    i.ICOO.FTOP = 8000;
    i.ICOO.DF = 4000;
    return i;
  }
};

TEST_F(TerminalFiles, CreatevmodCutsTheBoxFromTheView) {
  EXPECT_FALSE(CREATEVMOD(st, toneBox(), "none.trm"));  // no visualization open
  openTone();
  ASSERT_TRUE(CREATEVMOD(st, toneBox(), "calls\\tone.xyz", [](TMH& mh) { mh.THP = 40; }));
  TTERMINAL t;
  ASSERT_TRUE(READTERMINAL(st, "calls\\tone.trm", "FLC", t));
  const TCH& ch = st.GCUE->CH;
  EXPECT_EQ(t.MH.ML, T2X(19200, ch, st.geometry));
  EXPECT_EQ(t.MH.ML, 160);
  EXPECT_EQ(t.MH.MR, 240);
  EXPECT_EQ(t.MH.MT, F2B(8000, ch));
  EXPECT_EQ(t.MH.MB, F2B(4000, ch));
  EXPECT_EQ(t.MH.SL, 159);
  EXPECT_EQ(t.MH.SR, 241);
  EXPECT_EQ(t.MH.ST, t.MH.MT + 1);
  EXPECT_EQ(t.MH.SB, t.MH.MB - 1);
  EXPECT_EQ(t.MH.MW, 79);
  EXPECT_EQ(t.MH.SW, 81);
  EXPECT_DOUBLE_EQ(t.MH.THP, 40);
  EXPECT_EQ(t.CH.ROOT.str(), "tone.wav");
  ASSERT_FALSE(st.GTFA.empty());  // computed for the open visualization

  // The tone at 6 kHz is bin 64; every positive point lies on it, in every
  // column of the box.
  ASSERT_GT(t.MH.PP, 0);
  EXPECT_GT(t.MH.NP, 0);
  std::vector<bool> columns(t.MH.MW + 1, false);
  // Columns whose DFT window (512 frames, about 4 columns) straddles the
  // tone's onset or end see a broadband click and are left out of the check.
  for (const TPF& p : t.PPA) {
    EXPECT_GT(p.Z, 40);
    columns[p.X] = true;
    if (p.X > 5 && p.X < t.MH.MW - 4) {
      EXPECT_LE(std::abs(p.Y - 64), 4) << p.X << "," << p.Y;
    }
  }
  for (int x = 2; x < t.MH.MW; ++x) EXPECT_TRUE(columns[x]) << x;
  EXPECT_EQ(static_cast<std::size_t>(t.MH.PP), t.PPA.size());
}

TEST_F(TerminalFiles, OpenShowAndCloseTheCurrentModel) {
  openTone();
  ASSERT_TRUE(CREATEVMOD(st, toneBox(), "tone.trm", [](TMH& mh) { mh.THP = 40; }));
  TTERMINAL stored;
  ASSERT_TRUE(READTERMINAL(st, "tone.trm", "FLC", stored));

  std::vector<std::string> shown;
  std::vector<bool> draws;
  int inspectorsCleared = 0;
  TerminalEditorHooks hooks;
  hooks.drawModel = [&](const TMODEL&, bool quick) { draws.push_back(quick); };
  hooks.showStatistics = [&](const std::vector<std::string>& lines) { shown = lines; };
  hooks.showInspectors = [&](const TMODEL* m) { inspectorsCleared += m == nullptr; };

  EXPECT_FALSE(OPENTMADYNA(st, "missing.trm", hooks));
  EXPECT_FALSE(st.GTMA);
  ASSERT_TRUE(OPENTMADYNA(st, "tone.trm", hooks));
  ASSERT_TRUE(st.GTMA);
  EXPECT_EQ(draws, std::vector<bool>{false});
  EXPECT_EQ(shown,
            (std::vector<std::string>{"", "Merged items: 1", "Positive data pts: " + std::to_string(stored.MH.PP),
                                      "Negative data pts: " + std::to_string(stored.MH.NP),
                                      "Neutral data pts: " + std::to_string(stored.MH.YP), ""}));
  EXPECT_EQ(TMAMES(st), shown);

  // The visualization moves: the model takes its matrix and keeps its header.
  const TMH header = st.GTMA->MH;
  st.GCUE->CH.T1 = 9600;
  st.GCUE->CH.DT = 38400;
  st.GTFA.clear();
  UPDATETMA(st, hooks);
  EXPECT_EQ(st.GTMA->CH.T1, 9600);
  EXPECT_EQ(st.GTMA->CH.DT, 38400);
  EXPECT_EQ(st.GTMA->MH.ML, header.ML);
  EXPECT_LT(st.GTMA->MH.PP, header.PP);  // the tone now ends halfway through M
  EXPECT_EQ(draws.back(), true);

  CLOSETMA(st, hooks);
  EXPECT_FALSE(st.GTMA);
  EXPECT_TRUE(shown.empty());
  EXPECT_GE(inspectorsCleared, 1);
  EXPECT_TRUE(TMAMES(st).empty());

  CREATETMA(st, hooks);
  ASSERT_TRUE(st.GTMA);
  EXPECT_EQ(st.GTMA->NAME, "New Terminal.trm");
  EXPECT_EQ(st.GTMA->MH.ML, 400 / 3);
  EXPECT_EQ(st.GTMA->MA.size(), st.GTFA.size());
}

TEST_F(TerminalFiles, ApplyProfileRewritesTerminalsWithNewPoints) {
  openTone();
  ASSERT_TRUE(CREATEVMOD(st, toneBox(), "a.trm", [](TMH& mh) { mh.THP = 40; }));
  ASSERT_TRUE(CREATEVMOD(st, toneBox(), "sub\\b.trm", [](TMH& mh) { mh.THP = 40; }));
  tmp.write("Terminals/notes.txt", "x");
  TTERMINAL before;
  ASSERT_TRUE(READTERMINAL(st, "a.trm", "FLC", before));

  const CommandRegistry& reg = commandRegistry();
  const BatchCommand* cmd = reg.find("Apply Profile to Terminals");
  ASSERT_NE(cmd, nullptr);
  TMH profile;
  profile.THP = 60;
  profile.THN = 50;
  profile.XINC = profile.YINC = 1;
  profile.XRADIUS = profile.YRADIUS = 2;
  ASSERT_TRUE(WRITEMODP(st, "Strict.trmp", profile));
  SettingsTable settings = cmd->settings(st, {});
  ASSERT_EQ(settings.rows().size(), 3u);
  EXPECT_EQ(settings.rows()[2].key, "Terminal Profile");
  EXPECT_EQ(settings.rows()[2].picks, (std::vector<std::string>{"No change", "Strict"}));

  // All "No change": nothing happens, no message.
  EXPECT_TRUE(APPLYMODP(st, {"a.trm"}, settings));
  EXPECT_TRUE(ui.messages.empty());

  ASSERT_TRUE(settings.set("Terminal Profile", "Strict"));
  CommandInput in;
  in.a = {"a.trm", "sub\\b.trm", "notes.txt"};
  in.settings = settings;
  JobContext job(st);
  ASSERT_TRUE(cmd->run(st, job, in));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"2 items processed!"});  // notes.txt is not a terminal
  TTERMINAL after;
  ASSERT_TRUE(READTERMINAL(st, "sub\\b.trm", "FLC", after));
  EXPECT_DOUBLE_EQ(after.MH.THP, 60);
  EXPECT_EQ(after.MH.ML, before.MH.ML);
  EXPECT_GT(after.MH.PP, 0);
  EXPECT_LT(after.MH.PP, before.MH.PP);
  for (const TPF& p : after.PPA) EXPECT_GT(p.Z, 60);

  // A truncated profile is refused before any terminal is touched.
  tmp.write("Settings/Cut.trmp", std::string(40, '\x01'));
  tmp.write("Settings/Cut.visp", std::string(120, '\x01'));
  const std::string stored = stridula::testing::readFileBytes(st.GPR.MODDIR.str() + "a.trm");
  for (const char* row : {"Terminal Profile", "Visualization Profile"}) {
    ui.messages.clear();
    SettingsTable cut = cmd->settings(st, {});
    ASSERT_TRUE(cut.set(row, "Cut")) << row;
    EXPECT_FALSE(APPLYMODP(st, {"a.trm"}, cut)) << row;
    EXPECT_EQ(ui.messages.size(), 1u) << row;
    EXPECT_EQ(ui.messages.front().rfind("File read error! Cut.", 0), 0u) << ui.messages.front();
    EXPECT_EQ(stridula::testing::readFileBytes(st.GPR.MODDIR.str() + "a.trm"), stored) << row;
  }
}

}  // namespace
}  // namespace stridula
