/*
 * Tests the CSV annotation tables of terminal and predicate instances and the list model of the
 * annotations window. The writers ADDTISR2DB and ADDPISR2DB, and the SAVE...AS dialogs, produce
 * byte-exact CRLF files under the project's two annotation folders; the EXTRACT readers parse them
 * back, refusing bad numbers and names with a message. The AnnotationTable functions open a file
 * into rows and then sort, filter, reset and delete those rows. The fixture gives an AppState an
 * open project inside a temporary folder, a ScriptedUI that records messages, questions and
 * dialogs and replays queued file choices and answers, and a refreshTree hook that logs each
 * refresh.
 */
#include "database/annotation_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/annotation_table_model.h"
#include "scripted_ui.h"
#include "sequences/instance_sequences.h"
#include "state/app_state.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::readFileBytes;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

// ICOO is filled in the order T1, DT, FTOP, DF; only the fields a table stores are set, and
// everything else keeps its default.
TTINST hit(const std::string& wave, int cch, const std::string& trm, double sim, int t1, int dt, double ftop,
           double df) {
  TTINST t;
  t.WAVE = wave;
  t.CCH = cch;
  t.TRMNAME = trm;
  t.SIM = sim;
  t.ICOO = {t1, dt, ftop, df};
  return t;
}

// Takes the instance by value and sets the two constituent fields a predicate table also stores:
// the time offset TRELATIVE and the view mode VMODE.
TTINST constituent(TTINST t, int trelative, int vmode) {
  t.PCI.TRELATIVE = trelative;
  t.PCI.VMODE = vmode;
  return t;
}

// The constituent list is moved in; the fields left unset keep their defaults, so expectSameStored
// compares only what a table can hold.
TPINST pinst(const std::string& wave, int cch, const std::string& prd, double sim, TICOO coo, TISQ parts) {
  TPINST p;
  p.WAVE = wave;
  p.CCH = cch;
  p.PRDNAME = prd;
  p.SIM = sim;
  p.ICOO = coo;
  p.PISQ = std::move(parts);
  return p;
}

// The fields a table stores of a terminal instance, plus the constituent fields.
void expectSameStored(const TTINST& a, const TTINST& b) {
  EXPECT_EQ(a.WAVE, b.WAVE);
  EXPECT_EQ(a.CCH, b.CCH);
  EXPECT_EQ(a.TRMNAME, b.TRMNAME);
  EXPECT_EQ(a.SIM, b.SIM);
  EXPECT_EQ(a.ICOO, b.ICOO);
}

void expectSameStored(const TPINST& a, const TPINST& b) {
  EXPECT_EQ(a.WAVE, b.WAVE);
  EXPECT_EQ(a.CCH, b.CCH);
  EXPECT_EQ(a.PRDNAME, b.PRDNAME);
  EXPECT_EQ(a.SIM, b.SIM);
  EXPECT_EQ(a.ICOO, b.ICOO);
  // The ASSERT stops at a size mismatch, so the loop below never indexes past the shorter list.
  ASSERT_EQ(a.PISQ.size(), b.PISQ.size());
  for (std::size_t i = 0; i < a.PISQ.size(); ++i) {
    expectSameStored(a.PISQ[i], b.PISQ[i]);
    EXPECT_EQ(a.PISQ[i].PCI.TRELATIVE, b.PISQ[i].PCI.TRELATIVE);
    EXPECT_EQ(a.PISQ[i].PCI.VMODE, b.PISQ[i].PCI.VMODE);
  }
}

// Only OPEN and the folder paths are set on the project, so anything written under P must have
// been created by the code under test; refreshed collects the kind argument of every refreshTree
// call.
struct TablesFixture : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};
  std::vector<int> refreshed;

  TablesFixture() {
    st.GPR.OPEN = true;
    st.GPR.PRJDIR = tmp.dir() + "P/";
    st.GPR.TISRDIR = tmp.dir() + "P/Annotations/Terminal-Annotations/";
    st.GPR.PISRDIR = tmp.dir() + "P/Annotations/Predicate-Annotations/";
    st.hooks.refreshTree = [this](int kind) { refreshed.push_back(kind); };
  }
  // Joins a relative path written with forward slashes to the table folder, which is how these
  // tests reach files stored under names written with backslashes.
  std::string tisr(const std::string& rel) const { return st.GPR.TISRDIR.str() + rel; }
  std::string pisr(const std::string& rel) const { return st.GPR.PISRDIR.str() + rel; }
  // True only when neither the project folder nor a stray x.csv at the temporary root exists,
  // meaning none of the refused writes created anything.
  bool nothingWritten() const { return !fs::exists(tmp.dir() + "P") && !fs::exists(tmp.dir() + "x.csv"); }
};

// Text and integer fields are quoted, while Similarity is written bare, with an upper-case
// exponent for 1.5e-7. A negative T1 and a zero DT are written as given. The single successful
// write triggers exactly one refresh, of kind 3, and shows no message.
TEST_F(TablesFixture, TerminalTableIsByteExact) {
  const TISQ hits{hit("rec\\a1.wav", 1, "chirp.trm", 0.25, 48000, 2400, 8000, 2000),
                  hit("rec\\a1.wav", 10, "sub\\buzz.trm", 1.5e-7, -3, 0, 12345.678, 0.1)};
  ASSERT_TRUE(ADDTISR2DB(st, "rec\\a1.csv", hits));
  EXPECT_EQ(readFileBytes(tisr("rec/a1.csv")),
            "\"Soundfile\",\"Channel\",\"Classifier\",\"Similarity\",\"Left Smp\",\"Width Smp\",\"Top Hz\","
            "\"Height Hz\"\r\n"
            "\"rec\\a1.wav\",\"1\",\"chirp.trm\",0.25,\"48000\",\"2400\",\"8000\",\"2000\"\r\n"
            "\"rec\\a1.wav\",\"10\",\"sub\\buzz.trm\",1.5E-7,\"-3\",\"0\",\"12345.678\",\"0.1\"\r\n");
  EXPECT_EQ(refreshed, std::vector<int>{3});
  EXPECT_TRUE(ui.messages.empty());
}

