// "Evaluate Terminals": hits scored against reference tables by hand-counted
// cases, and the command over a recording with planted calls and a selection
// table.
#include "terminals/evaluation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "audio/wave_access.h"
#include "call_fixtures.h"
#include "commands/registry.h"
#include "commands/settings_table.h"
#include "files/object_files.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "state/job.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::kCalls;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

TEST(Evaluation, ClassesOfTerminals) {
  EXPECT_EQ(classOfTerminal("Manual\\rec_1200_Chirp.trm"), "Chirp");
  EXPECT_EQ(classOfTerminal("crickets\\call.trm"), "call");
  EXPECT_EQ(classOfTerminal("SP.trm"), "SP");
}

// Overlap of at least half the shorter span, same class and recording, each
// reference once.
TEST(Evaluation, ScoresByHand) {
  const std::vector<Reference> refs = {
      {"a.wav", 1.0, 2.0, "x"}, {"a.wav", 5.0, 5.2, "x"}, {"b.wav", 1.0, 2.0, "x"}, {"a.wav", 8.0, 9.0, "y"}};
  struct Case {
    std::vector<TimedHit> hits;
    int tp;
  };
  const Case cases[] = {
      {{{"a.wav", 1.5, 2.5}}, 1},                       // half of the hit's span overlaps
      {{{"a.wav", 1.6, 2.6}}, 0},                       // 0.4 of 1.0: too little
      {{{"a.wav", 4.9, 5.3}}, 1},                       // the reference is the shorter span and lies inside
      {{{"a.wav", 1.2, 1.4}, {"a.wav", 1.5, 1.7}}, 1},  // the reference counts once
      {{{"b.wav", 8.0, 9.0}, {"a.wav", 8.0, 9.0}}, 0},  // other recording; class y is not x
      {{{"b.wav", 1.0, 2.0}, {"a.wav", 1.0, 2.0}, {"a.wav", 5.0, 5.2}}, 3},
  };
  for (const Case& c : cases) {
    const DetectionScore s = scoreHits(c.hits, refs, "x", {"a.wav", "b.wav"});
    EXPECT_EQ(s.truePositives, c.tp) << c.hits.front().t0;
    EXPECT_EQ(s.hits, static_cast<int>(c.hits.size()));
    EXPECT_EQ(s.references, 3);
  }
  // only the references of the recordings evaluated count
  const DetectionScore one = scoreHits({{"a.wav", 1.0, 2.0}}, refs, "x", {"a.wav"});
  EXPECT_EQ(one.references, 2);
  EXPECT_DOUBLE_EQ(one.precision, 1.0);
  EXPECT_DOUBLE_EQ(one.recall, 0.5);
  EXPECT_NEAR(one.f1, 2.0 / 3.0, 1e-12);
}

