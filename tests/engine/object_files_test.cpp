/*
 * Exercises the binary readers and writers of visualization (.vis), terminal (.trm) and predicate
 * (.prd) files in a temporary project. The fixture points the three folder paths in st.GPR into
 * the temporary folder before each test. The ScriptedUI collects every message the code under test
 * shows, so tests can demand silence or one exact message. Files are made either by the writers
 * from records such as validTerminal and validPredicate, or byte by byte with le::put at fixed
 * offsets, then read back and compared. Covered are sizes, offsets, name truncation, confinement
 * of names to their folder, extension recognition and the checks that turn damaged records into
 * read errors.
 */
#include "files/object_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/le.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"

namespace stridula {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedUI;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// A project whose folders live in a temporary folder: <tmp>/P/Visualizations/ ...
struct ObjectFilesTest : ::testing::Test {
  TempDir tmp;
  // Declared before st, which is built from it; members are constructed in declaration order.
  ScriptedUI ui;
  AppState st{ui};
  std::string cueDir, modDir, predDir;

  // The folder strings end in '/' so names can be appended directly. The folders themselves are
  // not created here, which lets a later test check that a refused write made none.
  void SetUp() override {
    cueDir = tmp.dir() + "P/Visualizations/";
    modDir = tmp.dir() + "P/Terminals/";
    predDir = tmp.dir() + "P/Predicates/";
    st.GPR.CUEDIR = cueDir;
    st.GPR.MODDIR = modDir;
    st.GPR.PREDDIR = predDir;
  }
  // Creates missing parent folders and truncates, so a case can overwrite a longer file left by an
  // earlier case.
  void writeFile(const std::string& path, const Bytes& b) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
};

std::uintmax_t sizeOf(const std::string& path) { return fs::file_size(path); }

// Sets CCH and SIM too, which the read-back tests expect to come back as 0 from a predicate file.
TTINST instance(const std::string& wave, const std::string& trm, std::int32_t t1) {
  TTINST i;
  i.WAVE = wave;
  i.TRMNAME = trm;
  i.CCH = 2;
  i.SIM = 0.75;
  // TICOO fields in order T1, DT, FTOP, DF, as the byte-level predicate test lays them out.
  i.ICOO = TICOO{t1, 400, 5000.5, 1200.25};
  i.PCI.ID = "1";
  i.PCI.OP = 'N';
  i.PCI.VMODE = 2;
  i.PCI.TRELATIVE = t1 / 2;
  return i;
}

// A terminal of a 640 x 300 picture of 256 bins, as the application makes one.
TTERMINAL validTerminal() {
  TTERMINAL t;
  t.CH.ROOT = "x.wav";
  t.CH.SCRX = 640;
  t.CH.SCRY = 300;
  t.CH.DT = 64000;
  t.CH.SDT = 100;
  t.CH.MODE = "DFT";
  t.CH.DFTWW = t.CH.BWW = 512;
  t.CH.IWW = 64;
  t.CH.BMAX = 256;
  t.CH.GAIN = t.CH.CSC = 1;
  t.CH.LILO = 3;
  t.CH.WF = 5;
  t.CH.WH.SPS = 44100;
  t.CH.WH.NOC = 1;
  t.CH.WH.BPS = 16;
  t.CH.WH.FMAX = 22050;
  TMH& mh = t.MH;
  mh.NOM = 1;
  // Each region's width is one less than right minus left: SW = 100 − 10 − 1 = 89 and MW = 90 − 20
  // − 1 = 69. The validation test's "MW 70 does not match the borders" relies on this.
  mh.SL = 10, mh.SR = 100, mh.SB = 5, mh.ST = 200;
  mh.ML = 20, mh.MR = 90, mh.MB = 10, mh.MT = 150;
  mh.SW = 89, mh.SH = 194, mh.MW = 69, mh.MH = 139;
  mh.THP = 1, mh.THN = 0.5, mh.XINC = mh.YINC = 1, mh.XRADIUS = mh.YRADIUS = 2, mh.SMOOTH = 3;
  // X stays at 69 and below here; the validation test moves one point to X 71 to get an
  // out-of-range error.
  t.PPA = {{1, 20, 2.0}, {69, 140, 3.0}};
  t.NPA = {{2, 21, 0.1}};
  return t;
}

// The three constituents form a chain a@0 → b@1000 → c@2000 through PARENT, and NOK is 3 to match.
// The tree checks are spoiled starting from this base.
TPREDICATE validPredicate() {
  TPREDICATE p;
  p.CH = validTerminal().CH;
  p.PH = TPH{3, 1, 0.25, 0};
  p.ICOO = TICOO{0, 3000, 8000, 4000};
  p.PISQ = {instance("a.wav", "T\\a.trm", 0), instance("a.wav", "T\\b.trm", 1000), instance("a.wav", "T\\c.trm", 2000)};
  p.PISQ[0].PCI.ID = "a@0";
  p.PISQ[1].PCI.ID = "b@1000";
  p.PISQ[1].PCI.PARENT = "a@0";
  p.PISQ[2].PCI.ID = "c@2000";
  p.PISQ[2].PCI.PARENT = "b@1000";
  return p;
}

// Sizes are fixed. A visualization is 480 bytes. A terminal is a 632-byte header plus 16 bytes per
// point across the three lists, so 2 + 1 + 3 = 6 points give 728. A predicate is a 528-byte header
// plus 1066 bytes per constituent, so two give 2660.
TEST_F(ObjectFilesTest, FileSizesFollowTheCounts) {
  TCH ch;
  ASSERT_TRUE(WRITECUE(st, "a.vis", ch));
  EXPECT_EQ(sizeOf(cueDir + "a.vis"), 480u);

  TTERMINAL empty;
  ASSERT_TRUE(WRITETERMINAL(st, "empty.trm", empty));
  EXPECT_EQ(sizeOf(modDir + "empty.trm"), 632u);

  TTERMINAL t;
  t.PPA.resize(2);
  t.NPA.resize(1);
  t.YPA.resize(3);
  ASSERT_TRUE(WRITETERMINAL(st, "six.trm", t));
  EXPECT_EQ(sizeOf(modDir + "six.trm"), 632u + 16u * 6);

  TPREDICATE p;
  ASSERT_TRUE(WRITEPREDICATE(st, "empty.prd", p));
  EXPECT_EQ(sizeOf(predDir + "empty.prd"), 528u);
  p.PISQ = {instance("a.wav", "t.trm", 1), instance("b.wav", "u.trm", 2)};
  p.PH.NOK = 2;
  ASSERT_TRUE(WRITEPREDICATE(st, "two.prd", p));
  EXPECT_EQ(sizeOf(predDir + "two.prd"), 528u + 2 * 1066u);
  EXPECT_TRUE(ui.messages.empty());
}

// Files built byte by byte at the documented offsets, without the writers.
TEST_F(ObjectFilesTest, ReadsATerminalBuiltAtTheDocumentedOffsets) {
  // The TCH record fills bytes 0 to 479, the TMH header follows at 480, and points start at 632,
  // each as int32 X, int32 Y and a double Z. Strings are a length byte followed by the characters,
  // as ROOT at 0 and MODE at 304.
  Bytes b(632 + 16 * 3, 0);
  b[0] = 5;
  std::memcpy(&b[1], "x.wav", 5);
  le::put<std::int32_t>(b, 256, 640);  // SCRX
  b[304] = 3;                          // MODE
  std::memcpy(&b[305], "TEA", 3);
  le::put<std::int32_t>(b, 380, 64);     // BMAX
  le::put<std::int32_t>(b, 476, 2);      // CCH
  le::put<std::int32_t>(b, 480 + 0, 4);  // NOM
  // S: columns 10 .. 30, bins 0 .. 50; M: columns 17 .. 22, bins 5 .. 40.
  const std::int32_t borders[][2] = {{4, 19}, {8, 49},  {12, 50}, {16, 10}, {20, 30}, {24, 0},
                                     {28, 4}, {32, 34}, {36, 17}, {40, 40}, {44, 22}, {48, 5}};
  // Each pair is an offset inside the header and its value; ML is checked at offset 36 (17) and MH
  // at offset 32 (34) afterwards.
  for (const auto& [at, v] : borders) le::put<std::int32_t>(b, 480 + at, v);
  // Counts 2, 0 and 1 split the three stored points in order: the first two go to PPA, none to NPA
  // and the third to YPA.
  le::put<std::int32_t>(b, 480 + 80, 2);  // PP
  le::put<std::int32_t>(b, 480 + 84, 0);  // NP
  le::put<std::int32_t>(b, 480 + 88, 1);  // YP
  le::put<double>(b, 480 + 128, 0.375);   // PRCTH
  le::put<double>(b, 480 + 144, -2.5);    // DY
  const TPF points[] = {{1, 10, 0.5}, {2, 20, 1.5}, {3, 30, 2.5}};
  for (std::size_t k = 0; k < 3; ++k) {
    le::put<std::int32_t>(b, 632 + 16 * k, points[k].X);
    le::put<std::int32_t>(b, 632 + 16 * k + 4, points[k].Y);
    le::put<double>(b, 632 + 16 * k + 8, points[k].Z);
  }
  writeFile(modDir + "Crickets/chirp.trm", b);

  TTERMINAL t;
  // The name uses a backslash while the file lies at Crickets/chirp.trm, so the reader maps
  // backslashes to folder separators, and NAME keeps the name as given.
  ASSERT_TRUE(READTERMINAL(st, "Crickets\\chirp.trm", "FLC", t));
  EXPECT_EQ(t.NAME, "Crickets\\chirp.trm");
  EXPECT_EQ(t.CH.ROOT.str(), "x.wav");
  EXPECT_EQ(t.CH.SCRX, 640);
  EXPECT_EQ(t.CH.MODE.str(), "TEA");
  EXPECT_EQ(t.CH.CCH, 2);
  EXPECT_EQ(t.MH.NOM, 4);
  EXPECT_EQ(t.MH.ML, 17);
  EXPECT_EQ(t.MH.MH, 34);
  EXPECT_EQ(t.MH.PRCTH, 0.375);
  EXPECT_EQ(t.MH.DY, -2.5);
  EXPECT_EQ(t.PPA, (TPA{points[0], points[1]}));
  EXPECT_TRUE(t.NPA.empty());
  EXPECT_EQ(t.YPA, (TPA{points[2]}));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ObjectFilesTest, ReadsAPredicateBuiltAtTheDocumentedOffsets) {
  // The TCH record again fills bytes 0 to 479, and the header from 480 to 527 holds NOK, NOM,
  // PTTOL, ITOL and ICOO. Each 1066-byte constituent holds WAVE (length byte at 0), TRMNAME
  // (length byte at 255), its ICOO from 510 and its PCI block from 534.
  Bytes b(528 + 1066 * 2, 0);
  le::put<std::int32_t>(b, 256, 800);   // TCH.SCRX
  le::put<std::int32_t>(b, 480, 2);     // NOK
  le::put<std::int32_t>(b, 484, 3);     // NOM
  le::put<double>(b, 488, 0.25);        // PTTOL
  le::put<std::int32_t>(b, 496, 1);     // ITOL
  le::put<std::int32_t>(b, 504, 1000);  // ICOO.T1
  le::put<std::int32_t>(b, 508, 2000);  // ICOO.DT
  le::put<double>(b, 512, 8000.0);      // ICOO.FTOP
  le::put<double>(b, 520, 3000.0);      // ICOO.DF
  for (std::size_t k = 0; k < 2; ++k) {
    const std::size_t e = 528 + 1066 * k;
    const std::string wave = "w" + std::to_string(k) + ".wav";
    const std::string trm = "T\\t" + std::to_string(k) + ".trm";
    b[e] = static_cast<std::uint8_t>(wave.size());
    std::memcpy(&b[e + 1], wave.data(), wave.size());
    b[e + 255] = static_cast<std::uint8_t>(trm.size());
    std::memcpy(&b[e + 256], trm.data(), trm.size());
    le::put<std::int32_t>(b, e + 510, 100 + static_cast<std::int32_t>(k));  // ICOO.T1
    le::put<double>(b, e + 518, 4000.5);                                    // ICOO.FTOP
    b[e + 534] = 1;                                                         // PCI.ID
    b[e + 535] = static_cast<char>('1' + k);
    le::put<std::int32_t>(b, e + 534 + 512, 1);   // PCI.VMODE
    b[e + 534 + 520] = 1;                         // PCI.VISIBLE
    b[e + 534 + 521] = 'N';                       // PCI.OP
    le::put<std::int32_t>(b, e + 534 + 528, -7);  // PCI.TRELATIVE
  }
  writeFile(predDir + "song.prd", b);

  TPREDICATE p;
  ASSERT_TRUE(READPREDICATE(st, "song.prd", p));
  EXPECT_EQ(p.NAME, "song.prd");
  EXPECT_EQ(p.CH.SCRX, 800);
  EXPECT_EQ(p.PH.NOK, 2);
  EXPECT_EQ(p.PH.NOM, 3);
  EXPECT_EQ(p.PH.PTTOL, 0.25);
  EXPECT_EQ(p.PH.ITOL, 1);
  EXPECT_EQ(p.ICOO, (TICOO{1000, 2000, 8000.0, 3000.0}));
  ASSERT_EQ(p.PISQ.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    const TTINST& i = p.PISQ[k];
    EXPECT_EQ(i.WAVE, "w" + std::to_string(k) + ".wav");
    EXPECT_EQ(i.TRMNAME, "T\\t" + std::to_string(k) + ".trm");
    EXPECT_EQ(i.ICOO.T1, 100 + static_cast<std::int32_t>(k));
    EXPECT_EQ(i.ICOO.FTOP, 4000.5);
    EXPECT_EQ(i.PCI.ID.str(), std::string(1, static_cast<char>('1' + k)));
    EXPECT_EQ(i.PCI.VMODE, 1);
    EXPECT_TRUE(i.PCI.VISIBLE);
    EXPECT_EQ(i.PCI.OP, 'N');
    EXPECT_EQ(i.PCI.TRELATIVE, -7);
    EXPECT_EQ(i.CCH, 0);  // not stored
    EXPECT_EQ(i.SIM, 0);
  }
}

TEST_F(ObjectFilesTest, PredicateRoundTripCutsLongNamesTo254) {
  TPREDICATE p;
  p.CH.ROOT = "a.wav";
  p.PH = TPH{2, 1, 0.5, 0};
  p.ICOO = TICOO{5, 6, 7, 8};
  // A name slot is 255 bytes, a length byte and 254 characters, so a 255-character name keeps only
  // 254 on reading.
  const std::string longWave(255, 'w');
  const std::string longTrm = std::string(250, 't') + "x.trm";
  p.PISQ = {instance(longWave, longTrm, 10), instance("short.wav", "s.trm", 20)};
  p.PISQ[1].PCI.ID = "2";
  p.TIL.push_back(std::make_shared<TTERMINAL>());
  ASSERT_TRUE(WRITEPREDICATE(st, "p.prd", p));

  TPREDICATE back;
  ASSERT_TRUE(READPREDICATE(st, "p.prd", back));
  ASSERT_EQ(back.PISQ.size(), 2u);
  EXPECT_EQ(back.PISQ[0].WAVE, longWave.substr(0, 254));
  EXPECT_EQ(back.PISQ[0].TRMNAME, longTrm.substr(0, 254));
  EXPECT_EQ(back.PISQ[1].WAVE, "short.wav");
  EXPECT_EQ(back.PISQ[1].TRMNAME, "s.trm");
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(back.PISQ[k].ICOO, p.PISQ[k].ICOO);
    EXPECT_EQ(back.PISQ[k].PCI.OP, 'N');
    EXPECT_EQ(back.PISQ[k].PCI.TRELATIVE, p.PISQ[k].PCI.TRELATIVE);
    EXPECT_EQ(back.PISQ[k].CCH, 0);
    EXPECT_EQ(back.PISQ[k].SIM, 0);
  }
  EXPECT_EQ(back.ICOO, p.ICOO);
  EXPECT_EQ(back.CH.ROOT.str(), "a.wav");

