/*
 * Holds the batch-command registry and the helpers commands share. These map an object set to its
 * name, its label, its project folder and the extensions it accepts. buildFileList turns the
 * user's selection into relative file names, expanding folders through GETALLFILES and
 * objectSetAccepts. find redirects corrected spellings to the stored names, and add uses find to
 * reject duplicates.
 */
#include "commands/registry.h"

#include <stdexcept>

#include "state/app_state.h"
#include "state/job.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"

namespace stridula {

bool reportProcessed(UI& ui, std::size_t processed, std::size_t selected) {
  // "aitp" is shown only when every selected item was processed. A partial count gives an "N of M"
  // message, and zero processed shows nothing here.
  if (processed > 0 && processed == selected)
    EEE(ui, "aitp");
  else if (processed > 0)
    EEE(ui, std::to_string(processed) + " of " + std::to_string(selected) + " items processed!");
  return processedAny(processed, selected);
}

std::string objectSetName(ObjectSet s) {
  switch (s) {
    case ObjectSet::None:
      return "";
    case ObjectSet::Waves:
      return "Waves";
    case ObjectSet::Cues:
      return "Cues";
    case ObjectSet::Terminals:
      return "Terminals";
    case ObjectSet::Predicates:
      return "Predicates";
    case ObjectSet::Datasets:
      return "Datasets";
    case ObjectSet::SLDatasets:
      return "SLDatasets";
    case ObjectSet::AllDatasets:
      return "AllDatasets";
  }
  // Reached only for a value outside the enumerators, which the switch does not cover.
  return "";
}

std::string objectSetLabel(ObjectSet s) {
  switch (s) {
    case ObjectSet::Waves:
      return "Audio Files:";
    case ObjectSet::Cues:
      return "Visualizations:";
    case ObjectSet::Terminals:
      return "Terminals:";
    case ObjectSet::Predicates:
      return "Predicates:";
    case ObjectSet::Datasets:
      return "Terminal-Annotations:";
    case ObjectSet::SLDatasets:
      return "Predicate-Annotations:";
    case ObjectSet::AllDatasets:
    case ObjectSet::None:
      return "";
  }
  return "";
}

std::string objectSetFolder(const AppState& st, ObjectSet s) {
  const TPROJECT& p = st.GPR;
  switch (s) {
    case ObjectSet::None:
      return "";
    case ObjectSet::Waves:
      return p.WAVEDIR.str();
    case ObjectSet::Cues:
      return p.CUEDIR.str();
    case ObjectSet::Terminals:
      return p.MODDIR.str();
    case ObjectSet::Predicates:
      return p.PREDDIR.str();
    case ObjectSet::Datasets:
      return p.TISRDIR.str();
    case ObjectSet::SLDatasets:
      return p.PISRDIR.str();
    case ObjectSet::AllDatasets:
      // Annotations of both kinds are taken from one folder under the project folder.
      return withTrailingSeparator(p.PRJDIR.str()) + "Annotations/";
  }
  return "";
}

void CommandRegistry::add(BatchCommand cmd) {
  // The check goes through find, so a corrected spelling counts as a duplicate of its stored name.
  if (find(cmd.name)) throw std::logic_error("command registered twice: " + cmd.name);
  commands_.push_back(std::move(cmd));
}

BatchCommand viewCommand(std::string name, ObjectSet set, std::function<bool(AppState&, const CommandInput&)> run) {
  return {std::move(name),
          1,
          set,
          ObjectSet::None,
          {},
          [run = std::move(run)](AppState& st, JobContext& job, const CommandInput& in) {
            // Every view command fails with this message while no visualization is open; run is
            // never called then.
            if (!st.GCUE) {
              job.ui().message("Open a visualization first.");
              return false;
            }
            return run(st, in);
          }};
}

const BatchCommand* CommandRegistry::find(const std::string& name) const {
  // Names whose stored spelling is a misspelling are found under the
  // corrected spelling too.
  static const std::pair<const char*, const char*> corrected[] = {
      {"Interpret Visualization", "Interprete Visualization"},
  };
  for (const auto& [right, stored] : corrected)
    if (name == right) return find(stored);
  for (const auto& c : commands_)
    if (c.name == name) return &c;
  return nullptr;
}

bool objectSetAccepts(ObjectSet s, const std::string& name) {
  const std::string ext = lowerExtension(name);
  switch (s) {
    case ObjectSet::None:
      // None applies no filter, so every name is accepted.
      return true;
    case ObjectSet::Waves:
      return ext == ".wav" || ext == ".dat";
    case ObjectSet::Cues:
      return ext == ".vis";
    case ObjectSet::Terminals:
      return ext == ".trm";
    case ObjectSet::Predicates:
      return ext == ".prd";
    case ObjectSet::Datasets:
    case ObjectSet::SLDatasets:
    case ObjectSet::AllDatasets:
      return ext == ".csv";
  }
  return false;
}

std::optional<std::vector<std::string>> buildFileList(AppState& st, ObjectSet set,
                                                      const std::vector<std::string>& selected) {
  const std::string root = objectSetFolder(st, set);
  std::vector<std::string> list;
  // A folder stands for the objects of the set below it; a file named
  // explicitly is taken as it is.
  const auto addFolder = [&](const std::string& rel) {
    std::vector<std::string> found;
    GETALLFILES(root, rel, found);
    for (auto& f : found)
      if (objectSetAccepts(set, f)) list.push_back(std::move(f));
  };
  for (const auto& sel : selected) {
    std::string rel = toStoredSeparators(sel);
    while (!rel.empty() && rel.back() == '\\') rel.pop_back();
    if (rel.empty() || rel == ".") {  // the whole set
      addFolder("");
      continue;
    }
    if (!isContainedName(rel)) {
      st.ui().message("Name not valid: " + sel);
      // One bad name aborts the whole list, so the command gets no partial selection.
      return std::nullopt;
    }
    const std::string abs = joinPath(root, rel);
    if (DIREXISTS(abs)) {
      addFolder(toNativeSeparators(rel));
    } else if (FILEEXISTS(abs)) {
      // A file named explicitly is added without objectSetAccepts. Entries are not merged, so a
      // file reached twice appears twice.
      list.push_back(rel);
    } else {
      st.ui().message(K2S("nf") + " " + sel);
      return std::nullopt;
    }
  }
  return list;
}

}  // namespace stridula
