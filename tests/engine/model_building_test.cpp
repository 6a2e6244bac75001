// Terminal model building: clone ladders, the three normalizing steps, and
// terminals and audio snippets cut at the hits of a scan table.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "batch/all_commands.h"
#include "call_fixtures.h"
#include "commands/registry.h"
#include "core/record_checks.h"
#include "database/annotation_tables.h"
#include "files/object_files.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"
#include "terminals/model_building.h"
#include "terminals/scanning.h"
#include "terminals/terminal_lifecycle.h"
#include "terminals/terminal_merging.h"
#include "terminals/terminal_model.h"

namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::filesBelow;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

struct BuildingFixture : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};
  JobContext job{st};
  void SetUp() override { ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""})); }
  std::string terminals() const { return st.GPR.MODDIR.str(); }
};

// A bare terminal on a 24 kHz band of 256 bins (93.75 Hz a bin) with an
// environment 20 bins high (SB 100, ST 121) and one point of each kind.
TTERMINAL ladderTerminal() {
  TTERMINAL t;
  t.NAME = "crickets\\tone.trm";
  t.CH.SCRX = 200;
  t.CH.SCRY = 256;
  t.CH.BMAX = 256;
  t.CH.DFTWW = 512;
  t.CH.SDT = 10;
  t.CH.MODE = "DFT";
  t.CH.LILO = 3;
  t.CH.F2 = 24000;
  t.CH.WH.FMAX = 24000;
  t.CH.WH.SPS = 48000;
  TMH& h = t.MH;
  h.NOM = 1;
  h.SL = 10, h.SR = 50, h.ML = 11, h.MR = 49, h.SB = 100, h.ST = 121, h.MB = 101, h.MT = 120;
  h.SW = 39, h.SH = 20, h.MW = 37, h.MH = 18;
  h.THP = 50, h.THN = 20, h.XINC = h.YINC = 1, h.XRADIUS = h.YRADIUS = 2;
  t.PPA = {{5, 110, 80}};
  t.NPA = {{6, 110, 10}};
  t.YPA = {{7, 110, 30}};
  return t;
}

TEST_F(BuildingFixture, CloneStepsByTheOverlapOfTheEnvironmentHeight) {
  const TTERMINAL t = ladderTerminal();
  struct Case {
    double overlap;
    int step;
  };
  // 20 bins high: 80 % overlap steps 4 bins, 100 % or more 1 bin, 1 % or less
  // 99 % of the height (19.8, rounded 20).
  for (const Case c : {Case{80, 4}, Case{100, 1}, Case{150, 1}, Case{1, 20}, Case{-5, 20}}) {
    const std::string folder = "Cloned " + std::to_string(c.step) + " " + std::to_string(int(c.overlap));
    const std::string out = folder + "\\";
    // Bottom 1000 Hz, top 6000 Hz: the ladder starts where the environment
    // starts at 1000 Hz and stops before ST passes 6000 Hz.
    const int n = CLONETERMINAL(st, t, out, 6000, 1000, c.overlap);
    const auto names = filesBelow(terminals() + folder);
    ASSERT_EQ(static_cast<int>(names.size()), n) << c.overlap;
    ASSERT_GE(n, 2) << c.overlap;
    std::vector<int> bottoms;
    for (const auto& name : names) {
      TTERMINAL copy;
      ASSERT_TRUE(READTERMINAL(st, folder + "/" + name, "FLC", copy));
      EXPECT_EQ(copy.MH.ST - copy.MH.SB, 21);
      EXPECT_EQ(copy.MH.MB - copy.MH.SB, 1);
      ASSERT_EQ(copy.PPA.size(), 1u);
      EXPECT_EQ(copy.PPA[0].Y - copy.MH.SB, 10);  // points move with the box
      EXPECT_LE(copy.MH.ST * 93.75, 6000);
      bottoms.push_back(copy.MH.SB);
    }
    std::sort(bottoms.begin(), bottoms.end());
    // g = bin of (9375 - 1000 Hz) = 89: shifted down by 88 bins to SB 12.
    EXPECT_EQ(bottoms.front(), 12);
    for (std::size_t i = 1; i < bottoms.size(); ++i) EXPECT_EQ(bottoms[i] - bottoms[i - 1], c.step) << c.overlap;
    EXPECT_GT((bottoms.back() + c.step + 21) * 93.75, 6000) << "the ladder stops at the top";
  }
  // Names: folder of the source, base name, bottom frequency in six characters.
  EXPECT_TRUE(fs::exists(terminals() + "Cloned 4 80/crickets/tone  1125Hz.trm"));

  // 4096 bins stepped one by one would give about 4000 copies: refused whole.
  TTERMINAL fine = t;
  fine.CH.BMAX = 4096;
  ui.messages.clear();
  EXPECT_EQ(CLONETERMINAL(st, fine, "Fine\\", 24000, 0, 100), 0);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Too many copies of " + t.NAME +
                                                  ": more than 1000 files or 256 MB would be written. Choose a "
                                                  "smaller overlap or a narrower band."});
  EXPECT_TRUE(filesBelow(terminals() + "Fine").empty());
}