  // The length byte of the 255-character name is stored as it was.
  const std::string bytes = testing::readFileBytes(predDir + "p.prd");
  // Byte 528 is the first constituent's WAVE length byte.
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[528]), 255);
}

// The writer sets PP, NP and YP in the passed record from the list sizes, overriding the 9 and 5
// given, and stores them at header offsets 80, 84 and 88.
TEST_F(ObjectFilesTest, TerminalRoundTripStoresTheListLengths) {
  TTERMINAL t = validTerminal();
  t.CH.MODE = "DFT";
  t.MH.NOM = 1;
  t.MH.PP = 9;  // disagrees with the list
  t.MH.NP = 0;
  t.MH.YP = 5;
  t.PPA = {{0, 1, 0.5}, {1, 2, 1.5}};
  t.NPA = {{2, 3, -1}};
  ASSERT_TRUE(WRITETERMINAL(st, "t.trm", t));
  EXPECT_EQ(t.MH.PP, 2);
  EXPECT_EQ(t.MH.NP, 1);
  EXPECT_EQ(t.MH.YP, 0);

  const std::string bytes = testing::readFileBytes(modDir + "t.trm");
  const Bytes raw(bytes.begin(), bytes.end());
  EXPECT_EQ(le::get<std::int32_t>(raw, 480 + 80), 2);
  EXPECT_EQ(le::get<std::int32_t>(raw, 480 + 84), 1);
  EXPECT_EQ(le::get<std::int32_t>(raw, 480 + 88), 0);

  TTERMINAL back;
  // The reader replaces each list rather than appending, so this point is gone after reading a YP
  // of 0.
  back.YPA = {{9, 9, 9}};  // stale content is replaced
  ASSERT_TRUE(READTERMINAL(st, "t.trm", "FLC", back));
  EXPECT_EQ(back.PPA, t.PPA);
  EXPECT_EQ(back.NPA, t.NPA);
  EXPECT_TRUE(back.YPA.empty());
  EXPECT_EQ(back.CH.MODE.str(), "DFT");
}

