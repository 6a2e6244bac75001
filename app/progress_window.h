#pragma once
// The progress window TFSPRG ("Processing..."): the figures of the progress
// reporter, "Stop" (asks "abrt", then clears the keep-running flags), "Ok"
// (shown with the final result) and "Open Log" (the run's log file).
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
  // A run of `command` starts from a clean window: no figures, no log, the
  // bar at 0, titled "Processing... COMMAND"; Stop shown, Ok hidden.
  void commandStarted(const QString& command);
  // Figures of the run, titled "Processing... " + their caption when they
  // have one.
  void showFigures(const ProgressFigures& f);
  // A line of the running command's log (a file it could not use, its closing
  // words): the log opens below the figures and the window stays after the end.
  void appendLog(const QString& line);
  // The run ended: the title says how (`outcome`: finished, stopped, failed
  // with the reason), the summary closes the log, "Open Log" opens the log
  // file when one was written; Stop goes away. The window stays with Ok when
  // a result or a log was shown or the run did not finish normally, and
  // closes otherwise.
  void commandEnded(bool finishedNormally, const QString& outcome, const QString& summary, const QString& logFile);
  QPlainTextEdit* log() const { return log_; }

  QPushButton* stopButton() const { return stop_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* openLogButton() const { return openLog_; }
  QLabel* itemsLabel() const { return items_; }
  QLabel* currentLabel() const { return current_; }
  QLabel* totalLabel() const { return total_; }
  QLabel* processedLabel() const { return processed_; }
  QLabel* percentLabel() const { return percent_; }

 private:
  AppState& st_;
  QLabel *total_, *current_, *percent_, *processed_, *items_;
  QProgressBar* bar_;
  QPlainTextEdit* log_;
  QPushButton *stop_, *ok_, *openLog_;
  QString logFile_;
  bool resultShown_ = false;
};

}  // namespace stridula::app
