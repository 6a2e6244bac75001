// Measurements of rectangles (GENMES) against hand-computed values, the
// instance measurements on recordings with planted calls, and the exact
// layouts of "Basic properties.csv".
#include "analytics/measurements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analytics/predicate_measures.h"
#include "audio/file_times.h"
#include "audio_fixtures.h"
#include "call_fixtures.h"
#include "commands/settings_table.h"
#include "coords/coords.h"
#include "database/annotation_tables.h"
#include "files/object_files.h"
#include "predicates/predicate_conversions.h"
#include "predicates/predicate_structure.h"
#include "project/project.h"
#include "reports/analysis_commands.h"
#include "scripted_ui.h"
#include "state/job.h"
#include "temp_dir.h"
#include "terminals/scanning.h"
#include "util/date_time.h"
#include "util/numformat.h"
#include "util/text_file.h"

using namespace stridula;
using stridula::testing::filesBelow;
using stridula::testing::readFileBytes;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

// 100 Hz per bin (FMAX 800 over 8 bins); columns 10.4 frames apart at 1000
// frames per second, so column x starts at 10.4 x ms, its rounded frame at
// round(10.4 x) ms.
TCH gridChannel() {
  TCH ch;
  ch.WH.SPS = 1000;
  ch.WH.FMAX = 800;
  ch.BMAX = 8;
  ch.SDT = 10.4;
  return ch;
}

// A matrix of 4 columns and 6 bins from rows given bottom (bin 0) first.
TSINGLEAA gridOf(const std::vector<std::vector<float>>& rowsFromBin0) {
  TSINGLEAA a(4, TSINGLEA(6, 0.0f));
  for (std::size_t y = 0; y < rowsFromBin0.size(); ++y)
    for (std::size_t x = 0; x < 4; ++x) a[x][y] = rowsFromBin0[y][x];
  return a;
}

struct Expected {
  const char* what;
  std::int32_t gxdb;
  std::vector<std::vector<float>> rows;
  double peakE, peakT, peakF, pitchF, pitchSum;
  double tf, tt, bf, bt, lt, lf, rt, rf, dt, df, t0, f0;
};

