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

void BatchLog::showProgress(const ProgressFigures& f) {
  {
    std::lock_guard lock(mutex_);
    if (f.processedFiles < processed_) processed_ = 0;  // a new run of files
    if (f.processedFiles > processed_) {
      current_.clear();  // the file at hand is done
    } else if (f.currentFile != seen_) {
      current_ = f.currentFile;
    }
    processed_ = f.processedFiles;
    seen_ = f.currentFile;
    if (f.finished) current_.clear();
    totalFiles_ = std::max(totalFiles_, f.totalFiles);
    doneFiles_ = std::max(doneFiles_, f.processedFiles);
  }
  inner_.showProgress(f);
}

void BatchLog::record(const std::string& text) {
  std::string line;
  {
    std::lock_guard lock(mutex_);
    // Readers often name the file already.
    const bool named = current_.empty() || text.find(current_) != std::string::npos;
    line = named ? text : current_ + ": " + text;
    // The same word about the same file again (one per channel or terminal group) adds nothing.
    if (!current_.empty() && !lines_.empty() && lines_.back() == line) return;
    lines_.push_back(line);
    if (current_.empty())
      ownLines_.push_back(text);
    else if (std::find(files_.begin(), files_.end(), current_) == files_.end())
      files_.push_back(current_);
  }
  inner_.logLine(line);
}

std::vector<std::string> BatchLog::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> BatchLog::filesWithProblems() const {
  std::lock_guard lock(mutex_);
  return files_;
}

std::string BatchLog::summary(const std::string& command, bool ok) const {
  std::lock_guard lock(mutex_);
  std::string s = command + (ok ? " finished." : " ended without a result.");
  if (totalFiles_ > 0) s += "\n" + std::to_string(doneFiles_) + " of " + std::to_string(totalFiles_) + " files done.";
  if (!files_.empty()) {
    s += "\nProblems with " + std::to_string(files_.size()) + (files_.size() == 1 ? " file: " : " files: ");
    for (std::size_t i = 0; i < files_.size() && i < 5; ++i) s += (i ? ", " : "") + files_[i];
    if (files_.size() > 5) s += ", …";
    s += " (see the log).";
  }
  const std::size_t from = ownLines_.size() > 3 ? ownLines_.size() - 3 : 0;
  for (std::size_t i = from; i < ownLines_.size(); ++i) s += "\n" + ownLines_[i];
  return s;
}

bool runLogged(AppState& st, BatchLog& log, const std::function<bool(JobContext&)>& run) {
  struct Restore {
    AppState& st;
    UI& ui;
    ~Restore() { st.setUI(ui); }
  } restore{st, st.ui()};
  st.setUI(log);
  JobContext job(st, log);
  return run(job);
}

JobContext::JobContext(AppState& st) : JobContext(st, st.ui()) {}

JobContext::JobContext(AppState& st, UI& ui) : st_(st), ui_(&ui), progress_(st, ui) { st_.runningJobs.add(stop_); }

JobContext::~JobContext() { st_.runningJobs.remove(stop_); }

}  // namespace stridula
