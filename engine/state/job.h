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
#include <memory>
#include <mutex>
#include <vector>

#include "state/progress.h"

namespace stridula {

class AppState;
class UI;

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
