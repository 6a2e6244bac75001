/*
 * Tests four things: the settings table that batch commands read, the building of file lists from
 * folder and file names inside a project, the Unite Datasets command that joins annotation tables
 * into one, and name lookup in the command registry. DatasetFixture creates project "P" in a
 * temporary folder before each test. Its table helper writes terminal-annotation CSVs with one
 * fixed header and n rows whose Left Smp column counts 0..n-1. The scripted UI answers input boxes
 * from ui.inputs and records prompts, messages and cursor changes for the checks. Returned paths
 * use backslashes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "batch/all_commands.h"
#include "commands/registry.h"
#include "database/annotation_tables.h"
#include "database/unite.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "temp_dir.h"
#include "util/text_file.h"

namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

// A boolean row accepts only a true/false spelling and stores it upper-case, so "yes" is refused.
// A row with a pick list accepts only its listed values. A row with an empty list takes free text
// that realValue parses. Unknown keys fail on set and give an empty value. rows() keeps insertion
// order.
TEST(SettingsTable, SetRespectsPicksAndBooleans) {
  SettingsTable t;
  t.addBool("Overwrite files", false);
  t.add({"New Bit-Depth", "16 Bit PCM", {"16 Bit PCM", "24 Bit PCM"}});
  t.add({"Stop (ms)", "500", {}});

  EXPECT_TRUE(t.set("Overwrite files", "true"));
  EXPECT_EQ(t.value("Overwrite files"), "TRUE");
  EXPECT_TRUE(t.boolValue("Overwrite files"));
  EXPECT_FALSE(t.set("Overwrite files", "yes"));
  EXPECT_FALSE(t.set("New Bit-Depth", "8 Bit PCM"));
  EXPECT_EQ(t.value("New Bit-Depth"), "16 Bit PCM");
  EXPECT_TRUE(t.set("Stop (ms)", "250.5"));
  EXPECT_EQ(t.realValue("Stop (ms)"), 250.5);
  EXPECT_FALSE(t.set("Unknown", "1"));
  EXPECT_FALSE(t.value("Unknown"));
  EXPECT_EQ(t.rows().front().key, "Overwrite files");
}

struct DatasetFixture : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};

  // ASSERT in SetUp stops the test before its body when the project cannot be created.
  void SetUp() override { ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""})); }

  std::string annotations() const { return st.GPR.PRJDIR.str() + "Annotations/"; }

  // A terminal-annotation table with n data rows.
  void table(const std::string& rel, int n, const std::string& tag) {
    // Eight quoted column names. Each row names the sound file after tag, so a united table shows
    // which source each row came from.
    std::vector<std::string> lines{
        "\"Soundfile\",\"Channel\",\"Classifier\",\"Similarity\",\"Left Smp\",\"Width Smp\",\"Top Hz\",\"Height Hz\""};
    for (int i = 0; i < n; ++i)
      lines.push_back("\"" + tag + ".wav\",\"1\",\"a.trm\",0.1,\"" + std::to_string(i) + "\",\"10\",\"5000\",\"100\"");
    ASSERT_TRUE(writeTextLines(annotations() + rel, lines));
  }
};

// A folder expands recursively into every table under it. A name that leaves the project, or one
// that does not exist, makes the whole list fail rather than be skipped.
TEST_F(DatasetFixture, FileListExpandsFoldersAndRefusesEscapes) {
  table("Terminal-Annotations/a.csv", 1, "a");
  table("Terminal-Annotations/sub/b.csv", 1, "b");
  table("Predicate-Annotations/c.csv", 1, "c");
  auto all = buildFileList(st, ObjectSet::AllDatasets, {"Terminal-Annotations", "Predicate-Annotations/c.csv"});
  ASSERT_TRUE(all);
  EXPECT_EQ(*all, (std::vector<std::string>{"Terminal-Annotations\\a.csv", "Terminal-Annotations\\sub\\b.csv",
                                            "Predicate-Annotations\\c.csv"}));
  EXPECT_FALSE(buildFileList(st, ObjectSet::AllDatasets, {"../P.srp"}));
  EXPECT_FALSE(buildFileList(st, ObjectSet::AllDatasets, {"missing.csv"}));

  // A folder stands for the objects of its set only; a file named is taken as it is.
  ASSERT_TRUE(writeTextLines(annotations() + "Terminal-Annotations/README.md", {"notes"}));
  ASSERT_TRUE(writeTextLines(st.GPR.WAVEDIR.str() + "site/notes.txt", {"notes"}));
  ASSERT_TRUE(writeTextLines(st.GPR.WAVEDIR.str() + "site/a.WAV", {""}));
  ASSERT_TRUE(writeTextLines(st.GPR.WAVEDIR.str() + "site/b.dat", {""}));
  // README.md is skipped when its folder is expanded but kept when named on its own. It comes
  // last, in the order the names were given.
  all = buildFileList(st, ObjectSet::AllDatasets, {"Terminal-Annotations", "Terminal-Annotations/README.md"});
  ASSERT_TRUE(all);
  EXPECT_EQ(*all, (std::vector<std::string>{"Terminal-Annotations\\a.csv", "Terminal-Annotations\\sub\\b.csv",
                                            "Terminal-Annotations\\README.md"}));
  // For the audio set, this case shows that a.WAV and b.dat are taken from the folder and
  // notes.txt is not.
  auto waves = buildFileList(st, ObjectSet::Waves, {"site"});
  ASSERT_TRUE(waves);
  EXPECT_EQ(*waves, (std::vector<std::string>{"site\\a.WAV", "site\\b.dat"}));
}

TEST_F(DatasetFixture, UniteKeepsOneHeaderAndAllRowsInOrder) {
  table("Terminal-Annotations/t10.csv", 10, "a");
  table("Terminal-Annotations/t20.csv", 20, "b");
  table("Predicate-Annotations/t5.csv", 5, "c");
  // The answer for the output input box, relative to the Annotations folder. Without it the box
  // counts as cancelled.
  ui.inputs.push_back("Out/United.csv");
  ASSERT_TRUE(UNITEFLA(
      st, {"Terminal-Annotations\\t10.csv", "Terminal-Annotations\\t20.csv", "Predicate-Annotations\\t5.csv"}));
  EXPECT_EQ(ui.prompts, std::vector<std::string>{"Output Directory |Directory Name|United.csv"});
  auto lines = readTextLines(annotations() + "Out/United.csv");
  ASSERT_TRUE(lines);
  // One header line plus 10 + 20 + 5 rows.
  ASSERT_EQ(lines->size(), 36u);
  EXPECT_EQ((*lines)[0].substr(0, 11), "\"Soundfile\"");
  EXPECT_EQ((*lines)[1].substr(0, 7), "\"a.wav\"");
  // Row 11 is the first one after t10's ten rows and its header, which shows that later headers
  // are dropped.
  EXPECT_EQ((*lines)[11].substr(0, 7), "\"b.wav\"");
  EXPECT_EQ((*lines)[35].substr(0, 7), "\"c.wav\"");
  // The command switches the cursor once and back, even though it ran to the end.
  EXPECT_EQ(ui.cursors, (std::vector<char>{'H', 'D'}));
}

TEST_F(DatasetFixture, UniteStopsOnCancelEscapeOrMissingTable) {
  table("Terminal-Annotations/a.csv", 2, "a");
  table("Terminal-Annotations/b.csv", 2, "b");
  const std::vector<std::string> both{"Terminal-Annotations\\a.csv", "Terminal-Annotations\\b.csv"};
  // Nothing is queued in ui.inputs, so the input box returns as cancelled and the command fails.
  EXPECT_FALSE(UNITEFLA(st, both));  // input box cancelled
  ui.inputs.push_back("../../outside.csv");
  EXPECT_FALSE(UNITEFLA(st, both));
  // An output name that climbs out of Annotations is refused, and nothing appears outside the
  // project.
  EXPECT_FALSE(fs::exists(tmp.dir() + "outside.csv"));
  ui.inputs.push_back("United.csv");
  // A missing input stops the command before any output is written.
  EXPECT_FALSE(UNITEFLA(st, {"Terminal-Annotations\\a.csv", "Terminal-Annotations\\missing.csv"}));
  EXPECT_FALSE(fs::exists(annotations() + "United.csv"));

  // Something that is not a table stops the command before anything is written.
  tmp.write("P/Annotations/Terminal-Annotations/noise.csv", std::string("\x7f\x00\x13"
                                                                        "binary",
                                                                        9));
  ui.messages.clear();
  ui.inputs.push_back("United.csv");
  // The 9-byte length keeps the embedded zero byte in the file written above. The command names
  // the bad table and writes nothing.
  EXPECT_FALSE(UNITEFLA(st, {"Terminal-Annotations\\a.csv", "Terminal-Annotations\\noise.csv"}));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Not an annotation table: Terminal-Annotations\\noise.csv"});
  EXPECT_FALSE(fs::exists(annotations() + "United.csv"));

  // A predicate table among terminal tables is left out by name.
  ASSERT_TRUE(writeTextLines(annotations() + "Predicate-Annotations/p.csv", {PISRROWHEADER()}));
  ui.messages.clear();
  ui.inputs.push_back("United.csv");
  EXPECT_TRUE(
      UNITEFLA(st, {"Terminal-Annotations\\a.csv", "Predicate-Annotations\\p.csv", "Terminal-Annotations\\b.csv"}));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Not the same kind of table as Terminal-Annotations\\a.csv: "
                                                  "Predicate-Annotations\\p.csv is left out."});
  auto lines = readTextLines(annotations() + "United.csv");
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->size(), 5u);
}

// Unite Datasets runs as wizard 1 on all datasets, with no second set and no settings. Lookup is
// case-sensitive, so "Unite datasets" is not found.
TEST(Registry, UniteDatasetsIsRegisteredOnAllDatasets) {
  const BatchCommand* c = commandRegistry().find("Unite Datasets");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->wizard, 1);
  EXPECT_EQ(c->setA, ObjectSet::AllDatasets);
  EXPECT_EQ(c->setB, ObjectSet::None);
  EXPECT_FALSE(c->settings);
  EXPECT_EQ(commandRegistry().find("Unite datasets"), nullptr);

  // A name stored with a misspelling is found under both spellings.
  CommandRegistry r;
  // Both spellings must lead to the one registered entry, not to two different ones.
  r.add({"Interprete Visualization", 1, ObjectSet::Terminals, ObjectSet::None, {}, {}});
  EXPECT_EQ(r.find("Interpret Visualization"), r.find("Interprete Visualization"));
  EXPECT_NE(r.find("Interpret Visualization"), nullptr);
}

}  // namespace