TEST(GenMes, HandComputedRectangles) {
  ScriptedUI ui;
  AppState st{ui};
  // Box: columns 0 .. 3, bins 1 .. 4 (bottom 0 and top 5 are outside);
  // times are offset by 5 frames.
  const std::vector<float> none(4, 0.0f);
  const std::vector<Expected> cases = {
      // Peak tie: (1, 2) and (0, 3) are both 1000; the first in bin order wins.
      // Rows 2 and 3 sum alike: the lower is the pitch row. With 3 dB only the
      // two peaks qualify; with 20 dB the cell of exactly 40 dB (100) joins
      // them, the cell of 99.99 does not, nor anything in bins 0 and 5.
      {"3 dB",
       3,
       {{900, 900, 900, 900}, none, {0, 1000, 0, 0}, {1000, 0, 0, 0}, {0, 0, 100, 99.99f}, {900, 900, 900, 900}},
       1000,
       15.4,
       200,
       200,
       1000,
       300,
       5,
       200,
       15,
       5,
       300,
       15.4,
       200,
       10.4,
       100,
       10.2,
       250},
      {"20 dB boundary",
       20,
       {{900, 900, 900, 900}, none, {0, 1000, 0, 0}, {1000, 0, 0, 0}, {0, 0, 100, 99.99f}, {900, 900, 900, 900}},
       1000,
       15.4,
       200,
       200,
       1000,
       400,
       25.8,
       200,
       15,
       5,
       300,
       25.8,
       400,
       20.8,
       200,
       15.4,
       300},
      // One cell far above the rest: a point in time and frequency.
      {"single cell", 3,    {none, {10, 10, 10, 10}, {10, 10, 10, 10}, {10, 10, 2000, 10}, none, none},
       2000,          25.8, 300,
       300,           2030, 300,
       25.8,          300,  26,
       25.8,          300,  25.8,
       300,           0,    0,
       25.8,          300},
      // Nothing positive: the geometry is 0; the pitch row stays the first bin.
      {"no positive cell",
       3,
       {none, {-1, -1, -1, -1}, none, none, none, none},
       0,
       5,
       100,
       100,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.what);
    st.GXDB = c.gxdb;
    const TMES m = GENMES(st, {0, 4, 0, 5}, 5, 1000, "none.wav", "k.trm", gridOf(c.rows), gridChannel());
    EXPECT_EQ(m.CLASSIFIER, "k.trm");
    EXPECT_EQ(m.SPS, 1000);
    EXPECT_DOUBLE_EQ(m.PEAKE, c.peakE);
    EXPECT_NEAR(m.PEAKT, c.peakT, 1e-9);
    EXPECT_DOUBLE_EQ(m.PEAKFQ, c.peakF);
    EXPECT_DOUBLE_EQ(m.PITCHFQ, c.pitchF);
    EXPECT_DOUBLE_EQ(m.PITCHSUME, c.pitchSum);
    EXPECT_DOUBLE_EQ(m.PITCHAVE, c.pitchSum / 4);
    EXPECT_DOUBLE_EQ(m.TF, c.tf);
    EXPECT_NEAR(m.TT, c.tt, 1e-9);
    EXPECT_DOUBLE_EQ(m.BF, c.bf);
    EXPECT_NEAR(m.BT, c.bt, 1e-9);
    EXPECT_NEAR(m.LT, c.lt, 1e-9);
    EXPECT_DOUBLE_EQ(m.LF, c.lf);
    EXPECT_NEAR(m.RT, c.rt, 1e-9);
    EXPECT_DOUBLE_EQ(m.RF, c.rf);
    EXPECT_NEAR(m.DT, c.dt, 1e-9);
    EXPECT_DOUBLE_EQ(m.DF, c.df);
    EXPECT_NEAR(m.T0, c.t0, 1e-9);
    EXPECT_DOUBLE_EQ(m.F0, c.f0);
  }
  // No column: names only.
  const TMES empty = GENMES(st, {2, 2, 0, 5}, 5, 1000, "none.wav", "k.trm", gridOf({}), gridChannel());
  EXPECT_EQ(empty.WAVE, "none.wav");
  EXPECT_EQ(empty.PEAKT, 0);
  EXPECT_EQ(empty.PITCHFQ, 0);
}

TEST(BasicProperties, ThreeLayoutsByteForByte) {
  TempDir tmp;
  TMES m;
  m.CLASSIFIER = "site\\k.trm";
  m.WAVE = "night\\rec.wav";
  m.WAVEDT = 10;
  m.T0ABS = 46000 + (13 * 3600 + 5 * 60 + 7.25) / 86400.0;  // 9 Dec 2025, 13:05:07.250
  m.T0 = 1.5;
  m.F0 = 2;
  m.DT = 3;
  m.DF = 4;
  m.PEAKT = 5;
  m.PEAKFQ = 6;
  m.PEAKE = 7;
  m.PITCHFQ = 8;
  m.PITCHSUME = 9;
  m.PITCHAVE = 10;
  m.TT = 11;
  m.TF = 12;
  m.BT = 13;
  m.BF = 14;
  m.LT = 15;
  m.LF = 16;
  m.RT = 17;
  m.RF = 18.123456;
  TTRMES tr;
  tr.NOM = 2;
  tr.POS = 30;
  tr.NEUT = 4;
  tr.NEG = 50;
  TPMES pm;
  pm.NOM = 3;
  pm.IT = 7;
  pm.IPS = 1.25;
  pm.CR = 2.5;
  const std::string head = "site\\k.trm,night\\rec.wav,10.0000,09/12/25,13:05:07.250,1.5000,2.0000,3.0000,4.0000";
  const std::string extremes = ",11.0000,12.0000,13.0000,14.0000,15.0000,16.0000,17.0000,18.1235";
  const std::string instanceHeader =
      "Classifier,Audio file,Audio file length (sec),Date,Time,Center time (ms),Center frequency,Length (ms),"
      "Bandwidth (Hz),Peak time (ms),Peak frequency (Hz),Peak level,Pitch frequency (Hz),Pitch energy sum,Pitch "
      "energy averaged,Top time (ms),Top frequency (Hz),Bottom time (ms),Bottom frequency (Hz),Left time (ms),Left "
      "frequency (Hz),Right time (ms),Right frequency (Hz)";
  const std::string instanceRow = head + ",5.0000,6.0000,7.0000,8.0000,9.0000,10.0000" + extremes;

  ASSERT_TRUE(WRITEBASICMES({m, TMES{}}, nullptr, nullptr, tmp.dir()));
  EXPECT_EQ(readFileBytes(tmp.dir() + "Basic properties.csv"),
            instanceHeader + "\r\n" + instanceRow + "\r\n" +
                ",,0.0000,30/12/99,00:00:00.000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,"
                "0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000\r\n");

  const TTRMESSET trmes{tr};
  EXPECT_EQ(
      basicMeasurementLines({m}, &trmes, nullptr),
      (std::vector<std::string>{instanceHeader + ",Number of merged,Positive points,Neutral points,Negative points",
                                instanceRow + ",2,30,4,50"}));
  const TPMESSET pmes{pm};
  EXPECT_EQ(basicMeasurementLines({m}, nullptr, &pmes),
            (std::vector<std::string>{
                "Predicate,Audio file,Audio file length (sec),Date,Time,Center time (ms),Center frequency,Length "
                "(ms),Bandwidth (Hz),Top time (ms),Top frequency (Hz),Bottom time (ms),Bottom frequency (Hz),Left "
                "time (ms),Left frequency (Hz),Right time (ms),Right frequency (Hz),Number of merged,Terminal-items "
                "total,Terminal-items per second,Compression rate",
                head + extremes + ",3.0000,7.0000,1.2500,2.5000"}));
}