// The call terminal over a recording with its four planted calls, listed in
// a selection table with a call of another class: at the terminal's own
// threshold every call and nothing else; the suggested threshold scores F1 1.
TEST(Evaluation, CommandWritesTheFiguresPerThreshold) {
  TempDir tmp;
  ScriptedUI ui;
  AppState st(ui);
  ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
  stridula::testing::writeCalls(tmp, "P/Waves/night/rec.wav");
  stridula::testing::writeCalls(tmp, "calls.wav");
  TTERMINAL call = stridula::testing::callTerminal(tmp.dir(), "calls.wav", "call.trm");
  ASSERT_TRUE(WRITETERMINAL(st, "call.trm", call));
  {
    std::ofstream table(st.GPR.TISRDIR.str() + "rec.selections.txt");
    table << "Selection\tView\tChannel\tBegin Time (s)\tEnd Time (s)\tLow Freq (Hz)\tHigh Freq (Hz)\tAnnotation\n";
    for (std::size_t i = 0; i < kCalls.size(); ++i)
      table << i + 1 << "\tSpectrogram 1\t1\t" << kCalls[i] << "\t" << kCalls[i] + 0.06 << "\t4000\t6000\tcall\n";
    table << "9\tSpectrogram 1\t1\t9.0\t9.5\t1000\t2000\tother\n";
  }
  CommandRegistry registry;
  registerEvaluationCommands(registry, {});
  const BatchCommand* cmd = registry.find("Evaluate Terminals");
  ASSERT_NE(cmd, nullptr);
  CommandInput in{{"call.trm"}, {"night\\rec.wav"}, {}};
  in.settings = cmd->settings(st, in);
  EXPECT_EQ(in.settings.valueOr("Reference Table", ""), "rec.selections.txt");
  ASSERT_TRUE(in.settings.set("Threshold from", "0.001"));
  ASSERT_TRUE(in.settings.set("Threshold to", "0.08"));
  ASSERT_TRUE(in.settings.set("Steps", "2"));
  JobContext job(st);
  ASSERT_TRUE(cmd->run(st, job, in));
  const std::string csv = stridula::testing::readFileBytes(st.GPR.EXPORTDIR.str() + "Evaluation/call.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n') + 1),
            "\"Threshold\",\"Hits\",\"References\",\"True Positives\",\"Precision\",\"Recall\",\"F1\"\r\n");
  EXPECT_NE(csv.find("\r\n0.0800,4,4,4,1.0000,1.0000,1.0000\r\n"), std::string::npos) << csv;
  bool suggested = false;
  for (const auto& m : ui.messages) suggested = suggested || m.find("suggested Threshold") != std::string::npos;
  EXPECT_TRUE(suggested);
  // at 0.001 the calls that are not the terminal's own copy are missed
  EXPECT_NE(csv.find("\r\n0.0010,"), std::string::npos);
  EXPECT_EQ(csv.find("\r\n0.0010,4,4,4"), std::string::npos);
  EXPECT_EQ(suggestedThreshold(st, "call.trm"), 0.08);
  EXPECT_TRUE(fs::exists(st.GPR.EXPORTDIR.str() + "Evaluation/call.csv"));

  // a table that is not a selection table is refused and nothing is written
  {
    std::ofstream bad(st.GPR.TISRDIR.str() + "bad.txt");
    bad << "Begin\tEnd\n1\t2\n";
  }
  SettingsTable s = cmd->settings(st, in);  // the picks now list bad.txt
  ASSERT_TRUE(s.set("Reference Table", "bad.txt"));
  fs::remove(st.GPR.EXPORTDIR.str() + "Evaluation/call.csv");
  EXPECT_FALSE(EVALUATETERMINALS(st, job, {"call.trm"}, {"night\\rec.wav"}, s));
  EXPECT_FALSE(fs::exists(st.GPR.EXPORTDIR.str() + "Evaluation/call.csv"));

  // a row whose times are not finite or negative is refused as one whose end
  // comes before its begin (a NaN box would match every hit); nothing is written
  for (const char* times : {"nan\tnan", "inf\tinf", "-inf\t1", "0.5\tinf", "-nan\t0.5", "-1\t0.5", "0.3\t0.2"}) {
    {
      std::ofstream t(st.GPR.TISRDIR.str() + "times.txt");
      t << "Begin Time (s)\tEnd Time (s)\tAnnotation\n0.1\t0.2\tcall\n" << times << "\tcall\n";
    }
    ui.messages.clear();
    std::vector<Reference> refs;
    EXPECT_FALSE(readReferences(st, "times.txt", refs)) << times;
    ASSERT_FALSE(ui.messages.empty()) << times;
    EXPECT_EQ(ui.messages.back(), "Row 3 of times.txt is not a selection") << times;
    SettingsTable ts = cmd->settings(st, in);
    ASSERT_TRUE(ts.set("Reference Table", "times.txt"));
    EXPECT_FALSE(EVALUATETERMINALS(st, job, {"call.trm"}, {"night\\rec.wav"}, ts)) << times;
    EXPECT_FALSE(fs::exists(st.GPR.EXPORTDIR.str() + "Evaluation/call.csv")) << times;
  }

  // thresholds that are not finite are wrong settings
  const struct {
    const char *from, *to;
  } ranges[] = {{"0.001", "inf"}, {"nan", "0.08"}, {"0.001", "nan"}, {"inf", "inf"}};
  for (const auto& r : ranges) {
    SettingsTable ts = cmd->settings(st, in);
    ASSERT_TRUE(ts.set("Reference Table", "rec.selections.txt"));
    ASSERT_TRUE(ts.set("Threshold from", r.from));
    ASSERT_TRUE(ts.set("Threshold to", r.to));
    ASSERT_TRUE(ts.set("Steps", "2"));
    ui.messages.clear();
    EXPECT_FALSE(EVALUATETERMINALS(st, job, {"call.trm"}, {"night\\rec.wav"}, ts)) << r.from << ".." << r.to;
    EXPECT_FALSE(fs::exists(st.GPR.EXPORTDIR.str() + "Evaluation/call.csv")) << r.from << ".." << r.to;
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_NE(ui.messages.back().find("Settings wrong"), std::string::npos) << ui.messages.back();
  }
}

