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
// same line again for the same file is logged once.
// Questions, input, dialogs, cursor and progress go to the inner UI. Calls
// come from the thread that runs the command (and the inner UI's own thread
// for a Stop's question); the log may be read afterwards.
class BatchLog : public UI {
 public:
  explicit BatchLog(UI& inner) : inner_(inner) {}

  void message(const std::string& text) override { record(text); }
  void error(const std::string& text) override { record(text); }
  void logLine(const std::string& text) override { record(text); }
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
  // The files a line was logged for, in order of their first line.
  std::vector<std::string> filesWithProblems() const;
  // The closing text of the run of `command` (its result `ok`): whether it
  // finished, the files done of the files it went through, the files with
  // problems (the first five named), and the last lines not about a file
  // (the command's own closing words).
  std::string summary(const std::string& command, bool ok) const;

 private:
  void record(const std::string& text);

  UI& inner_;
  mutable std::mutex mutex_;
  std::string current_, seen_;  // the file at hand ("" between files), the one last shown
  std::int64_t processed_ = 0, totalFiles_ = 0, doneFiles_ = 0;
  std::vector<std::string> lines_, files_, ownLines_;
};

// Runs `run` as a batch command: the state's UI is `log` for the run (put
// back afterwards, also when the command throws) and the job reports
// through it. Returns the command's result.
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
