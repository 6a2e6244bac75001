/*
 * Checks the "Create Table TI" and "Create Table PI" survey commands byte for byte, running them
 * through the command registry. The fixture creates a project with two silent recordings and
 * writes terminal- or predicate-annotation tables under the project's Annotations folder. Each
 * test queues the answer to the output-name prompt in the scripted UI, then runs the command on
 * the tables' relative paths. It reads the result back from Survey under the export directory and
 * compares the prompts, messages and cursor changes that the UI recorded.
 */
#include "database/survey_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "batch/all_commands.h"
#include "commands/registry.h"
#include "database/annotation_tables.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/job.h"
#include "temp_dir.h"
#include "util/text_file.h"

namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::filesBelow;
using stridula::testing::readFileBytes;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

// Silent recordings at 100 frames per second: 5 minutes (30000 frames, five
// one-minute blocks of 6000 frames) and 20 s (2000 frames, shorter than half
// a minute: one block).
constexpr const char* kFiveMinutes = "site\\silence_100Hz_5min.wav";
constexpr const char* kTwentySeconds = "silence_100Hz_20s.wav";

// Both commands write this header as the third line, after the title line and a blank line.
const std::string kHeader =
    "File,Channel,Infestation,Insect Sounds,Minute 1,Minute 2,Minute 3,Minute 4,Minute 5,Minute 6,Minute 7,"
    "Minute 8,Minute 9,Minute 10,Remarks";

// One stored row: wave, channel, classifier, similarity (as written), first frame.
std::string row(const std::string& wave, int cch, const std::string& classifier, const std::string& sim, int t1,
                bool predicate = false) {
  // Every field is quoted except the similarity, so a value such as "none" reaches the number
  // parser unguarded. Predicate rows gain one empty quoted field at the end.
  return "\"" + wave + "\",\"" + std::to_string(cch) + "\",\"" + classifier + "\"," + sim + ",\"" + std::to_string(t1) +
         "\",\"10\",\"5000\",\"100\"" + (predicate ? ",\"\"" : "");
}

struct SurveyFixture : ::testing::Test {
  TempDir tmp;
  // Members are built in declaration order: st is constructed from ui and job from st, so moving
  // either line above what it takes would pass in an object not yet constructed.
  ScriptedUI ui;
  AppState st{ui};
  JobContext job{st};

  void SetUp() override {
    // A fatal failure here skips the test body, so no table is written against a missing project
    // or recording.
    ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    const std::string waves = st.GPR.WAVEDIR.str();
    // The 5-minute recording lives in a site subfolder; the tables name it with a backslash
    // (kFiveMinutes) while it is written with a slash.
    ASSERT_TRUE(stridula::testing::writeWave(waves + "site/silence_100Hz_5min.wav", 100, 16, 1, {TLONGINTA(30000)}));
    ASSERT_TRUE(stridula::testing::writeWave(waves + "silence_100Hz_20s.wav", 100, 16, 1, {TLONGINTA(2000)}));
  }

  // Table paths given to the commands are relative to this folder, e.g.
  // "Terminal-Annotations\\b.csv", as the messages in the last test show.
  std::string annotations() const { return st.GPR.PRJDIR.str() + "Annotations/"; }
  // Names typed at the output prompt are resolved inside this folder; names that would leave it
  // are refused.
  std::string survey() const { return st.GPR.EXPORTDIR.str() + "Survey/"; }

  void terminalTable(const std::string& rel, const std::vector<std::string>& rows) {
    std::vector<std::string> lines{TISRROWHEADER()};
    lines.insert(lines.end(), rows.begin(), rows.end());
    ASSERT_TRUE(writeTextLines(annotations() + "Terminal-Annotations/" + rel, lines));
  }
  void predicateTable(const std::string& rel, const std::vector<std::string>& rows) {
    std::vector<std::string> lines{PISRROWHEADER()};
    lines.insert(lines.end(), rows.begin(), rows.end());
    ASSERT_TRUE(writeTextLines(annotations() + "Predicate-Annotations/" + rel, lines));
  }

  bool run(const std::string& command, const std::vector<std::string>& tables) {
    const BatchCommand* c = commandRegistry().find(command);
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void; the null check below then returns false instead.
    EXPECT_NE(c, nullptr) << command;
    if (!c) return false;
    CommandInput in;
    // The tables go into the A list only, matching the registry entries checked below.
    in.a = tables;
    return c->run(st, job, in);
  }
};

