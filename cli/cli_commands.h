#pragma once
// Sub-commands of `stridula`. Each add* function registers its sub-commands;
// their callbacks run during parsing and leave the exit status in `status`
// (0 ran, 1 reported an error) or throw UsageError (exit status 2).
#include <CLI/CLI.hpp>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli_ui.h"
#include "state/app_state.h"

namespace stridula::cli {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void addProjectCommands(CLI::App& app, AppState& st, CliUI& ui, int& status);
void addBatchCommands(CLI::App& app, AppState& st, CliUI& ui, int& status);
// The words of the command line after the program's name, as typed (set by
// main; a batch run's record names them).
std::vector<std::string>& typedCommandLine();
// Shard `index` of `count` of a list of recordings: every count-th of the
// sorted list starting at the index-th, in the list's own order.
std::vector<std::string> shardOf(const std::vector<std::string>& recordings, std::size_t index, std::size_t count);
void addSettingsCommands(CLI::App& app, AppState& st, CliUI& ui, int& status);
void addHeaderCommand(CLI::App& app, AppState& st, CliUI& ui, int& status);
void addMatrixCommand(CLI::App& app, AppState& st, CliUI& ui, int& status);
void addTerminalCommands(CLI::App& app, AppState& st, CliUI& ui, int& status);
void addPredicateCommands(CLI::App& app, AppState& st, CliUI& ui, int& status);
void addDemoCommand(CLI::App& app, AppState& st, CliUI& ui, int& status);
void addPlayCommand(CLI::App& app, AppState& st, CliUI& ui, int& status);

// The picture geometry with the data area of a --screen WxH option (the base
// geometry when empty); UsageError for a malformed size.
Geometry screenGeometry(const Geometry& base, const std::string& screen);

// The analysis options of commands that compute a view's matrix: --mode,
// --dftww, --bww, --iww, --wf, --lilo, --gain and --screen.
struct ViewOptions {
  std::string mode, screen;
  std::optional<int> dftww, bww, iww, wf, lilo;
  std::optional<double> gain;
};
// Registers the options on a sub-command; screenHelp describes --screen.
void addViewOptions(CLI::App* command, ViewOptions& v, const std::string& screenHelp);
// Sets the given ones in ch through setAnalysis, under the same rules as the
// inspector: BMAX follows DFTWW, and "TEA" fixes the widths at 128 and takes
// the whole band (so it overrides --dftww, --bww, --iww and a chosen band).
void applyViewOptions(const ViewOptions& v, TCH& ch);

// Prepares the audio folder for a command on one recording: opens the project
// (FILE relative to its audio folder) or, without one, takes FILE's folder as
// the audio folder with the default raw-audio settings. Returns FILE's
// audio-relative name; nullopt when the project cannot be opened.
std::optional<std::string> openAudioForCli(AppState& st, CliUI& ui, const std::string& file,
                                           const std::string& project);

}  // namespace stridula::cli