TEST_F(BuildingFixture, CloneCommandRefusesABottomAtTheTopAndClonesTheList) {
  TTERMINAL t = ladderTerminal();
  ASSERT_TRUE(WRITETERMINAL(st, t.NAME, t));
  SettingsTable s{{"% Overlap", "80", {}}, {"Bottom Frequency Hz", "6000", {}}, {"Top Frequency Hz", "6000", {}}};
  EXPECT_FALSE(CLONETERMINALS(st, {t.NAME}, s));
  EXPECT_EQ(ui.messages.back(), "Settings wrong!");
  EXPECT_TRUE(ui.prompts.empty());

  ASSERT_TRUE(s.set("Bottom Frequency Hz", "0"));
  ui.inputs.push_back("Ladder");
  ASSERT_TRUE(CLONETERMINALS(st, {t.NAME, "missing.trm"}, s));
  EXPECT_EQ(ui.prompts.front(), "Output Directory |Directory Name|Cloned");
  EXPECT_FALSE(filesBelow(terminals() + "Ladder/crickets").empty());
}

TEST_F(BuildingFixture, RegisteredSettingsAndTheComputedCloneDefaults) {
  TTERMINAL t = ladderTerminal();
  ASSERT_TRUE(WRITETERMINAL(st, t.NAME, t));
  auto rows = [&](const std::string& command, std::vector<std::string> a) {
    const BatchCommand* c = commandRegistry().find(command);
    EXPECT_NE(c, nullptr) << command;
    std::vector<std::string> shown;
    if (c && c->settings) {
      const SettingsTable table = c->settings(st, CommandInput{a, {}, {}});
      for (const auto& r : table.rows()) shown.push_back(r.key + "=" + r.value);
    }
    return shown;
  };
  using V = std::vector<std::string>;
  // The top of the ladder defaults to the first terminal's bandwidth, to 0
  // without a readable first terminal (the run then refuses it).
  EXPECT_EQ(rows("Clone Terminals", {t.NAME}), (V{"% Overlap=80", "Bottom Frequency Hz=0", "Top Frequency Hz=24000"}));
  EXPECT_EQ(rows("Clone Terminals", {"missing.trm", t.NAME}),
            (V{"% Overlap=80", "Bottom Frequency Hz=0", "Top Frequency Hz=0"}));
  EXPECT_EQ(rows("Normalize Terminals", {t.NAME}),
            (V{"Normalize Energy=FALSE", "Set Time-Basis to Zero=FALSE", "Minimize Terminals=FALSE"}));
  EXPECT_EQ(rows("Extract Terminals", {}), V{"Expanded=FALSE"});
  EXPECT_EQ(rows("Extract Audio Files (T)", {}), (V{"Filtered=FALSE", "Expanded=FALSE"}));
  EXPECT_EQ(rows("Merge Terminals", {}), (V{"Save Class Members=FALSE", "Min. Distance=0.1", "Max. Distance=0.3",
                                            "Increment=0.1", "Max. Batch Count=1000"}));
  const BatchCommand* merged = commandRegistry().find("Extract Merged Terminals");
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->wizard, 3);
  EXPECT_EQ(merged->setB, ObjectSet::Datasets);
  EXPECT_FALSE(merged->settings);
}

