/*
 * Connects the toolbar's play buttons to the engine's Playback and animates the play cursor. play
 * and playSelection ask Playback for a cursor. start keeps it and times it with a QElapsedTimer,
 * and every 25 ms step redraws the page picture with a line at the cursor's position for the
 * elapsed time. This ends when GPLY clears, or when the end is reached and the device is idle.
 * stop then halts the timer, drops the cursor, stops any sound and restores the clean picture.
 */
#include "playback_controller.h"

#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "image_view.h"
#include "state/app_state.h"

namespace stridula::app {

namespace {
// 25 ms gives about 40 cursor redraws per second.
constexpr int kCursorStepMs = 25;
}

PlaybackController::PlaybackController(AppState& st, Controls controls, QObject* parent)
    : QObject(parent), st_(st), c_(std::move(controls)), playback_(st) {
  timer_ = new QTimer(this);
  timer_->setInterval(kCursorStepMs);
  connect(timer_, &QTimer::timeout, this, &PlaybackController::step);
  // The casts give the initializer list a single element type.
  for (QWidget* w : {static_cast<QWidget*>(c_.play), static_cast<QWidget*>(c_.playSelection),
                     static_cast<QWidget*>(c_.stop), static_cast<QWidget*>(c_.speed)})
    w->setEnabled(true);
  connect(c_.play, &QPushButton::clicked, this, &PlaybackController::play);
  connect(c_.playSelection, &QPushButton::clicked, this, &PlaybackController::playSelection);
  connect(c_.stop, &QPushButton::clicked, this, &PlaybackController::stop);
  playback_.playingChanged = [this](bool playing) {
    // Playback reports each start and end of play, and the idle-only widgets follow it.
    for (QWidget* w : c_.idleOnly) w->setEnabled(!playing);
  };
}

void PlaybackController::play() {
  if (st_.GPLY) return;
  start(playback_.PLAYSCREEN(c_.speed->currentText().toStdString()));
}

void PlaybackController::playSelection() {
  if (st_.GPLY) return;
  start(playback_.PLAYSELECTION(c_.speed->currentText().toStdString(), selection ? selection() : ViewSelection{}));
}

void PlaybackController::toggle() {
  if (st_.GPLY) {
    stop();
  } else {
    playSelection();
  }
}

void PlaybackController::start(const std::optional<PlayCursor>& c) {
  cursor_ = c;
  // A nullopt from Playback leaves the timer off, so no cursor is drawn.
  if (!c) return;
  clock_.start();
  timer_->start();
  // Draws the first frame at once instead of 25 ms later.
  step();
}

void PlaybackController::step() {
  if (!cursor_) return;
  const std::int64_t elapsed = clock_.elapsed();
  // at its end the cursor waits for the device to play out what it holds
  if (!st_.GPLY || (elapsed >= cursor_->ms && !playback_.soundPlaying())) {
    stop();
    return;
  }
  // The line is drawn on a fresh copy of the clean picture each time, so earlier lines do not pile
  // up.
  QImage img = picture ? picture() : c_.image->image();
  QPainter p(&img);
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);  // inverts what it covers
  p.setPen(QPen(Qt::white, 1));
  const int x = playCursorX(*cursor_, elapsed);
  p.drawLine(x, cursor_->y1, x, cursor_->y2);
  p.end();
  c_.image->setImage(img);
}

void PlaybackController::stop() {
  timer_->stop();
  const bool hadCursor = cursor_.has_value();
  cursor_.reset();
  // Stops the sound if either GPLY or the device says it is playing, so a sound still running
  // after GPLY has cleared is stopped too.
  if (st_.GPLY || playback_.soundPlaying()) playback_.STOPSOUNDPLAY();
  // Restores the clean picture only if a cursor was drawn and a picture source is set.
  if (hadCursor && picture) c_.image->setImage(picture());
}

}  // namespace stridula::app
