#pragma once
// The record a batch run leaves beside its results, "Run settings.txt": the
// program and its version, how the run was started, the command and its
// settings, every option in force, the open visualization and predicate, the
// calibration constant, the input files of both sets, the files the run
// wrote, the answers it was given, and a command line that runs it again
// (`stridula batch` with every setting, the answers and the options that
// differ from their defaults). Every line but
// the date is the same when the same run is made again, so two records
// compare with diff.
//
// Where it goes: the files the run wrote are grouped by the project folder
// they lie in (the audio, visualization, terminal, predicate, annotation,
// settings and export folders, else the project folder); each group gets one
// record in the deepest folder that holds all of its files (for a scan, the
// folder of the tables it wrote into; for an analysis, its results folder).
// Files outside the project's folders (scratch files) and files the run moved
// or deleted again are not counted. A run that wrote nothing leaves no record.
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "commands/registry.h"

namespace stridula {

class WrittenFiles;

// A UI that passes everything to `inner` and notes the answers the run got:
// questions, input boxes (by prompt) and file choices (by title; a file below
// the dialog's folder relative to it). Any thread.
class AnswerRecorder : public UI {
 public:
  explicit AnswerRecorder(UI& inner) : inner_(inner) {}

  void message(const std::string& text) override { inner_.message(text); }
  void error(const std::string& text) override { inner_.error(text); }
  void logLine(const std::string& text) override { inner_.logLine(text); }
  bool question(const std::string& text) override;
  std::optional<std::string> inputText(const std::string& title, const std::string& prompt,
                                       const std::string& defaultText) override;
  std::optional<std::string> chooseFile(const FileDialogSpec& dialog) override;
  std::string chooseFolder(const std::string& startDir, const std::string& title) override;
  void setCursor(char mode) override { inner_.setCursor(mode); }
  void showProgress(const ProgressFigures& figures) override { inner_.showProgress(figures); }
  void processEvents() override { inner_.processEvents(); }
  void openInFileManager(const std::string& path) override { inner_.openInFileManager(path); }
  void openUrl(const std::string& address) override { inner_.openUrl(address); }

  struct Answer {
    std::string kind;  // "question", "input", "file", "folder"
    std::string asked, answer;
  };
  std::vector<Answer> answers() const;

 private:
  void note(Answer a);
  UI& inner_;
  mutable std::mutex mutex_;
  std::vector<Answer> answers_;
};

inline constexpr const char* kRunSettingsName = "Run settings.txt";

class RunSettingsRecord {
 public:
  // Starts the record of a run of `cmd` on `input` with the options, the
  // open objects and the calibration as they are now, and collects the files
  // written from now on (any thread). `startedBy` says how the run was
  // started: a command line as typed, or the desktop application's wizard.
  // `fileName`: the record's name (kRunSettingsName; one per shard of a run
  // split over several machines).
  RunSettingsRecord(const AppState& st, const BatchCommand& cmd, const CommandInput& input, std::string startedBy,
                    std::string fileName = kRunSettingsName);
  ~RunSettingsRecord();
  RunSettingsRecord(const RunSettingsRecord&) = delete;
  RunSettingsRecord& operator=(const RunSettingsRecord&) = delete;

  // The UI to run the command through (its answers go into the record):
  // passes everything to `inner`, which must outlive the record.
  UI& answersThrough(UI& inner);

  // Ends the collection and writes the record (above). `ok`: the command's
  // result. Returns the records written (native paths); a record that cannot
  // be written is reported through the state's UI. Call once, before the
  // project is closed.
  std::vector<std::string> finish(AppState& st, bool ok);

  // The record's lines for the results `written` (native paths), without the
  // date line.
  std::vector<std::string> lines(bool ok, const std::vector<std::string>& written) const;

 private:
  std::string startedBy_, fileName_;
  std::string command_, project_, visualization_, predicate_;
  ObjectSet setA_, setB_;
  std::string folderA_, folderB_;
  CommandInput input_;
  std::vector<std::string> options_, changedOptions_;
  double calibration_;
  std::vector<std::string> roots_;  // the project's folders, deepest first
  std::string projectDir_;
  std::unique_ptr<WrittenFiles> written_;
  std::unique_ptr<AnswerRecorder> answers_;
};

// A shell word: the text as it is when it holds only letters, digits and
// "_-./=:,+@%", else in single quotes.
std::string shellWord(const std::string& text);

}  // namespace stridula