TEST(ModelNormalizing, MinimizeShrinksTheRectanglesToThePoints) {
  ScriptedUI ui;
  TMODEL m;
  m.CH.SCRX = 100;
  m.CH.BMAX = m.CH.SCRY = 128;
  TMH& h = m.MH;
  h.ML = 10, h.MR = 60, h.MB = 20, h.MT = 80, h.SL = 5, h.SR = 65, h.SB = 15, h.ST = 85;
  h.THP = 50, h.THN = 20, h.XINC = h.YINC = 1, h.XRADIUS = h.YRADIUS = 2;
  m.MA.assign(100, TSINGLEA(128, 30.0f));                // neutral everywhere ...
  for (int x = 3; x <= 7; ++x) m.MA[h.ML + x][42] = 90;  // ... positive in columns 3..7
  m.MA[h.ML + 5][40] = 5;                                // negative below, near a loud cell
  m.MA[h.ML + 5][44] = 90;
  ASSERT_TRUE(MINIMIZEMODEL(m, ui));
  EXPECT_EQ(h.ML, 12);
  EXPECT_EQ(h.MR, 18);
  EXPECT_EQ(h.MB, 39);
  EXPECT_EQ(h.MT, 45);
  EXPECT_EQ(h.MW, 5);
  EXPECT_EQ(h.MH, 5);
  EXPECT_EQ(h.SL, 11);
  EXPECT_EQ(h.SR, 19);
  EXPECT_EQ(h.SB, 38);
  EXPECT_EQ(h.ST, 46);
  EXPECT_EQ(h.SW, 7);
  EXPECT_EQ(h.SH, 7);
  EXPECT_EQ(m.MA[h.ML + 5 - 2][40], 5);  // the matrix stays

  TMODEL flat = m;
  for (auto& c : flat.MA) std::fill(c.begin(), c.end(), 30.0f);
  const TMH before = flat.MH;
  EXPECT_FALSE(MINIMIZEMODEL(flat, ui));
  EXPECT_EQ(ui.messages.back(), "No data points in Terminal!");
  EXPECT_EQ(flat.MH.ML, before.ML);
  EXPECT_EQ(flat.MH.MT, before.MT);
}

TEST(ModelNormalizing, EnergyScalesTheLargestValueToTheDataUnit) {
  TMODEL m;
  m.CH.LILO = 3;  // dB: data unit 140
  m.MH.ML = 1, m.MH.MR = 4, m.MH.MB = 1, m.MH.MT = 4;
  m.MH.THP = 70, m.MH.THN = 35;
  m.MA.assign(6, TSINGLEA(6, -3.0f));
  const TSINGLEAA nonPositive = m.MA;
  EXPECT_FALSE(NORMALIZEMA(m));
  EXPECT_EQ(m.MA, nonPositive);
  EXPECT_EQ(m.MH.THP, 70);

  m.MA[3][3] = 35;  // inside: column MR-1, bin MT-1
  m.MA[2][1] = 7;
  m.MA[4][2] = 500;  // column MR lies outside and is neither counted nor scaled
  ASSERT_TRUE(NORMALIZEMA(m));
  EXPECT_FLOAT_EQ(m.MA[3][3], 140);
  EXPECT_FLOAT_EQ(m.MA[2][1], 28);
  EXPECT_FLOAT_EQ(m.MA[4][2], 500);
  EXPECT_FLOAT_EQ(m.MA[0][0], -3);
  EXPECT_EQ(m.MH.THP, 2.0);
  EXPECT_EQ(m.MH.THN, 1.0);
}

