#pragma once
// Runs one batch command at a time on a worker thread so the window stays
// responsive. The command gets the application state for the time of the run;
// the window must not touch it meanwhile (the main window disables its
// commands while busy()). finished runs on the GUI thread.
#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

#include "commands/registry.h"

namespace stridula::app {

class CommandRunner : public QObject {
  Q_OBJECT
 public:
  explicit CommandRunner(AppState& st, QObject* parent = nullptr);
  ~CommandRunner() override;

  bool busy() const { return busy_; }
  // False (nothing started) while a command runs.
  bool start(const BatchCommand& cmd, CommandInput input);
  // Waits for the running command (used at shutdown and in tests).
  void wait();

 signals:
  void started(QString name);
  // stopped: a Stop came during the run; outcome: how it ended in one line (BatchLog::outcome: finished,
  // stopped, failed with the reason); summary: the closing text of the run's
  // log (BatchLog::summary), empty when the command logged nothing; logFile:
  // where the log was written, empty when it was not.
  void finished(QString name, bool ok, bool stopped, QString outcome, QString summary, QString logFile);

 private:
  AppState& st_;
  std::atomic<bool> busy_{false};
  std::thread worker_;
};

}  // namespace stridula::app
