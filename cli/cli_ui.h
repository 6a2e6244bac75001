#pragma once
// The command line's UI: messages go to stderr as "message: TEXT"; questions
// and input boxes are answered from flags (--yes/--no, --answer PROMPT=TEXT;
// a file dialog is answered by its title, e.g. --answer "Save Data-Table=x.csv",
// relative to the dialog's folder).
// A question or input box without an answer is an error, never a silent yes:
// it is reported on stderr and marks the run as failed. Progress is drawn as
// one line on a terminal and stays quiet when stderr is piped. Ctrl-C asks the
// running command to stop at its next check.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "ui/ui.h"

namespace stridula::cli {

class CliUI : public UI {
 public:
  CliUI();

  std::optional<bool> yesNo;                   // --yes / --no
  std::map<std::string, std::string> answers;  // --answer PROMPT=TEXT
  std::function<void()> onInterrupt;           // called once per Ctrl-C, between items

  bool unanswered() const { return unanswered_; }

  void message(const std::string& text) override;
  void error(const std::string& text) override;
  bool question(const std::string& text) override;
  std::optional<std::string> inputText(const std::string& title, const std::string& prompt,
                                       const std::string& defaultText) override;
  std::optional<std::string> chooseFile(const FileDialogSpec& dialog) override;
  std::string chooseFolder(const std::string& startDir, const std::string& title) override;
  void setCursor(char) override {}
  void showProgress(const ProgressFigures& figures) override;
  void processEvents() override;
  void openInFileManager(const std::string& path) override;
  void openUrl(const std::string& address) override;

 private:
  void endProgressLine();
  bool unanswered_ = false;
  bool progressLineOpen_ = false;
  bool interactive_ = false;
};

// Installs the Ctrl-C handler that CliUI::processEvents reports.
void installInterruptHandler();

}  // namespace stridula::cli