TEST(ModelNormalizing, TimeBasisMovesTheWholeTerminalToColumnZero) {
  ScriptedUI ui;
  Geometry g;
  g.GX = 100;
  g.GY = 64;
  TMODEL m;
  m.CH.SCRX = 100;
  m.CH.SCRY = 64;
  m.CH.BMAX = 64;
  TMH& h = m.MH;
  h.ML = 40, h.MR = 50, h.MB = 10, h.MT = 20, h.SL = 38, h.SR = 52, h.SB = 9, h.ST = 21;
  h.MW = 9, h.MH = 9, h.SW = 13, h.SH = 11;
  h.THP = 50, h.THN = 20, h.XINC = h.YINC = 1, h.XRADIUS = h.YRADIUS = 2;
  m.MA.assign(100, TSINGLEA(64, 0.0f));
  m.MA[43][15] = 90;  // X 3
  m.MA[47][12] = 30;  // X 7, neutral
  m.MA[99][1] = 7;    // the last column
  ASSERT_TRUE(NORMALIZETIMEM(m, g, ui));
  // Everything moved left by SL = 38: the borders agree with the sizes and
  // each point keeps its X.
  EXPECT_EQ((std::vector<int>{h.SL, h.ML, h.MR, h.SR}), (std::vector<int>{0, 2, 12, 14}));
  EXPECT_EQ((std::vector<int>{h.MW, h.SW, h.MB, h.MT, h.SB, h.ST}), (std::vector<int>{9, 13, 10, 20, 9, 21}));
  EXPECT_FLOAT_EQ(m.MA[5][15], 90);
  EXPECT_FLOAT_EQ(m.MA[9][12], 30);
  EXPECT_FLOAT_EQ(m.MA[61][1], 7);
  EXPECT_FLOAT_EQ(m.MA[43][15], 0);
  EXPECT_FLOAT_EQ(m.MA[99][1], 0);  // no column to bring in: zero
  TTERMINAL t;
  MODEL2TERMINAL(m, t);
  EXPECT_EQ(terminalProblem(t), "");
  ASSERT_EQ(t.PPA.size(), 1u);
  EXPECT_EQ(t.PPA[0].X, 3);

  g.GX = 10;  // too narrow for the model: nothing changes
  TMODEL narrow = m;
  narrow.MH.ML = 40;
  EXPECT_FALSE(NORMALIZETIMEM(narrow, g, ui));
  EXPECT_EQ(narrow.MH.ML, 40);
}

