// The settings file's text, the options it holds, the options set one by one
// as the command line gives them, and the record a batch run leaves beside
// its results.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "commands/run_settings.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/options_file.h"
#include "temp_dir.h"
#include "util/text_file.h"
#include "util/written_files.h"

namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

TEST(IniText, ValuesComeBackAsTheyWereWritten) {
  // Splitting the literal ends the \x07 escape, since a hex escape takes every following hex digit
  // and "\x077f" would be one escape too large for a char. The values cover what a bare key=value
  // line would lose or misread: empty text, outer spaces, quotes, ';', '=', line breaks, control
  // and non-ASCII characters, and a leading '@'.
  const std::vector<std::string> values{"",
                                        "#C0C0C0",
                                        "/home/lab/Field Site, 2024/P.srp",
                                        " leading and trailing ",
                                        "say \"hi\"",
                                        "C:\\Recordings\\a;b=c",
                                        "two\nlines\ttab",
                                        std::string("bell\x07"
                                                    "7f after"),
                                        "@not a type",
                                        "Grillen – Wiese ü"};
  IniText ini;
  for (std::size_t i = 0; i < values.size(); ++i) ini.set("Edt", "K" + std::to_string(i), values[i]);
  // Section and key names holding '/', spaces and '%' must come through toText as well.
  ini.set("Odd Section/Sub", "a key/with %", "x");
  const IniText back = IniText::parse(ini.toText());
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(back.value("Edt", "K" + std::to_string(i)), values[i]) << ini.toText();
  EXPECT_EQ(back.value("Odd Section/Sub", "a key/with %"), "x") << ini.toText();
  // Exactly the two sections that were set, in this order.
  EXPECT_EQ(back.sections(), (std::vector<std::string>{"Edt", "Odd Section/Sub"}));
}

TEST(IniText, ReadsCommentsContinuationsEscapesAndRepeatedKeys) {
  // Lines starting with ';' or '#' are skipped, and a key before any section lands in "General". A
  // trailing "; ..." after a value is dropped, quotes around a value are removed, and a line
  // without '=' adds nothing.
  const IniText ini = IniText::parse(
      "; written by hand\r\n"
      "# another comment\r\n"
      "loose=before any section\r\n"
      "[Edt]\r\n"
      "EXDB = 6 ; six decibels\r\n"
      "EFTOP=\"22,500\"\r\n"
      "Long=first \\\r\n"
      "  second\r\n"
      "Hex=\\x41\\x42C\r\n"
      "EXDB=9\r\n"
      "%41%62%U00FC=escaped key\r\n"
      "no equals sign here\r\n"
      "[Pnl]\r\n"
      "PMark=#00FFFF\r\n");
  EXPECT_EQ(ini.value("General", "loose"), "before any section");
  EXPECT_EQ(ini.value("Edt", "EXDB"), "9");  // the later one
  EXPECT_EQ(ini.value("Edt", "EFTOP"), "22,500");
  // The trailing backslash joins the next line and keeps its leading spaces: "first " plus "
  // second" gives three spaces.
  EXPECT_EQ(ini.value("Edt", "Long"), "first   second");
  // every hex digit after \x belongs to it: \x42C is U+042C
  EXPECT_EQ(ini.value("Edt", "Hex"), "A\xD0\xAC");
  EXPECT_EQ(ini.value("Edt", "Ab\xC3\xBC"), "escaped key");
  EXPECT_EQ(ini.value("Pnl", "PMark"), "#00FFFF");
  // EXDB counts once though set twice, and the line without '=' adds no entry, so there are five.
  EXPECT_EQ(ini.entries("Edt").size(), 5u);
  EXPECT_FALSE(ini.value("Edt", "no equals sign here"));
}