// The predicate header adds ", \"Constituents\"" with a blank after the comma. That column joins
// every constituent into one '#'-separated text of ten fields each, ending with the mode as "vmN";
// mode 3 is written as "vm9", and an instance with no constituents gets "".
TEST_F(TablesFixture, PredicateTableIsByteExactWithModesAndEmptyConstituents) {
  const TISQ parts{constituent(hit("a.wav", 2, "t1.trm", 0.5, 100, 50, 9000, 1000), 0, 0),
                   constituent(hit("a.wav", 2, "t2.trm", 0, 180, 20, 7000.5, 500), 80, 3)};
  const TPISET hits{pinst("a.wav", 2, "song.prd", 0.75, {100, 100, 9000, 2500.5}, parts),
                    pinst("b.wav", 1, "song.prd", 1, {0, 10, 100, 50}, {})};
  ASSERT_TRUE(ADDPISR2DB(st, "a.csv", hits));
  EXPECT_EQ(readFileBytes(pisr("a.csv")),
            "\"Soundfile\",\"Channel\",\"Classifier\",\"Similarity\",\"Left Smp\",\"Width Smp\",\"Top Hz\","
            "\"Height Hz\", \"Constituents\"\r\n"
            "\"a.wav\",\"2\",\"song.prd\",0.75,\"100\",\"100\",\"9000\",\"2500.5\","
            "\"a.wav#2#t1.trm#0.5#100#50#9000#1000#0#vm0#a.wav#2#t2.trm#0#180#20#7000.5#500#80#vm9#\"\r\n"
            "\"b.wav\",\"1\",\"song.prd\",1,\"0\",\"10\",\"100\",\"50\",\"\"\r\n");

  // Read back: mode 3 was written "vm9" and comes back as 3.
  TPISET back;
  // Reading back restores the stored fields of both instances and their constituents, including
  // the TRELATIVE of 80.
  EXTRACTPISRBYNAME(st, "a.csv", back);
  ASSERT_EQ(back.size(), 2u);
  expectSameStored(back[0], hits[0]);
  expectSameStored(back[1], hits[1]);
  EXPECT_EQ(back[0].PISQ[1].PCI.VMODE, 3);
  // Decoded constituents are all-zero apart from the stored fields.
  EXPECT_FALSE(back[0].PISQ[0].PCI.VISIBLE);
  EXPECT_EQ(back[0].PISQ[0].PCI.NOM, 0);
}

// VMODE2STR writes 0, 1 and 2 as vm0 .. vm2 and every other value as "vm9", which STR2VMODE reads
// as 3; so 7 and -1 come back as 3. Text that STR2VMODE does not know, such as "vm3" or "", reads
// as 0.
TEST(AnnotationFormat, ModeTexts) {
  const struct {
    int mode;
    const char* written;
    int readBack;
  } cases[] = {{0, "vm0", 0}, {1, "vm1", 1}, {2, "vm2", 2}, {3, "vm9", 3}, {7, "vm9", 3}, {-1, "vm9", 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(VMODE2STR(c.mode), c.written) << c.mode;
    EXPECT_EQ(STR2VMODE(VMODE2STR(c.mode)), c.readBack) << c.mode;
  }
  EXPECT_EQ(STR2VMODE("vm3"), 0);
  EXPECT_EQ(STR2VMODE(""), 0);
}

TEST(AnnotationFormat, ConstituentTextDecoding) {
  // An empty list encodes to "", and decoding "" clears a list that held one instance.
  EXPECT_EQ(ISQ2BLOBSTRING({}), "");
  TISQ out{TTINST{}};
  BLOBSTRING2ISQ("", out);
  EXPECT_TRUE(out.empty());

  // NEXTSUBSTRING gives nothing once the position reaches the last character.
  std::size_t pos = 0;
  // NEXTSUBSTRING returns the text up to the next '#' and moves pos past that '#': from 0 on
  // "ab#c#" it gives "ab" and leaves pos at 3, then gives "c" and leaves pos at 5.
  EXPECT_EQ(NEXTSUBSTRING("ab#c#", pos), "ab");
  EXPECT_EQ(pos, 3u);
  EXPECT_EQ(NEXTSUBSTRING("ab#c#", pos), "c");
  EXPECT_EQ(NEXTSUBSTRING("ab#c#", pos), "");
  EXPECT_EQ(pos, 5u);
  pos = 4;
  EXPECT_EQ(NEXTSUBSTRING("ab#cd", pos), "");
  EXPECT_EQ(pos, 4u);

  // Without its final "#" the last field still reads; a one-character last
  // field does not.
  BLOBSTRING2ISQ("w#1#t.trm#0.5#10#20#300#40#5#vm1", out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].PCI.TRELATIVE, 5);
  EXPECT_EQ(out[0].PCI.VMODE, 1);
  std::string error;
  // Nine fields with no mode field do not form a constituent, and decodeConstituents reports
  // failure.
  EXPECT_FALSE(decodeConstituents("w#1#t.trm#0.5#10#20#300#40#5", out, error));

  // A field that is not a number: nothing at all.
  EXPECT_FALSE(decodeConstituents("w#1#t.trm#0.5#10#20#300#40#5#vm1#w#x#t.trm#0.5#10#20#300#40#5#vm1#", out, error));
  EXPECT_TRUE(out.empty());
  EXPECT_NE(error.find("constituent 2"), std::string::npos) << error;
}