// "Set Time-Basis to Zero" on a stored terminal: the file written back reads
// again and a scan finds the hits it found before, at the same places; a
// terminal whose sizes do not match its borders is never written.
TEST_F(BuildingFixture, TimeBasisKeepsTheTerminalReadableAndItsHits) {
  stridula::testing::writeCalls(tmp, "P/Waves/calls.wav");
  TTERMINAL t;
  MODEL2TERMINAL(stridula::testing::callModel(st.GPR.WAVEDIR.str(), "calls.wav", "call.trm"), t);
  ASSERT_GT(t.MH.SL, 0);
  ASSERT_TRUE(WRITETERMINAL(st, "call.trm", t));
  const TISQ before = SCANFILETIL(st, job, {"call.trm"}, "calls.wav");
  ASSERT_EQ(before.size(), stridula::testing::kCalls.size());

  SettingsTable s{
      {"Normalize Energy", "FALSE", {}}, {"Set Time-Basis to Zero", "TRUE", {}}, {"Minimize Terminals", "FALSE", {}}};
  ASSERT_TRUE(NORMALIZEFLCS(st, {"call.trm"}, s));
  TTERMINAL back;
  ASSERT_TRUE(READTERMINAL(st, "call.trm", "FLC", back));
  EXPECT_EQ(back.MH.SL, 0);
  EXPECT_EQ(back.MH.ML - back.MH.SL, t.MH.ML - t.MH.SL);
  EXPECT_EQ(back.MH.SW, t.MH.SW);
  EXPECT_EQ(back.MH.MW, t.MH.MW);
  EXPECT_EQ(back.PPA.size(), t.PPA.size());
  EXPECT_EQ(back.NPA.size(), t.NPA.size());
  EXPECT_EQ(back.YPA.size(), t.YPA.size());
  const TISQ after = SCANFILETIL(st, job, {"call.trm"}, "calls.wav");
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i].ICOO.T1, before[i].ICOO.T1);
    EXPECT_EQ(after[i].ICOO.DT, before[i].ICOO.DT);
    EXPECT_EQ(after[i].ICOO.FTOP, before[i].ICOO.FTOP);
    EXPECT_EQ(after[i].SIM, before[i].SIM);
  }
  for (const auto& message : ui.messages) EXPECT_EQ(message.find("File read error"), std::string::npos) << message;

  const auto bytes = fs::file_size(st.GPR.MODDIR.str() + "call.trm");
  TMODEL broken;
  TERMINAL2MODEL(back, broken);
  broken.MH.SR += 5;  // SW no longer matches
  EXPECT_FALSE(SAVEMODASTIDYNA(st, "call.trm", broken));
  EXPECT_EQ(ui.messages.back().rfind("File write error! call.trm: SW", 0), 0u) << ui.messages.back();
  EXPECT_EQ(fs::file_size(st.GPR.MODDIR.str() + "call.trm"), bytes);
  ASSERT_TRUE(READTERMINAL(st, "call.trm", "FLC", back));
}

TEST_F(BuildingFixture, NormalizeCommandWritesTheStepsBackInPlace) {
  TTERMINAL t = ladderTerminal();
  ASSERT_TRUE(WRITETERMINAL(st, t.NAME, t));
  SettingsTable s{
      {"Normalize Energy", "TRUE", {}}, {"Set Time-Basis to Zero", "FALSE", {}}, {"Minimize Terminals", "TRUE", {}}};
  ASSERT_TRUE(NORMALIZEFLCS(st, {t.NAME, "missing.trm"}, s));
  TTERMINAL back;
  ASSERT_TRUE(READTERMINAL(st, t.NAME, "FLC", back));
  // Minimized to the derived points: the loud cell (X 5, bin 110) and the
  // empty cells within two columns and bins of it, which derive as negative
  // points (X 3..7, bins 108..112); then scaled: 80 -> 140.
  EXPECT_EQ(back.MH.ML, 11 + 3 - 1);
  EXPECT_EQ(back.MH.MR, 11 + 7 + 1);
  EXPECT_EQ(back.MH.MB, 107);
  EXPECT_EQ(back.MH.MT, 113);
  EXPECT_EQ(back.MH.THP, 2.0);
  ASSERT_FALSE(back.PPA.empty());
  EXPECT_FLOAT_EQ(static_cast<float>(back.PPA[0].Z), 140);
}

// A project with the call recording, the call terminal and a table of its
// scan hits plus one hit too close to the file start.
struct HitsFixture : BuildingFixture {
  void SetUp() override {
    BuildingFixture::SetUp();
    stridula::testing::writeCalls(tmp, "P/Waves/calls.wav");
    TTERMINAL t = stridula::testing::callTerminal(st.GPR.WAVEDIR.str(), "calls.wav", "crickets\\call.trm");
    ASSERT_TRUE(WRITETERMINAL(st, "crickets\\call.trm", t));
    hits = SCANFILESTIL(st, job, {"crickets\\call.trm"}, {"calls.wav"});
    ASSERT_EQ(hits.size(), 4u);
    TTINST early = hits[0];
    early.ICOO.T1 = 300;
    hits.push_back(early);
    ASSERT_TRUE(ADDTISR2DB(st, "night\\scan.csv", hits));
  }
  TISQ hits;
};