// setOptionText returns no message on success, hence ASSERT_FALSE. Each control kind gets its own
// section: check boxes as 1 or 0, combo boxes as the item's index, and radio buttons with both
// sides, since setting RBFRMan to TRUE turned RBFRFull to 0. Sections the options do not own, such
// as MM, are left as they were.
TEST(OptionsFile, ReadsWhatItWritesAndLeavesWhatTheFileDoesNotName) {
  Options changed;
  ASSERT_FALSE(setOptionText(changed, "CBGrid", "FALSE"));
  ASSERT_FALSE(setOptionText(changed, "CBXScale", "2"));
  ASSERT_FALSE(setOptionText(changed, "CBMSPS", "96000"));
  ASSERT_FALSE(setOptionText(changed, "PMark", "#102030"));
  ASSERT_FALSE(setOptionText(changed, "EHitGap", "250"));
  ASSERT_FALSE(setOptionText(changed, "RBFRMan", "TRUE"));
  IniText ini;
  ini.set("MM", "MainMenu0", "/a/b.srp");
  writeOptionSections(changed, ini);
  EXPECT_EQ(ini.value("Chckbx", "CBGrid"), "0");
  EXPECT_EQ(ini.value("Cmbbx", "CBMSPS"), "3");  // the item's index
  EXPECT_EQ(ini.value("RdBtn", "RBFRFull"), "0");
  EXPECT_EQ(ini.value("MM", "MainMenu0"), "/a/b.srp");

  Options read;
  // An empty problem list means every key read back was accepted.
  EXPECT_TRUE(readOptionSections(IniText::parse(ini.toText()), read).empty());
  EXPECT_EQ(optionAssignments(read), optionAssignments(changed));

  // A file from before an option existed, or written by hand, names only
  // some options: the others keep their values.
  Options partial;
  partial.set("EMonKeepGB", "5");
  EXPECT_TRUE(readOptionSections(IniText::parse("[Edt]\nEXDB=10\n"), partial).empty());
  EXPECT_EQ(partial.text("EXDB"), "10");
  EXPECT_EQ(partial.text("EMonKeepGB"), "5");
  // An option the text does not name keeps its default, here "10000" for ET2.
  EXPECT_EQ(partial.text("ET2"), "10000");
}

// Each refused key gives one "Section/Key=value: reason" line, in file order, and a key in the
// wrong section is told where it belongs. Keys in a section the reader does not own, such as
// [Other], are not reported.
TEST(OptionsFile, NamesEveryKeyItCannotTakeAndKeepsThoseOptions) {
  Options o;
  const auto problems = readOptionSections(IniText::parse("[Chckbx]\nCBGrid=yes\nRBTRMan=1\nNoSuch=1\n"
                                                          "[Cmbbx]\nCBMSPS=9\nCBXScale=4\n"
                                                          "[Pnl]\nPMark=red\n"
                                                          "[Edt]\nEHitGap=soon\nEXDB=12\n"
                                                          "[Other]\nNoSuch=1\n"),
                                           o);
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "Chckbx/CBGrid=yes: not 1 or 0", "Chckbx/RBTRMan=1: belongs in [RdBtn]",
                          "Chckbx/NoSuch=1: no such option", "Cmbbx/CBMSPS=9: not an item index 0 to 5",
                          "Cmbbx/CBXScale=4: takes 0 to 3 (0 Milliseconds Local, 1 Milliseconds Global, 2 Samples "
                          "Local, 3 Samples Global)",
                          "Pnl/PMark=red: takes a colour #RRGGBB", "Edt/EHitGap=soon: takes a number"}));
  EXPECT_EQ(o.text("EXDB"), "12");  // the keys it could take are taken
  for (const char* name : {"CBGrid", "RBTRMan", "CBMSPS", "CBXScale", "PMark", "EHitGap"})
    EXPECT_EQ(o.text(name), Options().text(name)) << name;
}