// Both commands take set A from all datasets, use no set B and have no settings table, which is
// why run() fills in only in.a.
TEST(SurveyRegistry, BothSummariesAreWizardOneCommandsOnAllDatasets) {
  for (const char* name : {"Create Table TI", "Create Table PI"}) {
    const BatchCommand* c = commandRegistry().find(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->wizard, 1);
    EXPECT_EQ(c->setA, ObjectSet::AllDatasets);
    EXPECT_EQ(c->setB, ObjectSet::None);
    EXPECT_FALSE(c->settings);
  }
}

// Only "scanned.trm" rows of similarity 0.62 or more count, each in the
// minute that contains its first frame: in the 5-minute recording 0, 3000
// and 3001 lie in minute 1, 9000 in minute 2, and 27000, 27001 and 29999
// (the last half minute) in minute 5; the minutes add up to the total. The
// 20 s recording is one block of 2000 frames, its second half included.
TEST_F(SurveyFixture, TerminalSurveyCountsInsectSoundsPerMinuteByteExact) {
  // Rows at 0.61 (frames 100 and 12000) and the other.trm row drop out, so 7 of the 10 rows count,
  // which the class boundaries below put in High Risk.
  terminalTable(
      "site/a.csv",
      {row(kFiveMinutes, 1, "scanned.trm", "0.62", 0), row(kFiveMinutes, 1, "scanned.trm", "0.61", 100),
       row(kFiveMinutes, 1, "scanned.trm", "0.63", 3000), row(kFiveMinutes, 1, "scanned.trm", "0.63", 3001),
       row(kFiveMinutes, 1, "scanned.trm", "0.7", 9000), row(kFiveMinutes, 1, "other.trm", "0.9", 12000),
       row(kFiveMinutes, 1, "scanned.trm", "0.61", 12000), row(kFiveMinutes, 1, "scanned.trm", "0.62", 27000),
       row(kFiveMinutes, 1, "scanned.trm", "0.62", 27001), row(kFiveMinutes, 1, "scanned.trm", "0.9", 29999)});
  // Frames 400, 1000 and 1001 count, giving 3 and Risk; this recording has a single block, so only
  // one count follows the total.
  terminalTable(
      "b.csv",
      {row(kTwentySeconds, 2, "scanned.trm", "0.62", 400), row(kTwentySeconds, 2, "scanned.trm", "0.61", 600),
       row(kTwentySeconds, 2, "scanned.trm", "0.63", 1000), row(kTwentySeconds, 2, "scanned.trm", "0.63", 1001)});
  // The queued answer to the single name prompt; a name with a subfolder puts the table in
  // Survey/Spring/.
  ui.inputs.push_back("Spring\\Table TI.csv");
  ASSERT_TRUE(run("Create Table TI", {"Terminal-Annotations\\site\\a.csv", "Terminal-Annotations\\b.csv"}));

  // Lines end in CRLF; each row holds file, channel, class and total, then one count per block,
  // with no remarks field.
  EXPECT_EQ(readFileBytes(survey() + "Spring/Table TI.csv"),
            "Stridula\r\n"
            "\r\n" +
                kHeader +
                "\r\n"
                "Dsite\\silence_100Hz_5min.wav,1,High Risk,7,3,1,0,0,3\r\n"
                "Dsilence_100Hz_20s.wav,1,Risk,3,3\r\n");
  EXPECT_EQ(ui.prompts, std::vector<std::string>{"Output Directory |Directory Name|Table TI.csv"});
  EXPECT_EQ(ui.messages, std::vector<std::string>{"All items processed!"});
  // Cursor changes are recorded in the order the command makes them.
  EXPECT_EQ(ui.cursors, (std::vector<char>{'H', 'D'}));
}

