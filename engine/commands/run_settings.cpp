/*
 * Collects what a batch run was given and what it wrote, and turns this into text records beside
 * the results. AnswerRecorder wraps the run's UI, passing each prompt on and storing the reply
 * under a mutex. RunSettingsRecord takes a snapshot of the command, input, options and project
 * folders when it is built and hands out the recorder through answersThrough. Its finish method
 * filters the collected written paths by project folder, builds the lines once and writes one copy
 * per folder group.
 */
#include "commands/run_settings.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "state/options_file.h"
#include "util/files.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "util/text_file.h"
#include "util/written_files.h"

namespace stridula {
namespace {

// Returns true only when path lies strictly under folder. folder must carry its trailing "/" so
// the prefix test respects folder boundaries; an empty folder matches nothing, and the folder
// itself (equal length) does not count.
bool isBelow(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

// The folder part of a native path, with its trailing "/".
std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The deepest folder (trailing "/") holding every one of the paths.
std::string commonFolder(const std::vector<std::string>& paths) {
  // Starts from the first path's folder and walks up one level until every path lies below it:
  // "/p/a/x.csv" and "/p/b/y.csv" go from "/p/a/" to "/p/". The list must not be empty; relative
  // paths with nothing in common end at "".
  std::string common = folderOf(paths.front());
  for (const auto& p : paths) {
    while (!common.empty() && !isBelow(p, common)) common = folderOf(common.substr(0, common.size() - 1));
  }
  return common;
}

// localtime_r is the reentrant POSIX conversion, so runs on different threads do not share a
// result buffer.
std::string localDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

}  // namespace

bool AnswerRecorder::question(const std::string& text) {
  const bool yes = inner_.question(text);
  note({"question", text, yes ? "yes" : "no"});
  return yes;
}

std::optional<std::string> AnswerRecorder::inputText(const std::string& title, const std::string& prompt,
                                                     const std::string& defaultText) {
  // A cancelled box (nullopt) or an empty folder choice leaves no answer; questions always return
  // one, so each of them is noted.
  auto text = inner_.inputText(title, prompt, defaultText);
  if (text) note({"input", prompt, *text});
  return text;
}

std::optional<std::string> AnswerRecorder::chooseFile(const FileDialogSpec& dialog) {
  auto file = inner_.chooseFile(dialog);
  if (file) {
    // A file below the dialog's starting folder is stored relative to it; any other file keeps its
    // full path.
    const std::string folder = withTrailingSeparator(dialog.initialDir);
    note({"file", dialog.title, isBelow(*file, folder) ? file->substr(folder.size()) : *file});
  }
  return file;
}

std::string AnswerRecorder::chooseFolder(const std::string& startDir, const std::string& title) {
  std::string folder = inner_.chooseFolder(startDir, title);
  if (!folder.empty()) note({"folder", title, folder});
  return folder;
}

void AnswerRecorder::note(Answer a) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(a));
}

std::vector<AnswerRecorder::Answer> AnswerRecorder::answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}

// The empty string is never plain, so it becomes ''. Inside quotes each ' becomes '\'' (close,
// escaped quote, reopen): it's gives 'it'\''s'.
std::string shellWord(const std::string& text) {
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("_-./=:,+@%").find(static_cast<char>(c)) != std::string_view::npos;
  });
  if (plain) return text;
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

