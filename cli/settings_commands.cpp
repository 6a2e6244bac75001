// stridula settings-folder DIR: writes the default Settings folder (used by the
// build to ship it beside the executables).
#include <iostream>

#include "cli_commands.h"
#include "project/default_settings.h"

namespace stridula::cli {

void addSettingsCommands(CLI::App& app, AppState& st, CliUI&, int& status) {
  auto folder = std::make_shared<std::string>();
  auto overwrite = std::make_shared<bool>(false);
  auto* s = app.add_subcommand("settings-folder", "Write the default Settings folder (palettes and profiles)");
  s->add_option("DIR", *folder, "Folder to write")->required();
  s->add_flag("--overwrite", *overwrite, "Replace files that exist");
  s->callback([&st, folder, overwrite, &status] {
    if (!writeDefaultSettings(*folder, st.geometry, *overwrite)) {
      std::cerr << "message: Cannot write " << *folder << std::endl;
      status = 1;
    }
  });
}

}  // namespace stridula::cli