// Each writer takes either separator, creates missing sub-folders, and sets st.GUPDATE only when
// the file did not exist before. A second write of the same name leaves it false.
TEST_F(ObjectFilesTest, WritersCreateSubFoldersAndFlagOnlyNewFiles) {
  TTERMINAL t;
  TPREDICATE p;
  TCH ch;
  struct Case {
    const char* name;
    std::function<bool()> write;
    std::string path;
  };
  // The visualization case uses a forward slash and the others backslashes, so both separators are
  // covered.
  const Case cases[] = {
      {"terminal", [&] { return WRITETERMINAL(st, "A\\B.trm", t); }, modDir + "A/B.trm"},
      {"predicate", [&] { return WRITEPREDICATE(st, "A\\B\\C.prd", p); }, predDir + "A/B/C.prd"},
      {"visualization", [&] { return WRITECUE(st, "A/B.vis", ch); }, cueDir + "A/B.vis"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before each write so that only that write can have set it.
    st.GUPDATE = false;
    ASSERT_TRUE(c.write());
    EXPECT_TRUE(fs::is_regular_file(c.path));
    EXPECT_TRUE(st.GUPDATE) << "new file";
    st.GUPDATE = false;
    ASSERT_TRUE(c.write());
    EXPECT_FALSE(st.GUPDATE) << "overwritten file";
  }
  EXPECT_TRUE(ui.messages.empty());
}

// Parent-folder steps, absolute paths and the empty name are each refused with exactly one "Name
// not valid: " message. modDir, which the fixture never creates, must still be absent afterwards.
TEST_F(ObjectFilesTest, WritersRefuseNamesOutsideTheirFolder) {
  TTERMINAL t;
  TPREDICATE p;
  TCH ch;
  // "A\\..\\..\\x.trm" first enters A and only its second step leaves the folder.
  const std::string names[] = {"..\\x.trm", "../x.trm", "A\\..\\..\\x.trm", "/abs.trm", ""};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    ui.messages.clear();
    EXPECT_FALSE(WRITETERMINAL(st, name, t));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Name not valid: " + name});
  }
  ui.messages.clear();
  EXPECT_FALSE(WRITEPREDICATE(st, "..\\x.prd", p));
  EXPECT_FALSE(WRITECUE(st, "../x.vis", ch));
  EXPECT_EQ(ui.messages.size(), 2u);

  EXPECT_FALSE(fs::exists(tmp.dir() + "P/x.trm"));
  EXPECT_FALSE(fs::exists(tmp.dir() + "x.trm"));
  EXPECT_FALSE(fs::exists(tmp.dir() + "P/x.prd"));
  EXPECT_FALSE(fs::exists(tmp.dir() + "P/x.vis"));
  EXPECT_FALSE(fs::exists("/abs.trm"));
  EXPECT_FALSE(fs::exists(modDir)) << "nothing at all was written";
  EXPECT_FALSE(st.GUPDATE);
}