// Rules shown by the cases: quotes may hold commas and doubled quotes; blanks around a field are
// dropped; a blank or tab ends a bare field; a trailing comma adds an empty field; an empty or
// all-blank line has no fields.
TEST(AnnotationFormat, FieldSplitting) {
  const struct {
    const char* line;
    std::vector<std::string> fields;
  } cases[] = {
      {R"("a","1",0.5,"x")", {"a", "1", "0.5", "x"}},
      {R"("Height Hz", "Constituents")", {"Height Hz", "Constituents"}},
      {R"(  "a" ,  b  ,"c")", {"a", "b", "c"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {R"("say ""hi""",2)", {"say \"hi\"", "2"}},
      {R"("a,b",c)", {"a,b", "c"}},
      {"a b,c", {"a", "b", "c"}},  // a bare field ends at a blank
      {"x\ty", {"x", "y"}},
      {R"("",1)", {"", "1"}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitTableLine(c.line), c.fields) << c.line;
}

// Each value is stored as SIM, as FTOP and, negated, as DF, so all three real columns share the
// same 15-significant-digit text form; 1/3 comes back as 0.333333333333333.
TEST_F(TablesFixture, RealsRoundTripThroughATable) {
  // Every double with a text of at most 15 significant digits comes back
  // exactly; one that needs more comes back as its 15-digit rounding.
  const struct {
    double written;
    double read;
  } cases[] = {{0.1, 0.1},
               {123456789.123, 123456789.123},
               {-2.5, -2.5},
               {1e-7, 1e-7},
               {0.000123, 0.000123},
               {2000, 2000},
               {1e20, 1e20},
               {6.02214076e23, 6.02214076e23},
               {-4.9e-300, -4.9e-300},
               {1.0 / 3.0, 0.333333333333333},
               {2.0 / 3.0, 0.666666666666667}};
  TISQ hits;
  for (const auto& c : cases) hits.push_back(hit("w.wav", 1, "t.trm", c.written, 1, 2, c.written, -c.written));
  ASSERT_TRUE(ADDTISR2DB(st, "r.csv", hits));
  TISQ back;
  EXTRACTTISRBYNAME(st, "r.csv", back);
  ASSERT_EQ(back.size(), hits.size());
  for (std::size_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(back[i].SIM, cases[i].read) << i;
    EXPECT_EQ(back[i].ICOO.FTOP, cases[i].read) << i;
    EXPECT_EQ(back[i].ICOO.DF, -cases[i].read) << i;
    EXPECT_FALSE(back[i].PCI.VISIBLE);  // instances read from a file are all zero besides the fields
  }
}

// Both '\\' and '/' separate folders in a table name, and missing folders are created on the way.
TEST_F(TablesFixture, WritersCreateNestedFoldersAndSkipEmptyLists) {
  const TISQ hits{hit("w.wav", 1, "t.trm", 1, 0, 10, 100, 50)};
  ASSERT_TRUE(ADDTISR2DB(st, "2024\\May/night.csv", hits));
  EXPECT_TRUE(fs::is_regular_file(tisr("2024/May/night.csv")));

  // An empty list counts as success but creates no file, asks for no refresh and shows no message.
  refreshed.clear();
  EXPECT_TRUE(ADDTISR2DB(st, "empty.csv", {}));
  EXPECT_TRUE(ADDPISR2DB(st, "empty.csv", {}));
  EXPECT_FALSE(fs::exists(tisr("empty.csv")));
  EXPECT_FALSE(fs::exists(pisr("empty.csv")));
  EXPECT_TRUE(refreshed.empty());
  EXPECT_TRUE(ui.messages.empty());
}

// Names climbing out with "..", absolute paths, drive-letter paths and the empty name are each
// refused with false and one message per call, hence two messages per name.
TEST_F(TablesFixture, EscapingNamesAndRowsAreRefused) {
  const TISQ good{hit("w.wav", 1, "t.trm", 1, 0, 10, 100, 50)};
  for (const char* name : {"../x.csv", "..\\..\\x.csv", "a/../../../x.csv", "/tmp/x.csv", "C:\\x.csv", ""}) {
    ui.messages.clear();
    EXPECT_FALSE(ADDTISR2DB(st, name, good)) << name;
    EXPECT_FALSE(ADDPISR2DB(st, name, {pinst("w.wav", 1, "p.prd", 1, {}, {})})) << name;
    EXPECT_EQ(ui.messages.size(), 2u) << name;
  }
  // A bad name in any stored name field of the second row: the whole write is refused.
  for (const char* bad : {"/etc/w.wav", "..\\w.wav", "a\\..\\..\\t.trm"}) {
    TTINST badWave = good[0], badTrm = good[0];
    badWave.WAVE = bad;
    badTrm.TRMNAME = bad;
    TPINST okP = pinst("w.wav", 1, "p.prd", 1, {}, {good[0]});
    TPINST badPWave = okP, badPName = okP, badPart = okP;
    badPWave.WAVE = bad;
    badPName.PRDNAME = bad;
    badPart.PISQ.push_back(badTrm);
    ui.messages.clear();
    EXPECT_FALSE(ADDTISR2DB(st, "t.csv", {good[0], badWave})) << bad;
    EXPECT_FALSE(ADDTISR2DB(st, "t.csv", {good[0], badTrm})) << bad;
    EXPECT_FALSE(ADDPISR2DB(st, "p.csv", {okP, badPWave})) << bad;
    EXPECT_FALSE(ADDPISR2DB(st, "p.csv", {okP, badPName})) << bad;
    EXPECT_FALSE(ADDPISR2DB(st, "p.csv", {okP, badPart})) << bad;
    // Five refused writes, one message each; every message names row 2, because the first row of
    // each list is valid.
    ASSERT_EQ(ui.messages.size(), 5u);
    for (const auto& m : ui.messages) EXPECT_NE(m.find("row 2"), std::string::npos) << m;
  }
  // After every refusal above, nothing exists under P and no refresh was asked for.
  EXPECT_TRUE(nothingWritten());
  EXPECT_TRUE(refreshed.empty());
}

// SAVETISRAS opens a "DB" dialog proposing the given name, and the scripted UI returns the queued
// file. The file chosen already exists, so "Overwrite files?" is asked, and the queued false
// leaves its bytes unchanged.
TEST_F(TablesFixture, SaveAsAsksBeforeReplacingAndStaysInTheFolder) {
  const TISQ first{hit("w.wav", 1, "t.trm", 1, 0, 10, 100, 50)};
  const TISQ second{hit("w.wav", 1, "t.trm", 0.5, 20, 10, 100, 50)};
  ASSERT_TRUE(ADDTISR2DB(st, "s.csv", first));
  const std::string before = readFileBytes(tisr("s.csv"));

  ui.files.push_back(tisr("s.csv"));
  ui.answers.push_back(false);
  EXPECT_FALSE(SAVETISRAS(st, "proposed.csv", second));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].mode, "DB");
  EXPECT_EQ(ui.dialogs[0].fileName, "proposed.csv");
  EXPECT_EQ(ui.questions, std::vector<std::string>{"Overwrite files?"});
  EXPECT_EQ(readFileBytes(tisr("s.csv")), before);

  // The same choice answered true replaces the table with the second list, whose T1 is 20.
  ui.files.push_back(tisr("s.csv"));
  ui.answers.push_back(true);
  EXPECT_TRUE(SAVETISRAS(st, "proposed.csv", second));
  TISQ back;
  EXTRACTTISRBYNAME(st, "s.csv", back);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].ICOO.T1, 20);

  // A new file in a sub-folder needs no question.
  ui.files.push_back(tisr("deep/new.csv"));
  EXPECT_TRUE(SAVETISRAS(st, "x.csv", second));
  EXPECT_TRUE(fs::exists(tisr("deep/new.csv")));
  // The count is still two: the new file in a sub-folder added no question.
  EXPECT_EQ(ui.questions.size(), 2u);

  // Anywhere below the annotation folder the dialog opens in is fine; outside
  // it the choice is refused and nothing is written.
  ui.files.push_back(tmp.dir() + "P/Annotations/survey.csv");
  EXPECT_TRUE(SAVEPISRAS(st, "p.csv", {pinst("w.wav", 1, "p.prd", 1, {}, {})}));
  EXPECT_TRUE(fs::exists(tmp.dir() + "P/Annotations/survey.csv"));
  ui.messages.clear();
  ui.files.push_back(tmp.dir() + "P/Settings/p.csv");
  EXPECT_FALSE(SAVEPISRAS(st, "p.csv", {pinst("w.wav", 1, "p.prd", 1, {}, {})}));
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_FALSE(fs::exists(tmp.dir() + "P/Settings/p.csv"));

  // A cancelled dialog (no file) makes the save return false.
  ui.files.push_back(std::nullopt);
  EXPECT_FALSE(SAVETISRAS(st, "x.csv", second));
}

TEST_F(TablesFixture, ABadNumberStopsTheReadWithAMessage) {
  tmp.write("P/Annotations/Terminal-Annotations/bad.csv",
            TISRROWHEADER() + "\r\n" + TISRROW(hit("w.wav", 1, "t.trm", 1, 0, 10, 100, 50)) +
                "\r\n\"w.wav\",\"1\",\"t.trm\",abc,\"0\",\"10\",\"100\",\"50\"\r\n");
  TISQ out{TTINST{}};
  EXTRACTTISRBYNAME(st, "bad.csv", out);
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("bad.csv, line 3"), std::string::npos) << ui.messages[0];

  // Rows that parse but cannot be used stop the read the same way.
  const std::string good = "\"w.wav\",\"1\",\"t.trm\",0.5,\"0\",\"10\",\"100\",\"50\"";
  struct Case {
    std::string row, error;
  };
  // Rows that are refused although they parse: names climbing out or absolute, a negative channel,
  // NaN similarity, a T1 of -2147483648, an infinite top frequency, and a DT of 100 that is
  // refused only next to a T1 of 2147483600, where 2147483600 + 100 passes 2147483647.
  const Case unusable[] = {
      {"\"..\\..\\x.wav\",\"1\",\"t.trm\",0.5,\"0\",\"10\",\"100\",\"50\"", "Name not valid: ..\\..\\x.wav"},
      {"\"w.wav\",\"1\",\"/etc/t.trm\",0.5,\"0\",\"10\",\"100\",\"50\"", "Name not valid: /etc/t.trm"},
      {"\"w.wav\",\"-1\",\"t.trm\",0.5,\"0\",\"10\",\"100\",\"50\"", "channel -1 out of range"},
      {"\"w.wav\",\"1\",\"t.trm\",nan,\"0\",\"10\",\"100\",\"50\"", "similarity not a finite number"},
      {"\"w.wav\",\"1\",\"t.trm\",0.5,\"-2147483648\",\"10\",\"100\",\"50\"", "box T1 -2147483648 out of range"},
      {"\"w.wav\",\"1\",\"t.trm\",0.5,\"2147483600\",\"100\",\"100\",\"50\"", "box DT 100 out of range"},
      {"\"w.wav\",\"1\",\"t.trm\",0.5,\"0\",\"10\",\"inf\",\"50\"", "box FTOP inf not a finite number"},
  };
  for (const Case& c : unusable) {
    SCOPED_TRACE(c.row);
    ui.messages.clear();
    tmp.write("P/Annotations/Terminal-Annotations/bad.csv", TISRROWHEADER() + "\r\n" + good + "\r\n" + c.row + "\r\n");
    EXTRACTTISRBYNAME(st, "bad.csv", out);
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("bad.csv, line 3: " + c.error), std::string::npos) << ui.messages[0];
  }

  // A missing or header-only table is simply empty.
  ui.messages.clear();
  tmp.write("P/Annotations/Terminal-Annotations/header.csv", TISRROWHEADER() + "\r\n");
  EXTRACTTISRBYNAME(st, "header.csv", out);
  EXPECT_TRUE(out.empty());
  EXTRACTTISRBYNAME(st, "missing.csv", out);
  EXPECT_TRUE(out.empty());
  // Neither the header-only table nor the missing one raised a message.
  EXPECT_TRUE(ui.messages.empty());
}

// For each name, the data rows of the predicate table are counted when one exists, otherwise those
// of the terminal table. both.csv counts 1, not 4, and the second list counts 1 + 2 + 0 + 0 + 0 =
// 3.
TEST_F(TablesFixture, DatasetsCountPrefersThePredicateTable) {
  tmp.write("P/Annotations/Terminal-Annotations/both.csv", "h\r\n1\r\n2\r\n3\r\n4\r\n");
  tmp.write("P/Annotations/Predicate-Annotations/both.csv", "h\r\n1\r\n");
  tmp.write("P/Annotations/Terminal-Annotations/t/only.csv", "h\r\n1\r\n2\r\n");
  tmp.write("P/Annotations/Terminal-Annotations/header.csv", "h\r\n");
  tmp.write("P/Annotations/Terminal-Annotations/empty.csv", "");
  EXPECT_EQ(DATASETSCOUNT(st, {"both.csv"}), 1);
  EXPECT_EQ(DATASETSCOUNT(st, {"both.csv", "t\\only.csv", "header.csv", "empty.csv", "missing.csv"}), 3);
}

// GETISQ returns the rows ordered by T1 (300, 100, 200 come back as 100, 200, 300); ".CSV" in
// upper case is read, while ".txt" gives an empty list.
TEST_F(TablesFixture, GetIsqReadsCsvOfAnyCaseSortedByStart) {
  const TISQ hits{hit("w.wav", 1, "t.trm", 1, 300, 10, 100, 50), hit("w.wav", 1, "t.trm", 1, 100, 10, 100, 50),
                  hit("w.wav", 1, "t.trm", 1, 200, 10, 100, 50)};
  ASSERT_TRUE(ADDTISR2DB(st, "Night.CSV", hits));
  ASSERT_TRUE(ADDTISR2DB(st, "Night.txt", hits));
  const TISQ isq = GETISQ(st, "Night.CSV");
  ASSERT_EQ(isq.size(), 3u);
  EXPECT_EQ(isq[0].ICOO.T1, 100);
  EXPECT_EQ(isq[1].ICOO.T1, 200);
  EXPECT_EQ(isq[2].ICOO.T1, 300);
  EXPECT_TRUE(GETISQ(st, "Night.txt").empty());
}

// --- the annotations window's model ---------------------------------------------

TEST_F(TablesFixture, OpenSrlistFillsColumnsAndRows) {
  // A missing file and a file not ending in .csv both return false with no message and leave the
  // table untouched. A header-only .CSV shows "Empty Table!" and clears both the rows and the
  // path.
  AnnotationTable table;
  table.rows.push_back({"9", {"kept"}, false});
  EXPECT_FALSE(OPENSRLIST(ui, tmp.dir() + "missing.csv", table));
  const std::string txt = tmp.write("t.txt", "a\r\nb\r\n");
  EXPECT_FALSE(OPENSRLIST(ui, txt, table));
  EXPECT_EQ(table.rows.size(), 1u);  // untouched
  EXPECT_TRUE(ui.messages.empty());

  const std::string headerOnly = tmp.write("h.CSV", TISRROWHEADER() + "\r\n");
  EXPECT_FALSE(OPENSRLIST(ui, headerOnly, table));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Empty Table!"});
  EXPECT_TRUE(table.rows.empty());
  EXPECT_TRUE(table.path.empty());
  EXPECT_EQ(countText(table), "Count = 0");

  ASSERT_TRUE(ADDPISR2DB(
      st, "o.csv",
      {pinst("a.wav", 1, "p.prd", 0.5, {1, 2, 3, 4}, {}), pinst("b.wav", 2, "p.prd", 0.25, {5, 6, 7, 8}, {})}));
  // Opening keeps the raw lines (header plus two rows), puts "Nr." before the header's columns,
  // and gives the rows 1-based captions. The header's " \"Constituents\"" becomes a plain
  // "Constituents" column, and a row without constituents gets an empty last field.
  ASSERT_TRUE(OPENSRLIST(ui, pisr("o.csv"), table));
  EXPECT_EQ(table.path, pisr("o.csv"));
  EXPECT_EQ(table.lines.size(), 3u);
  EXPECT_EQ(table.columns, (std::vector<std::string>{"Nr.", "Soundfile", "Channel", "Classifier", "Similarity",
                                                     "Left Smp", "Width Smp", "Top Hz", "Height Hz", "Constituents"}));
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[1].caption, "2");
  EXPECT_EQ(table.rows[1].fields, (std::vector<std::string>{"b.wav", "2", "p.prd", "0.25", "5", "6", "7", "8", ""}));
  EXPECT_EQ(countText(table), "Count = 2");
}

TEST_F(TablesFixture, CopiedTableQuotesEveryFieldAndReadsBackTheSame) {
  const TISQ parts{constituent(hit("a.wav", 1, "t.trm", 0.125, 10, 5, 900, 100), 0, 0),
                   constituent(hit("a.wav", 1, "u.trm", 0.5, 30, 5, 800, 100), 20, 3)};
  const TPISET hits{pinst("a.wav", 1, "s.prd", 0.375, {10, 25, 900, 200}, parts)};
  ASSERT_TRUE(ADDPISR2DB(st, "orig.csv", hits));
  AnnotationTable table;
  ASSERT_TRUE(OPENSRLIST(ui, pisr("orig.csv"), table));
  refreshed.clear();
  // The copy quotes every field, Similarity included, writes its header with no blank before
  // "Constituents", and asks for one refresh of kind 3.
  ASSERT_TRUE(SAVEDBTCOPY(st, pisr("copies/copy.csv"), table));
  EXPECT_EQ(refreshed, std::vector<int>{3});
  EXPECT_EQ(readFileBytes(pisr("copies/copy.csv")),
            "\"Soundfile\",\"Channel\",\"Classifier\",\"Similarity\",\"Left Smp\",\"Width Smp\",\"Top Hz\","
            "\"Height Hz\",\"Constituents\"\r\n"
            "\"a.wav\",\"1\",\"s.prd\",\"0.375\",\"10\",\"25\",\"900\",\"200\","
            "\"a.wav#1#t.trm#0.125#10#5#900#100#0#vm0#a.wav#1#u.trm#0.5#30#5#800#100#20#vm9#\"\r\n");

  TPISET orig, copy;
  EXTRACTPISRBYNAME(st, "orig.csv", orig);
  EXTRACTPISRBYNAME(st, "copies/copy.csv", copy);
  ASSERT_EQ(orig.size(), 1u);
  ASSERT_EQ(copy.size(), 1u);
  expectSameStored(copy[0], orig[0]);
  expectSameStored(copy[0], hits[0]);

  // The window's row reads to the same instance too.
  const auto fromRow = GETCURRENTPINSTANCE(table, 0);
  ASSERT_TRUE(fromRow);
  expectSameStored(*fromRow, hits[0]);
  EXPECT_FALSE(GETCURRENTPINSTANCE(table, 1));
}

// A list mixing terminal and predicate rows. Each extract returns one entry per list row: rows of
// the other kind come back as empty default instances in their place, so indices match the list.
// Rows that are read start from the initial instance, visible with NOM 1.
TEST_F(TablesFixture, ExtractFromTheListKeepsRowIndices) {
  const std::string path =
      tmp.write("mixed.csv", TISRROWHEADER() + "\r\n" + TISRROW(hit("a.wav", 1, "t.trm", 0.5, 1, 2, 3, 4)) + "\r\n" +
                                 PISRROW(pinst("a.wav", 1, "p.prd", 0.5, {5, 6, 7, 8}, {})) + "\r\n" +
                                 TISRROW(hit("b.wav", 2, "u.TRM", 0.25, 9, 10, 11, 12)) + "\r\n" +
                                 PISRROW(pinst("b.wav", 1, "q.prd", 0.5, {13, 14, 15, 16}, {})) + "\r\n");
  AnnotationTable table;
  ASSERT_TRUE(OPENSRLIST(ui, path, table));
  TISQ t;
  ASSERT_TRUE(EXTRACTTISR(ui, table, t));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].ICOO.T1, 1);
  EXPECT_TRUE(t[0].PCI.VISIBLE);  // rows of the list start from the initial instance
  EXPECT_EQ(t[0].PCI.NOM, 1);
  EXPECT_EQ(t[1].WAVE, "");
  EXPECT_EQ(t[1].ICOO, TICOO{});
  EXPECT_FALSE(t[1].PCI.VISIBLE);
  EXPECT_EQ(t[2].TRMNAME, "u.TRM");

  TPISET p;
  ASSERT_TRUE(EXTRACTPISR(ui, table, p));
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].PRDNAME, "");
  EXPECT_EQ(p[1].ICOO.T1, 5);
  EXPECT_EQ(p[2].ICOO, TICOO{});
  EXPECT_EQ(p[3].PRDNAME, "q.prd");

  // fields[4] is Left Smp, because fields leave out "Nr.". The non-integer start fails the whole
  // extract, clears t and raises one message naming row 3, counted from 1.
  table.rows[2].fields[4] = "1.5";  // not an integer start
  EXPECT_FALSE(EXTRACTTISR(ui, table, t));
  EXPECT_TRUE(t.empty());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("row 3"), std::string::npos) << ui.messages[0];
}

// A list of rows with the given Soundfile, Channel and Similarity fields.
AnnotationTable listOf(const std::vector<std::vector<std::string>>& rows) {
  AnnotationTable table;
  table.path = "/x/list.csv";
  table.columns = {"Nr.",      "Soundfile", "Channel", "Classifier", "Similarity",
                   "Left Smp", "Width Smp", "Top Hz",  "Height Hz"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    table.rows.push_back({std::to_string(i + 1), {r[0], r[1], r[2], r[3], r[4], "0", r[5], "0"}, false});
  }
  return table;
}

std::vector<std::string> captions(const AnnotationTable& t) {
  std::vector<std::string> c;
  for (const auto& r : t.rows) c.push_back(r.caption);
  return c;
}

// Column numbers count "Nr." as 0, so 4 is Similarity and 7 is Top Hz. Ascending Top Hz orders
// 900, 8000, 12000, that is rows 3, 1, 2. Clicking the same column again flips to descending, and
// a new column starts ascending.
TEST(AnnotationList, ColumnClicksSortAndFlip) {
  ScriptedUI ui;
  AnnotationTable table = listOf({{"b.wav", "9", "t.trm", "0.5", "20", "8000"},
                                  {"a.wav", "10", "t.trm", "0.25", "3", "12000"},
                                  {"c.wav", "2", "t.trm", "0.5", "100", "900"}});
  const struct {
    int column;
    bool descending;
    std::vector<std::string> order;
  } clicks[] = {
      {7, false, {"3", "1", "2"}},                               // Top Hz numerically, not as text
      {7, true, {"2", "1", "3"}},                                // the same column again flips
      {1, false, {"2", "1", "3"}},                               // another column starts ascending
      {2, false, {"2", "3", "1"}},                               // Channel as text: "10" < "2" < "9"
      {5, false, {"2", "1", "3"}},                               // Left Smp: 3 < 20 < 100
      {4, false, {"2", "1", "3"}},                               // Similarity; equal values keep their order
      {4, true, {"1", "3", "2"}},  {0, false, {"1", "2", "3"}},  // "Nr." as integers
  };
  for (const auto& c : clicks) {
    ASSERT_TRUE(SRLVCOLUMNCLICK(ui, table, c.column));
    EXPECT_EQ(table.sortColumn, c.column);
    EXPECT_EQ(table.sortDescending, c.descending) << c.column;
    EXPECT_EQ(captions(table), c.order) << c.column << (c.descending ? " desc" : " asc");
  }

  // Twelve rows in reverse are sorted by "Nr." as integers, so "9" lands before "10", where text
  // order would put "10" first.
  AnnotationTable many = listOf({});
  for (int i = 1; i <= 12; ++i) many.rows.push_back({std::to_string(i), {"w", "1", "t", "0", "0", "0", "0", "0"}});
  std::reverse(many.rows.begin(), many.rows.end());
  ASSERT_TRUE(SORTSRLV(ui, many, 0, false));
  EXPECT_EQ(many.rows[8].caption, "9");
  EXPECT_EQ(many.rows[9].caption, "10");

  // A Similarity that is not a number: the list stays as it was.
  table.rows[1].fields[3] = "n/a";
  const auto before = captions(table);
  // The Similarity "n/a" makes the sort fail with one message and leaves the row order as it was.
  EXPECT_FALSE(SORTSRLV(ui, table, 4, true));
  EXPECT_EQ(captions(table), before);
  EXPECT_EQ(ui.messages.size(), 1u);
  // A click that cannot sort keeps the sort it had.
  EXPECT_FALSE(SRLVCOLUMNCLICK(ui, table, 4));
  EXPECT_EQ(table.sortColumn, 0);
  EXPECT_FALSE(table.sortDescending);
  EXPECT_EQ(captions(table), before);
}

// Filter fields are Soundfile text, Classifier text, Similarity threshold and first n. Text is
// matched anywhere and in any case, and "*" or "" matches everything. Only similarities strictly
// above the threshold pass, so "0.2" drops row 1. First n limits the test to the first n list
// positions. Every filter clears the selection.
TEST(AnnotationList, FilterKeepsPassingRows) {
  const std::vector<std::vector<std::string>> rows{
      {"night\\a1.wav", "1", "chirp.trm", "0.2", "0", "0"}, {"night\\b2.wav", "1", "chirp.trm", "0.21", "0", "0"},
      {"a1x.wav", "1", "buzz.trm", "0.9", "0", "0"},        {"c.wav", "1", "buzz.trm", "0.5", "0", "0"},
      {"d.wav", "1", "chirp.trm", "0.3", "0", "0"},         {"e.wav", "1", "chirp.trm", "0.7", "0", "0"},
      {"f.wav", "1", "chirp.trm", "0.8", "0", "0"}};
  const struct {
    AnnotationFilter filter;
    std::vector<std::string> kept;
  } cases[] = {
      {{"*", "*", "0", "*"}, {"1", "2", "3", "4", "5", "6", "7"}},
      {{"", "", "", "*"}, {"1", "2", "3", "4", "5", "6", "7"}},
      {{"a1", "*", "0", "*"}, {"1", "3"}},
      {{"A1", "CHIRP", "0", "*"}, {"1"}},
      {{"*", "*", "0.2", "*"}, {"2", "3", "4", "5", "6", "7"}},
      {{"*", "buzz", "0.6", "*"}, {"3"}},
      {{"*", "*", "0", "3"}, {"1", "2", "3"}},
      {{"*", "chirp", "0", "3"}, {"1", "2"}},  // the count is over the list's positions, not the kept rows
      {{"nothing", "*", "0", "*"}, {}},
  };
  for (const auto& c : cases) {
    ScriptedUI ui;
    AnnotationTable table = listOf(rows);
    table.rows[3].selected = true;
    ASSERT_TRUE(APPLYFILTER(ui, table, c.filter));
    EXPECT_EQ(captions(table), c.kept) << c.filter.wavLike << "|" << c.filter.classLike << "|" << c.filter.simAbove
                                       << "|" << c.filter.firstN;
    for (const auto& r : table.rows) EXPECT_FALSE(r.selected);
  }

  // First n on a list sorted descending by Similarity keeps the n largest.
  ScriptedUI ui;
  AnnotationTable table = listOf(rows);
  ASSERT_TRUE(SORTSRLV(ui, table, 4, true));
  ASSERT_TRUE(APPLYFILTER(ui, table, {"*", "*", "0", "5"}));
  EXPECT_EQ(captions(table), (std::vector<std::string>{"3", "7", "6", "4", "5"}));
}

// RESETFILTER brings back every row that any filter removed since the table was opened, merged
// into the list's order (file order, or the current sort); rows deleted by hand stay gone, and the
// selection is cleared.
TEST(AnnotationList, ResetFilterBringsTheFilteredRowsBack) {
  const std::vector<std::vector<std::string>> rows{
      {"a.wav", "1", "chirp.trm", "0.2", "0", "0"}, {"b.wav", "1", "chirp.trm", "0.21", "0", "0"},
      {"c.wav", "1", "buzz.trm", "0.9", "0", "0"},  {"d.wav", "1", "buzz.trm", "0.5", "0", "0"},
      {"e.wav", "1", "chirp.trm", "0.3", "0", "0"}, {"f.wav", "1", "chirp.trm", "0.7", "0", "0"},
      {"g.wav", "1", "chirp.trm", "0.8", "0", "0"}};
  ScriptedUI ui;

  // Two filters one after the other and a row deleted by hand: the reset
  // brings back what both filters removed, in file order; the deleted row
  // stays deleted.
  AnnotationTable table = listOf(rows);
  // "chirp" drops rows 3 and 4, then "0.25" drops rows 1 and 2, leaving 5, 6, 7; row 6 is then
  // deleted by hand.
  ASSERT_TRUE(APPLYFILTER(ui, table, {"*", "chirp", "0", "*"}));
  ASSERT_TRUE(APPLYFILTER(ui, table, {"*", "*", "0.25", "*"}));
  ASSERT_EQ(captions(table), (std::vector<std::string>{"5", "6", "7"}));
  table.rows[1].selected = true;
  DELSELECTEDRECS(table);
  table.rows[0].selected = true;
  RESETFILTER(table);
  EXPECT_EQ(captions(table), (std::vector<std::string>{"1", "2", "3", "4", "5", "7"}));
  EXPECT_EQ(countText(table), "Count = 6");
  for (const auto& r : table.rows) EXPECT_FALSE(r.selected);
  RESETFILTER(table);  // nothing filtered: nothing changes
  EXPECT_EQ(captions(table), (std::vector<std::string>{"1", "2", "3", "4", "5", "7"}));

  // A list sorted descending by Similarity comes back in that order.
  AnnotationTable sorted = listOf(rows);
  ASSERT_TRUE(SRLVCOLUMNCLICK(ui, sorted, 4));
  ASSERT_TRUE(SRLVCOLUMNCLICK(ui, sorted, 4));
  ASSERT_TRUE(APPLYFILTER(ui, sorted, {"*", "*", "0", "2"}));
  ASSERT_EQ(captions(sorted), (std::vector<std::string>{"3", "7"}));
  RESETFILTER(sorted);
  // The two clicks sort descending by Similarity, the filter keeps the first two positions, 3 and
  // 7, and the reset returns the full descending order.
  EXPECT_EQ(captions(sorted), (std::vector<std::string>{"3", "7", "6", "4", "5", "2", "1"}));

  // The next table opens in file order (the sort column is kept for the
  // next click), and so its rows come back; closing it forgets its filtered
  // rows.
  INITDB(sorted);
  EXPECT_EQ(sorted.sortColumn, 4);
  sorted.rows = listOf(rows).rows;
  ASSERT_TRUE(APPLYFILTER(ui, sorted, {"nothing", "*", "0", "*"}));
  EXPECT_TRUE(sorted.rows.empty());
  RESETFILTER(sorted);
  EXPECT_EQ(captions(sorted), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
  ASSERT_TRUE(APPLYFILTER(ui, sorted, {"nothing", "*", "0", "*"}));
  INITDB(sorted);
  RESETFILTER(sorted);
  EXPECT_TRUE(sorted.rows.empty());
  EXPECT_TRUE(ui.messages.empty());
}

// Each of these filters fails with exactly one message and keeps both rows: a bad Similarity in a
// row that passes the text tests, a First n that is not a number, a threshold of ".", and a
// Soundfile pattern of nine stars.
TEST(AnnotationList, FilterErrorsLeaveTheListAlone) {
  const struct {
    AnnotationFilter filter;
    int badRow;  // row whose Similarity is made unreadable, -1 for none
  } cases[] = {
      {{"*", "*", "0", "*"}, 1},    // a passing row with a bad Similarity
      {{"*", "*", "0.", "x"}, -1},  // First n not a number
      {{"*", "*", ".", "*"}, -1},   // Distance not a number
      {{"*********", "*", "0", "*"}, -1},
  };
  for (const auto& c : cases) {
    ScriptedUI ui;
    AnnotationTable table =
        listOf({{"a.wav", "1", "t.trm", "0.5", "0", "0"}, {"b.wav", "1", "t.trm", "0.1", "0", "0"}});
    if (c.badRow >= 0) table.rows[static_cast<std::size_t>(c.badRow)].fields[3] = "?";
    EXPECT_FALSE(APPLYFILTER(ui, table, c.filter)) << c.filter.wavLike << "|" << c.filter.firstN;
    EXPECT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(ui.messages.size(), 1u);
  }
  // A bad Similarity in a row the Soundfile test already removed is never read.
  ScriptedUI ui;
  AnnotationTable table = listOf({{"a.wav", "1", "t.trm", "0.5", "0", "0"}, {"b.wav", "1", "t.trm", "?", "0", "0"}});
  EXPECT_TRUE(APPLYFILTER(ui, table, {"a.", "*", "0", "*"}));
  EXPECT_EQ(captions(table), std::vector<std::string>{"1"});
}

// With nothing selected nothing is removed. Removing the selected rows 1 and 3 leaves row 2, and
// the count text follows the remaining rows.
TEST(AnnotationList, DeleteRemovesOnlySelectedRows) {
  AnnotationTable table =
      listOf({{"a", "1", "t", "0", "0", "0"}, {"b", "1", "t", "0", "0", "0"}, {"c", "1", "t", "0", "0", "0"}});
  DELSELECTEDRECS(table);
  EXPECT_EQ(countText(table), "Count = 3");
  table.rows[0].selected = table.rows[2].selected = true;
  DELSELECTEDRECS(table);
  EXPECT_EQ(captions(table), std::vector<std::string>{"2"});
  EXPECT_EQ(countText(table), "Count = 1");
}

}  // namespace