// A project with the standard calls file in its audio folder and the call
// terminal cut from it.
struct CallsProject : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};
  JobContext job{st};

  void SetUp() override {
    ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    stridula::testing::writeCalls(tmp, "P/Waves/calls.wav");
    stridula::testing::writeCalls(tmp, "calls.wav");
    TTERMINAL t = stridula::testing::callTerminal(tmp.dir(), "calls.wav", "call.trm");
    ASSERT_TRUE(WRITETERMINAL(st, "call.trm", t));
  }
};

TEST_F(CallsProject, InstancesMeasureTheirCalls) {
  const TISQ hits = SCANFILETIL(st, job, {"call.trm"}, "calls.wav");
  ASSERT_EQ(hits.size(), stridula::testing::kCalls.size());
  for (std::size_t i = 0; i < hits.size(); ++i) {
    SCOPED_TRACE(i);
    const TMES m = TINST2MES(st, hits[i]);
    EXPECT_EQ(m.WAVE, "calls.wav");
    EXPECT_EQ(m.CLASSIFIER, "call.trm");
    EXPECT_DOUBLE_EQ(m.WAVEDT, 10);
    // The 60 ms call rising from 4 to 6 kHz.
    const double start = stridula::testing::kCalls[i] * 1000;
    EXPECT_NEAR(m.LT, start, 15);
    EXPECT_NEAR(m.RT, start + 60, 15);
    EXPECT_NEAR(m.BF, 4000, 300);
    EXPECT_NEAR(m.TF, 6000, 300);
    EXPECT_GT(m.TT, m.BT);  // it rises
    EXPECT_GE(m.PEAKT, m.LT);
    EXPECT_LE(m.PEAKT, m.RT);
    EXPECT_NEAR(m.T0ABS, FILETIME0(st, "calls.wav") + roundEven(m.T0) / 86400000.0, 1e-12);
  }
  // A window that would start before the recording is not measured.
  TTINST early = hits.front();
  early.ICOO.T1 = 10;
  EXPECT_EQ(TINST2MES(st, early).TF, 0);
  TTINST unknown = hits.front();
  unknown.TRMNAME = "missing.trm";
  EXPECT_EQ(TINST2MES(st, unknown).CLASSIFIER, "");
}

