// stridula demo create
#include <cstdlib>
#include <iostream>

#include "cli_commands.h"
#include "demo/demo_project.h"
#include "project/project.h"
#include "util/files.h"
#include "util/messages.h"

namespace stridula::cli {

// The STRIDULA_RECORDINGS environment variable wins when set and non-empty; otherwise the folder
// built into the program is used.
std::string defaultRecordingsFolder() {
  if (const char* env = std::getenv("STRIDULA_RECORDINGS"); env && *env) return env;
  return STRIDULA_SOURCE_RECORDINGS;
}

void addDemoCommand(CLI::App& app, AppState& st, CliUI&, int& status) {
  auto* demo = app.add_subcommand("demo", "The demo project");
  demo->require_subcommand(1);
  struct Args {
    // The default is computed when Args is constructed at registration, so capture_default_str can
    // show it in the help.
    std::string parent, recordings = defaultRecordingsFolder();
  };
  // Held by shared_ptr so the option targets outlive this function and stay valid when the
  // callback runs.
  auto args = std::make_shared<Args>();
  auto* c = demo->add_subcommand("create", "Create the demo project in a folder and print its file");
  c->add_option("DIR", args->parent, "Folder that receives \"Stridula Demo\" (created with its parents when missing)")
      ->required();
  c->add_option("--recordings", args->recordings, "Folder of field recordings copied into the project")
      ->capture_default_str();
  c->callback([&st, args, &status] {
    // The parent folder is created with its parents first; failing that, nothing is created and
    // the status is 1.
    if (!FORCEDIRECTORIES(args->parent)) {
      EEE(st.ui(), "Folder cannot be created: " + args->parent);
      status = 1;
      return;
    }
    auto srp = createDemoProject(st, args->parent, args->recordings);
    if (!srp) {
      status = 1;
      return;
    }
    // Only the project file's path goes to stdout, so scripts can capture it; the demo project is
    // then closed.
    std::cout << *srp << std::endl;
    CLOSEPROJECT(st);
  });
}

}  // namespace stridula::cli