namespace {

// The call terminal, a recording with the four planted calls and their
// selection table; "Evaluate Terminals" set to five thresholds.
struct EvaluationRun : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};
  CommandRegistry registry;
  const BatchCommand* cmd = nullptr;
  std::string csvPath;
  std::vector<std::string> pictured;  // the terminal names the figures were drawn for
  std::vector<std::size_t> picturedRows;

  void SetUp() override {
    ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    stridula::testing::writeCalls(tmp, "P/Waves/night/rec.wav");
    ASSERT_TRUE(stridula::testing::writeCallTerminal(tmp, st));
    std::ofstream table(st.GPR.TISRDIR.str() + "rec.selections.txt");
    table << "Selection\tBegin Time (s)\tEnd Time (s)\tAnnotation\n";
    for (std::size_t i = 0; i < kCalls.size(); ++i)
      table << i + 1 << "\t" << kCalls[i] << "\t" << kCalls[i] + 0.06 << "\tcall\n";
    table.close();
    registerEvaluationCommands(registry, [this](const std::string& terminal, const std::vector<EvaluationRow>& rows,
                                                double, const std::string&) {
      pictured.push_back(terminal);
      picturedRows.push_back(rows.size());
    });
    cmd = registry.find("Evaluate Terminals");
    ASSERT_NE(cmd, nullptr);
    csvPath = st.GPR.EXPORTDIR.str() + "Evaluation/call.csv";
  }

  bool run(const std::vector<std::string>& waves, BatchLog& log) {
    CommandInput in{{"call.trm"}, waves, {}};
    in.settings = cmd->settings(st, in);
    EXPECT_TRUE(in.settings.set("Threshold from", "0.001"));
    EXPECT_TRUE(in.settings.set("Threshold to", "0.08"));
    EXPECT_TRUE(in.settings.set("Steps", "5"));
    const bool ok = runLogged(st, log, [&](JobContext& job) { return cmd->run(st, job, in); });
    log.close(cmd->name, ok);
    return ok;
  }
};

// A recording whose rate gives another bandwidth than the terminal's is
// skipped, said once for the run and not once per threshold, and changes
// none of the figures; nor does one that is no recording.
TEST_F(EvaluationRun, ARecordingOfAnotherRateIsSkippedOnceWithTheReason) {
  BatchLog alone(ui);
  ASSERT_TRUE(run({"night\\rec.wav"}, alone));
  const std::string figures = stridula::testing::readFileBytes(csvPath);
  ASSERT_FALSE(figures.empty());

  ASSERT_TRUE(INITWAVEFILE(st.GPR.WAVEDIR.str() + "night/fast.wav", canonicalWaveHeader(1, 96000, 2, 16, 96000)));
  tmp.write("P/Waves/night/broken.wav", "RIFF and nothing more");
  BatchLog log(ui);
  ASSERT_TRUE(run({"night\\fast.wav", "night\\broken.wav", "night\\rec.wav"}, log));
  const std::vector<std::string> lines = log.lines();
  // what the reader says of a recording it cannot read names the recording
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("night\\broken.wav: ", 0) == 0;
  })) << ::testing::PrintToString(lines);
  const std::string skip =
      "night\\fast.wav: Skipped: its sample rate gives a bandwidth of 48000 Hz; the terminal's is 24000 Hz "
      "(call.trm)";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), skip), 1) << ::testing::PrintToString(lines);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Skipped") != std::string::npos; }),
            1);
  EXPECT_EQ(stridula::testing::readFileBytes(csvPath), figures);
}

// Stopped after the third of five thresholds: the figures of the three are
// written, marked partial, and are those of the complete run; the picture
// says so and the run ends as stopped.
TEST_F(EvaluationRun, AStopKeepsTheThresholdsDoneMarkedPartial) {
  BatchLog complete(ui);
  ASSERT_TRUE(run({"night\\rec.wav"}, complete));
  const std::string full = stridula::testing::readFileBytes(csvPath);
  std::vector<std::string> fullRows;
  for (std::size_t at = 0, next; (next = full.find("\r\n", at)) != std::string::npos; at = next + 2)
    fullRows.push_back(full.substr(at, next + 2 - at));
  ASSERT_EQ(fullRows.size(), 6u);  // header and five thresholds

  // The run's first feedback opens it; one follows each threshold done.
  const int before = ui.eventsProcessed;
  ui.onEvents = [&] {
    if (ui.eventsProcessed == before + 1 + 3) st.stopAll();
  };
  BatchLog log(ui);
  EXPECT_FALSE(run({"night\\rec.wav"}, log));
  ui.onEvents = nullptr;
  EXPECT_EQ(stridula::testing::readFileBytes(csvPath),
            fullRows[0] + fullRows[1] + fullRows[2] + fullRows[3] + "\"Partial: stopped after 3 of 5 thresholds\"\r\n");
  EXPECT_TRUE(suggestedThreshold(st, "call.trm").has_value());  // the mark is passed over
  EXPECT_EQ(pictured.back(), "call.trm (partial: 3 of 5 thresholds)");
  EXPECT_EQ(picturedRows.back(), 3u);
  EXPECT_EQ(log.outcome(cmd->name, false), "Evaluate Terminals stopped");
  const std::vector<std::string> lines = log.lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("stopped after 3 of 5 thresholds; the figures written are partial") != std::string::npos;
  })) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines.back(), "Search aborted!");
}

}  // namespace
