#pragma once
// Test double of the UI: records everything shown and answers from a script.
// Unscripted questions answer No and unscripted input boxes are cancelled, so
// a test that forgets to script an answer fails visibly instead of silently
// going ahead.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace stridula::testing {

class ScriptedUI : public UI {
 public:
  std::vector<std::string> messages;   // every message and error shown
  std::vector<std::string> errors;     // error boxes only
  std::vector<std::string> questions;  // every question asked
  std::vector<std::string> prompts;    // "title|prompt|default" of input boxes
  std::vector<FileDialogSpec> dialogs;
  std::vector<char> cursors;
  std::vector<ProgressFigures> progress;
  int eventsProcessed = 0;
  std::vector<std::string> opened;  // file manager / url requests

  std::deque<bool> answers;  // answers to questions, in order
  // answers to the questions that may be cancelled, in order; when none is
  // left they take the next of `answers` (Yes or No)
  std::deque<Answer> choices;
  std::deque<std::optional<std::string>> inputs;  // answers to input boxes, in order
  std::deque<std::optional<std::string>> files;   // answers to file dialogs
  std::deque<std::string> folders;                // answers to folder browsers
  // Called from processEvents (e.g. to press Stop in the middle of a run).
  std::function<void()> onEvents;

  void message(const std::string& text) override { messages.push_back(text); }
  void error(const std::string& text) override {
    messages.push_back(text);
    errors.push_back(text);
  }
  bool question(const std::string& text) override {
    questions.push_back(text);
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
  Answer questionOrCancel(const std::string& text) override {
    if (choices.empty()) return UI::questionOrCancel(text);
    questions.push_back(text);
    const Answer a = choices.front();
    choices.pop_front();
    return a;
  }
  std::optional<std::string> inputText(const std::string& title, const std::string& prompt,
                                       const std::string& def) override {
    prompts.push_back(title + "|" + prompt + "|" + def);
    if (inputs.empty()) return std::nullopt;
    auto a = inputs.front();
    inputs.pop_front();
    return a;
  }
  std::optional<std::string> chooseFile(const FileDialogSpec& dialog) override {
    dialogs.push_back(dialog);
    if (files.empty()) return std::nullopt;
    auto a = files.front();
    files.pop_front();
    return a;
  }
  std::string chooseFolder(const std::string&, const std::string&) override {
    if (folders.empty()) return {};
    auto a = folders.front();
    folders.pop_front();
    return a;
  }
  void setCursor(char mode) override { cursors.push_back(mode); }
  void showProgress(const ProgressFigures& f) override { progress.push_back(f); }
  void processEvents() override {
    ++eventsProcessed;
    if (onEvents) onEvents();
  }
  void openInFileManager(const std::string& path) override { opened.push_back(path); }
  void openUrl(const std::string& address) override { opened.push_back(address); }
};

}  // namespace stridula::testing