// K instances of 0.62 and one of 0.61 per table: the class follows K only.
TEST_F(SurveyFixture, InfestationClassFollowsTheTotal) {
  struct Case {
    int k;
    const char* cls;
  };
  // From these cases: a total of 0 or 1 gives an empty class, 2 gives Low Risk, 3–4 Risk, 5–9 High
  // Risk, and 10 or more Very High Risk.
  const std::vector<Case> cases = {
      {0, ""},          {1, ""},          {2, "Low Risk"},        {3, "Risk"},           {4, "Risk"},
      {5, "High Risk"}, {9, "High Risk"}, {10, "Very High Risk"}, {12, "Very High Risk"}};
  std::vector<std::string> tables;
  std::string expected = "Stridula\r\n\r\n" + kHeader + "\r\n";
  for (const Case& c : cases) {
    // The 0.61 row keeps even the k = 0 table non-empty, so it still yields a row instead of an
    // "Empty Table!" message.
    std::vector<std::string> rows{row(kTwentySeconds, 1, "scanned.trm", "0.61", 0)};
    // First frames 0, 10, …, 110 all fall in the one 2000-frame block, so the single block count
    // equals k.
    for (int i = 0; i < c.k; ++i) rows.push_back(row(kTwentySeconds, 1, "scanned.trm", "0.62", 10 * i));
    const std::string name = "k" + std::to_string(c.k) + ".csv";
    terminalTable(name, rows);
    tables.push_back("Terminal-Annotations\\" + name);
    expected += "Dsilence_100Hz_20s.wav,1," + std::string(c.cls) + "," + std::to_string(c.k) + "," +
                std::to_string(c.k) + "\r\n";
  }
  // All nine tables go into one file, one row each, in the order they were passed.
  ui.inputs.push_back("Table TI.csv");
  ASSERT_TRUE(run("Create Table TI", tables));
  EXPECT_EQ(readFileBytes(survey() + "Table TI.csv"), expected);
}

