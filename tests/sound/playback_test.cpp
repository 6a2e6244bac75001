// Playback through the real sound path: a generated recording opened as the
// visualization, played by the engine's Playback (and by `stridula play`)
// into the test server's null sink, and heard on the sink's monitor.
#include "sound/playback.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "audio_fixtures.h"
#include "coords/coords.h"
#include "scripted_ui.h"
#include "sound_server.h"
#include "temp_dir.h"
#include "view/channel_ops.h"
#include "view/navigation.h"

namespace stridula {
namespace {

namespace fs = std::filesystem;
using testing::filesBelow;
using testing::ScriptedUI;
using testing::TempDir;

constexpr double kMonitorRate = 48000;

// The tone on the monitor: its frequency and length with any underruns of a
// busy machine left out; those are reported, not failed.
test::HeardTone measure(const std::vector<std::int32_t>& samples) {
  const test::HeardTone h = test::hearTone(samples, kMonitorRate);
  if (h.gaps > 0 || h.drops > 0)
    std::cout << "the busy machine made " << h.gaps << " silence(s) and " << h.drops
              << " dropped stretch(es) in the tone: its length is checked loosely\n";
  return h;
}

// The tone lasted `seconds`. When the machine was too busy to feed the
// device or to read the monitor in time, silences came in and parts may have
// been dropped (measured: up to a fifth of a tone with both cores loaded):
// then the tone must not have been longer than that, and at least half of it
// must have been heard; its pitch is checked as strictly as ever.
void expectLength(const test::HeardTone& h, double seconds) {
  if (h.gaps == 0 && h.drops == 0) {
    EXPECT_NEAR(h.seconds, seconds, 0.05);
    return;
  }
  EXPECT_LE(h.seconds, seconds + 0.05);
  EXPECT_GE(h.seconds, seconds * 0.5);
}

// Starts recording the monitor and waits until its samples arrive, so nothing
// played afterwards is missed while the recording stream connects.
bool startHearing(test::MonitorRecorder& rec, const std::string& rawPath) {
  if (!rec.start()) return false;
  std::error_code ec;
  for (int i = 0; i < 500; ++i) {
    if (fs::file_size(rawPath, ec) >= 9600 && !ec) return true;  // 50 ms
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

class PlaybackSound : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = test::joinSoundServer();
    if (!why.empty()) FAIL() << why;
    st.GPR.WAVEDIR = audio.dir();
  }

  // A 32-bit recording of the tones at sps, opened as the visualization at
  // its initial view (the whole file when it is shorter than two seconds).
  void open(int sps, double seconds, const std::vector<testing::Tone>& tones) {
    const auto frames = static_cast<std::int64_t>(seconds * sps);
    ASSERT_TRUE(testing::writeWave(audio.dir() + "tone.wav", sps, 32, 1, {testing::tones(frames, sps, tones)}));
    st.GCUE = std::make_unique<TCUE>();
    ASSERT_TRUE(INITCH(st, st.GCUE->CH, "tone.wav"));
    AUTOCORRECT(st.GCUE->CH, st.geometry);
  }

  // Plays through play() while the monitor records; waits until it has played.
  template <typename Play>
  std::vector<std::int32_t> playHeard(Playback& p, Play play, std::optional<PlayCursor>& cursor) {
    test::MonitorRecorder rec(monitor.dir() + "monitor.raw");
    EXPECT_TRUE(startHearing(rec, monitor.dir() + "monitor.raw"));
    cursor = play();
    EXPECT_TRUE(cursor.has_value()) << ::testing::PrintToString(ui.messages);
    if (cursor) {
      EXPECT_TRUE(st.GPLY);
      p.waitUntilPlayed();
      p.STOPSOUNDPLAY();
    }
    return rec.stop();
  }

  TempDir audio, monitor;
  ScriptedUI ui;
  AppState st{ui};
};

// What a busy machine does to a tone on its way to the monitor: silent
// stretches where buffers came late, and stretches dropped. The measure
// leaves both out of the frequency and counts them.
TEST(MonitorMeasure, UnderrunsAndDropsAreCountedAndLeftOut) {
  struct Case {
    int gaps;
    std::size_t dropped;  // samples cut out in the middle, the rest joined on
  };
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{3, 0}, Case{0, 2406}}) {
    SCOPED_TRACE(c.gaps);
    std::vector<std::int32_t> tone;
    for (std::size_t i = 0; i < 48000; ++i)
      tone.push_back(static_cast<std::int32_t>(1e9 * std::sin(2 * M_PI * 3840.0 * i / kMonitorRate)));
    tone.erase(tone.begin() + 20000, tone.begin() + 20000 + static_cast<std::ptrdiff_t>(c.dropped));
    std::vector<std::int32_t> heard(4800, 0);  // silence before
    const std::size_t piece = tone.size() / static_cast<std::size_t>(c.gaps + 1);
    for (int g = 0; g <= c.gaps; ++g) {
      const auto from = tone.begin() + static_cast<std::ptrdiff_t>(piece * static_cast<std::size_t>(g));
      heard.insert(heard.end(), from, g == c.gaps ? tone.end() : from + static_cast<std::ptrdiff_t>(piece));
      if (g < c.gaps) heard.insert(heard.end(), 2900, 0);  // 60 ms late
    }
    heard.insert(heard.end(), 4800, 0);
    const test::HeardTone h = test::hearTone(heard, kMonitorRate);
    EXPECT_EQ(h.gaps, c.gaps);
    EXPECT_EQ(h.drops, c.dropped > 0 ? 1 : 0);
    EXPECT_NEAR(h.hz, 3840, 3840 * 0.005);
    EXPECT_NEAR(h.seconds, static_cast<double>(tone.size()) / kMonitorRate, 0.005);
  }
}

