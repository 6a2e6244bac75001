/*
 * Exercises project creation, reopening, relocation and closing against real folders under a
 * TempDir, with an AppState whose messages and inputs go through a ScriptedUI. The fixture's
 * create builds a project and hands back the stored project file path, and most tests then close
 * and reopen through OPENPROJECTQ so that only what reached the disk is checked. placeProject is
 * exercised apart, on bare TPROJECT records with no files behind them. Refusals are told apart by
 * comparing the collected UI messages with K2S of a message key.
 */
#include "project/project.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "core/record_layout.h"
#include "files/profiles.h"
#include "scripted_ui.h"
#include "temp_dir.h"
#include "util/messages.h"
#include "util/text_file.h"

namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

struct ProjectFixture : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  // Members initialise in declaration order, so tmp and ui already exist when st is built from ui;
  // anything the engine reports lands in ui.messages.
  AppState st{ui};

  // An empty audio argument leaves waveDir empty. On failure the EXPECT fails but the current
  // PRJFILE string is still returned, so callers must not rely on it then.
  std::string create(const std::string& name = "Crickets", const std::string& audio = "") {
    NewProject req;
    req.parentDir = tmp.dir();
    req.name = name;
    req.waveDir = audio;
    // The empty check guards back(), which is undefined on an empty vector; the last message
    // usually names the refusal.
    EXPECT_TRUE(CREATEPROJECT(st, req)) << (ui.messages.empty() ? "" : ui.messages.back());
    // Returning the path from the state, not a path built here, lets callers check where the
    // engine really put the file.
    return st.GPR.PRJFILE.str();
  }
};

TEST_F(ProjectFixture, CreateMakesLayoutFileAndDefaults) {
  const std::string file = create();
  // tmp.dir() is joined without adding a separator, so it already ends with one.
  const std::string root = tmp.dir() + "Crickets/";
  EXPECT_EQ(file, root + "Crickets.srp");
  EXPECT_TRUE(st.GPR.OPEN);
  for (const char* d : {"Visualizations", "Terminals", "Predicates", "Annotations/Terminal-Annotations",
                        "Annotations/Predicate-Annotations", "Settings", "Waves", "Export"})
    EXPECT_TRUE(fs::is_directory(root + d)) << d;
  // The project file holds exactly one encoded TPROJECT record, whose size the layout tests pin at
  // 2584 bytes.
  EXPECT_EQ(fs::file_size(file), layout::kTPROJECTSize);
  // A new project starts with 1 channel, 16-bit integer PCM, 96000/s, offset 0.
  EXPECT_EQ(st.GPR.NOC, 1);
  EXPECT_EQ(st.GPR.BPS, 16);
  EXPECT_EQ(st.GPR.FORMATCODE, 1);
  EXPECT_EQ(st.GPR.SPS, 96000);
  EXPECT_EQ(st.GPR.OFFSET, 0);
  // The default settings arrive in the project's own Settings folder.
  for (const char* f :
       {"Init.visp", "Default.trmp", "Default.prdp", "Default.colp", "Black and White.colp", "csettings.inf",
        "Manual Annotations Names.tab", "GnuPlot/histograms.gp", "GnuPlot/activity.gp", "GnuPlot/spl.gp"})
    EXPECT_TRUE(fs::is_regular_file(root + "Settings/" + f)) << f;
  // The default calibration file is three empty CRLF lines; a reopen after deleting it must write
  // the same bytes back.
  EXPECT_EQ(stridula::testing::readFileBytes(root + "Settings/csettings.inf"), "\r\n\r\n\r\n");
  auto keys = readTextLines(root + "Settings/Manual Annotations Names.tab");
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->size(), 35u);
  EXPECT_EQ(keys->front(), "1=1");
  EXPECT_EQ(keys->back(), "Z=Z");
}