// Thirty equal blocks of 1000 frames over the 5-minute recording, each
// instance in the block that contains its first frame: 0 and 999 in block 0,
// 1000 in block 1, 29000 in the last block, 45000 (past the end) in the last
// block too; "song.prd" does not count but is an instance (N = 5, "NIO").
// Two instances are still "NIO" (N = 1); one is "IO" with N = 0.
TEST_F(SurveyFixture, PredicateSurveyCountsScannedInstancesInThirtyBlocksByteExact) {
  predicateTable(
      "site/a.csv",
      {row(kFiveMinutes, 2, "scanned.prd", "0.5", 0, true), row(kFiveMinutes, 2, "scanned.prd", "0.5", 999, true),
       row(kFiveMinutes, 2, "scanned.prd", "0.5", 1000, true), row(kFiveMinutes, 2, "song.prd", "0.5", 1000, true),
       row(kFiveMinutes, 2, "scanned.prd", "0.5", 29000, true),
       row(kFiveMinutes, 2, "scanned.prd", "0.5", 45000, true)});
  // Blocks here are 2000 / 30 ≈ 66.7 frames, so first frame 1100 gives 16.5, i.e. block 16:
  // sixteen zeros after N, then the 1.
  predicateTable("b.csv", {row(kTwentySeconds, 1, "scanned.prd", "0.5", 1100, true)});
  // Both rows start at frame 0, but only the scanned.prd row adds to block 0.
  predicateTable("c.csv", {row(kTwentySeconds, 3, "song.prd", "0.5", 0, true),
                           row(kTwentySeconds, 3, "scanned.prd", "0.5", 0, true)});
  ui.inputs.push_back("Table PI.csv");
  ASSERT_TRUE(run("Create Table PI", {"Predicate-Annotations\\site\\a.csv", "Predicate-Annotations\\b.csv",
                                      "Predicate-Annotations\\c.csv"}));

  // Predicate rows name the recording without its extension and give N followed by thirty block
  // counts, under the same header as the terminal table.
  EXPECT_EQ(readFileBytes(survey() + "Table PI.csv"),
            "Stridula\r\n"
            "\r\n" +
                kHeader +
                "\r\n"
                "Dsilence_100Hz_5min,2,NIO,5,2,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2\r\n"
                "Dsilence_100Hz_20s,1,IO,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
                "Dsilence_100Hz_20s,3,NIO,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
  EXPECT_EQ(ui.prompts, std::vector<std::string>{"Output Directory |Directory Name|Table PI.csv"});
}

// Cancel, and names that would leave "Survey/": false, nothing written.
TEST_F(SurveyFixture, RefusesCancelAndNamesOutsideTheSurveyFolder) {
  terminalTable("a.csv", {row(kTwentySeconds, 1, "scanned.trm", "0.62", 0)});
  // A cancel (nullopt), a climb to the parent, a subfolder that climbs two levels, an absolute
  // path in the temp dir, and an empty name.
  const std::vector<std::optional<std::string>> answers = {std::nullopt, "../Table TI.csv", "Sub/../../x.csv",
                                                           tmp.dir() + "x.csv", ""};
  for (const auto& answer : answers) {
    // Cleared per answer so each check sees only that run's messages.
    ui.messages.clear();
    ui.inputs.push_back(answer);
    EXPECT_FALSE(run("Create Table TI", {"Terminal-Annotations\\a.csv"})) << answer.value_or("(cancel)");
    if (answer)
      EXPECT_EQ(ui.messages, std::vector<std::string>{"Name not valid: " + *answer});
    else
      EXPECT_TRUE(ui.messages.empty());
  }
  // No answer left any file under the export directory, Survey included.
  EXPECT_TRUE(filesBelow(st.GPR.EXPORTDIR.str()).empty());
  EXPECT_FALSE(fs::exists(tmp.dir() + "x.csv"));
}

// Every table that cannot be summarised is named and left out; the others
// are written. With none summarised the command fails and writes nothing.
TEST_F(SurveyFixture, TablesThatCannotBeSummarisedAreReportedAndLeftOut) {
  // One table of each failure kind: a header-only table, a non-numeric similarity, a missing
  // recording, and a predicate table offered to the terminal command; gone.csv is never written.
  terminalTable("good.csv", {row(kTwentySeconds, 1, "scanned.trm", "0.62", 0)});
  terminalTable("empty.csv", {});
  terminalTable("bad.csv", {row(kTwentySeconds, 1, "scanned.trm", "none", 0)});
  terminalTable("lost.csv", {row("missing.wav", 1, "scanned.trm", "0.62", 0)});
  predicateTable("p.csv", {row(kTwentySeconds, 1, "scanned.prd", "0.5", 0, true)});
  ASSERT_TRUE(writeTextLines(annotations() + "notes.txt", {"notes"}));
  const std::string terminals = annotations() + "Terminal-Annotations/";

  ui.inputs.push_back("Table TI.csv");
  // One of eight items is summarised; the messages follow input order, with good.csv adding none,
  // and end with the processed count.
  EXPECT_TRUE(run("Create Table TI",
                  {"Terminal-Annotations\\empty.csv", "Terminal-Annotations\\good.csv", "Terminal-Annotations\\bad.csv",
                   "Terminal-Annotations\\gone.csv", "Terminal-Annotations\\lost.csv", "Predicate-Annotations\\p.csv",
                   "notes.txt", "..\\P.srp"}));
  EXPECT_EQ(readFileBytes(survey() + "Table TI.csv"),
            "Stridula\r\n\r\n" + kHeader + "\r\nDsilence_100Hz_20s.wav,1,,1,1\r\n");
  EXPECT_EQ(ui.messages, (std::vector<std::string>{
                             "Empty Table! Terminal-Annotations\\empty.csv",
                             "Wrong file format! " + terminals + "bad.csv, row 1: not a number: \"none\"",
                             "File cannot be found! Terminal-Annotations\\gone.csv",
                             "File read error! missing.wav (" + terminals + "lost.csv)",
                             "Not a terminal-annotation table: " + annotations() + "Predicate-Annotations/p.csv",
                             "Not an annotation table: notes.txt",
                             "Name not valid: ..\\P.srp",
                             "1 of 8 items processed!",
                         }));

  // Nothing to summarise: false, and the earlier summary stays.
  ui.messages.clear();
  ui.inputs.push_back("Table TI.csv");
  // With only the empty table the command fails, and the file from the first run is left
  // unchanged.
  EXPECT_FALSE(run("Create Table TI", {"Terminal-Annotations\\empty.csv"}));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Empty Table! Terminal-Annotations\\empty.csv"});
  EXPECT_EQ(readFileBytes(survey() + "Table TI.csv"),
            "Stridula\r\n\r\n" + kHeader + "\r\nDsilence_100Hz_20s.wav,1,,1,1\r\n");
}

}  // namespace
