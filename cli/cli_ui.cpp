/*
 * CliUI answers the UI interface from a terminal. Every prompt first closes any open progress
 * line. It is then answered from yesNo or answers, or printed with a hint and recorded in
 * unanswered_ so the caller can fail the run. Progress redraws a single stderr line only when
 * stderr is a terminal. SIGINT and SIGTERM only raise a counter, and processEvents, which the
 * running command must call, turns a new count into a call of onInterrupt.
 */
#include "cli_ui.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>

#include "util/paths.h"

namespace stridula::cli {
namespace {

// Atomic, so the signal handler can only increment it while the command's thread reads it.
std::atomic<int> gInterrupts{0};

// The handler does nothing but count; all printing and stopping happens later in processEvents.
void onSigint(int) { gInterrupts.fetch_add(1); }

}  // namespace

void installInterruptHandler() {
  struct sigaction sa {};
  sa.sa_handler = onSigint;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);  // a service manager's stop: the same clean stop
}

// Decided once at construction: when stderr is piped or redirected, showProgress draws nothing.
CliUI::CliUI() : interactive_(isatty(STDERR_FILENO) != 0) {}

// Ends an unfinished progress line so that the next text starts on a line of its own.
void CliUI::endProgressLine() {
  if (progressLineOpen_) {
    std::cerr << "\n";
    progressLineOpen_ = false;
  }
}

void CliUI::message(const std::string& text) {
  endProgressLine();
  std::cerr << "message: " << text << std::endl;
}

void CliUI::error(const std::string& text) {
  endProgressLine();
  std::cerr << "error: " << text << std::endl;
}

bool CliUI::question(const std::string& text) {
  endProgressLine();
  // With --yes or --no given, every question is echoed together with that answer.
  if (yesNo) {
    std::cerr << "question: " << text << " -> " << (*yesNo ? "yes" : "no") << std::endl;
    return *yesNo;
  }
  // Without a flag the answer is false and the run is marked unanswered, so a caller checking
  // unanswered() fails instead of treating silence as consent.
  std::cerr << "question: " << text << " (no answer given: use --yes or --no)" << std::endl;
  unanswered_ = true;
  return false;
}

std::optional<std::string> CliUI::inputText(const std::string& title, const std::string& prompt,
                                            const std::string& defaultText) {
  endProgressLine();
  // Input boxes are keyed by their prompt text, not by their title.
  auto it = answers.find(prompt);
  if (it != answers.end()) return it->second;
  std::cerr << "input: " << title << "/" << prompt << " [default " << defaultText
            << "] (no answer given: use --answer \"" << prompt << "=TEXT\")" << std::endl;
  unanswered_ = true;
  return std::nullopt;
}

std::optional<std::string> CliUI::chooseFile(const FileDialogSpec& dialog) {
  endProgressLine();
  // File dialogs are keyed by their title; an empty answer is joined to initialDir like any
  // relative one.
  auto it = answers.find(dialog.title);
  if (it != answers.end()) {
    // A relative answer names a file below the dialog's initial folder.
    const std::string& a = it->second;
    if (!a.empty() && a.front() == '/') return a;
    return joinPath(dialog.initialDir, a);
  }
  std::cerr << "input: " << dialog.title << " [default " << dialog.fileName << "] (no answer given: use --answer \""
            << dialog.title << "=FILE\")" << std::endl;
  unanswered_ = true;
  return std::nullopt;
}

// No flag can answer a folder choice: it always returns an empty string and marks the run
// unanswered.
std::string CliUI::chooseFolder(const std::string&, const std::string& title) {
  endProgressLine();
  std::cerr << "input: " << title << " (a folder choice cannot be answered on the command line)" << std::endl;
  unanswered_ = true;
  return {};
}

void CliUI::showProgress(const ProgressFigures& f) {
  if (!interactive_) return;
  // The carriage return redraws over the previous figures, and the trailing erase-to-end-of-line
  // removes leftovers of a longer earlier line.
  std::cerr << "\r" << f.caption << ": " << f.percentText << "  " << f.processedText;
  // A negative itemsFound means there is no count to show.
  if (f.itemsFound >= 0) std::cerr << "  items: " << f.itemsFound;
  std::cerr << "\x1b[K" << std::flush;
  progressLineOpen_ = true;
  // A finished progress ends its line at once, so later output starts on a fresh line.
  if (f.finished) endProgressLine();
}

void CliUI::processEvents() {
  // Static, so it is shared by every CliUI; two signals arriving between calls produce a single
  // message and a single onInterrupt call.
  static int seen = 0;
  const int now = gInterrupts.load();
  if (now != seen) {
    seen = now;
    endProgressLine();
    std::cerr << "interrupted: stopping at the next check" << std::endl;
    if (onInterrupt) onInterrupt();
  }
}

// Nothing is opened: the path goes to stdout for whoever runs the command.
void CliUI::openInFileManager(const std::string& path) { std::cout << path << std::endl; }

void CliUI::openUrl(const std::string& address) { std::cout << address << std::endl; }

}  // namespace stridula::cli