TEST_F(ProjectFixture, CreateValidation) {
  // The temp folder itself exists, so it passes as an audio folder and lets the fourth case get as
  // far as the export folder check.
  const std::string existingAudio = tmp.dir();
  // Each case breaks one condition; key is the message key expected as the one and only message.
  struct Case {
    std::string parent, name, audio, exportDir, key;
  } cases[] = {
      {tmp.dir() + "missing", "P", "", "", "ppnv"},
      {tmp.dir(), "../escape", "", "", "ppnv"},
      {tmp.dir(), "P", tmp.dir() + "no-audio", "", "pcbca"},
      {tmp.dir(), "P", existingAudio, tmp.dir() + "no-export", "pcbce"},
      {tmp.dir(), std::string(250, 'x'), "", "", "ppnv"},  // folders would not fit their fields
  };
  for (const auto& c : cases) {
    ui.messages.clear();
    // The braces fill NewProject in its declared field order; c.name in the failure output tells
    // which case broke.
    EXPECT_FALSE(CREATEPROJECT(st, {c.parent, c.name, c.audio, c.exportDir})) << c.name;
    ASSERT_EQ(ui.messages.size(), 1u) << c.name;
    EXPECT_EQ(ui.messages[0], K2S(c.key)) << c.name;
    // A refusal must leave no folder P behind, whichever check refused.
    EXPECT_FALSE(fs::exists(tmp.dir() + "P"));
  }
  // A first project named Same succeeds, so the second request differs only in that the name is
  // taken.
  create("Same");
  ui.messages.clear();
  EXPECT_FALSE(CREATEPROJECT(st, {tmp.dir(), "Same", "", ""}));
  EXPECT_EQ(ui.messages, std::vector<std::string>{K2S("pcbcp")});
}

TEST_F(ProjectFixture, ReopenFallsBackToOwnAudioFolderWhenChosenOneVanished) {
  const std::string audio = tmp.dir() + "field-audio/";
  fs::create_directories(audio);
  const std::string file = create("Survey", audio);
  EXPECT_EQ(st.GPR.WAVEDIR.str(), audio);
  ASSERT_TRUE(CLOSEPROJECT(st));
  // The chosen audio folder disappears between close and reopen, while the record still names it.
  fs::remove_all(audio);

  ASSERT_TRUE(OPENPROJECTQ(st, file));
  // Opening still succeeds, with the audio folder switched to the project's own Waves folder.
  EXPECT_EQ(st.GPR.WAVEDIR.str(), tmp.dir() + "Survey/Waves/");
  EXPECT_TRUE(fs::is_directory(st.GPR.WAVEDIR.str()));
}