RunSettingsRecord::RunSettingsRecord(const AppState& st, const BatchCommand& cmd, const CommandInput& input,
                                     std::string startedBy, std::string fileName)
    : startedBy_(std::move(startedBy)),
      fileName_(std::move(fileName)),
      command_(cmd.name),
      project_(st.GPR.PRJFILE.str()),
      visualization_(st.GCUE ? st.GCUE->NAME : ""),
      predicate_(st.GPMA ? st.GPMA->NAME : ""),
      setA_(cmd.setA),
      setB_(cmd.setB),
      folderA_(objectSetFolder(st, cmd.setA)),
      folderB_(objectSetFolder(st, cmd.setB)),
      input_(input),
      options_(optionAssignments(st.options())),
      calibration_(st.GCCAL),
      projectDir_(withTrailingSeparator(st.GPR.PRJDIR.str())),
      written_(std::make_unique<WrittenFiles>()) {
  // An option counts as changed when its text differs from that of a default-constructed Options.
  // Only these reach the replay command line; options_ keeps every assignment.
  const Options defaults;
  for (const auto& d : optionTable())
    if (st.options().text(d.name) != defaults.text(d.name))
      changedOptions_.push_back(d.name + "=" + st.options().text(d.name));
  const TPROJECT& p = st.GPR;
  // Unset folders are skipped so that no root is empty.
  for (const auto* f :
       {&p.WAVEDIR, &p.CUEDIR, &p.MODDIR, &p.PREDDIR, &p.TISRDIR, &p.PISRDIR, &p.SETDIR, &p.EXPORTDIR, &p.PRJDIR})
    if (!f->empty()) roots_.push_back(withTrailingSeparator(f->str()));
  // a folder inside another (the annotation folders in the project's) is found first
  std::stable_sort(roots_.begin(), roots_.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
}

RunSettingsRecord::~RunSettingsRecord() = default;

// Replaces any earlier recorder, so answers noted through a previous call are dropped.
UI& RunSettingsRecord::answersThrough(UI& inner) {
  answers_ = std::make_unique<AnswerRecorder>(inner);
  return *answers_;
}

std::vector<std::string> RunSettingsRecord::lines(bool ok, const std::vector<std::string>& written) const {
  std::vector<std::string> out{std::string("Stridula ") + STRIDULA_VERSION};
  out.push_back("Started by: " + startedBy_);
  out.push_back("Command: " + command_);
  out.push_back(std::string("Result: ") + (ok ? "finished" : "ended without a result"));
  out.push_back("Project: " + project_);
  if (!visualization_.empty()) out.push_back("Visualization: " + visualization_);
  if (!predicate_.empty()) out.push_back("Predicate: " + predicate_);
  out.push_back("Calibration constant: " + formatReal(calibration_));

  // the same run from the command line, with the options of this one
  std::string again = "stridula batch " + shellWord(command_) + " --project " + shellWord(project_);
  // The file lists keep their "\" separators in the listing below but are converted to native ones
  // for the command line.
  for (const auto& a : input_.a) again += " --a " + shellWord(toNativeSeparators(a));
  for (const auto& b : input_.b) again += " --b " + shellWord(toNativeSeparators(b));
  for (const auto& row : input_.settings.rows()) again += " --set " + shellWord(row.key + "=" + row.value);
  if (!visualization_.empty()) again += " --visualization " + shellWord(toNativeSeparators(visualization_));
  if (!predicate_.empty()) again += " --predicate " + shellWord(toNativeSeparators(predicate_));
  const auto answers = answers_ ? answers_->answers() : std::vector<AnswerRecorder::Answer>{};
  std::vector<std::string> answered;  // the command line takes one answer per prompt
  int yes = 0, no = 0;
  // Input and file answers become --answer prompt=value, keeping only the first answer for each
  // prompt; folder answers are not replayed. Questions get --yes or --no only when all answers
  // agree, so two yes and one no give neither flag.
  for (const auto& a : answers) {
    if (a.kind == "question") (a.answer == "yes" ? yes : no) += 1;
    if ((a.kind == "input" || a.kind == "file") &&
        std::find(answered.begin(), answered.end(), a.asked) == answered.end()) {
      answered.push_back(a.asked);
      again += " --answer " + shellWord(a.asked + "=" + a.answer);
    }
  }
  if (yes > 0 && no == 0) again += " --yes";
  if (no > 0 && yes == 0) again += " --no";
  for (const auto& o : changedOptions_) again += " --option " + shellWord(o);
  out.push_back("Command line: " + again);

  out.push_back("");
  out.push_back("Settings:");
  for (const auto& row : input_.settings.rows()) out.push_back(row.key + "=" + row.value);
  if (!answers.empty()) {
    out.push_back("");
    out.push_back("Answers:");
    for (const auto& a : answers) out.push_back(a.kind + ": " + a.asked + " -> " + a.answer);
  }
  out.push_back("");
  out.push_back("Options:");
  out.insert(out.end(), options_.begin(), options_.end());
  const auto list = [&](ObjectSet set, const std::string& folder, const std::vector<std::string>& items) {
    if (set == ObjectSet::None) return;
    out.push_back("");
    out.push_back(objectSetLabel(set) + " (in " + folder + ")");
    out.insert(out.end(), items.begin(), items.end());
  };
  list(setA_, folderA_, input_.a);
  list(setB_, folderB_, input_.b);
  out.push_back("");
  out.push_back("Written (in " + projectDir_ + "):");
  for (const auto& w : written) out.push_back(isBelow(w, projectDir_) ? w.substr(projectDir_.size()) : w);
  return out;
}

std::vector<std::string> RunSettingsRecord::finish(AppState& st, bool ok) {
  // A second call finds the collection already released and returns nothing.
  if (!written_) return {};
  std::vector<std::string> written;
  std::map<std::string, std::vector<std::string>> groups;  // root -> its files
  for (const auto& path : written_->paths()) {
    // a file moved or deleted by the run itself (a monitored recording) is not one of its results
    if (baseName(path) == fileName_ || !FILEEXISTS(path)) continue;
    // roots_ is deepest first, so the first match is the most specific project folder. A path
    // below none of them is not counted.
    const auto root = std::find_if(roots_.begin(), roots_.end(), [&](const auto& r) { return isBelow(path, r); });
    if (root == roots_.end()) continue;
    written.push_back(path);
    groups[*root].push_back(path);
  }
  written_.reset();
  if (written.empty()) return {};
  std::vector<std::string> lines = this->lines(ok, written);
  lines.insert(lines.begin() + 1, "Date: " + localDateTime());
  std::vector<std::string> records;
  // std::map orders the groups by root path. Each group gets the same lines in its own deepest
  // common folder; a failed write is reported and left out of the returned list.
  for (const auto& [root, files] : groups) {
    const std::string path = commonFolder(files) + fileName_;
    if (writeTextLines(path, lines))
      records.push_back(path);
    else
      st.ui().message("Cannot write " + path);
  }
  return records;
}

}  // namespace stridula
