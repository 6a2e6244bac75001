#pragma once
// Playback on the visualization page: "Play", "Play Selection", "Stop" and the
// "Audio Speed" box of its toolbar, and the cursor line MOVELINE draws over
// the picture while a sound plays. The engine's Playback makes and plays the
// sound; this controller enables the widgets, disables the item manager and
// the inspector while GPLY is set (the picture stays enabled, as the holder of
// the keyboard focus that Space needs, and ignores the mouse while GPLY is
// set), and moves the cursor on a timer of the GUI thread's event loop, so
// the window stays responsive.
// When the cursor arrives, or on Stop, playback stops (STOPSOUNDPLAY).
#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <optional>
#include <vector>

#include "sound/playback.h"

class QComboBox;
class QPushButton;
class QTimer;
class QWidget;

namespace stridula::app {

class ImageView;

class PlaybackController : public QObject {
  Q_OBJECT
 public:
  struct Controls {
    QPushButton *play, *playSelection, *stop;
    QComboBox* speed;
    std::vector<QWidget*> idleOnly;  // disabled while a sound plays
    ImageView* image;                // where the cursor is drawn
  };
  PlaybackController(AppState& st, Controls controls, QObject* parent = nullptr);

  // The picture without the cursor (the page's current picture).
  std::function<QImage()> picture;
  // The selection on the picture.
  std::function<ViewSelection()> selection;

  // PLAYSCREEN / PLAYSELECTION; ignored while a sound plays.
  void play();
  void playSelection();
  // Ends playback now (Stop, a project closing).
  void stop();
  // Space: stops playing when GPLY is set, else plays the selection.
  void toggle();

  Playback& playback() { return playback_; }
  // The cursor moving now; nullopt when none.
  const std::optional<PlayCursor>& cursor() const { return cursor_; }

 private:
  void start(const std::optional<PlayCursor>& c);
  void step();

  AppState& st_;
  Controls c_;
  Playback playback_;
  QTimer* timer_;
  QElapsedTimer clock_;
  std::optional<PlayCursor> cursor_;
};

}  // namespace stridula::app
