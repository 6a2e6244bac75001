#pragma once
// The engine's UI interface for the desktop: message boxes, questions, input
// boxes, file and folder dialogs, the busy cursor and the progress window.
// Commands may call it from the worker thread that runs them; every call is
// then carried out on the GUI thread and the worker waits for the answer.
#include <QObject>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/ui.h"

class QWidget;

namespace stridula::app {

class GuiUI : public UI {
 public:
  // parent: the window that owns the dialogs (may change after start-up).
  void setParentWidget(QWidget* parent) { parent_ = parent; }

  void message(const std::string& text) override;
  void error(const std::string& text) override;
  // To the running command's log (logSink on the GUI thread), without waiting.
  void logLine(const std::string& text) override;
  bool question(const std::string& text) override;
  Answer questionOrCancel(const std::string& text) override;
  std::optional<std::string> inputText(const std::string& title, const std::string& prompt,
                                       const std::string& defaultText) override;
  std::optional<std::string> chooseFile(const FileDialogSpec& dialog) override;
  std::string chooseFolder(const std::string& startDir, const std::string& title) override;
  void setCursor(char mode) override;
  void showProgress(const ProgressFigures& figures) override;
  void processEvents() override;
  void openInFileManager(const std::string& path) override;
  void openUrl(const std::string& address) override;

  // Receives the progress figures on the GUI thread (the progress window).
  std::function<void(const ProgressFigures&)> progressSink;
  // Receives the log lines of a running batch command on the GUI thread (the
  // progress window's log).
  std::function<void(const QString&)> logSink;

  // Scripted use without dialogs (tests, "Silent" runs): when `scripted` is
  // set, messages are only recorded, questions take the next answer of
  // `answers` (No when none is left), questions that may be cancelled the
  // next of `choices` (else of `answers`), input boxes their default, file
  // dialogs the next of `files` (cancelled when none is left), and files to
  // open are only recorded in `opened`.
  bool scripted = false;
  std::deque<bool> answers;
  std::deque<Answer> choices;
  std::deque<std::string> files;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::vector<std::string> opened;  // every path handed to openInFileManager

 private:
  QWidget* parent_ = nullptr;
  int busyDepth_ = 0;
};

// Runs f on the GUI thread and waits for it (directly when already there).
void runOnGuiThread(const std::function<void()>& f);

}  // namespace stridula::app
