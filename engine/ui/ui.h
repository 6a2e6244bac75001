#pragma once
// Everything the engine needs from a user: messages, yes/no questions, text
// input, file and folder choice, the busy cursor, progress and "let pending
// events run". The engine never opens a window; it is handed one UI.
//
// Implementations: NullUI (documented defaults, below), the CLI's (stderr and
// answers from flags), the tests' ScriptedUI, the desktop app's dialogs.
// Calls come from the thread that runs the command.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace stridula {

// Figures of the progress reporter, computed by the engine (ProgressReporter).
struct ProgressFigures {
  std::string caption;
  std::string currentFile;  // audio-relative
  std::int64_t totalFiles = 0;
  std::int64_t totalBytes = 0;
  std::int64_t processedFiles = 0;
  std::int64_t processedBytes = 0;
  double percent = 0;
  std::int64_t itemsFound = -1;  // -1 until the run reports its result
  std::string percentText;       // "12.50 %"
  std::string processedText;     // "3 Files / 1,234 Bytes"
  std::string totalText;         // "10 Files / 12,345 Bytes"
  bool finished = false;
};

// A prepared open or save dialog (the presets of the file dialogs).
struct FileDialogSpec {
  bool save = false;
  std::string mode;        // preset key, e.g. "W", "Profile", "DB"
  std::string fileName;    // proposed file name
  std::string initialDir;  // absolute folder
  std::string title;
  std::string filter;      // "Audio Files|*.wav;*.dat" pairs
  std::string defaultExt;  // "*.wav"
};

// The answer to a question that may also be cancelled.
enum class Answer { Yes, No, Cancel };

class UI {
 public:
  virtual ~UI() = default;

  // Information box with OK; text is already a user text (after K2S).
  virtual void message(const std::string& text) = 0;
  // Error box (for the few fixed error texts shown as errors).
  virtual void error(const std::string& text) { message(text); }
  // A line of the running batch command's log: shown without stopping the
  // work (the progress window's log, stderr). A plain message by default.
  virtual void logLine(const std::string& text) { message(text); }
  // Yes/No question; true for Yes.
  virtual bool question(const std::string& text) = 0;
  // Yes/No/Cancel question (Cancel: leave things as they are). Where no one
  // can cancel, it is the Yes/No question.
  virtual Answer questionOrCancel(const std::string& text) { return question(text) ? Answer::Yes : Answer::No; }
  // Input box; nullopt when cancelled.
  virtual std::optional<std::string> inputText(const std::string& title, const std::string& prompt,
                                               const std::string& defaultText) = 0;
  // File dialog; the chosen absolute path, nullopt when cancelled.
  virtual std::optional<std::string> chooseFile(const FileDialogSpec& dialog) = 0;
  // Folder browser; the chosen folder without trailing separator, empty when cancelled.
  virtual std::string chooseFolder(const std::string& startDir, const std::string& title) = 0;
  // Cursor: 'D' default, 'H' busy, 'P' hand point.
  virtual void setCursor(char mode) = 0;
  virtual void showProgress(const ProgressFigures& figures) = 0;
  // Lets pending user events run (a Stop may clear a keep-running flag here).
  virtual void processEvents() = 0;
  virtual void openInFileManager(const std::string& path) = 0;
  virtual void openUrl(const std::string& address) = 0;
};

// Answers without a user: messages are dropped, questions answer No, input
// boxes and dialogs are cancelled. Used where no one can be asked.
class NullUI : public UI {
 public:
  void message(const std::string&) override {}
  bool question(const std::string&) override { return false; }
  std::optional<std::string> inputText(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> chooseFile(const FileDialogSpec&) override { return std::nullopt; }
  std::string chooseFolder(const std::string&, const std::string&) override { return {}; }
  void setCursor(char) override {}
  void showProgress(const ProgressFigures&) override {}
  void processEvents() override {}
  void openInFileManager(const std::string&) override {}
  void openUrl(const std::string&) override {}
};

// Collects the messages of work done away from the user (a worker thread), to
// be shown later, in order, by whoever drives the work. Questions answer No.
class DeferredMessages : public NullUI {
 public:
  void message(const std::string& text) override { items_.push_back({false, text}); }
  void error(const std::string& text) override { items_.push_back({true, text}); }
  // Shows the collected messages on `ui` and forgets them.
  void replay(UI& ui) {
    for (const auto& [isError, text] : items_) isError ? ui.error(text) : ui.message(text);
    items_.clear();
  }

 private:
  std::vector<std::pair<bool, std::string>> items_;
};

// Sets the busy cursor for a scope and restores the default one.
class BusyCursor {
 public:
  explicit BusyCursor(UI& ui) : ui_(ui) { ui_.setCursor('H'); }
  ~BusyCursor() { ui_.setCursor('D'); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  UI& ui_;
};

}  // namespace stridula