// Booleans take TRUE or FALSE in any case and are stored upper-case. CBXScale takes an index or an
// item's text, while CBMSPS takes the rate itself, so index 2 is refused. Colours need six hex
// digits and keep their case, numbers keep their text ("1.5e3"), EXDB takes whole numbers only,
// and free text refuses a line break.
TEST(OptionsFile, SetsAnOptionFromTheCommandLinesText) {
  struct Case {
    std::string key, value, stored;  // stored "": refused
  };
  const std::vector<Case> cases{
      {"CBGrid", "false", "FALSE"},
      {"CBGrid", "no", ""},
      {"CBXScale", "3", "3"},
      {"CBXScale", "Samples Local", "2"},
      {"CBXScale", "4", ""},
      {"CBMSPS", "192000", "192000"},
      {"CBMSPS", "2", ""},
      {"PGridColor", "#a0b0c0", "#a0b0c0"},
      {"PGridColor", "#12345", ""},
      {"EHitGap", "0", "0"},
      {"EHitGap", "1.5e3", "1.5e3"},
      {"EHitGap", "", ""},
      {"EXDB", "20", "20"},
      {"EXDB", "2.5", ""},
      {"EPictureMark", "Field station 7", "Field station 7"},
      {"EPictureMark", "two\nlines", ""},
      {"NoSuchOption", "1", ""},
  };
  for (const auto& c : cases) {
    Options o;
    const auto refused = setOptionText(o, c.key, c.value);
    // refused holds a message exactly when the case expects no stored text.
    EXPECT_EQ(!refused, !c.stored.empty()) << c.key << "=" << c.value;
    if (!refused) {
      EXPECT_EQ(o.text(c.key), c.stored) << c.key;
    }
    // A known option's refusal names the option and what it takes, and leaves its default; an
    // unknown name's message is not checked.
    if (refused && c.key != "NoSuchOption") {
      EXPECT_NE(refused->find(c.key + " takes "), std::string::npos) << *refused;
      EXPECT_EQ(o.text(c.key), Options().text(c.key));
    }
  }
  // one radio button of a pair turns the other the opposite way
  Options o;
  EXPECT_FALSE(setOptionText(o, "RBMDBP", "TRUE"));
  EXPECT_EQ(o.text("RBMEBP"), "FALSE");
  EXPECT_FALSE(setOptionText(o, "RBMDBP", "FALSE"));
  EXPECT_EQ(o.text("RBMEBP"), "TRUE");
}

// GXDB starts at 3 and reads 20 once optionsChanged has picked up EXDB.
TEST(AppState, TheBandwidthsDecibelsFollowTheOption) {
  ScriptedUI ui;
  AppState st(ui);
  EXPECT_EQ(st.GXDB, 3);
  ASSERT_FALSE(setOptionText(st.options(), "EXDB", "20"));
  st.optionsChanged();
  EXPECT_EQ(st.GXDB, 20);
}

// A command writing tables below the terminal-annotation folder (from a
// worker thread too), a predicate, and a scratch file outside the project.
struct RunRecordFixture : ::testing::Test {
  TempDir tmp, scratch;
  ScriptedUI ui;
  AppState st{ui};
  BatchCommand cmd;
  CommandInput in;

  void SetUp() override {
    ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    cmd.name = "Write Tables";
    cmd.setA = ObjectSet::Terminals;
    cmd.setB = ObjectSet::Waves;
    in.a = {"calls\\rising.trm"};
    in.b = {"site A\\dawn.wav", "site B\\night.wav"};
    in.settings.add({"Save Mode", "Automatic", {"Single Table", "Automatic"}});
  }

  // Writes two tables under the terminal-annotation folder, one of them from a second thread, then
  // a predicate and a file in the unrelated scratch folder. It then answers one input through the
  // given UI. The record must list the first three and not the scratch file.
  void writeResults(UI& through) {
    const std::string tables = st.GPR.TISRDIR.str() + "run/";
    ASSERT_TRUE(writeTextLines(tables + "site A/dawn.csv", {"x"}));
    std::thread worker([&] { EXPECT_TRUE(writeTextLines(tables + "site B/night.csv", {"y"})); });
    worker.join();
    ASSERT_TRUE(writeTextLines(st.GPR.PREDDIR.str() + "Runs/one.prd", {"z"}));
    ASSERT_TRUE(writeTextLines(scratch.dir() + "scratch.wav", {"s"}));
    ASSERT_EQ(through.inputText("Name", "Directory Name", "x"), "run");
  }
};