// A missing file, or a name without the reader's extension, returns false with no message and
// leaves NAME empty. Only a name that leaves its folder is reported.
TEST_F(ObjectFilesTest, MissingFilesAndWrongExtensionsAreSilentlyFalse) {
  TTERMINAL t;
  TPREDICATE p;
  TCUE cue;
  writeFile(modDir + "t.dat", Bytes(632, 0));
  // Right folder, wrong extension: p.trm in the predicate folder is still refused by
  // READPREDICATE.
  writeFile(predDir + "p.trm", Bytes(528, 0));
  EXPECT_FALSE(READTERMINAL(st, "missing.trm", "FLC", t));
  EXPECT_FALSE(READTERMINAL(st, "t.dat", "FLC", t));
  EXPECT_FALSE(READPREDICATE(st, "missing.prd", p));
  EXPECT_FALSE(READPREDICATE(st, "p.trm", p));
  EXPECT_FALSE(READCUE(st, "missing.vis", cue));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(t.NAME.empty());
  EXPECT_TRUE(p.NAME.empty());

  // A name that leaves its folder is refused before anything is opened.
  writeFile(tmp.dir() + "P/outside.trm", Bytes(632, 0));
  EXPECT_FALSE(READTERMINAL(st, "..\\outside.trm", "FLC", t));
  EXPECT_FALSE(READCUE(st, "/etc/x.vis", cue));
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Name not valid: ..\\outside.trm", "Name not valid: /etc/x.vis"}));
  ui.messages.clear();

  // The extension comparison is lower-cased.
  TTERMINAL up = validTerminal();
  // Written and read with an upper-case .TRM, which is accepted as a terminal.
  ASSERT_TRUE(WRITETERMINAL(st, "UP.TRM", up));
  EXPECT_TRUE(READTERMINAL(st, "UP.TRM", "FLC", t));
}

