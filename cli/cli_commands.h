#pragma once
// Sub-commands of `stridula`. Each add* function registers its sub-commands;
// their callbacks run during parsing and leave the exit status in `status`
// (0 ran, 1 reported an error) or throw UsageError (exit status 2).
#include <CLI/CLI.hpp>
#include <stdexcept>

#include "cli_ui.h"
#include "state/app_state.h"

namespace stridula::cli {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void addProjectCommands(CLI::App& app, AppState& st, CliUI& ui, int& status);
void addBatchCommands(CLI::App& app, AppState& st, CliUI& ui, int& status);
void addSettingsCommands(CLI::App& app, AppState& st, CliUI& ui, int& status);

}  // namespace stridula::cli
