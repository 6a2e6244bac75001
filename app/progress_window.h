#pragma once
// The progress window TFSPRG ("Processing..."): the figures of the progress
// reporter, "Stop" (asks "abrt", then clears the keep-running flags) and "Ok"
// (shown with the final result).
#include <QDialog>

#include "state/app_state.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace stridula::app {

class ProgressWindow : public QDialog {
  Q_OBJECT
 public:
  ProgressWindow(AppState& st, QWidget* parent = nullptr);
  // A command started: Stop shown, Ok hidden, figures shown as they come.
  void commandStarted();
  void showFigures(const ProgressFigures& f);
  // The command ended: Stop goes away, Ok stays when a result was shown.
  void commandEnded();

  QPushButton* stopButton() const { return stop_; }
  QPushButton* okButton() const { return ok_; }
  QLabel* itemsLabel() const { return items_; }
  QLabel* currentLabel() const { return current_; }

 private:
  AppState& st_;
  QLabel *total_, *current_, *percent_, *processed_, *items_;
  QProgressBar* bar_;
  QPushButton *stop_, *ok_;
  bool resultShown_ = false;
};

}  // namespace stridula::app
