/*
 * Keeps the stop tokens of running jobs, the batch UI that turns messages into a per-file log, and
 * the wiring that runs a command under that log. A JobContext adds its token to the state's
 * runningJobs when built and removes it when destroyed, so stopAll reaches exactly the jobs alive
 * at that moment. runLogged swaps the state's UI for a BatchLog and runs the command on a
 * JobContext. On the way out it records whether a stop was asked and puts the earlier UI back.
 * BatchLog learns the file at hand from showProgress, and record() uses it to prefix lines and to
 * blame problems on that file.
 */
#include "state/job.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "state/app_state.h"
#include "util/files.h"
#include "util/paths.h"

namespace stridula {

void RunningJobs::add(const StopToken& token) {
  std::lock_guard lock(mutex_);
  tokens_.push_back(token);
}

void RunningJobs::remove(const StopToken& token) {
  std::lock_guard lock(mutex_);
  // Tokens compare by their shared flag, so any copy of a token removes every entry that shares
  // it.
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
    // A count lower than the last one means counting restarted. Resetting lets the test below see
    // the new progress: last 7, now 2 gives processed_ 0, then 2 > 0 clears current_.
    if (f.processedFiles < processed_) processed_ = 0;  // a new run of files
    // A rise in the count clears the file at hand, and seen_ takes the new name. So a name is
    // adopted only when it changes while the count stays: after (3, "b.wav"), a second (3,
    // "b.wav") leaves current_ empty, while (3, "c.wav") sets it.
    if (f.processedFiles > processed_) {
      current_.clear();  // the file at hand is done
    } else if (f.currentFile != seen_) {
      current_ = f.currentFile;
    }
    processed_ = f.processedFiles;
    seen_ = f.currentFile;
    if (f.finished) current_.clear();
    // Totals keep their highest values, so a later run with fewer files never lowers the summary's
    // "N of M files done".
    totalFiles_ = std::max(totalFiles_, f.totalFiles);
    doneFiles_ = std::max(doneFiles_, f.processedFiles);
  }
  // The inner UI is called after the lock is released, so its drawing never runs with mutex_ held.
  inner_.showProgress(f);
}

BatchLog::~BatchLog() {
  if (file_) std::fclose(file_);
}

namespace {

// Opens `path` for writing when no file has that name; else the first free
// "NAME (2).EXT", "NAME (3).EXT" …; the name opened goes to `opened`.
std::FILE* openNewFile(const std::string& path, std::string& opened) {
  // A dot counts as the extension only after the last slash: for "Logs.old/run", the second name
  // is "Logs.old/run (2)".
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = hasExt ? path.substr(0, dot) : path, ext = hasExt ? path.substr(dot) : std::string();
  // At most 999 names are tried. After that, or on any error other than the name being taken, the
  // result is nullptr.
  for (int n = 1; n < 1000; ++n) {
    const std::string name = n == 1 ? path : stem + " (" + std::to_string(n) + ")" + ext;
    // O_EXCL fails with EEXIST on an existing name, so checking and creating are one step, and two
    // runs never open the same file.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "w");
    if (!f) {
      ::close(fd);
      return nullptr;
    }
    opened = name;
    return f;
  }
  return nullptr;
}

}  // namespace

