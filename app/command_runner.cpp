#include "command_runner.h"

#include <QCoreApplication>
#include <exception>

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
  worker_ = std::thread([this, run, input = std::move(input), name] {
    bool ok = false;
    // Messages about single items go to the progress window's log and the
    // run goes on; questions and input boxes still ask.
    BatchLog log(st_.ui());
    try {
      ok = runLogged(st_, log, [&](JobContext& job) { return run(st_, job, input); });
    } catch (const std::exception& e) {
      log.error(e.what());
    }
    const QString summary =
        log.lines().empty() ? QString() : QString::fromStdString(log.summary(name.toStdString(), ok));
    QMetaObject::invokeMethod(
        this,
        [this, name, ok, summary] {
          busy_ = false;
          emit finished(name, ok, summary);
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
