#include "state/progress.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "audio/file_times.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "state/job.h"
#include "temp_dir.h"
#include "util/messages.h"

namespace stridula {
namespace {

using testing::ScriptedUI;
using testing::TempDir;

std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// A canonical 16-bit mono WAVE file of exactly totalBytes bytes.
std::string waveOfSize(std::uint32_t totalBytes) {
  const std::uint32_t dataBytes = totalBytes - 44;
  return "RIFF" + le32(totalBytes - 8) + "WAVEfmt " + le32(16) + std::string("\x01\x00\x01\x00", 4) + le32(8000) +
         le32(16000) + std::string("\x02\x00\x10\x00", 4) + "data" + le32(dataBytes) + std::string(dataBytes, '\0');
}

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    st.GPR.WAVEDIR = dir.dir();
    dir.write("a.wav", waveOfSize(250'000));
    dir.write("sub/b.wav", waveOfSize(750'000));
  }
  TempDir dir;
  ScriptedUI ui;
  AppState st{ui};
  JobContext job{st};
  ProgressReporter& progress = job.progress();
};

TEST_F(ProgressTest, FiguresFollowTheFilesDone) {
  progress.INITSP({"a.wav", "sub\\b.wav"}, "Scanning");
  const ProgressFigures& f = progress.figures();
  EXPECT_EQ(f.caption, "Scanning");
  EXPECT_EQ(f.percentText, "0.00 %");
  EXPECT_EQ(f.processedText, "0 Files /      0 Bytes");
  EXPECT_EQ(f.totalText, "2 Files / 1,000,000 Bytes");

  progress.SHOWCFILE("a.wav");
  EXPECT_EQ(f.currentFile, "a.wav");
  EXPECT_EQ(f.processedFiles, 0);

  UPDATESP(st, progress, "a.wav");
  EXPECT_EQ(f.percentText, "25.00 %");
  EXPECT_EQ(f.processedText, "1 Files / 250,000 Bytes");

  UPDATESP(st, progress, "sub\\b.wav");
  EXPECT_DOUBLE_EQ(f.percent, 100.0);
  EXPECT_EQ(f.processedText, "2 Files / 1,000,000 Bytes");
  EXPECT_EQ(f.currentFile, "sub\\b.wav");
  EXPECT_FALSE(f.finished);

  // every step was shown and let pending events run
  ASSERT_EQ(ui.progress.size(), 4u);
  EXPECT_EQ(ui.progress[2].percentText, "25.00 %");
  EXPECT_EQ(ui.eventsProcessed, 4);
  EXPECT_TRUE(ui.messages.empty());
}

// A file the command could not use is still done: its bytes count as they
// counted into the total, silently (the command said why), so the run ends at
// 100 %; a file that is gone counts no bytes.
// Objects that are not recordings (pictures of visualizations, say) count as
// equal shares, and nothing is looked up in the audio folder for them.
TEST_F(ProgressTest, ItemsAreEqualSharesWithoutLookingForFiles) {
  progress.INITSPITEMS({"Crickets\\a.vis", "b.vis", "c.vis", "d.vis"}, "Exporting Images...");
  const ProgressFigures& f = progress.figures();
  EXPECT_EQ(f.totalFiles, 4);
  progress.itemDone("Crickets\\a.vis");
  EXPECT_EQ(f.percentText, "25.00 %");
  EXPECT_EQ(f.currentFile, "Crickets\\a.vis");
  progress.itemDone("b.vis");
  progress.itemDone("c.vis");
  progress.itemDone("d.vis");
  EXPECT_EQ(f.percentText, "100.00 %");
  EXPECT_EQ(f.processedFiles, 4);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ProgressTest, UnreadableFilesCountTheirBytesSilently) {
  dir.write("broken.wav", "not a wave file at all");
  progress.INITSP({"broken.wav", "missing.wav"}, "Scanning");
  ui.messages.clear();  // the total reported the missing file
  UPDATESP(st, progress, "missing.wav");
  EXPECT_EQ(progress.figures().processedFiles, 1);
  EXPECT_EQ(progress.figures().processedBytes, 0);
  UPDATESP(st, progress, "broken.wav");
  EXPECT_TRUE(ui.messages.empty());
  const ProgressFigures& f = progress.figures();
  EXPECT_EQ(f.processedFiles, 2);
  EXPECT_EQ(f.processedBytes, 22);
  EXPECT_EQ(f.percentText, "100.00 %");
  EXPECT_EQ(f.currentFile, "broken.wav");
}

TEST_F(ProgressTest, RunOverNoBytesKeepsPercentAtZero) {
  progress.INITSP({}, "Nothing");
  UPDATESP(st, progress, "a.wav");
  EXPECT_EQ(progress.figures().percentText, "0.00 %");
  EXPECT_EQ(progress.figures().processedFiles, 1);
}

TEST_F(ProgressTest, ScanResultsFinishTheRun) {
  progress.INITSP({"a.wav", "sub/b.wav"}, "Scanning");
  UPDATESP(st, progress, "a.wav");
  progress.SHOWSCANRESULTS(7);
  const ProgressFigures& shown = ui.progress.back();
  EXPECT_EQ(shown.caption, "Scan Successful!");
  EXPECT_EQ(shown.percentText, "100.00 %");
  EXPECT_EQ(shown.itemsFound, 7);
  EXPECT_TRUE(shown.finished);

  progress.INITSP({"a.wav"}, "Again");  // a new run starts from nothing
  EXPECT_EQ(progress.figures().itemsFound, -1);
  EXPECT_FALSE(progress.figures().finished);
  EXPECT_EQ(progress.figures().percent, 0);
}

TEST_F(ProgressTest, NestedRangesMakeOneBarThatNeverGoesBack) {
  // Two passes over the files, each half of the bar; in each, the second file
  // is worked through in a run of its own filling the second half of the pass.
  std::vector<double> afterFile;
  for (int pass = 0; pass < 2; ++pass) {
    const auto half = progress.range(50.0 * pass, 50.0 * (pass + 1));
    progress.INITSP({"a.wav", "sub\\b.wav"}, "Merging");
    UPDATESP(st, progress, "a.wav");
    afterFile.push_back(progress.figures().percent);
    {
      const auto stage = progress.range(50, 100);
      progress.INITSP({"sub\\b.wav"}, "Stage");
      EXPECT_EQ(progress.figures().percent, 50.0 * pass + 25);  // the stage's start, not 0
      EXPECT_EQ(progress.figures().processedFiles, 0);          // the inner run counts its own files
      UPDATESP(st, progress, "sub\\b.wav");
      afterFile.push_back(progress.figures().percent);
    }
  }
  EXPECT_EQ(afterFile, (std::vector<double>{12.5, 50, 62.5, 100}));
  for (std::size_t i = 1; i < ui.progress.size(); ++i)
    EXPECT_GE(ui.progress[i].percent, ui.progress[i - 1].percent) << i;
  EXPECT_EQ(ui.progress.back().percentText, "100.00 %");

  progress.INITSP({"a.wav"}, "Next");  // outside every range a run starts afresh
  EXPECT_EQ(progress.figures().percent, 0);
}

}  // namespace
}  // namespace stridula

namespace stridula {
namespace {

TEST_F(ProgressTest, ABatchRunLogsMessagesByFileAndEndsWithASummary) {
  dir.write("notes.txt", "a line\n");
  BatchLog log(ui);
  UI& before = st.ui();
  const bool ok = runLogged(st, log, [&](JobContext& job) {
    EXPECT_EQ(&st.ui(), &log);  // readers that report through the state reach the log
    ProgressReporter& p = job.progress();
    p.INITSP({"a.wav", "notes.txt", "sub\\b.wav"}, "Scanning...");
    p.SHOWCFILE("a.wav");
    st.ui().logLine("a.wav: 3 items found");  // a report about the file, no problem with it
    p.fileDone("a.wav", 250'000);
    p.SHOWCFILE("notes.txt");
    st.ui().message("File read error!");
    st.ui().message("File read error!");         // said again (another channel): logged once
    st.ui().error("notes.txt is no recording");  // names the file already: no second name
    p.fileDone("notes.txt", 0);
    p.SHOWCFILE("sub\\b.wav");
    p.fileDone("sub\\b.wav", 750'000);
    st.ui().message("2 items processed!");  // between files: the command's own words
    return true;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(&st.ui(), &before);
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"a.wav: 3 items found", "notes.txt: File read error!",
                                                   "notes.txt is no recording", "2 items processed!"}));
  EXPECT_EQ(log.filesWithProblems(), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(log.summary("Scan Audio Files (T)", ok),
            "Scan Audio Files (T) finished.\n3 of 3 files done.\nProblems with 1 file: notes.txt (see the log).\n"
            "2 items processed!");

  // How runs end: a run without a result gives the last problem it had as
  // the reason (a report is none), or says that nothing was processed; a
  // Stop makes any run a stopped one.
  struct Case {
    std::vector<std::string> problems, reports;
    bool ok, stop;
    std::string outcome;
  };
  const Case cases[] = {
      {{}, {}, true, false, "Evaluate Terminals finished"},
      {{"Not a selection table: x.txt"},
       {"a.wav: 0 items found"},
       false,
       false,
       "Evaluate Terminals failed: Not a selection table: x.txt"},
      {{}, {}, false, false, "Evaluate Terminals failed: nothing was processed"},
      {{"File read error!"}, {}, true, true, "Evaluate Terminals stopped"},
      {{}, {}, false, true, "Evaluate Terminals stopped"},
  };
  for (const Case& c : cases) {
    BatchLog run(ui);
    EXPECT_EQ(runLogged(st, run,
                        [&](JobContext& j) {
                          for (const auto& p : c.problems) j.ui().message(p);
                          for (const auto& r : c.reports) j.ui().logLine(r);
                          if (c.stop) st.stopAll();
                          return c.ok;
                        }),
              c.ok);
    EXPECT_EQ(run.stopped(), c.stop);
    EXPECT_EQ(run.outcome("Evaluate Terminals", c.ok), c.outcome);
  }

  // The state's UI comes back when the command throws.
  BatchLog other(ui);
  EXPECT_THROW(runLogged(st, other, [](JobContext&) -> bool { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_EQ(&st.ui(), &before);
}

}  // namespace
}  // namespace stridula
