#include "command_runner.h"

#include <QCoreApplication>
#include <exception>
#include <memory>

#include "commands/run_settings.h"

namespace stridula::app {

CommandRunner::CommandRunner(AppState& st, QObject* parent) : QObject(parent), st_(st) {}

CommandRunner::~CommandRunner() {
  st_.stopAll();
  if (worker_.joinable()) worker_.join();
}

bool CommandRunner::start(const BatchCommand& cmd, CommandInput input) {
  if (busy_) return false;
  if (worker_.joinable()) worker_.join();
  busy_ = true;
  const QString name = QString::fromStdString(cmd.name);
  emit started(name);
  auto run = cmd.run;
  // what produced the results, written beside them when the run ends
  auto record = std::make_shared<RunSettingsRecord>(st_, cmd, input, "the desktop application");
  worker_ = std::thread([this, run, record, input = std::move(input), name] {
    bool ok = false;
    // Messages about single items go to the progress window's log and the
    // run's log file, and the run goes on; questions and input boxes still ask.
    BatchLog log(record->answersThrough(st_.ui()), batchLogPath(st_, name.toStdString()));
    try {
      ok = runLogged(st_, log, [&](JobContext& job) { return run(st_, job, input); });
    } catch (const std::exception& e) {
      log.error(e.what());
    }
    record->finish(st_, ok);
    log.close(name.toStdString(), ok);
    const QString outcome = QString::fromStdString(log.outcome(name.toStdString(), ok));
    const QString summary =
        log.lines().empty() ? QString() : QString::fromStdString(log.summary(name.toStdString(), ok));
    const QString logFile = QString::fromStdString(log.logFile());
    const bool stopped = log.stopped();
    QMetaObject::invokeMethod(
        this,
        [this, name, ok, stopped, outcome, summary, logFile] {
          busy_ = false;
          emit finished(name, ok, stopped, outcome, summary, logFile);
        },
        Qt::QueuedConnection);
  });
  return true;
}

void CommandRunner::wait() {
  while (busy_) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (worker_.joinable()) worker_.join();
}

}  // namespace stridula::app
