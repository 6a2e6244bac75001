#pragma once
// The batch command registry: every batch command is declared once with its
// name (as the wizards show it), its object sets, its settings rows with their
// defaults and pick lists, and its routine. The desktop wizards and
// `stridula batch` both fill a command's settings from here and call its routine
// with file lists relative to the sets' folders.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/settings_table.h"
#include "state/app_state.h"
#include "state/job.h"

namespace stridula {

// Object sets a wizard picks from, and the folder each stands for.
enum class ObjectSet { None, Waves, Cues, Terminals, Predicates, Datasets, SLDatasets, AllDatasets };

// Set name as the wizards use it ("Waves", "AllDatasets" ...).
std::string objectSetName(ObjectSet s);
// Folder of a set in the open project (absolute, trailing "/"); empty for None.
std::string objectSetFolder(const AppState& st, ObjectSet s);
// Summary label ("Audio Files:" ...).
std::string objectSetLabel(ObjectSet s);
// Whether a file of this name is an object of the set (by extension, any
// case): audio files (".wav", ".dat") for Waves, ".vis" for Cues, ".trm" for
// Terminals, ".prd" for Predicates, ".csv" for the table sets; anything for
// None. Folder selections offer and expand to these only.
bool objectSetAccepts(ObjectSet s, const std::string& name);

struct CommandInput {
  std::vector<std::string> a;  // relative to the folder of set A ("\" separated)
  std::vector<std::string> b;  // relative to the folder of set B
  SettingsTable settings;
};

struct BatchCommand {
  std::string name;
  int wizard = 1;  // 1: one set, no settings; 2: one set and settings; 3: two sets and settings
  ObjectSet setA = ObjectSet::None;
  ObjectSet setB = ObjectSet::None;
  // Builds the settings table with its defaults; may read the first selected
  // objects (computed defaults). Empty function: no settings.
  std::function<SettingsTable(AppState&, const CommandInput&)> settings;
  // Runs the command as the job `job`: it reports through the job's UI and
  // progress and stops early when the job's stop is requested. True when it
  // ran; false when it reported an error or was cancelled or stopped.
  std::function<bool(AppState&, JobContext&, const CommandInput&)> run;
};

// What a command reports after going through its selection of `selected`
// items: true when it processed one or had none to process. A run in which
// every item was refused (unreadable, of the wrong kind, or nothing could be
// made of it) is a failure, so `stridula batch` ends with status 1.
inline bool processedAny(std::size_t processed, std::size_t selected) { return processed > 0 || selected == 0; }
// The end of a command that says "All items processed!" ("aitp"): said when
// every item was processed, "N of M items processed!" when some were, nothing
// more when none was (each refusal has been reported). processedAny's result.
bool reportProcessed(UI& ui, std::size_t processed, std::size_t selected);

// A wizard-1 command on the open visualization (GCUE) with the objects of
// one set: without an open visualization it says "Open a visualization
// first." and is false.
BatchCommand viewCommand(std::string name, ObjectSet set, std::function<bool(AppState&, const CommandInput&)> run);

class CommandRegistry {
 public:
  // Throws std::logic_error on a duplicate name (a programming error).
  void add(BatchCommand cmd);
  // The command of that exact name, or of a name whose stored spelling is a
  // misspelling under its corrected one ("Interpret Visualization"); null
  // when there is none.
  const BatchCommand* find(const std::string& name) const;
  const std::vector<BatchCommand>& all() const { return commands_; }

 private:
  std::vector<BatchCommand> commands_;
};

// Builds a file list for a set from selected paths, as a wizard's tree does: a
// folder contributes every object of the set below it (objectSetAccepts), a
// file itself. Paths are relative to
// the set's folder (either separator) and must stay inside it; a path that
// does not exist or leaves the folder is reported with its name and makes the
// result nullopt.
std::optional<std::vector<std::string>> buildFileList(AppState& st, ObjectSet set,
                                                      const std::vector<std::string>& selected);

}  // namespace stridula