TEST_F(HitsFixture, ExtractTerminalsCutsTheAudioOfEveryHit) {
  ui.inputs.push_back("Found");
  ASSERT_TRUE(EXTRACTTERMINALS(st, {"night\\scan.csv"}, {{"Expanded", "FALSE", {}}}));
  EXPECT_TRUE(st.TISR.empty());
  const std::string out = terminals() + "Found/night/scan/";
  const auto names = filesBelow(out);
  ASSERT_EQ(names.size(), 4u) << "the hit at frame 300 lies before the environment's margin";
  TTERMINAL source;
  ASSERT_TRUE(READTERMINAL(st, "crickets\\call.trm", "FLC", source));
  const std::int64_t margin = std::llround((source.MH.ML - source.MH.SL) * source.CH.SDT);
  for (int i = 0; i < 4; ++i) {
    char start[16];
    std::snprintf(start, sizeof start, "%8lld", static_cast<long long>(hits[i].ICOO.T1 - margin));
    const std::string name = std::string("call ch1 ") + start + ".trm";
    ASSERT_TRUE(fs::exists(out + name)) << name;
    TTERMINAL cutOut;
    ASSERT_TRUE(READTERMINAL(st, "Found\\night\\scan\\" + name, "FLC", cutOut));
    EXPECT_EQ(cutOut.CH.ROOT.str(), "calls.wav");
    EXPECT_EQ(cutOut.MH.NOM, 1);
    EXPECT_EQ(cutOut.MH.ML, source.MH.ML);
    // The model matrix comes from the audio at the hit: the calls are the
    // same, so the cut terminal lies as close to the source as the scan's
    // threshold.
    TSINGLEAA compact;
    TERMINAL2SINGLEAA(cutOut, compact);
    EXPECT_GT(cutOut.PPA.size(), source.PPA.size() / 2);
    EXPECT_TRUE(SIMILARC(source, compact, source.MH, source.MH.PRCTH)) << name;
  }

  // Expanded: the same windows, with M widened to the interior of S.
  ui.inputs.push_back("Wide");
  ASSERT_TRUE(EXTRACTTERMINALS(st, {"night\\scan.csv"}, {{"Expanded", "TRUE", {}}}));
  const auto wide = filesBelow(terminals() + "Wide/night/scan/");
  EXPECT_EQ(wide, names);
  TTERMINAL widened;
  ASSERT_TRUE(READTERMINAL(st, "Wide\\night\\scan\\" + wide.front(), "FLC", widened));
  EXPECT_EQ(widened.MH.ML, source.MH.SL + 1);
  EXPECT_EQ(widened.MH.MR, source.MH.SR - 1);
  EXPECT_EQ(widened.MH.MT, source.MH.ST - 1);
  EXPECT_EQ(widened.MH.MB, source.MH.SB + 1);
  EXPECT_EQ(widened.MH.MW, source.MH.SW - 2);
}

TEST_F(HitsFixture, ExtractAudioFilesWritesOneSnippetPerHit) {
  ui.inputs.push_back("Snips");
  ASSERT_TRUE(EXTRACTWAVES(st, {"night\\scan.csv"}, {{"Filtered", "TRUE", {}}, {"Expanded", "FALSE", {}}}));
  const std::string out = st.GPR.WAVEDIR.str() + "Snips/scan/";
  EXPECT_EQ(filesBelow(out),
            (std::vector<std::string>{"call_F0.wav", "call_F1.wav", "call_F2.wav", "call_F3.wav", "call_F4.wav"}));
  TWH wh;
  ASSERT_TRUE(READWH(st, "Snips\\scan\\call_F1.wav", wh));
  EXPECT_EQ(wh.DCSIZE, std::max<std::int64_t>(hits[1].ICOO.DT, 512));

  // Expanded: the environment's margin before the hit; the early hit drops out.
  TTERMINAL t;
  ASSERT_TRUE(READTERMINAL(st, "crickets\\call.trm", "FLC", t));
  ui.inputs.push_back("Wide");
  ASSERT_TRUE(EXTRACTWAVES(st, {"night\\scan.csv"}, {{"Filtered", "FALSE", {}}, {"Expanded", "TRUE", {}}}));
  EXPECT_EQ(filesBelow(st.GPR.WAVEDIR.str() + "Wide/scan").size(), 4u);
  ASSERT_TRUE(READWH(st, "Wide\\scan\\call_F1.wav", wh));
  EXPECT_EQ(wh.DCSIZE, hits[1].ICOO.DT + std::llround(t.MH.SW * t.CH.SDT));
}

