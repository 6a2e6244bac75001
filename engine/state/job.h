#pragma once
// The context of one long command (a job): the UI it reports through, its
// progress reporter and its stop token. The front end that starts a command
// creates one and hands it to the command's routine; the routine reports
// through `progress()`, polls `stopRequested()` between items and returns its
// results. Worker threads of a job share nothing mutable with it but the stop
// token's atomic flag.
//
// A job registers its stop token with the state's running jobs while it
// lives, so a Stop (AppState::stopAll, after "abrt" was confirmed) reaches
// every running job from any thread.
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "state/progress.h"
#include "ui/ui.h"

namespace stridula {

class AppState;
class JobContext;

// A stop request shared by copies of the token; requesting and polling are
// safe from any thread.
class StopToken {
 public:
  StopToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  bool stopRequested() const { return flag_->load(std::memory_order_acquire); }
  void requestStop() const { flag_->store(true, std::memory_order_release); }
  bool sameAs(const StopToken& other) const { return flag_ == other.flag_; }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

// The stop tokens of the jobs running now (any thread).
class RunningJobs {
 public:
  void add(const StopToken& token);
  void remove(const StopToken& token);
  // Requests a stop of every running job.
  void stopAll();
  std::size_t count() const;
  // How many of them have been asked to stop.
  std::size_t stopsRequested() const;

 private:
  mutable std::mutex mutex_;
  std::vector<StopToken> tokens_;
};

// The UI of a batch command run as a whole (`stridula batch`, a wizard's
// Go). A message or error does not stop the work: it becomes a line of the
// run's log (the inner UI's logLine), led by the name of the file at hand
// while the progress is on one ("Waves\\a.wav: Wrong file format! …"); the
// same line again for the same file is logged once. A message or error about
// the file at hand is a problem with that file; a logLine is a report (a
// file's count of items) and never one.
//
// With a log file, every line is also written there as it comes (the file
// and its folder are made at the first line; a name already taken gets
// " (2)", " (3)" … before its extension, so runs at the same second, a
// cluster's shards, keep a file each).
// Questions, input, dialogs, cursor and progress go to the inner UI. Calls
// come from the thread that runs the command (and the inner UI's own thread
// for a Stop's question); the log may be read afterwards.
class BatchLog : public UI {
 public:
  explicit BatchLog(UI& inner, std::string logFile = {}) : inner_(inner), wanted_(std::move(logFile)) {}
  ~BatchLog() override;
  BatchLog(const BatchLog&) = delete;
  BatchLog& operator=(const BatchLog&) = delete;

  void message(const std::string& text) override { record(text, true); }
  void error(const std::string& text) override { record(text, true); }
  void logLine(const std::string& text) override { record(text, false); }
  bool question(const std::string& text) override { return inner_.question(text); }
  std::optional<std::string> inputText(const std::string& title, const std::string& prompt,
                                       const std::string& defaultText) override {
    return inner_.inputText(title, prompt, defaultText);
  }
  std::optional<std::string> chooseFile(const FileDialogSpec& dialog) override { return inner_.chooseFile(dialog); }
  std::string chooseFolder(const std::string& startDir, const std::string& title) override {
    return inner_.chooseFolder(startDir, title);
  }
  void setCursor(char mode) override { inner_.setCursor(mode); }
  void showProgress(const ProgressFigures& figures) override;
  void processEvents() override { inner_.processEvents(); }
  void openInFileManager(const std::string& path) override { inner_.openInFileManager(path); }
  void openUrl(const std::string& address) override { inner_.openUrl(address); }

  // Every line logged, in order.
  std::vector<std::string> lines() const;
  // The files a problem was logged for, in order of their first problem.
  std::vector<std::string> filesWithProblems() const;
  // The file the lines were written to; empty when none was (no file asked
  // for, nothing logged, or it could not be made).
  std::string logFile() const;
  // Set by runLogged: whether the run was asked to stop.
  void setStopped(bool stopped);
  bool stopped() const;
  // How the run of `command` (its result `ok`) ended, in one line:
  // "COMMAND finished", "COMMAND stopped" (a Stop came, whatever the result)
  // or "COMMAND failed: REASON" (the last problem logged, else the last line,
  // else "nothing was processed").
  std::string outcome(const std::string& command, bool ok) const;
  // The closing text of the run: the outcome, the files done of the files it
  // went through, the files with problems (the first five named) and where
  // the log is, and the last lines not about a file (the command's own
  // closing words).
  std::string summary(const std::string& command, bool ok) const;
  // Writes the summary at the end of the log file (when there is one).
  void close(const std::string& command, bool ok);

 private:
  void record(const std::string& text, bool problem);
  void write(const std::string& line);  // to the log file; mutex_ held

  UI& inner_;
  std::string wanted_, written_;  // the log file asked for; the one made
  std::FILE* file_ = nullptr;
  bool fileFailed_ = false;
  mutable std::mutex mutex_;
  std::string current_, seen_;  // the file at hand ("" between files), the one last shown
  std::int64_t processed_ = 0, totalFiles_ = 0, doneFiles_ = 0;
  std::vector<std::string> lines_, files_, ownLines_;
  std::string lastProblem_;
  bool stopped_ = false;
};

// Where the log of a run of `command` goes: the project's "Logs" folder,
// named by the local date and time it starts and the command
// ("2024-05-01 21-04-09 Scan Audio Files (T).log"). Empty without a project.
std::string batchLogPath(const AppState& st, const std::string& command);

// Runs `run` as a batch command: the state's UI is `log` for the run (put
// back afterwards, also when the command throws) and the job reports
// through it; the log learns whether a stop was requested. Returns the
// command's result.
bool runLogged(AppState& st, BatchLog& log, const std::function<bool(JobContext&)>& run);

class JobContext {
 public:
  // A job reporting through the state's UI.
  explicit JobContext(AppState& st);
  // A job reporting through its own UI (a worker's, a quiet one).
  JobContext(AppState& st, UI& ui);
  ~JobContext();
  JobContext(const JobContext&) = delete;
  JobContext& operator=(const JobContext&) = delete;

  UI& ui() { return *ui_; }
  ProgressReporter& progress() { return progress_; }
  const StopToken& stop() const { return stop_; }
  bool stopRequested() const { return stop_.stopRequested(); }

 private:
  AppState& st_;
  UI* ui_;
  ProgressReporter progress_;
  StopToken stop_;
};

}  // namespace stridula