// The kind comes from the final extension only, compared in lower case. "d.prdp" and "x.vis.bak"
// are no kind, and in "dir.trm\\file" the .trm belongs to a folder.
TEST(ObjectFileKinds, RecognisedByLowerCasedExtension) {
  struct Case {
    const char* path;
    bool cue, terminal, predicate;
  };
  const Case cases[] = {
      {"a.vis", true, false, false},          {"A\\B.VIS", true, false, false},   {"c.trm", false, true, false},
      {"c.Trm", false, true, false},          {"d.prd", false, false, true},      {"d.prdp", false, false, false},
      {"e.trmp", false, false, false},        {"x.vis.bak", false, false, false}, {"noext", false, false, false},
      {"dir.trm\\file", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FILEISCUE(c.path), c.cue);
    EXPECT_EQ(FILEISTERMINAL(c.path), c.terminal);
    EXPECT_EQ(FILEISPREDICATE(c.path), c.predicate);
  }
}

// Files whose length does not hold the header and the counts they announce:
// "fre", false, the object untouched and no allocation sized from the count.
TEST_F(ObjectFilesTest, FilesShorterThanTheirCountsAreReadErrors) {
  const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // Makes a zero-filled terminal of the given size, placing the three counts only when the buffer
  // holds the full 632-byte header.
  auto terminal = [](std::size_t size, std::int32_t pp, std::int32_t np, std::int32_t yp) {
    Bytes b(size, 0);
    if (size >= 632) {
      le::put<std::int32_t>(b, 480 + 80, pp);
      le::put<std::int32_t>(b, 480 + 84, np);
      le::put<std::int32_t>(b, 480 + 88, yp);
    }
    return b;
  };
  auto predicate = [](std::size_t size, std::int32_t nok) {
    Bytes b(size, 0);
    if (size >= 528) le::put<std::int32_t>(b, 480, nok);
    return b;
  };
  struct Case {
    const char* what;
    std::string name;
    Bytes bytes;
  };
  // Counts of 1, 1 and 1 need 632 + 3 × 16 = 680 bytes, but that file has 664. Three counts of
  // 2147483647 add up past the int32 range. NOK 2 needs 528 + 2 × 1066 = 2660 bytes against 1594.
  // NOK 2147483647 would stand for about 2.3e12 bytes.
  const Case cases[] = {
      {"visualization of 479 bytes", "v.vis", Bytes(479, 0)},
      {"terminal of 631 bytes", "t.trm", Bytes(631, 0)},
      {"terminal missing its last point", "t.trm", terminal(632 + 16 * 2, 1, 1, 1)},
      {"terminal with a negative count", "t.trm", terminal(632 + 16, 2, -1, 0)},
      {"terminal whose counts overflow 32 bits", "t.trm", terminal(632, kMax, kMax, kMax)},
      {"predicate of 527 bytes", "p.prd", Bytes(527, 0)},
      {"predicate missing an entry", "p.prd", predicate(528 + 1066, 2)},
      {"predicate with a negative count", "p.prd", predicate(600, -1)},
      {"predicate announcing 2^31-1 entries", "p.prd", predicate(600, kMax)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.messages.clear();
    const std::string ext = fs::path(c.name).extension().string();
    // The folder follows the extension, since each reader looks only in its own folder.
    const std::string& dir = ext == ".vis" ? cueDir : ext == ".trm" ? modDir : predDir;
    writeFile(dir + c.name, c.bytes);
    bool ok = true;
    if (ext == ".vis") {
      TCUE cue;
      cue.NAME = "before";
      ok = READCUE(st, c.name, cue);
      EXPECT_EQ(cue.NAME, "before");
    } else if (ext == ".trm") {
      TTERMINAL t;
      t.NAME = "before";
      t.PPA = {{1, 1, 1}};
      // PPA is pre-filled with one point so that a partial read would show as a changed size.
      ok = READTERMINAL(st, c.name, "FLC", t);
      EXPECT_EQ(t.NAME, "before");
      EXPECT_EQ(t.PPA.size(), 1u);
      // MH.PP stays at its default 0, so no header field reaches the record when the read fails.
      EXPECT_EQ(t.MH.PP, 0);
    } else {
      TPREDICATE p;
      p.NAME = "before";
      ok = READPREDICATE(st, c.name, p);
      EXPECT_EQ(p.NAME, "before");
      EXPECT_TRUE(p.PISQ.empty());
      EXPECT_EQ(p.PH.NOK, 0);
    }
    EXPECT_FALSE(ok);
    ASSERT_EQ(ui.messages.size(), 1u);
    // rfind from position 0 checks only that the message starts with the prefix; the reason after
    // it differs per case.
    EXPECT_EQ(ui.messages[0].rfind("File read error! " + c.name + ": ", 0), 0u) << ui.messages[0];
  }
}

// Records whose fields would size work beyond what the application makes, or
// whose tree is not a tree: "File read error! NAME: what", false, and the
// object as it was. The writers store such records unchecked, as a damaged or
// hostile file would hold them.
TEST_F(ObjectFilesTest, RecordsOutsideTheLimitsAreReadErrors) {
  const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct TerminalCase {
    const char* problem;
    std::function<void(TTERMINAL&)> spoil;
  };
  // Borders are checked against the picture: SCRX is 640, so SR 641 lies outside it.
  const TerminalCase terminals[] = {
      {"SCRX 2147483647 out of range", [&](TTERMINAL& t) { t.CH.SCRX = kMax; }},
      {"SCRY -1 out of range", [](TTERMINAL& t) { t.CH.SCRY = -1; }},
      {"BMAX 2147483647 out of range", [&](TTERMINAL& t) { t.CH.BMAX = kMax; }},
      {"SDT nan not a finite number", [&](TTERMINAL& t) { t.CH.SDT = nan; }},
      {"WF 9 out of range", [](TTERMINAL& t) { t.CH.WF = 9; }},
      {"ECP.RED2 2147483647 out of range", [&](TTERMINAL& t) { t.CH.ECP.RED2 = kMax; }},
      {"SMOOTH 2147483647 out of range", [&](TTERMINAL& t) { t.MH.SMOOTH = kMax; }},
      {"XRADIUS -1 out of range", [](TTERMINAL& t) { t.MH.XRADIUS = -1; }},
      {"THP inf not a finite number", [](TTERMINAL& t) { t.MH.THP = std::numeric_limits<double>::infinity(); }},
      {"ML -2147483648 out of range", [](TTERMINAL& t) { t.MH.ML = std::numeric_limits<std::int32_t>::min(); }},
      {"ST 2147483647 out of range", [&](TTERMINAL& t) { t.MH.ST = kMax; }},
      {"MB 2147483647 out of range", [&](TTERMINAL& t) { t.MH.MB = kMax; }},
      {"SR 641 out of range", [](TTERMINAL& t) { t.MH.SR = 641; }},
      {"MW 70 does not match the borders", [](TTERMINAL& t) { t.MH.MW = 70; }},
      {"model matrix 131072 x 65537 too large",
       [](TTERMINAL& t) {
         // Neither value alone is reported; the error names the matrix of 131072 columns by BMAX +
         // 1 = 65537 bins, about 8.6e9 cells.
         t.CH.SCRX = 1 << 17;
         t.CH.BMAX = 1 << 16;
       }},
      {"PP X 71 out of range", [](TTERMINAL& t) { t.PPA[0].X = 71; }},
      {"NP Y 2147483647 out of range", [&](TTERMINAL& t) { t.NPA[0].Y = kMax; }},
      {"PP Z nan not a finite number", [&](TTERMINAL& t) { t.PPA[1].Z = nan; }},
  };
  // Writing and reading the good file first gives back, a record from a successful read, for each
  // case to start from.
  TTERMINAL good = validTerminal();
  ASSERT_TRUE(WRITETERMINAL(st, "good.trm", good));
  TTERMINAL back;
  ASSERT_TRUE(READTERMINAL(st, "good.trm", "FLC", back));
  for (const auto& c : terminals) {
    SCOPED_TRACE(c.problem);
    ui.messages.clear();
    TTERMINAL bad = validTerminal();
    c.spoil(bad);
    ASSERT_TRUE(WRITETERMINAL(st, "bad.trm", bad));
    // A fresh copy per case, so any change made by a failed read shows against back.
    TTERMINAL t = back;
    EXPECT_FALSE(READTERMINAL(st, "bad.trm", "FLC", t));
    EXPECT_EQ(ui.messages, std::vector<std::string>{std::string("File read error! bad.trm: ") + c.problem});
    EXPECT_EQ(t.NAME, "good.trm");
    EXPECT_EQ(t.PPA, back.PPA);
  }

  struct PredicateCase {
    const char* problem;
    std::function<void(TPREDICATE&)> spoil;
  };
  // Messages count constituents from 1, so PISQ[1] is "constituent 2". One cycle case makes a@0 →
  // c@2000 → b@1000 → a@0 a loop, and the next makes a@0 its own parent.
  const PredicateCase predicates[] = {
      {"PTTOL nan not a finite number", [&](TPREDICATE& p) { p.PH.PTTOL = nan; }},
      {"PTTOL -1 out of range", [](TPREDICATE& p) { p.PH.PTTOL = -1; }},
      {"constituent 2 T1 -2147483648 out of range",
       [](TPREDICATE& p) { p.PISQ[1].ICOO.T1 = std::numeric_limits<std::int32_t>::min(); }},
      {"constituent 3 FTOP nan not a finite number", [&](TPREDICATE& p) { p.PISQ[2].ICOO.FTOP = nan; }},
      {"constituent 2 has no ID", [](TPREDICATE& p) { p.PISQ[1].PCI.ID = ""; }},
      {"ID \"a@0\" is used twice", [](TPREDICATE& p) { p.PISQ[2].PCI.ID = "a@0"; }},
      {"PARENT \"x@5\" of \"c@2000\" is missing", [](TPREDICATE& p) { p.PISQ[2].PCI.PARENT = "x@5"; }},
      {"the tree above \"a@0\" is a cycle or deeper than 64", [](TPREDICATE& p) { p.PISQ[0].PCI.PARENT = "c@2000"; }},
      {"the tree above \"a@0\" is a cycle or deeper than 64", [](TPREDICATE& p) { p.PISQ[0].PCI.PARENT = "a@0"; }},
      {"the tree above \"k65\" is a cycle or deeper than 64",
       [](TPREDICATE& p) {
         // A chain of 66 constituents: the last lies 65 levels below the root.
         p.PISQ.resize(66, p.PISQ[0]);
         // Each constituent is parented to the one before it, with k0 as the root. That puts k65
         // 65 levels down, one more than the 64 in the message.
         for (std::size_t k = 0; k < p.PISQ.size(); ++k) {
           p.PISQ[k].PCI.ID = "k" + std::to_string(k);
           p.PISQ[k].PCI.PARENT = k == 0 ? "" : "k" + std::to_string(k - 1);
         }
         // Keeps NOK equal to the 66 entries, so only the depth is wrong.
         p.PH.NOK = 66;
       }},
      {"recording \"..\\..\\outside.wav\" leaves its folder",
       [](TPREDICATE& p) { p.PISQ[1].WAVE = "..\\..\\outside.wav"; }},
      {"terminal \"/etc/x.trm\" leaves its folder", [](TPREDICATE& p) { p.PISQ[2].TRMNAME = "/etc/x.trm"; }},
  };
  TPREDICATE goodP = validPredicate();
  ASSERT_TRUE(WRITEPREDICATE(st, "good.prd", goodP));
  TPREDICATE backP;
  ASSERT_TRUE(READPREDICATE(st, "good.prd", backP));
  for (const auto& c : predicates) {
    SCOPED_TRACE(c.problem);
    ui.messages.clear();
    TPREDICATE bad = validPredicate();
    c.spoil(bad);
    ASSERT_TRUE(WRITEPREDICATE(st, "bad.prd", bad));
    TPREDICATE p = backP;
    EXPECT_FALSE(READPREDICATE(st, "bad.prd", p));
    EXPECT_EQ(ui.messages, std::vector<std::string>{std::string("File read error! bad.prd: ") + c.problem});
    EXPECT_EQ(p.NAME, "good.prd");
    EXPECT_EQ(p.PISQ.size(), 3u);
  }

  TCUE cue;
  // A visualization holds only the TCH part and is checked the same way; a DT of -5 is out of
  // range.
  TCH wide = validTerminal().CH;
  wide.DT = -5;
  ASSERT_TRUE(WRITECUE(st, "bad.vis", wide));
  ui.messages.clear();
  EXPECT_FALSE(READCUE(st, "bad.vis", cue));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"File read error! bad.vis: DT -5 out of range"});
}

}  // namespace
}  // namespace stridula
