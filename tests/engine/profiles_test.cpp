/*
 * Checks the readers and writers of profiles kept in the project's settings folder. These are
 * fixed-size binary records for visualizations, terminals and predicates, plus seven-line palette
 * text files. It also checks the listing of profiles by extension and the binary project file.
 * Writers take names relative to the settings folder, with backslash separators, and create
 * subfolders as needed. Readers report Missing for an absent file and Unreadable for a short or
 * out-of-limit one, and in both cases leave the caller's record as it was.
 */
#include "files/profiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/le.h"
#include "core/record_layout.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"

namespace stridula {
namespace {

namespace fs = std::filesystem;
using testing::readFileBytes;
using testing::ScriptedUI;
using testing::TempDir;

// Points the state's settings folder at a temporary "P/Settings/" folder. put() writes raw bytes
// below that folder and returns the file's path.
struct ProfilesTest : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};
  std::string setDir;

  void SetUp() override {
    setDir = tmp.dir() + "P/Settings/";
    st.GPR.SETDIR = setDir;
  }
  std::string put(const std::string& rel, const std::string& bytes) { return tmp.write("P/Settings/" + rel, bytes); }
};

TEST_F(ProfilesTest, VisualizationProfileReplacesRootAndKeepsTheRest) {
  TCH ch;
  // "Recordings\\" is 11 characters, so this root is 11 + 200 + 4 = 215 characters long, well past
  // the replacement text that is written instead.
  ch.ROOT = "Recordings\\" + std::string(200, 'r') + ".wav";
  ch.SCRX = 777;
  ch.MODE = "CEP";
  ch.ECP.BLUE2 = 33;
  ASSERT_TRUE(WRITECUEP(st, "Sub\\My.visp", ch));

  const std::string b = readFileBytes(setDir + "Sub/My.visp");
  ASSERT_EQ(b.size(), 480u);
  // The first byte is a length prefix of 15, followed by the 15 characters of the fixed
  // replacement root. Bytes 16 to 52 are zero and bytes 53 to 255 are spaces, so nothing of the
  // long root remains in the 256-byte field.
  EXPECT_EQ(b[0], 15);
  EXPECT_EQ(b.substr(1, 15), "Tolvik Software");
  EXPECT_EQ(b.substr(16, 37), std::string(37, '\0')) << "bytes 16..52";
  EXPECT_EQ(b.substr(53, 203), std::string(203, ' ')) << "bytes 53..255: no trace of the old path";
  EXPECT_EQ(ch.ROOT.size(), 215u) << "the caller's record is not touched";

  TCH back;
  READCUEP(st, "Sub\\My.visp", back);
  EXPECT_EQ(back.ROOT.str(), "Tolvik Software");
  EXPECT_EQ(back.SCRX, 777);
  EXPECT_EQ(back.MODE.str(), "CEP");
  EXPECT_EQ(back.ECP.BLUE2, 33);
}

TEST_F(ProfilesTest, TerminalAndPredicateProfilesRoundTrip) {
  TMH mh;
  mh.NOM = 3;
  mh.PRCTH = 0.125;
  mh.DY = -4;
  ASSERT_TRUE(WRITEMODP(st, "Default.trmp", mh));
  EXPECT_EQ(fs::file_size(setDir + "Default.trmp"), 152u);
  TMH mhBack;
  TerminalLevels levels = TerminalLevels::FromTheCall;
  // levels starts as FromTheCall, so the Absolute result shows that the reader sets it from the
  // file size: 152 bytes means the record alone.
  READMODP(st, "Default.trmp", mhBack, &levels);
  EXPECT_EQ(mhBack.NOM, 3);
  EXPECT_EQ(mhBack.PRCTH, 0.125);
  EXPECT_EQ(mhBack.DY, -4);
  EXPECT_EQ(levels, TerminalLevels::Absolute);  // a profile of the record alone
  // levels from the call: the record and one int32 1 after it
  ASSERT_TRUE(WRITEMODP(st, "Call.trmp", mh, TerminalLevels::FromTheCall));
  // The terminal record takes 152 bytes and the int32 that follows it takes 4 more, for 156.
  EXPECT_EQ(fs::file_size(setDir + "Call.trmp"), 156u);
  TMH callBack;
  ASSERT_EQ(READMODP(st, "Call.trmp", callBack, &levels), ProfileRead::Read);
  EXPECT_EQ(levels, TerminalLevels::FromTheCall);
  EXPECT_EQ(callBack.PRCTH, 0.125);

  ASSERT_TRUE(WRITEPREDP(st, "Default.prdp", TPH{5, 2, 0.75, 1}));
  EXPECT_EQ(fs::file_size(setDir + "Default.prdp"), 24u);
  TPH phBack;
  READPREDP(st, "Default.prdp", phBack);
  EXPECT_EQ(phBack.NOK, 5);
  EXPECT_EQ(phBack.NOM, 2);
  EXPECT_EQ(phBack.PTTOL, 0.75);
  EXPECT_EQ(phBack.ITOL, 1);
  EXPECT_TRUE(ui.messages.empty());
}

