#pragma once
// The progress window TFSPRG ("Processing..."): the figures of the progress
// reporter, "Stop" (asks "abrt", then clears the keep-running flags) and "Ok"
// (shown with the final result).
#include <QDialog>

#include "state/app_state.h"

class QLabel;
class QPlainTextEdit;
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
  // A line of the running command's log (a file it could not use, its closing
  // words): the log opens below the figures and the window stays after the end.
  void appendLog(const QString& line);
  // The command ended: Stop goes away, Ok stays when a result or a log was shown.
  void commandEnded();
  QPlainTextEdit* log() const { return log_; }

  QPushButton* stopButton() const { return stop_; }
  QPushButton* okButton() const { return ok_; }
  QLabel* itemsLabel() const { return items_; }
  QLabel* currentLabel() const { return current_; }

 private:
  AppState& st_;
  QLabel *total_, *current_, *percent_, *processed_, *items_;
  QProgressBar* bar_;
  QPlainTextEdit* log_;
  QPushButton *stop_, *ok_;
  bool resultShown_ = false;
};

}  // namespace stridula::app