// A project record saved in one folder and read from another: the audio and
// export folders chosen inside the old project folder move along, those
// chosen outside it stay; the old folder is returned only for a real move.
TEST(ProjectPlacing, FoldersInsideTheOldProjectFollowTheFile) {
  struct Case {
    std::string stored, wave, exportDir, file;
    // was is the expected return: the stored folder when the file really moved, nullopt otherwise.
    std::optional<std::string> was;
    std::string wantWave, wantExport;
  };
  // Row 3 shows the prefix rule needs the trailing slash: /x/P2/Waves/ starts with /x/P but not
  // /x/P/, so it stays. Row 5 normalises /x/./P/P.srp to the stored folder, so nothing moves, and
  // an empty export folder stays empty. Row 6 has no stored folder, so nothing is treated as
  // inside it.
  const std::vector<Case> cases = {
      {"/x/P/", "/x/P/Waves/", "/x/P/Export/", "/y/Q/P.srp", "/x/P/", "/y/Q/Waves/", "/y/Q/Export/"},
      {"/x/P/", "/x/P/audio/site A/", "/data/out/", "/y/P/P.srp", "/x/P/", "/y/P/audio/site A/", "/data/out/"},
      {"/x/P/", "/x/P2/Waves/", "/x/Export/", "/y/P/P.srp", "/x/P/", "/x/P2/Waves/", "/x/Export/"},
      {"/x/P/", "/x/P/Waves/", "/x/P/Export/", "/x/P/P.srp", std::nullopt, "/x/P/Waves/", "/x/P/Export/"},
      {"/x/P/", "/x/P/Waves/", "", "/x/./P/P.srp", std::nullopt, "/x/P/Waves/", ""},
      {"", "/x/P/Waves/", "", "/y/P/P.srp", std::nullopt, "/x/P/Waves/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored + " -> " + c.file);
    TPROJECT p;
    p.PRJDIR = c.stored;
    p.WAVEDIR = c.wave;
    p.EXPORTDIR = c.exportDir;
    EXPECT_EQ(placeProject(p, c.file), c.was);
    // PRJFILE becomes the lexically normalised file path and PRJDIR its parent with a trailing
    // slash, in every row.
    EXPECT_EQ(p.PRJFILE.str(), fs::path(c.file).lexically_normal().string());
    EXPECT_EQ(p.PRJDIR.str(), fs::path(c.file).lexically_normal().parent_path().string() + "/");
    EXPECT_EQ(p.WAVEDIR.str(), c.wantWave);
    EXPECT_EQ(p.EXPORTDIR.str(), c.wantExport);
  }
}

TEST_F(ProjectFixture, RawSettingsSurviveReopenAndBadValuesChangeNothing) {
  const std::string file = create();
  RawAudioSettings edit;
  edit.channels = 2;
  // After reopening, this encoding reads back as BPS 32 and FORMATCODE 3.
  edit.encoding = "32 Bit IEEE Float";
  edit.rate = 44100;
  edit.offset = 128;
  ASSERT_TRUE(setRawAudioSettings(st, edit));

  RawAudioSettings bad;
  bad.encoding = "8 Bit PCM";
  bad.rate = 8000;
  // The refused call must neither store anything nor disturb the earlier edit; the reopen below
  // proves both.
  EXPECT_FALSE(setRawAudioSettings(st, bad));
  EXPECT_EQ(ui.messages.back(), K2S("ws"));

  CLOSEPROJECT(st);
  ASSERT_TRUE(OPENPROJECTQ(st, file));
  EXPECT_EQ(st.GPR.NOC, 2);
  EXPECT_EQ(st.GPR.BPS, 32);
  EXPECT_EQ(st.GPR.FORMATCODE, 3);
  EXPECT_EQ(st.GPR.SPS, 44100);
  EXPECT_EQ(st.GPR.OFFSET, 128);
}

TEST_F(ProjectFixture, CalibrationSettingsLoadOnOpen) {
  const std::string file = create();
  st.GCF1 = "Cal\\94dB.wav";
  st.GCF2 = "";
  st.calibrationEnabled = true;
  ASSERT_TRUE(SAVECALSETTINGS(st));
  CLOSEPROJECT(st);
  // Clearing the values first means whatever is present after reopening can only have come from
  // the file.
  st.GCF1.clear();
  st.calibrationEnabled = false;

  int applied = 0;
  // The hook counts calls; an open with calibration enabled must call it exactly once.
  st.hooks.applyCalibration = [&] { ++applied; };
  ASSERT_TRUE(OPENPROJECTQ(st, file));
  EXPECT_EQ(st.GCF1, "Cal\\94dB.wav");
  EXPECT_TRUE(st.calibrationEnabled);
  EXPECT_EQ(applied, 1);

  // A missing file is written with the defaults and calibration is off.
  CLOSEPROJECT(st);
  fs::remove(tmp.dir() + "Crickets/Settings/csettings.inf");
  ASSERT_TRUE(OPENPROJECTQ(st, file));
  EXPECT_FALSE(st.calibrationEnabled);
  EXPECT_EQ(st.GCCAL, kDefaultCalibration);
  EXPECT_EQ(stridula::testing::readFileBytes(tmp.dir() + "Crickets/Settings/csettings.inf"), "\r\n\r\n\r\n");

  // A file that is there but cannot be used is left as it is; calibration is off.
  CLOSEPROJECT(st);
  // This content is refused on open: calibration stays off, GCF1 stays empty and the file keeps
  // these exact bytes rather than being reset to defaults.
  const std::string refused = "..\\..\\94dB.wav\r\n\r\n1\r\n";
  tmp.write("Crickets/Settings/csettings.inf", refused);
  ASSERT_TRUE(OPENPROJECTQ(st, file));
  EXPECT_FALSE(st.calibrationEnabled);
  EXPECT_TRUE(st.GCF1.empty());
  EXPECT_EQ(stridula::testing::readFileBytes(tmp.dir() + "Crickets/Settings/csettings.inf"), refused);
}

// Closing leaves the audio folder alone: a file named like the playback
// scratch file there is the user's (a copied project may point at another
// project's recordings).
TEST_F(ProjectFixture, CloseSavesKeysAndDeletesNothing) {
  create();
  // The scratch name sits in the audio folder, which for a new project is its own Waves folder.
  const std::string scratch = st.GPR.WAVEDIR.str() + "xtmp.wav";
  { std::ofstream(scratch) << "x"; }
  // The in-memory keys are written out on close as one CRLF-terminated name=value line each.
  st.manualAnnotationKeys = {{"1", "Crickets\\chirp.trm"}};
  int closed = 0;
  st.hooks.closeEditors = [&] { ++closed; };
  EXPECT_TRUE(CLOSEPROJECT(st));
  EXPECT_FALSE(st.GPR.OPEN);
  EXPECT_TRUE(fs::exists(scratch));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(stridula::testing::readFileBytes(st.GPR.SETDIR.str() + "Manual Annotations Names.tab"),
            "1=Crickets\\chirp.trm\r\n");
  // Closing with nothing open does nothing and succeeds.
  EXPECT_TRUE(CLOSEPROJECT(st));
  // The second close must not call the editor hook again.
  EXPECT_EQ(closed, 1);
}

TEST_F(ProjectFixture, OpeningAndClosingLeaveTheKeyFileAsItIs) {
  const std::string file = create();
  CLOSEPROJECT(st);
  const std::string keys = tmp.dir() + "Crickets/Settings/Manual Annotations Names.tab";
  const std::string stored = "1=Crickets\\chirp.trm\r\nno equals sign\r\n";
  // The second line has no "=", so it cannot be split into a key and a value.
  tmp.write("Crickets/Settings/Manual Annotations Names.tab", stored);
  ui.messages.clear();
  ASSERT_TRUE(OPENPROJECTQ(st, file));
  // Only the well-formed pair is kept; the bad line is skipped with one message that names its
  // line number.
  EXPECT_EQ(st.manualAnnotationKeys, (std::vector<std::pair<std::string, std::string>>{{"1", "Crickets\\chirp.trm"}}));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages.front().find("line 2"), std::string::npos) << ui.messages.front();
  CLOSEPROJECT(st);
  // The file comes back byte for byte, bad line included, so opening and closing never rewrite it
  // on their own.
  EXPECT_EQ(stridula::testing::readFileBytes(keys), stored);

  // Many such lines: five reported one by one, the rest in one message.
  std::string many = "1=Crickets\\chirp.trm\r\n";
  // With 10000 bad lines, five get their own message and the other 10000 - 5 = 9995 are counted in
  // one summary, six messages in all.
  for (int i = 0; i < 10000; ++i) many += "junk\r\n";
  tmp.write("Crickets/Settings/Manual Annotations Names.tab", many);
  ui.messages.clear();
  ASSERT_TRUE(OPENPROJECTQ(st, file));
  ASSERT_EQ(ui.messages.size(), 6u);
  EXPECT_EQ(ui.messages.back(), "Manual Annotations Names.tab: 9995 more lines without \"=\" are ignored.");
  EXPECT_EQ(st.manualAnnotationKeys.size(), 1u);
  CLOSEPROJECT(st);
  EXPECT_EQ(stridula::testing::readFileBytes(keys), many);
}

TEST_F(ProjectFixture, IsProjectFolder) {
  create();
  // ISPDIR accepts the folder in MODDIR, a subfolder of the project and the project file itself.
  EXPECT_TRUE(ISPDIR(st, st.GPR.MODDIR.str()));
  EXPECT_TRUE(ISPDIR(st, tmp.dir() + "Crickets/Terminals"));
  EXPECT_TRUE(ISPDIR(st, st.GPR.PRJFILE.str()));
  // A path one level below MODDIR named Crickets/ is not accepted.
  EXPECT_FALSE(ISPDIR(st, st.GPR.MODDIR.str() + "Crickets/"));
}

}  // namespace
