// stridula header | matrix
#include <chrono>
#include <filesystem>
#include <iomanip>
#include <iostream>

#include "audio/wave_header.h"
#include "cli_commands.h"
#include "project/project.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"

namespace stridula::cli {
std::optional<std::string> openAudioForCli(AppState& st, CliUI&, const std::string& file,
                                           const std::string& project) {
  if (!project.empty()) {
    if (!OPENPROJECTQ(st, project)) return std::nullopt;
    return file;
  }
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(file, ec);
  st.GPR = TPROJECT{};
  st.GPR.FORMATCODE = 1;
  st.GPR.NOC = 1;
  st.GPR.BPS = 16;
  st.GPR.SPS = 96000;
  st.GPR.OFFSET = 0;
  st.GPR.WAVEDIR = withTrailingSeparator(abs.parent_path().string());
  return abs.filename().string();
}

void addHeaderCommand(CLI::App& app, AppState& st, CliUI& ui, int& status) {
  struct Args {
    std::string file, project;
  };
  auto args = std::make_shared<Args>();
  auto* h = app.add_subcommand("header", "Print the header fields of a recording");
  h->add_option("FILE", args->file, "Recording (relative to the project's audio folder with --project)")->required();
  h->add_option("--project", args->project, "Project file (.srp)");
  h->callback([&st, &ui, args, &status] {
    auto rel = openAudioForCli(st, ui, args->file, args->project);
    if (!rel) {
      status = 1;
      return;
    }
    TWH wh;
    if (!FILEEXISTS(joinPath(st.GPR.WAVEDIR.str(), *rel))) {
      ui.message(K2S("nf") + " " + args->file);
      status = 1;
    } else if (!READWH(st, *rel, wh)) {
      status = 1;
    } else {
      std::cout << "FTYPE: " << wh.FTYPE.str() << "\nFSIZE: " << wh.FSIZE << "\nFORMATCODE: " << wh.FORMATCODE
                << "\nSPS: " << wh.SPS << "\nNOC: " << wh.NOC << "\nBPS: " << wh.BPS << "\nDCSIZE: " << wh.DCSIZE
                << "\nOFFSET: " << wh.OFFSET << "\nFMAX: " << wh.FMAX << "\n";
    }
    if (!args->project.empty()) CLOSEPROJECT(st);
  });
}

}  // namespace stridula::cli