TEST_F(PlaybackSound, AToneKeepsItsPitchAtSpeedOneAndDropsAnOctaveAtHalfSpeed) {
  open(48000, 0.5, {{1000, 1e9}});
  struct Case {
    const char* speed;
    double hz, seconds;
    std::int64_t ms;
  };
  for (const Case& c : {Case{"1", 1000, 0.5, 500}, Case{"0.5", 500, 1.0, 1000}}) {
    SCOPED_TRACE(c.speed);
    Playback p(st);
    std::optional<PlayCursor> cursor;
    const test::HeardTone h = measure(playHeard(
        p, [&] { return p.PLAYSCREEN(c.speed); }, cursor));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->ms, c.ms);
    EXPECT_EQ(cursor->x1, st.geometry.GX0);
    EXPECT_EQ(cursor->x2, st.geometry.GX0 + st.geometry.GX);
    EXPECT_NEAR(h.hz, c.hz, c.hz * 0.005);
    expectLength(h, c.seconds);
    EXPECT_EQ(p.deviceRate(), 48000);
    EXPECT_FALSE(st.GPLY);
  }
  EXPECT_TRUE(ui.messages.empty()) << ::testing::PrintToString(ui.messages);
}

TEST_F(PlaybackSound, UltrasoundAtATenthOfItsSpeedArrivesAudibleOnA48kHzSink) {
  struct Case {
    int sps;
    double hz;
    double deviceRate;  // 500 kHz is beyond the device: resampled to 48 kHz
  };
  for (const Case& c : {Case{384000, 38400, 384000}, Case{500000, 20000, 48000}}) {
    SCOPED_TRACE(c.sps);
    open(c.sps, 0.1, {{c.hz, 1e9}});
    Playback p(st);
    std::optional<PlayCursor> cursor;
    const test::HeardTone h = measure(playHeard(
        p, [&] { return p.PLAYSCREEN("0.1"); }, cursor));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->ms, 1000);
    EXPECT_EQ(p.deviceRate(), c.deviceRate);
    EXPECT_NEAR(h.hz, c.hz / 10, c.hz / 10 * 0.005);
    expectLength(h, 1.0);
  }
  EXPECT_TRUE(ui.messages.empty()) << ::testing::PrintToString(ui.messages);
}

TEST_F(PlaybackSound, ASelectionPlaysItsTimeAndBandOnly) {
  open(48000, 0.5, {{1000, 6e8}, {6000, 6e8}});
  const TCH& ch = st.GCUE->CH;
  const Geometry& g = st.geometry;
  const ViewSelection sel{g.GX0 + T2XD(100, ch, g), g.GX0 + T2XD(400, ch, g), F2Y(7000, ch, g), F2Y(5000, ch, g)};
  Playback p(st);
  std::optional<PlayCursor> cursor;
  const test::HeardTone h = measure(playHeard(
      p, [&] { return p.PLAYSELECTION("1", sel); }, cursor));
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->x1, sel.SX1);
  EXPECT_EQ(cursor->x2, sel.SX2);
  EXPECT_EQ(cursor->y1, sel.SY1);
  EXPECT_EQ(cursor->y2, sel.SY2);
  EXPECT_NEAR(cursor->ms, 300, 2);
  EXPECT_NEAR(h.hz, 6000, 30);
  expectLength(h, 0.3);
}

