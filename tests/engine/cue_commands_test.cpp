// Visualizations from audio files and profiles applied to visualization files,
// on the demo project (its soundscapes, no field recordings).
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

#include "batch/all_commands.h"
#include "database/annotation_tables.h"
#include "demo/demo_project.h"
#include "files/object_files.h"
#include "files/profiles.h"
#include "project/default_settings.h"
#include "scripted_ui.h"
#include "temp_dir.h"
#include "util/messages.h"
#include "view/cue_commands.h"

namespace stridula {
namespace {
using testing::ScriptedUI;
using testing::TempDir;

// SetUp writes the default settings, including Init.visp, before the demo project is built, so the
// project starts with an init profile.
class CueCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    st.setAppPath(tmp.dir() + "app");
    writeDefaultSettings(st.GSETDIR, st.geometry, true);
    ASSERT_TRUE(createDemoProject(st, tmp.dir(), "").has_value());
  }
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};
  // Declared after st, which it takes by reference.
  JobContext job{st};
  const std::vector<std::string> files{"Soundscapes\\Dawn Chorus.wav", "Soundscapes\\Meadow Crickets.wav",
                                       "Soundscapes\\Night Pond.wav"};
};

TEST_F(CueCommandsTest, CreatesOneVisualizationPerRecordingWithTheInitProfile) {
  // The result is the number of visualizations written: one per recording.
  EXPECT_EQ(WAVES2CUES(st, job, files), 3);
  TCUE cue;
  ASSERT_TRUE(READCUE(st, "Soundscapes\\Night Pond.vis", cue));
  TCH init;
  READCUEP(st, "Init.visp", init);
  EXPECT_EQ(cue.CH.ROOT.str(), "Soundscapes\\Night Pond.wav");
  EXPECT_EQ(cue.CH.DFTWW, init.DFTWW);
  // DCSIZE counts frames: the demo's 12-second soundscape at 48 kHz.
  EXPECT_EQ(cue.CH.WH.DCSIZE, 12 * 48000);
  ASSERT_FALSE(ui.progress.empty());
  EXPECT_EQ(ui.progress.back().itemsFound, 3);
  EXPECT_EQ(st.runningJobs.count(), 1u);  // the fixture's job: the command left nothing running
}

TEST_F(CueCommandsTest, AnUnreadableRecordingIsReportedAndTheOthersGoOn) {
  std::ofstream(st.GPR.WAVEDIR.str() + "Soundscapes/Broken.wav", std::ios::binary) << "RIFF but nothing else";
  // A broken recording shows "Audio IO error!", gets no .vis, and lowers the count to 2 while the
  // files after it are still processed.
  EXPECT_EQ(WAVES2CUES(st, job, {files[0], "Soundscapes\\Broken.wav", files[2]}), 2);
  EXPECT_NE(std::find(ui.messages.begin(), ui.messages.end(), "Audio IO error!"), ui.messages.end());
  EXPECT_TRUE(std::filesystem::exists(st.GPR.CUEDIR.str() + "Soundscapes/Night Pond.vis"));
  EXPECT_FALSE(std::filesystem::exists(st.GPR.CUEDIR.str() + "Soundscapes/Broken.vis"));
}

TEST_F(CueCommandsTest, RefusesWithoutInitProfile) {
  std::filesystem::remove(st.GPR.SETDIR.str() + "Init.visp");
  // Without Init.visp nothing is written, the last message is "pfin", and the visualization folder
  // still holds only its single demo entry.
  EXPECT_EQ(WAVES2CUES(st, job, files), 0);
  EXPECT_EQ(ui.messages.back(), K2S("pfin"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(st.GPR.CUEDIR.str()), {}), 1);  // the demo .vis only
}

TEST_F(CueCommandsTest, AppliesAPaletteAndCountsWhatWasWritten) {
  ASSERT_EQ(WAVES2CUES(st, job, files), 3);
  SettingsTable t{{"Visualization Profile", "No change", {}}, {"Color Palette", "Hot", {}}};
  // A missing visualization is not counted, so two names give 1. Only the listed file gets the Hot
  // palette.
  EXPECT_EQ(APPLYCUEP(st, {"Soundscapes\\Dawn Chorus.vis", "Soundscapes\\Missing.vis"}, t), 1);
  EXPECT_EQ(ui.messages.back(), "1 items processed!");  // Missing.vis was not
  TCUE changed, untouched;
  ASSERT_TRUE(READCUE(st, "Soundscapes\\Dawn Chorus.vis", changed));
  ASSERT_TRUE(READCUE(st, "Soundscapes\\Night Pond.vis", untouched));
  TECP hot;
  ASSERT_TRUE(READECP(st, "Hot.colp", hot));
  EXPECT_EQ(changed.CH.ECP, hot);
  EXPECT_NE(untouched.CH.ECP, hot);

  // Nothing processed: the command is false, so a batch run ends with status 1.
  std::string vis = stridula::testing::readFileBytes(st.GPR.CUEDIR.str() + "Soundscapes/Night Pond.vis");
  // Cutting the file to 100 bytes makes it unreadable as a visualization, so the command below
  // processes nothing.
  vis.resize(100);
  std::ofstream(st.GPR.CUEDIR.str() + "Soundscapes/Night Pond.vis", std::ios::binary | std::ios::trunc) << vis;
  const auto* cmd = commandRegistry().find("Apply Profile to Visualizations");
  ASSERT_NE(cmd, nullptr);
  CommandInput in;
  in.a = {"Soundscapes\\Night Pond.vis"};
  in.settings = t;
  ui.messages.clear();
  // With zero items processed, run returns false.
  EXPECT_FALSE(cmd->run(st, job, in));
  EXPECT_EQ(ui.messages.back(), "0 items processed!");
}

}  // namespace
}  // namespace stridula

namespace {

// The demo's terminal, cut from the first chirp, finds every chirp of the
// meadow soundscape once and nothing in the other soundscapes.
TEST(DemoProject, HoldsATerminalAndTheTableOfItsScan) {
  stridula::testing::TempDir tmp;
  stridula::testing::ScriptedUI ui;
  stridula::AppState st{ui};
  stridula::JobContext job{st};
  ASSERT_TRUE(stridula::createDemoProject(st, tmp.dir(), "").has_value());
  stridula::TISQ hits;
  stridula::EXTRACTTISRBYNAME(st, "Soundscapes.csv", hits);
  std::vector<double> chirps;
  const auto soundscapes = stridula::demoSoundscapes();
  for (const auto& c : soundscapes.front().calls)
    if (c.lowHz < 6000) chirps.push_back(c.start);
  ASSERT_EQ(hits.size(), chirps.size());
  for (std::size_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(hits[i].WAVE, "Soundscapes\\Meadow Crickets.wav");
    EXPECT_EQ(hits[i].TRMNAME, "Crickets\\Chirp.trm");
    EXPECT_NEAR(hits[i].ICOO.T1 / 48000.0, chirps[i], 0.05) << i;
  }
}

}  // namespace