// Short profiles, and profiles holding values outside the limits, are
// Unreadable.
TEST_F(ProfilesTest, MissingShortOrOutOfRangeProfilesLeaveTheRecordUnchanged) {
  // Each short file is one byte under its kind's written size: 479 instead of 480, 151 instead of
  // 152, 23 instead of 24.
  put("short.visp", std::string(479, '\x7f'));
  put("short.trmp", std::string(151, '\x7f'));
  put("short.prdp", std::string(23, '\x7f'));
  TCH badChannel;
  badChannel.LILO = 9;
  // These records are written without complaint, but the readers check limits (LILO 9, SMOOTH -1,
  // a NaN PTTOL) and report Unreadable.
  ASSERT_TRUE(WRITECUEP(st, "outside.visp", badChannel));
  TMH badHeader;
  badHeader.SMOOTH = -1;
  ASSERT_TRUE(WRITEMODP(st, "outside.trmp", badHeader));
  ASSERT_TRUE(WRITEPREDP(st, "outside.prdp", TPH{0, 0, std::numeric_limits<double>::quiet_NaN(), 0}));
  for (const std::string stem : {"missing", "short", "outside"}) {
    SCOPED_TRACE(stem);
    const ProfileRead want = stem == "missing" ? ProfileRead::Missing : ProfileRead::Unreadable;
    TCH ch;
    ch.SCRX = 11;
    EXPECT_EQ(READCUEP(st, stem + ".visp", ch), want);
    EXPECT_EQ(ch.SCRX, 11);
    EXPECT_TRUE(ch.ROOT.empty());
    TMH mh;
    mh.NOM = 12;
    EXPECT_EQ(READMODP(st, stem + ".trmp", mh), want);
    EXPECT_EQ(mh.NOM, 12);
    TPH ph;
    ph.PTTOL = 0.25;
    EXPECT_EQ(READPREDP(st, stem + ".prdp", ph), want);
    EXPECT_EQ(ph.PTTOL, 0.25);
    EXPECT_EQ(ph.NOK, 0);
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ProfilesTest, ProfileWritersRefuseNamesOutsideTheSettingsFolder) {
  // A name that climbs out with ".." or starts at the root is refused with a message, and neither
  // file is created.
  EXPECT_FALSE(WRITEMODP(st, "..\\x.trmp", TMH{}));
  EXPECT_FALSE(WRITECUEP(st, "/x.visp", TCH{}));
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Name not valid: ..\\x.trmp", "Name not valid: /x.visp"}));
  EXPECT_FALSE(fs::exists(tmp.dir() + "P/x.trmp"));
  EXPECT_FALSE(fs::exists("/x.visp"));
}

TEST_F(ProfilesTest, PaletteLines) {
  const TECP sentinel{false, -1, -2, -3, -4, -5, -6};
  struct Case {
    const char* what;
    std::string file;
    std::string text;
    bool ok;
    TECP expected;
  };
  // Each case expects either the parsed palette, or false with the sentinel left intact, which
  // shows that a failed read assigns nothing. Seven integer lines are needed, any extra lines are
  // ignored, and the first line sets INV only when it is exactly 1. A palette is refused when a
  // value lies outside int32, has a decimal point or is not a number, when the third line is too
  // large, or when the extension is not the lower-case ".colp".
  const Case cases[] = {
      {"LF", "a.colp", "1\n10\n20\n30\n40\n50\n60\n", true, {true, 10, 20, 30, 40, 50, 60}},
      {"CRLF, no final break", "b.colp", "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n-6", true, {false, 1, 2, 3, 4, 5, -6}},
      {"INV only for exactly 1", "c.colp", "yes\n1\n2\n3\n4\n5\n6\nextra\n", true, {false, 1, 2, 3, 4, 5, 6}},
      {"a width beyond the colour scale", "w.colp", "0\n1\n2147483647\n3\n4\n5\n6\n", false, sentinel},
      {"upper-case extension", "d.COLP", "1\n10\n20\n30\n40\n50\n60\n", false, sentinel},
      {"not a number", "e.colp", "1\n10\n20\nthirty\n40\n50\n60\n", false, sentinel},
      {"decimal point", "f.colp", "1\n10\n20\n30\n40.5\n50\n60\n", false, sentinel},
      {"out of int32 range", "g.colp", "1\n10\n20\n30\n40\n50\n9999999999\n", false, sentinel},
      {"six lines", "h.colp", "1\n10\n20\n30\n40\n50\n", false, sentinel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(c.file, c.text);
    TECP ecp = sentinel;
    EXPECT_EQ(READECP(st, c.file, ecp), c.ok);
    EXPECT_EQ(ecp, c.expected);
  }
  TECP ecp = sentinel;
  EXPECT_FALSE(READECP(st, "missing.colp", ecp));
  EXPECT_EQ(ecp, sentinel);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ProfilesTest, WrittenPaletteIsSevenCrlfLinesAndReadsBack) {
  const TECP ecp{true, 0, 256, 512, -1, 1023, 7};
  // The writer creates the missing "Pal" folder and writes INV as 1, then each value on its own
  // CRLF-ended line, including the last.
  ASSERT_TRUE(writePaletteFile(setDir + "Pal/RGB.colp", ecp));
  EXPECT_EQ(readFileBytes(setDir + "Pal/RGB.colp"), "1\r\n0\r\n256\r\n512\r\n-1\r\n1023\r\n7\r\n");
  TECP back;
  ASSERT_TRUE(READECP(st, "Pal\\RGB.colp", back));
  EXPECT_EQ(back, ecp);
}

TEST_F(ProfilesTest, ProfileListHasCleanSortedNamesOfOneKind) {
  put("Default.trmp", "");
  put("crickets.trmp", "");
  put("Birds.TRMP", "");
  put("Default.prdp", "");
  put("Init.visp", "");
  put("x.trm", "");
  put("Sub/Deep.trmp", "");
  fs::create_directories(setDir + "Folder.trmp");
  // Only regular files directly in the settings folder count. Their extension is matched without
  // regard to case and then dropped, and the names sort by byte value, so "crickets" comes after
  // the capitalised names. The subfolder file, the folder named like a profile and other kinds are
  // left out.
  EXPECT_EQ(GETPROFILES(st, ".trmp"), (std::vector<std::string>{"Birds", "Default", "crickets"}));
  EXPECT_EQ(GETPROFILES(st, ".visp"), (std::vector<std::string>{"Init"}));
  st.GPR.SETDIR = tmp.dir() + "nowhere/";
  // An absent settings folder gives an empty list rather than a failure.
  EXPECT_TRUE(GETPROFILES(st, ".trmp").empty());
}

// --- project file -----------------------------------------------------------------

Str255* folderFields(TPROJECT& p, std::size_t k) {
  // The ten folder fields in the order the project file stores them, so index k is the field at
  // byte 1 + 256 * k.
  Str255* dirs[] = {&p.PRJDIR,  &p.PRJFILE, &p.EXPORTDIR, &p.WAVEDIR, &p.MODDIR,
                    &p.PREDDIR, &p.CUEDIR,  &p.TISRDIR,   &p.PISRDIR, &p.SETDIR};
  return dirs[k];
}

TPROJECT sampleProject(const std::string& root) {
  TPROJECT p;
  p.OPEN = true;
  const char* subs[] = {"",
                        "Demo.srp",
                        "Export/",
                        "Waves/",
                        "Terminals/",
                        "Predicates/",
                        "Visualizations/",
                        "Annotations/Terminal-Annotations/",
                        "Annotations/Predicate-Annotations/",
                        "Settings/"};
  for (std::size_t k = 0; k < 10; ++k) {
    Str255& f = *folderFields(p, k);
    // Each Str255 keeps its length in raw[0] and its text after it. The '#' bytes after the text
    // show which tails the writer zeroes.
    f = root + subs[k];
    // Left over from a longer name held before.
    std::fill(f.raw.begin() + 1 + f.size(), f.raw.end(), std::uint8_t{'#'});
  }
  p.FORMATCODE = 3;
  p.NOC = 2;
  p.BPS = 32;
  p.SPS = 96000;
  p.OFFSET = 12;
  return p;
}

TEST_F(ProfilesTest, ProjectFileRoundTripWithZeroedFolderTails) {
  const std::string root = tmp.dir() + "Demo/";
  st.GPR = sampleProject(root);
  TPROJECT saved = st.GPR;
  const std::string path = tmp.dir() + "new/folder/Demo.srp";
  ASSERT_TRUE(SAVEPROJECT(st, path));

  const std::string s = readFileBytes(path);
  // One leading byte, ten 256-byte folder fields ending at byte 2561, then the numeric fields; SPS
  // is read as an int32 at byte 2576.
  ASSERT_EQ(s.size(), 2584u);
  const std::vector<std::uint8_t> b(s.begin(), s.end());
  for (std::size_t k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    // For k = 2, the field starts at byte 513. Its length byte is followed by len text bytes and
    // then 255 - len tail bytes.
    const std::size_t at = 1 + 256 * k;
    const std::size_t len = b[at];
    const std::string tail(reinterpret_cast<const char*>(&b[at + 1 + len]), 255 - len);
    // PRJDIR and PRJFILE are stored as they are in memory, the eight others zeroed.
    EXPECT_EQ(tail, std::string(255 - len, k < 2 ? '#' : '\0'));
  }
  EXPECT_EQ(le::get<std::int32_t>(b, 2576), 96000);

  st.GPR = TPROJECT{};
  ASSERT_TRUE(READPROJECT(st, path));
  for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(folderFields(st.GPR, k)->str(), folderFields(saved, k)->str()) << k;
  EXPECT_TRUE(st.GPR.OPEN);
  EXPECT_EQ(st.GPR.FORMATCODE, 3);
  EXPECT_EQ(st.GPR.NOC, 2);
  EXPECT_EQ(st.GPR.BPS, 32);
  EXPECT_EQ(st.GPR.SPS, 96000);
  EXPECT_EQ(st.GPR.OFFSET, 12);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ProfilesTest, ProjectFoldersWithBackslashesComeBackNative) {
  TPROJECT p;
  p.PRJDIR = "\\data\\Demo\\";
  p.WAVEDIR = "\\data\\Demo\\Waves\\";
  p.SETDIR = "/data/Demo/Settings/";
  // The record is encoded directly, not through SAVEPROJECT, so backslash folders reach the file
  // exactly as given.
  std::vector<std::uint8_t> b(layout::kTPROJECTSize);
  layout::encode(p, b);
  const std::string path = tmp.write("old.srp", std::string(b.begin(), b.end()));
  ASSERT_TRUE(READPROJECT(st, path));
  // READPROJECT turns backslashes into '/', and folders already using '/' are kept as they are.
  EXPECT_EQ(st.GPR.PRJDIR.str(), "/data/Demo/");
  EXPECT_EQ(st.GPR.WAVEDIR.str(), "/data/Demo/Waves/");
  EXPECT_EQ(st.GPR.SETDIR.str(), "/data/Demo/Settings/");
}

TEST_F(ProfilesTest, ShortOrMissingProjectFileLeavesTheProjectAlone) {
  st.GPR = sampleProject("/keep/");
  std::vector<std::uint8_t> expected(layout::kTPROJECTSize), actual(layout::kTPROJECTSize);
  layout::encode(st.GPR, expected);

  // One byte under the 2584-byte size: rejected with a message, while a missing file fails
  // silently.
  const std::string shortFile = tmp.write("old.srp", std::string(2583, '\x01'));
  EXPECT_FALSE(READPROJECT(st, shortFile));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Project from previous version!"});

  ui.messages.clear();
  EXPECT_FALSE(READPROJECT(st, tmp.dir() + "missing.srp"));
  EXPECT_TRUE(ui.messages.empty());

  layout::encode(st.GPR, actual);
  // Re-encoding st.GPR byte for byte proves that neither failed read changed any field, including
  // the '#' tails.
  EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace stridula
