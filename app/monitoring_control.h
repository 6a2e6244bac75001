#pragma once
// The monitoring button BMon of the visualization toolbar, its 500 ms timer
// and its two images: a click starts monitoring through the wizard of
// "Monitor Audio-Input" (STARTMON) or stops a run (STOPMON); while the run
// lasts the button blinks. The run itself is a batch command on the worker
// thread (monitoring/monitor_cycle.h), which ends when GMON is cleared.
#include <QObject>
#include <QPixmap>
#include <functional>

#include "state/app_state.h"

class QPushButton;
class QTimer;
class QWidget;

namespace stridula::app {

class MonitoringControl : public QObject {
  Q_OBJECT
 public:
  MonitoringControl(AppState& st, QPushButton* button, QObject* parent = nullptr);

  // BMonClick: ignored while audio plays or without a project; otherwise
  // STOPMON when monitoring runs, else STARTMON.
  void click();
  // The window's side of STOPMON (also when the run ended otherwise): timer
  // off, image 0.
  void showStopped();

  // Opens the wizard on "Monitor Audio-Input" (set by the main window).
  std::function<void()> openWizard;

  QTimer* timer() const { return timer_; }
  int imageIndex() const { return st_.GMONICON; }
  static QPixmap image(int index);  // ILMon: 0 idle, 1 lit

 private:
  void tick();  // Timer1Timer

  AppState& st_;
  QPushButton* button_;
  QTimer* timer_;
};

// Disables every widget below root except `keep` and the containers leading
// to it (whose other children are disabled one by one), remembering what it
// disabled; enabling again restores exactly those.
class KeepOneEnabled {
 public:
  void disableAllBut(QWidget* root, QWidget* keep);
  void restore();

 private:
  void disableBelow(QWidget* root, QWidget* keep);
  QList<QWidget*> disabled_;
};

}  // namespace stridula::app