TEST_F(PlaybackSound, ASelectionOfNoWidthPlaysNothing) {
  open(48000, 0.5, {{1000, 1e9}});
  Playback p(st);
  std::vector<bool> states;
  p.playingChanged = [&](bool playing) { states.push_back(playing); };
  const std::int32_t x = st.geometry.GX0 + 100;
  for (const ViewSelection& sel : {ViewSelection{x, x, 10, 100}, ViewSelection{x, x - 50, 10, 100}}) {
    EXPECT_FALSE(p.PLAYSELECTION("1", sel));
    EXPECT_FALSE(st.GPLY);
    EXPECT_FALSE(p.soundPlaying());
    ASSERT_FALSE(states.empty());
    EXPECT_FALSE(states.back());
  }
  EXPECT_TRUE(ui.messages.empty()) << ::testing::PrintToString(ui.messages);
}

TEST_F(PlaybackSound, ScratchFilesLiveInAPrivateFolderUntilStop) {
  open(48000, 0.5, {{1000, 1e9}});
  std::string folder;
  {
    Playback p(st);
    std::vector<bool> states;
    p.playingChanged = [&](bool playing) { states.push_back(playing); };
    ASSERT_TRUE(p.PLAYSCREEN("0.5"));
    EXPECT_TRUE(p.soundPlaying());
    EXPECT_TRUE(st.GPLY);
    folder = p.scratchFolder();
    EXPECT_EQ(fs::path(folder).parent_path().parent_path(), fs::temp_directory_path());
    EXPECT_EQ(filesBelow(folder), (std::vector<std::string>{"xtmp.wav", "xtmp0.wav"}));
    EXPECT_EQ(filesBelow(audio.dir()), std::vector<std::string>{"tone.wav"});
    p.STOPSOUNDPLAY();
    EXPECT_FALSE(p.soundPlaying());
    EXPECT_FALSE(st.GPLY);
    EXPECT_TRUE(filesBelow(folder).empty());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(states, (std::vector<bool>{false, true, false}));
  }
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(filesBelow(audio.dir()), std::vector<std::string>{"tone.wav"});
}

TEST_F(PlaybackSound, InitWavePlaysWhenPresentAndSilentlyNothingWhenAbsent) {
  TempDir settings;
  st.GSETDIR = settings.dir();
  {
    Playback p(st);
    p.PLAYINITWAVE();
    EXPECT_FALSE(p.soundPlaying());
  }
  ASSERT_TRUE(
      testing::writeWave(settings.dir() + "init.wav", 44100, 16, 1,
                         {testing::tones(22050, 44100, {{700, 1e9}}), testing::tones(22050, 44100, {{700, 1e9}})}));
  Playback p(st);
  test::MonitorRecorder rec(monitor.dir() + "monitor.raw");
  ASSERT_TRUE(startHearing(rec, monitor.dir() + "monitor.raw"));
  p.PLAYINITWAVE();
  EXPECT_TRUE(p.soundPlaying());
  EXPECT_FALSE(st.GPLY);
  p.waitUntilPlayed();
  const test::HeardTone h = measure(rec.stop());
  EXPECT_NEAR(h.hz, 700, 700 * 0.005);
  expectLength(h, 0.5);
  EXPECT_TRUE(ui.messages.empty()) << ::testing::PrintToString(ui.messages);
}

TEST_F(PlaybackSound, TheCommandLinePlaysARecordingAndWaits) {
  open(48000, 0.5, {{1000, 1e9}});
  test::MonitorRecorder rec(monitor.dir() + "monitor.raw");
  ASSERT_TRUE(startHearing(rec, monitor.dir() + "monitor.raw"));
  const std::string out = monitor.dir() + "out.txt", err = monitor.dir() + "err.txt";
  const std::string cmd = std::string(STRIDULA_CLI_PATH) + " play '" + audio.dir() + "tone.wav' --speed 0.5 > '" + out +
                          "' 2> '" + err + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << testing::readFileBytes(err);
  const test::HeardTone h = measure(rec.stop());
  EXPECT_NEAR(h.hz, 500, 500 * 0.005);
  expectLength(h, 1.0);
  EXPECT_EQ(testing::readFileBytes(out), "played 1000 ms at speed 0.5 (device 48000 Hz)\n")
      << testing::readFileBytes(err);
}

TEST_F(PlaybackSound, TheCommandLineRefusesWhatItCannotPlay) {
  open(48000, 0.5, {{1000, 1e9}});
  const std::string tone = "'" + audio.dir() + "tone.wav'";
  struct Case {
    std::string args;
    int status;
  };
  const Case cases[] = {
      {tone + " --speed 0", 2},
      {tone + " --speed fast", 2},
      {"", 2},
      {tone + " --visualization a.vis", 2},
      {"--visualization a.vis", 2},
      {tone + " --selection 1,2,3", 2},
      {"'" + audio.dir() + "missing.wav'", 1},
      {tone + " --selection 300,100,0,20000", 1},  // no width: nothing played
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string cmd = std::string(STRIDULA_CLI_PATH) + " play " + c.args + " > /dev/null 2>&1";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status);
  }
}

}  // namespace
}  // namespace stridula
