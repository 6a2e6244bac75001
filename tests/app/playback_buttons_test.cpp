// Playback from the visualization page of the real window (offscreen
// platform), heard by the test run's sound server: Play, Play Selection, Stop
// and Space with real clicks and keys; the controls that rest while a sound
// plays; the scratch files; the cursor line running to its end; the start-up
// sound of the welcome window.
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <filesystem>

#include "audio_fixtures.h"
#include "demo_window.h"
#include "playback_controller.h"
#include "sound_server.h"
#include "temp_dir.h"
#include "welcome_window.h"

using namespace stridula;

class PlaybackButtonsTest : public QObject {
  Q_OBJECT

 private:
  testing::DemoWindow<> demo_;
  std::unique_ptr<AppState>& st_ = demo_.st;
  // Each value passed to playingChanged, in order, as recorded by the wrapper installed in
  // initTestCase; tests clear it before an action and compare it afterwards.
  std::vector<bool> states_;  // the playing state as the page was told it

  app::VisualizationPage* page() { return demo_.w->visualizationPage(); }
  app::PlaybackController* controller() { return page()->playback(); }
  Playback& playback() { return controller()->playback(); }
  const Geometry& g() { return st_->geometry; }
  // Finds a toolbar push button by its visible text; returns nullptr when none matches, which is
  // why theToolbarIsEnabled checks each button before reading its state.
  QPushButton* button(const QString& text) {
    for (auto* b : page()->toolbar()->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  // The speed combo box is found by its tooltip rather than its text, since its text is the
  // current speed.
  QComboBox* speedBox() {
    for (auto* c : page()->toolbar()->findChildren<QComboBox*>())
      if (c->toolTip() == "Audio Speed") return c;
    return nullptr;
  }
  std::vector<std::string> scratchFiles() { return testing::filesBelow(playback().scratchFolder()); }
  // Scratch files have "xtmp" in their names; this checks that none of them end up anywhere under
  // the project's audio folder.
  bool audioFolderHasScratchFiles() {
    for (const auto& f : testing::filesBelow(st_->GPR.WAVEDIR.str()))
      if (f.find("xtmp") != std::string::npos) return true;
    return false;
  }
  // Checks one playing state from every side: the GPLY flag, the inspector and item manager
  // disabled exactly while playing, the playback reporting a sound, and the scratch folder
  // non-empty exactly while playing.
  void expectPlaying(bool playing) {
    QCOMPARE(bool(st_->GPLY), playing);
    QCOMPARE(page()->inspector()->isEnabled(), !playing);
    QCOMPARE(page()->itemManager()->isEnabled(), !playing);
    QCOMPARE(playback().soundPlaying(), playing);
    QCOMPARE(scratchFiles().empty(), !playing);
    QVERIFY(!audioFolderHasScratchFiles());
  }
  // A plain left click sets the left edge and a right click the right edge; the Ctrl clicks at a
  // quarter and a half of GY set the vertical bounds that spacePlaysTheSelectionAndStops reads
  // back as cursor y1 and y2.
  void select(int x1, int x2) {
    QTest::mouseClick(page()->image(), Qt::LeftButton, Qt::NoModifier, QPoint(x1, 100));
    QTest::mouseClick(page()->image(), Qt::RightButton, Qt::NoModifier, QPoint(x2, 100));
    QTest::mouseClick(page()->image(), Qt::RightButton, Qt::ControlModifier, QPoint(x1 + 5, g().GY / 4));
    QTest::mouseClick(page()->image(), Qt::LeftButton, Qt::ControlModifier, QPoint(x1 + 5, g().GY / 2));
  }

 private slots:
  void initTestCase() {
    const std::string why = test::joinSoundServer();
    QVERIFY2(why.empty(), why.c_str());
    QVERIFY(demo_.start(QSize(1400, 900)));
    QVERIFY(demo_.w->openProject(demo_.srp));
    QVERIFY(page()->openRecording("Soundscapes\\Meadow Crickets.wav"));
    page()->display().waitForPicture();
    // The page's own handler is kept and still called, so the page goes on reacting while the test
    // records each state.
    auto told = playback().playingChanged;
    playback().playingChanged = [this, told](bool playing) {
      states_.push_back(playing);
      told(playing);
    };
  }

  void theToolbarIsEnabled() {
    for (const char* b : {"Play", "Play Selection", "Stop"}) {
      QVERIFY2(button(b), b);
      QVERIFY2(button(b)->isEnabled(), b);
    }
    QVERIFY(speedBox() && speedBox()->isEnabled());
    QCOMPARE(speedBox()->currentText(), QString("1"));
    expectPlaying(false);
  }

  void playRestsTheInspectorAndStopWakesIt() {
    // At speed 0.5 the two seconds of the view take 4000 ms, which the cursor check below expects.
    speedBox()->setCurrentText("0.5");
    QTest::mouseClick(button("Play"), Qt::LeftButton);
    expectPlaying(true);
    QCOMPARE(scratchFiles(), (std::vector<std::string>{"xtmp.wav", "xtmp0.wav"}));
    QVERIFY(controller()->cursor().has_value());
    QCOMPARE(controller()->cursor()->ms, std::int64_t{4000});  // the two seconds of the view, twice as long
    QCOMPARE(controller()->cursor()->x1, g().GX0);

    // Play again while playing: ignored, the sound goes on
    states_.clear();
    QTest::mouseClick(button("Play"), Qt::LeftButton);
    QTest::mouseClick(button("Play Selection"), Qt::LeftButton);
    QVERIFY(states_.empty());
    expectPlaying(true);
    // keys other than Space are ignored too
    const TCH before = st_->GCUE->CH;
    QTest::keyClick(page()->image(), Qt::Key_Right);
    QCOMPARE(st_->GCUE->CH.T1, before.T1);

    QTest::mouseClick(button("Stop"), Qt::LeftButton);
    expectPlaying(false);
    QVERIFY(!controller()->cursor().has_value());
    // Stop reports exactly one change, to not playing.
    QCOMPARE(states_, std::vector<bool>{false});
  }

  void spacePlaysTheSelectionAndStops() {
    speedBox()->setCurrentText("1");
    // The selection spans from a quarter to a half of the data area's width, measured from GX0.
    const int x1 = g().GX0 + g().GX / 4, x2 = g().GX0 + g().GX / 2;
    select(x1, x2);
    QTest::keyClick(page()->image(), Qt::Key_Space);
    expectPlaying(true);
    QCOMPARE(controller()->cursor()->x1, x1);
    QCOMPARE(controller()->cursor()->x2, x2);
    QCOMPARE(controller()->cursor()->y1, g().GY / 4);
    QCOMPARE(controller()->cursor()->y2, g().GY / 2);
    QTest::keyClick(page()->image(), Qt::Key_Space);
    expectPlaying(false);
  }

  void aSelectionWithoutWidthPlaysNothing() {
    const int x = g().GX0 + g().GX / 2;
    // First the right edge on x itself, then 40 pixels left of x; both times the selection
    // collapses to zero width at x.
    for (int x2 : {x, x - 40}) {
      // the right edge, then the left edge on it or right of it: the picture
      // moves the right edge onto the left one
      QTest::mouseClick(page()->image(), Qt::RightButton, Qt::NoModifier, QPoint(x2, 100));
      QTest::mouseClick(page()->image(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 100));
      QCOMPARE(page()->display().layers().sel.SX1, x);
      QCOMPARE(page()->display().layers().sel.SX2, x);
      states_.clear();
      QTest::mouseClick(button("Play Selection"), Qt::LeftButton);
      // Even with nothing to play, Play Selection still reports the not-playing state.
      QCOMPARE(states_.back(), false);
      expectPlaying(false);
      QVERIFY(!controller()->cursor().has_value());
    }
  }

  void theCursorRunsAcrossThePictureAndEndsPlayback() {
    // Speed 2 shortens the two-second view to one second, well inside the 10000 ms wait for the
    // end.
    speedBox()->setCurrentText("2");  // one second
    QTest::mouseClick(button("Play"), Qt::LeftButton);
    expectPlaying(true);
    // the line inverts a whole column of the data area
    const auto lineShown = [this] {
      const QImage shown = page()->image()->image();
      const QImage& picture = page()->display().layers().IMG;
      if (shown.size() != picture.size()) return false;
      for (int x = g().GX0; x < g().GX0 + g().GX; ++x) {
        bool inverted = true;
        for (int y = 0; y < g().GY && inverted; ++y)
          inverted = (shown.pixel(x, y) & 0xFFFFFF) == (~picture.pixel(x, y) & 0xFFFFFF);
        if (inverted) return true;
      }
      return false;
    };
    QTRY_VERIFY(lineShown());
    QTRY_VERIFY_WITH_TIMEOUT(!st_->GPLY, 10000);
    expectPlaying(false);
    QVERIFY(!lineShown());
  }

  void theWelcomeWindowPlaysInitWaveWhenThereIsOne() {
    // Stops any sound left over from earlier tests, so soundPlaying below reflects only the
    // welcome window.
    QTest::mouseClick(button("Stop"), Qt::LeftButton);
    testing::TempDir settings;
    // The settings folder is an empty temporary folder, so the first show finds no init.wav and
    // plays nothing.
    st_->GSETDIR = settings.dir();
    demo_.w->welcomeWindow()->show();
    QVERIFY(!playback().soundPlaying());
    demo_.w->welcomeWindow()->hide();
    const auto tone = testing::tones(24000, 48000, {{600, 5e8}});
    QVERIFY(testing::writeWave(settings.dir() + "init.wav", 48000, 16, 1, {tone}));
    demo_.w->welcomeWindow()->show();
    QVERIFY(playback().soundPlaying());
    // The start-up sound plays without setting GPLY.
    QVERIFY(!st_->GPLY);
    demo_.w->welcomeWindow()->hide();
    QTest::mouseClick(button("Stop"), Qt::LeftButton);
    QVERIFY(!playback().soundPlaying());
  }
};

QTEST_MAIN(PlaybackButtonsTest)
#include "playback_buttons_test.moc"
