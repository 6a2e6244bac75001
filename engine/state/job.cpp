#include "state/job.h"

#include <algorithm>

#include "state/app_state.h"

namespace stridula {

void RunningJobs::add(const StopToken& token) {
  std::lock_guard lock(mutex_);
  tokens_.push_back(token);
}

void RunningJobs::remove(const StopToken& token) {
  std::lock_guard lock(mutex_);
  std::erase_if(tokens_, [&](const StopToken& t) { return t.sameAs(token); });
}

void RunningJobs::stopAll() {
  std::lock_guard lock(mutex_);
  for (const StopToken& t : tokens_) t.requestStop();
}

std::size_t RunningJobs::count() const {
  std::lock_guard lock(mutex_);
  return tokens_.size();
}

std::size_t RunningJobs::stopsRequested() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(tokens_.begin(), tokens_.end(), [](const StopToken& t) { return t.stopRequested(); }));
}

JobContext::JobContext(AppState& st) : JobContext(st, st.ui()) {}

JobContext::JobContext(AppState& st, UI& ui) : st_(st), ui_(&ui), progress_(st, ui) { st_.runningJobs.add(stop_); }

JobContext::~JobContext() { st_.runningJobs.remove(stop_); }

}  // namespace stridula