void BatchLog::write(const std::string& line) {
  // Without a wanted file, after a failed open, or after close(), lines live only in memory and in
  // the inner UI.
  if (wanted_.empty() || fileFailed_) return;
  if (!file_) {
    const auto slash = wanted_.rfind('/');
    // The folders of the path are made before the first open; the substring keeps the trailing
    // slash.
    if (slash != std::string::npos) FORCEDIRECTORIES(wanted_.substr(0, slash + 1));
    file_ = openNewFile(wanted_, written_);
    if (!file_) {
      // A failed open is never retried on later lines, and logFile() stays empty.
      fileFailed_ = true;
      return;
    }
  }
  // Flushed line by line: a run that ends abruptly leaves what it said.
  std::fputs(line.c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

void BatchLog::record(const std::string& text, bool problem) {
  std::string line;
  {
    std::lock_guard lock(mutex_);
    // Readers often name the file already.
    const bool named = current_.empty() || text.find(current_) != std::string::npos;
    line = named ? text : current_ + ": " + text;
    // The same word about the same file again (one per channel or terminal group) adds nothing.
    if (!current_.empty() && !lines_.empty() && lines_.back() == line) return;
    lines_.push_back(line);
    if (problem) lastProblem_ = line;
    write(line);
    // Lines between files feed the summary's closing words. A problem on a file adds that file to
    // files_ once, in order of first problem.
    if (current_.empty())
      ownLines_.push_back(text);
    else if (problem && std::find(files_.begin(), files_.end(), current_) == files_.end())
      files_.push_back(current_);
  }
  // The inner UI's logLine runs outside the lock, like showProgress above.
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

std::string BatchLog::logFile() const {
  std::lock_guard lock(mutex_);
  return written_;
}

void BatchLog::setStopped(bool stopped) {
  std::lock_guard lock(mutex_);
  stopped_ = stopped;
}

bool BatchLog::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

std::string BatchLog::outcome(const std::string& command, bool ok) const {
  std::lock_guard lock(mutex_);
  // A stop outranks the result, so a stopped run reads "stopped" even when ok.
  if (stopped_) return command + " stopped";
  if (ok) return command + " finished";
  if (!lastProblem_.empty()) return command + " failed: " + lastProblem_;
  return command + " failed: " + (lines_.empty() ? std::string("nothing was processed") : lines_.back());
}

std::string BatchLog::summary(const std::string& command, bool ok) const {
  // outcome() takes the lock itself and std::mutex is not recursive, so summary locks only after
  // it returns.
  std::string s = outcome(command, ok) + ".";
  std::lock_guard lock(mutex_);
  if (totalFiles_ > 0) s += "\n" + std::to_string(doneFiles_) + " of " + std::to_string(totalFiles_) + " files done.";
  if (!files_.empty()) {
    s += "\nProblems with " + std::to_string(files_.size()) + (files_.size() == 1 ? " file: " : " files: ");
    for (std::size_t i = 0; i < files_.size() && i < 5; ++i) s += (i ? ", " : "") + files_[i];
    if (files_.size() > 5) s += ", …";
    s += written_.empty() ? " (see the log)." : " (see the log: " + written_ + ").";
  }
  // Only the last three own lines are shown: with five, indices 2, 3 and 4.
  const std::size_t from = ownLines_.size() > 3 ? ownLines_.size() - 3 : 0;
  for (std::size_t i = from; i < ownLines_.size(); ++i) s += "\n" + ownLines_[i];
  return s;
}

void BatchLog::close(const std::string& command, bool ok) {
  // The summary is built before locking for the same reason. Without an open log file, close()
  // writes nothing.
  const std::string s = summary(command, ok);
  std::lock_guard lock(mutex_);
  if (!file_) return;
  write("\n" + s);
  std::fclose(file_);
  file_ = nullptr;
  // Without this flag, write() would find file_ null and open a new " (2)" file for any later
  // line.
  fileFailed_ = true;  // nothing more after the summary
}

std::string batchLogPath(const AppState& st, const std::string& command) {
  // Without an open project or its folder, the path is empty and the BatchLog writes no file.
  if (!st.GPR.OPEN || st.GPR.PRJDIR.str().empty()) return {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
  std::string name = command;
  // Slashes, backslashes, colons and control characters become '-', so a command "Scan/Export"
  // names the file "… Scan-Export.log".
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) c = '-';
  return joinPath(st.GPR.PRJDIR.str(), "Logs/") + stamp + " " + name + ".log";
}

bool runLogged(AppState& st, BatchLog& log, const std::function<bool(JobContext&)>& run) {
  // Restore takes the current UI before setUI(log) and puts it back even when run throws. noteStop
  // is declared after job, so it is destroyed first and reads the job's flag while the job still
  // exists. The job then unregisters its token, and the UI comes back last.
  struct Restore {
    AppState& st;
    UI& ui;
    ~Restore() { st.setUI(ui); }
  } restore{st, st.ui()};
  st.setUI(log);
  JobContext job(st, log);
  struct NoteStop {
    BatchLog& log;
    JobContext& job;
    ~NoteStop() { log.setStopped(job.stopRequested()); }
  } noteStop{log, job};
  return run(job);
}

JobContext::JobContext(AppState& st) : JobContext(st, st.ui()) {}

// The reporter uses the same UI as the job. The token is registered here and stays registered for
// the job's whole life.
JobContext::JobContext(AppState& st, UI& ui) : st_(st), ui_(&ui), progress_(st, ui) { st_.runningJobs.add(stop_); }

JobContext::~JobContext() { st_.runningJobs.remove(stop_); }

}  // namespace stridula