TEST_F(HitsFixture, SnippetOverTheWholeBandIsNotFiltered) {
  TTINST whole = hits[1];
  whole.ICOO.FTOP = 24000;
  whole.ICOO.DF = 24000;
  st.TISR = {whole};
  ASSERT_EQ(TISR2WAVES(st, "Band\\", true, false), 1);
  TWH src, snip;
  ASSERT_TRUE(READWH(st, "calls.wav", src));
  ASSERT_TRUE(READWH(st, "Band\\call_F0.wav", snip));
  TLONGINTA a(static_cast<std::size_t>(snip.DCSIZE)), b(a.size());
  ASSERT_TRUE(READFROMTRACK(ui, st.GPR.WAVEDIR.str() + "calls.wav", a, 1, src, whole.ICOO.T1, snip.DCSIZE));
  ASSERT_TRUE(READFROMTRACK(ui, st.GPR.WAVEDIR.str() + "Band/call_F0.wav", b, 1, snip, 0, snip.DCSIZE));
  EXPECT_EQ(a, b);

  // The box's own band is filtered: the samples change.
  st.TISR = {hits[1]};
  ASSERT_EQ(TISR2WAVES(st, "Box\\", true, false), 1);
  ASSERT_TRUE(READFROMTRACK(ui, st.GPR.WAVEDIR.str() + "Box/call_F0.wav", b, 1, snip, 0, snip.DCSIZE));
  EXPECT_NE(a, b);
}

TEST_F(HitsFixture, MergedInstancesAverageTheHitsIntoTheModel) {
  ui.inputs.push_back("Avg");
  ASSERT_TRUE(EXTRACTMERGEDTERMINALS(st, {"crickets\\call.trm"}, {"night\\scan.csv"}));
  EXPECT_EQ(ui.messages.back(), "All items processed!");
  EXPECT_TRUE(st.TISR.empty());
  // NOM 1 as stored plus the four hits inside the file (the early one starts
  // before frame 0 once the margin is taken off).
  TTERMINAL merged;
  ASSERT_TRUE(READTERMINAL(st, "Avg\\nom  5 call.trm", "FLC", merged));
  EXPECT_EQ(merged.MH.NOM, 5);
  EXPECT_EQ(merged.MH.ML, merged.MH.SL + 1);  // widened to the environment
  EXPECT_EQ(merged.MH.MT, merged.MH.ST - 1);
  EXPECT_FALSE(merged.PPA.empty());
}

TEST(ModelAveraging, RunningMeanOverAllButTheLastColumn) {
  TMODEL m;
  m.MH.NOM = 3;
  m.MH.SL = 0, m.MH.SB = 0, m.MH.ST = 3;
  m.MA.assign(4, TSINGLEA(3, 10.0f));
  const TSINGLEAA computed(3, TSINGLEA(3, 30.0f));
  REFINEMODEL0A(m, computed);
  EXPECT_FLOAT_EQ(m.MA[1][1], 15);  // 30/4 + 3*10/4
  EXPECT_FLOAT_EQ(m.MA[2][2], 15);
  EXPECT_FLOAT_EQ(m.MA[3][1], 10);  // the last computed column is left out
  EXPECT_FLOAT_EQ(m.MA[1][0], 10);  // bin SB is outside
  EXPECT_FLOAT_EQ(m.MA[0][1], 10);  // column SL is outside
}

}  // namespace
