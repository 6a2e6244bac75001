// stridula commands | batch "COMMAND" ...
#include <algorithm>
#include <iostream>
#include <set>
#include <utility>

#include "batch/all_commands.h"
#ifdef STRIDULA_WITH_PICTURES
#include "render/picture_commands.h"
#endif
#include "cli_commands.h"
#include "commands/registry.h"
#include "commands/run_settings.h"
#include "database/annotation_tables.h"
#include "files/object_files.h"
#include "predicates/predicate_editing.h"
#include "project/project.h"
#include "state/options_file.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "view/channel_ops.h"
#include "view/navigation.h"

namespace stridula::cli {
namespace {

// The engine's commands, and the picture exports when this build draws.
const CommandRegistry& commandsOfThisBuild() {
#ifdef STRIDULA_WITH_PICTURES
  return render::allCommands();
#else
  return commandRegistry();
#endif
}

// Splits at the first '=' only, so "PROMPT=a=b" gives key "PROMPT" and value "a=b"; a text without
// '=' throws a UsageError naming the option in what.
std::pair<std::string, std::string> splitPair(const std::string& s, const char* what) {
  const auto eq = s.find('=');
  if (eq == std::string::npos) throw UsageError(std::string(what) + " needs KEY=VALUE: " + s);
  return {s.substr(0, eq), s.substr(eq + 1)};
}

// Lists each command of this build with its sets (set B only when it has one) and, when it has a
// settings function, every default row with its picks quoted.
void printCommands() {
  for (const auto& c : commandsOfThisBuild().all()) {
    std::cout << c.name << "\n";
    std::cout << "  sets: " << objectSetName(c.setA);
    if (c.setB != ObjectSet::None) std::cout << ", " << objectSetName(c.setB);
    std::cout << "\n";
    if (!c.settings) continue;
    // Defaults computed from a selection need one; show the static rows.
    static NullUI silent;
    AppState probe(silent);
    const SettingsTable defaults = c.settings(probe, CommandInput{});
    for (const auto& row : defaults.rows()) {
      std::cout << "  setting: " << row.key << " = " << row.value;
      if (!row.picks.empty()) {
        std::cout << " (picks:";
        for (const auto& p : row.picks) std::cout << " \"" << p << "\"";
        std::cout << ")";
      }
      std::cout << "\n";
    }
  }
}

// "I/N" with 0 <= I < N.
std::pair<std::size_t, std::size_t> parseShard(const std::string& text) {
  // Both halves must parse as integers: "2/4" gives (2, 4), while "4/4", "0/0", "-1/4" and "3"
  // throw UsageError.
  const auto slash = text.find('/');
  const auto index = slash == std::string::npos ? std::nullopt : parseInteger(text.substr(0, slash));
  const auto count = slash == std::string::npos ? std::nullopt : parseInteger(text.substr(slash + 1));
  if (!index || !count || *count < 1 || *index < 0 || *index >= *count)
    throw UsageError("--shard " + text + ": needs I/N with 0 <= I < N");
  return {static_cast<std::size_t>(*index), static_cast<std::size_t>(*count)};
}

// The options of a run: the defaults, then an options file, then each
// --option in order. UsageError, naming every option, for a key or value
// that cannot be taken.
void applyRunOptions(AppState& st, const std::string& optionsFile, const std::vector<std::string>& assignments) {
  // The file comes first, and all its bad sections are collected into one error together with the
  // key list. Each --option then goes through setOptionText in order, so a later assignment
  // overrides the file and any earlier one for the same key.
  if (!optionsFile.empty()) {
    const auto ini = readIniFile(optionsFile);
    if (!ini) throw UsageError("--options-file " + optionsFile + ": cannot be read");
    const auto problems = readOptionSections(*ini, st.options());
    if (!problems.empty()) {
      std::string text = "--options-file " + optionsFile + ":";
      for (const auto& p : problems) text += "\n  " + p;
      throw UsageError(text + "\nThe options are:\n" + optionKeyList());
    }
  }
  for (const auto& a : assignments) {
    const auto eq = a.find('=');
    const auto refused = eq == std::string::npos ? std::optional<std::string>("needs KEY=VALUE")
                                                 : setOptionText(st.options(), a.substr(0, eq), a.substr(eq + 1));
    if (refused) throw UsageError("--option " + a + ": " + *refused + "\nThe options are:\n" + optionKeyList());
  }
  // Reached only when nothing was refused, so the state hears of the change once, with every
  // option in place.
  st.optionsChanged();
}

// The name of a run's record: one per shard, so the shards of one run do not
// write over each other's.
std::string runSettingsName(const std::string& shard) {
  // "1/3" gives "Run settings (shard 1 of 3).txt"; a bad shard text throws the same UsageError as
  // parseShard.
  if (shard.empty()) return kRunSettingsName;
  const auto [index, count] = parseShard(shard);
  return "Run settings (shard " + std::to_string(index) + " of " + std::to_string(count) + ").txt";
}

}  // namespace

// A function-local static, so main can fill it before parsing and the batch callback reads the
// same vector.
std::vector<std::string>& typedCommandLine() {
  static std::vector<std::string> words;
  return words;
}

// The choice is made on a sorted copy, so every run agrees on it whatever order its list came in,
// while the output keeps the input order. For c, a, b, d with index 1 and count 2, the sorted list
// a, b, c, d yields b and d. An index at or past the size gives an empty list.
std::vector<std::string> shardOf(const std::vector<std::string>& recordings, std::size_t index, std::size_t count) {
  std::vector<std::string> sorted = recordings;
  std::sort(sorted.begin(), sorted.end());
  std::set<std::string> mine;
  for (std::size_t i = index; i < sorted.size(); i += count) mine.insert(sorted[i]);
  std::vector<std::string> out;
  for (const auto& r : recordings)
    if (mine.count(r)) out.push_back(r);
  return out;
}

void addBatchCommands(CLI::App& app, AppState& st, CliUI& ui, int& status) {
  app.add_subcommand("commands", "List every batch command with its object sets and settings")->callback(printCommands);

  struct BatchArgs {
    std::string command, project;
    std::string visualization, table, predicate, shard;
    std::string optionsFile;
    std::vector<std::string> a, b, set, answer, option;
    bool yes = false, no = false;
    unsigned jobs = 0;
  };
  // Held by the callback through a shared_ptr, so the fields the options write into outlive this
  // function.
  auto args = std::make_shared<BatchArgs>();
  auto* b = app.add_subcommand("batch", "Run a batch command on a project's files");
  b->add_option("COMMAND", args->command, "Command name as `stridula commands` lists it")->required();
  b->add_option("--project", args->project, "Project file (.srp)")->required();
  b->add_option("--a", args->a, "Path in set A (relative to its folder; a folder selects every file below it)");
  b->add_option("--b", args->b, "Path in set B");
  b->add_option("--set", args->set, "Setting KEY=VALUE");
  b->add_option("--option", args->option,
                "Option KEY=VALUE, named as in the options file (an unknown key lists them all); repeat for several. "
                "Given after --options-file, so it wins");
  b->add_option("--options-file", args->optionsFile,
                "Options from this settings file (the desktop application's stridula.ini, or one written like it). "
                "Without it every option has its default: the user's settings are not read");
  b->add_option("--answer", args->answer, "Answer an input box by its prompt: PROMPT=TEXT");
  auto* yes = b->add_flag("--yes", args->yes, "Answer every question with Yes");
  auto* no = b->add_flag("--no", args->no, "Answer every question with No");
  // CLI11 refuses a command line carrying both flags.
  yes->excludes(no);
  b->add_option("--jobs", args->jobs, "Workers for work over many files (default: one per core)");
  b->add_option("--visualization", args->visualization,
                "Visualization (.vis, relative to the project's Visualizations folder) opened for the commands on the "
                "current visualization");
  b->add_option("--shard", args->shard,
                "I/N: this run takes only shard I (0 .. N-1) of the recordings: every N-th of the sorted, expanded "
                "list, starting at the I-th, so N runs take every recording once (for cluster array jobs)");
  b->add_option("--predicate", args->predicate,
                "Predicate (.prd, relative to the project's Predicates folder) open during the command and saved after "
                "it; a new one (the visualization's view from time 0) when the file does not exist");
  b->add_option("--table", args->table,
                "Annotation table (.csv, relative to its folder) written with the hits of a scan of the current "
                "visualization (terminal hits and predicate instances each to their own folder)");

  // The command, its set B, the answers and the run options are checked before the project opens,
  // so those usage errors leave nothing open.
  b->callback([&st, &ui, args, &status] {
    const BatchCommand* cmd = commandsOfThisBuild().find(args->command);
    if (!cmd) throw UsageError("unknown command \"" + args->command + "\" (see `stridula commands`)");
    if (!args->b.empty() && cmd->setB == ObjectSet::None) throw UsageError("\"" + cmd->name + "\" has no set B");
    for (const auto& a : args->answer) ui.answers.insert(splitPair(a, "--answer"));
    if (args->yes) ui.yesNo = true;
    if (args->no) ui.yesNo = false;
    st.jobs = args->jobs;
    applyRunOptions(st, args->optionsFile, args->option);

    if (!OPENPROJECTQ(st, args->project)) {
      status = 1;
      return;
    }
    CommandInput in;
    auto listA = buildFileList(st, cmd->setA, args->a);
    // A command without set B gets an empty list, so the check below fails only on a list that
    // could not be built.
    auto listB = cmd->setB == ObjectSet::None ? std::optional<std::vector<std::string>>(std::vector<std::string>{})
                                              : buildFileList(st, cmd->setB, args->b);
    if (!listA || !listB) {
      status = 1;
      CLOSEPROJECT(st);
      return;
    }
    if (!args->shard.empty()) {
      const auto [index, count] = parseShard(args->shard);
      // Set B is sharded when it holds recordings, otherwise set A. A command with neither is
      // refused after the project is closed, because the throw skips the cleanup below.
      std::vector<std::string>* recordings = cmd->setB == ObjectSet::Waves   ? &*listB
                                             : cmd->setA == ObjectSet::Waves ? &*listA
                                                                             : nullptr;
      if (!recordings) {
        CLOSEPROJECT(st);
        throw UsageError("\"" + cmd->name + "\" takes no list of recordings to shard");
      }
      *recordings = shardOf(*recordings, index, count);
    }
    in.a = std::move(*listA);
    in.b = std::move(*listB);
    const bool monitor = cmd->name == "Monitor Audio-Input";
    // Commands with wizard below 3 need set A. With wizard 3 both sets are needed, except for the
    // audio-input monitor, which fails only when both are empty.
    if (cmd->wizard < 3 && in.a.empty()) {
      ui.message("Count = 0");
      status = 1;
    } else if (cmd->wizard == 3 && (monitor ? in.a.empty() && in.b.empty() : in.a.empty() || in.b.empty())) {
      ui.message(K2S("ws"));
      status = 1;
    }
    if (status != 0) {
      CLOSEPROJECT(st);
      return;
    }
    // The visualization must carry a visualization name, be readable and point at a recording that
    // passes CHECKWAVEFILE. It is then fitted to the current geometry and becomes st.GCUE.
    if (!args->visualization.empty()) {
      auto cue = std::make_unique<TCUE>();
      const std::string name = toStoredSeparators(args->visualization);
      if (!FILEISCUE(name) || !READCUE(st, name, *cue) || !CHECKWAVEFILE(st, cue->CH, cue->CH.ROOT.str())) {
        ui.message(K2S("nf") + " " + args->visualization);
        CLOSEPROJECT(st);
        status = 1;
        return;
      }
      cue->NAME = name;
      AUTOCORRECT(cue->CH, st.geometry);
      st.GCUE = std::move(cue);
    }
    if (!args->predicate.empty()) {
      const std::string name = toStoredSeparators(args->predicate);
      const bool exists = FILEEXISTS(joinPath(st.GPR.PREDDIR.str(), name));
      // An existing file is opened. Otherwise the name must be a predicate name inside its folder,
      // and a new predicate is created under it. A failure also drops the visualization loaded
      // above.
      if (exists ? !OPENPMADYNA(st, name) : !FILEISPREDICATE(name) || !isContainedName(name)) {
        ui.message(K2S(exists ? "fre" : "nf") + " " + args->predicate);
        st.GCUE.reset();
        CLOSEPROJECT(st);
        status = 1;
        return;
      }
      if (!exists) {
        CREATEPMA(st);
        st.GPMA->NAME = name;
      }
    }
    // Defaults are computed only now, after lists, visualization and predicate are in place, since
    // the settings function receives st and the input. An unknown key and a value outside a key's
    // choices are separate usage errors.
    if (cmd->settings) in.settings = cmd->settings(st, in);
    for (const auto& s : args->set) {
      auto [key, value] = splitPair(s, "--set");
      if (!in.settings.find(key)) throw UsageError("\"" + cmd->name + "\" has no setting \"" + key + "\"");
      if (!in.settings.set(key, value)) throw UsageError("\"" + value + "\" is not a choice of \"" + key + "\"");
    }
    st.GUPDATE = true;
    std::string typed = "stridula";
    for (const auto& w : typedCommandLine()) typed += " " + shellWord(w);
    // Named per shard, so parallel shards of one run keep separate records; the typed words are
    // rebuilt through shellWord.
    RunSettingsRecord record(st, *cmd, in, typed, runSettingsName(args->shard));
    // Messages go to stderr as they come, led by the file at hand, and to the
    // run's log file in the project's "Logs" folder; a run with files it
    // could not use ends with a summary that names the log file.
    BatchLog log(record.answersThrough(st.ui()), batchLogPath(st, cmd->name));
    const bool ran = runLogged(st, log, [&](JobContext& job) { return cmd->run(st, job, in); });
    log.close(cmd->name, ran);
    if (!log.filesWithProblems().empty()) ui.message(log.summary(cmd->name, ran));
    // A command that failed or a question left unanswered fails the run.
    if (!ran || ui.unanswered()) status = 1;
    // the hits of a scan of the current visualization: terminal hits to the
    // terminal-annotation folder, predicate instances to the predicate one
    if (ran && !args->table.empty()) {
      const std::string name = toStoredSeparators(args->table);
      // Both lists go under one table name; when the terminal list fails, the predicate list is
      // not written.
      if (!ADDTISR2DB(st, name, st.TISR) || !ADDPISR2DB(st, name, st.PISR)) status = 1;
    }
    // A predicate is saved only after a successful run.
    if (ran && st.GPMA && !SAVEPMA(st)) status = 1;
    // The record learns whether everything succeeded, table and predicate saving included, and
    // each path it returns is shown.
    for (const auto& path : record.finish(st, ran && status == 0)) ui.message("Run settings: " + path);
    // Teardown goes from predicate to visualization to project.
    CLOSEPMA(st);
    st.GCUE.reset();
    CLOSEPROJECT(st);
  });
}

}  // namespace stridula::cli