// The record takes the options as they stand at its start, so EHitGap 250 is recorded although it
// is 0 by finish. finish writes one "Run settings.txt" at the top of each results folder, run/ for
// both tables and Runs/ for the predicate, and none beside the scratch file outside the project.
TEST_F(RunRecordFixture, LiesBesideTheResultsOfEachFolderAndSaysWhatProducedThem) {
  ASSERT_TRUE(setOptionText(st.options(), "EHitGap", "250") == std::nullopt);
  RunSettingsRecord record(st, cmd, in, "a test");
  ui.inputs = {std::string("run")};
  writeResults(record.answersThrough(ui));
  ASSERT_TRUE(setOptionText(st.options(), "EHitGap", "0") == std::nullopt);  // after the start: not the run's
  const auto written = record.finish(st, true);
  const std::string tables = st.GPR.TISRDIR.str() + "run/Run settings.txt";
  const std::string predicates = st.GPR.PREDDIR.str() + "Runs/Run settings.txt";
  EXPECT_EQ(written, (std::vector<std::string>{tables, predicates}));
  EXPECT_FALSE(fs::exists(scratch.dir() + "Run settings.txt"));

  const auto lines = readTextLines(tables);
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, *readTextLines(predicates));
  // the record's lines with the date line, the files in path order
  std::vector<std::string> expected =
      record.lines(true, {st.GPR.TISRDIR.str() + "run/site A/dawn.csv", st.GPR.TISRDIR.str() + "run/site B/night.csv",
                          st.GPR.PREDDIR.str() + "Runs/one.prd"});
  // The file is record.lines plus a date line at index 1, which differs per run and so is copied
  // from the file before comparing.
  ASSERT_EQ(lines->size(), expected.size() + 1);
  EXPECT_EQ((*lines)[1].substr(0, 6), "Date: ");
  expected.insert(expected.begin() + 1, (*lines)[1]);
  EXPECT_EQ(*lines, expected);

  const auto has = [&](const std::string& line) {
    return std::find(lines->begin(), lines->end(), line) != lines->end();
  };
  const std::string project = st.GPR.PRJDIR.str();
  for (const std::string& line :
       {std::string("Started by: a test"), std::string("Command: Write Tables"), std::string("Result: finished"),
        "Project: " + st.GPR.PRJFILE.str(), std::string("Save Mode=Automatic"), std::string("EHitGap=250"),
        std::string("input: Directory Name -> run"), "Terminals: (in " + st.GPR.MODDIR.str() + ")",
        std::string("calls\\rising.trm"), "Audio Files: (in " + st.GPR.WAVEDIR.str() + ")",
        std::string("site B\\night.wav"),
        "Written (in " + project + "):", std::string("Annotations/Terminal-Annotations/run/site A/dawn.csv")})
    EXPECT_TRUE(has(line)) << line;
  // Written files are listed relative to the project and sorted by path, so the predicate comes
  // last.
  EXPECT_EQ(lines->back(), "Predicates/Runs/one.prd");
  // The command line repeats the run. Words with spaces are single-quoted, backslashes in names
  // become '/', and each setting, answer and option used appears as its own flag.
  EXPECT_TRUE(has("Command line: stridula batch 'Write Tables' --project " + shellWord(st.GPR.PRJFILE.str()) +
                  " --a calls/rising.trm --b 'site A/dawn.wav' --b 'site B/night.wav' --set 'Save "
                  "Mode=Automatic' --answer 'Directory Name=run' --option EHitGap=250"))
      << (*lines)[7];
}

TEST_F(RunRecordFixture, ARunThatWritesNothingLeavesNoRecord) {
  RunSettingsRecord record(st, cmd, in, "a test");
  ASSERT_TRUE(writeTextLines(scratch.dir() + "scratch.csv", {"s"}));
  // With nothing written inside the project, finish writes no record and returns no paths; the
  // scratch file does not count.
  EXPECT_TRUE(record.finish(st, false).empty());
  EXPECT_TRUE(stridula::testing::filesBelow(st.GPR.TISRDIR.str()).empty());
  // files written after the record ended are not collected by it
  WrittenFiles later;
  ASSERT_TRUE(writeTextLines(st.GPR.TISRDIR.str() + "late.csv", {"x"}));
  // A collector created now sees the one write made while it exists.
  EXPECT_EQ(later.paths().size(), 1u);
}

}  // namespace