TEST_F(CallsProject, PredicatesCarryMinusOneInPeakAndPitch) {
  TPREDICATE p;
  ASSERT_TRUE(stridula::testing::pairPredicate(st, "call.trm", 72000, p));
  TTERMINAL t;
  ASSERT_TRUE(READTERMINAL(st, "call.trm", "FLC", t));
  p.NAME = "pair.prd";
  p.CH = t.CH;
  p.CH.ROOT = "calls.wav";
  const TMES m = PRED2MES(st, p);
  for (double v : {m.PITCHSUME, m.PITCHAVE, m.PITCHFQ, m.PEAKE, m.PEAKT, m.PEAKFQ}) EXPECT_EQ(v, -1);
  EXPECT_EQ(m.CLASSIFIER, "pair.prd");
  EXPECT_DOUBLE_EQ(m.LT, T2MS(PTLEFT(p), p.CH.WH.SPS));
  EXPECT_DOUBLE_EQ(m.DT, T2MS(p.ICOO.DT, p.CH.WH.SPS));
  EXPECT_DOUBLE_EQ(m.T0, m.LT + m.DT / 2);
  EXPECT_DOUBLE_EQ(m.F0, m.TF - m.DF / 2);
  EXPECT_GT(m.DT, 1500);  // two calls 1.5 s apart

  // Its instances over the recording: the call at 2.5 s and its follower at
  // 4.0 s make one pair.
  TPINST inst;
  inst.WAVE = "calls.wav";
  inst.CCH = 1;
  inst.PRDNAME = "pair.prd";
  ASSERT_TRUE(WRITEPREDICATE(st, "pair.prd", p));
  inst.ICOO = p.ICOO;
  inst.ICOO.T1 = 2.5 * 48000 - 400;
  inst.ICOO.DT += 4800;
  const TMES pm = PINST2MES(st, inst);
  EXPECT_EQ(pm.CLASSIFIER, "pair.prd");
  EXPECT_NEAR(pm.LT, 2500, 60);
  EXPECT_NEAR(pm.RT, 4060, 60);
  inst.ICOO.T1 = 0;  // must start after the first frame
  EXPECT_EQ(PINST2MES(st, inst).CLASSIFIER, "");
}

