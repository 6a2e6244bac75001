// stridula: the headless command line. Every batch command of the desktop
// application runs here too, from the same registry.
//
// Exit status: 0 the command ran, 1 it reported an error, 2 usage error.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "calibration/calibration.h"
#include "cli_commands.h"
#include "cli_ui.h"
#include "state/app_state.h"

namespace {

// Reads the Linux /proc/self/exe link; when it cannot be read, the current folder "." is used.
std::string executableFolder() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : p.parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace stridula;
  cli::CliUI ui;
  AppState st(ui);
  // Keeps the raw arguments, without the program name, before CLI11 parses them.
  cli::typedCommandLine().assign(argv + 1, argv + argc);
  st.setAppPath(executableFolder());
  installCalibration(st);
  // Set before the handler is installed: each Ctrl-C seen by processEvents stops every running job
  // in the state.
  ui.onInterrupt = [&st] { st.stopAll(); };
  cli::installInterruptHandler();

  CLI::App app{"Stridula: find, describe and count animal and insect sounds in recordings."};
  app.set_version_flag("--version", std::string("stridula ") + STRIDULA_VERSION);
  app.require_subcommand(1);
  // Shared by reference with every command callback, which sets it to 1 on a reported error; it
  // becomes the exit status.
  int status = 0;
  cli::addProjectCommands(app, st, ui, status);
  cli::addBatchCommands(app, st, ui, status);
  cli::addSettingsCommands(app, st, ui, status);
  cli::addHeaderCommand(app, st, ui, status);
  cli::addMatrixCommand(app, st, ui, status);
  cli::addTerminalCommands(app, st, ui, status);
  cli::addPredicateCommands(app, st, ui, status);
  cli::addDemoCommand(app, st, ui, status);
  cli::addPlayCommand(app, st, ui, status);

  // The command callbacks run inside parse, so exceptions they throw, such as UsageError, also
  // land in these handlers.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the parse error; its return value is replaced by the usage exit status 2.
    app.exit(e);
    return 2;
  } catch (const cli::UsageError& e) {
    std::cerr << "usage: " << e.what() << std::endl;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << std::endl;
    return 1;
  }
  return status;
}