TEST_F(CallsProject, AnalysisCommandsWriteOneRowPerItem) {
  std::vector<std::string> painted;
  const ScatterPainter paint = [&](const ScatterPlot& plot, const std::string& path) {
    std::int64_t n = 0;
    for (std::int32_t c : plot.counts) n += c;
    painted.push_back(path.substr(path.rfind('/') + 1) + " " + std::to_string(n));
    return true;
  };
  const SettingsTable all{{"Basic Measurements", "TRUE", {}},
                          {"Time distributions", "TRUE", {}},
                          {"Standard distributions", "TRUE", {}},
                          {"Scatter plots", "TRUE", {}}};
  // An unreadable terminal keeps its (empty) row.
  ui.inputs.push_back("T");
  ASSERT_TRUE(ANALYZETERMINALS(st, job, {"call.trm", "missing.trm"}, all, paint));
  const auto rows = readTextLines(st.GPR.EXPORTDIR.str() + "T/Basic properties.csv");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[1].substr(0, 27), "call.trm,calls.wav,10.0000,");
  EXPECT_EQ((*rows)[2].substr(0, 18), ",,0.0000,30/12/99,");
  EXPECT_EQ((*rows)[2].substr((*rows)[2].size() - 8), ",0,0,0,0");
  ASSERT_EQ(painted.size(), 12u);
  EXPECT_EQ(painted[0], "Bandwidth vs TopFrequency.bmp 2");
  EXPECT_EQ(filesBelow(st.GPR.EXPORTDIR.str() + "T").size(), 14u);  // 7 distributions, 2 time, basic, 4 GnuPlot/
  EXPECT_NE(std::find(ui.messages.begin(), ui.messages.end(), "File read error! missing.trm"), ui.messages.end());

  // The scan's table: one row per instance.
  const TISQ hits = SCANFILETIL(st, job, {"call.trm"}, "calls.wav");
  ASSERT_TRUE(ADDTISR2DB(st, "scan.csv", hits));
  ui.inputs.push_back("TA");
  ASSERT_TRUE(ANALYZEFLANNOTATIONS(st, job, {"scan.csv"}, all, paint));
  const auto instances = readTextLines(st.GPR.EXPORTDIR.str() + "TA/Basic properties.csv");
  ASSERT_TRUE(instances);
  EXPECT_EQ(instances->size(), hits.size() + 1);
  const auto perHour = readTextLines(st.GPR.EXPORTDIR.str() + "TA/Time distribution.csv");
  ASSERT_TRUE(perHour);
  std::int64_t items = 0, recorded = 0;
  for (std::size_t i = 1; i < perHour->size(); ++i) {
    const std::string& line = (*perHour)[i];
    const auto a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1);
    recorded += std::stoll(line.substr(a + 1, b - a - 1));
    items += std::stoll(line.substr(b + 1, c - b - 1));
  }
  EXPECT_EQ(items, static_cast<std::int64_t>(hits.size()));
  EXPECT_EQ(recorded, 10000);

  // Predicates: the predicate layout with -1 in the peak fields; nothing
  // usable is a failure.
  TPREDICATE p;
  ASSERT_TRUE(stridula::testing::pairPredicate(st, "call.trm", 72000, p));
  TTERMINAL t;
  ASSERT_TRUE(READTERMINAL(st, "call.trm", "FLC", t));
  p.CH = t.CH;
  p.CH.ROOT = "calls.wav";
  ASSERT_TRUE(WRITEPREDICATE(st, "pair.prd", p));
  const TPMES stats = PRED2PMES(p);
  ASSERT_GT(stats.IPS, 1);  // two constituents in a little over 1.5 s
  ui.inputs.push_back("P");
  painted.clear();
  ASSERT_TRUE(ANALYZEPREDICATES(
      st, job, {"pair.prd"},
      {{"Basic measurements", "TRUE", {}}, {"Predicate distributions", "TRUE", {}}, {"Scatter plots", "TRUE", {}}},
      paint));
  EXPECT_EQ(painted.size(), 4u);
  const auto predicateRows = readTextLines(st.GPR.EXPORTDIR.str() + "P/Basic properties.csv");
  ASSERT_TRUE(predicateRows);
  ASSERT_EQ(predicateRows->size(), 2u);
  EXPECT_EQ(predicateRows->front().substr(0, 10), "Predicate,");
  const std::string& row = (*predicateRows)[1];
  EXPECT_EQ(row.substr(0, 19), "pair.prd,calls.wav,");
  EXPECT_EQ(row.substr(row.size() - 28), ",1.0000,2.0000," + FORMATR4(stats.IPS) + ",1.0000");
  ui.inputs.push_back("None");
  EXPECT_FALSE(ANALYZEPREDICATES(st, job, {"missing.prd"}, all, paint));

  // A predicate-annotation table: an instance of pair.prd and one of a
  // virtual predicate made of its own constituents, both over the calls at
  // 2.5 and 4.0 s.
  TPINST named;
  named.WAVE = "calls.wav";
  named.CCH = 1;
  named.PRDNAME = "pair.prd";
  named.ICOO = hits[1].ICOO;
  named.ICOO.DT = hits[2].ICOO.T1 + hits[2].ICOO.DT - hits[1].ICOO.T1;
  named.PISQ = {hits[1], hits[2]};
  TPINST virtualOne = named;
  virtualOne.PRDNAME = kVirtualPredicate;
  ASSERT_TRUE(ADDPISR2DB(st, "pairs.csv", {named, virtualOne}));
  ui.inputs.push_back("PA");
  ASSERT_TRUE(ANALYZESLANNOTATIONS(st, job, {"pairs.csv"}, {{"Basic Measurements", "TRUE", {}}}, paint));
  const auto pairRows = readTextLines(st.GPR.EXPORTDIR.str() + "PA/Basic properties.csv");
  ASSERT_TRUE(pairRows);
  ASSERT_EQ(pairRows->size(), 3u);
  EXPECT_EQ((*pairRows)[1].substr(0, 19), "pair.prd,calls.wav,");
  EXPECT_EQ((*pairRows)[2].substr(0, 22), "virtual.prd,calls.wav,");
  // Both measure the same box of the same recording.
  EXPECT_EQ((*pairRows)[1].substr(8), (*pairRows)[2].substr(11));
}

}  // namespace
