// stridula project create | set | info
#include <iostream>

#include "cli_commands.h"
#include "files/profiles.h"
#include "project/project.h"
#include "util/files.h"

namespace stridula::cli {

void addProjectCommands(CLI::App& app, AppState& st, CliUI& ui, int& status) {
  auto* project = app.add_subcommand("project", "Create, inspect and edit projects");
  project->require_subcommand(1);

  struct CreateArgs {
    std::string parent, name, audio, exportDir;
  };
  auto create = std::make_shared<CreateArgs>();
  auto* c = project->add_subcommand("create", "Create a project folder and print the project file's path");
  c->add_option("PARENT", create->parent, "Existing folder that receives the project folder")->required();
  c->add_option("NAME", create->name, "Project name")->required();
  c->add_option("--audio", create->audio, "Audio folder (default: the project's own Waves folder)");
  c->add_option("--export", create->exportDir, "Export folder (default: the project's own Export folder)");
  // The four fields go to CREATEPROJECT as given; an empty audio or export folder leaves the
  // choice to the project's own folders, as the help says.
  c->callback([&st, create, &status] {
    NewProject req{create->parent, create->name, create->audio, create->exportDir};
    if (!CREATEPROJECT(st, req)) {
      status = 1;
      return;
    }
    // The created project file's path goes to stdout, and the project is then closed.
    std::cout << st.GPR.PRJFILE.str() << std::endl;
    CLOSEPROJECT(st);
  });

  struct SetArgs {
    std::string file, encoding;
    // Optional, so only the options that are given change a setting; the others keep the values in
    // the project.
    std::optional<int> channels, rate, offset;
  };
  auto set = std::make_shared<SetArgs>();
  auto* s = project->add_subcommand("set", "Change a project's raw-audio (.dat) settings");
  s->add_option("PROJECT", set->file, "Project file (.srp)")->required();
  s->add_option("--raw-channels", set->channels, "Channels of raw files");
  // CLI11 rejects any encoding outside rawEncodings() while parsing, before the callback runs.
  s->add_option("--raw-encoding", set->encoding, "Encoding of raw files")->check(CLI::IsMember(rawEncodings()));
  s->add_option("--raw-rate", set->rate, "Sample rate of raw files");
  s->add_option("--raw-offset", set->offset, "Header bytes to skip in raw files");
  s->callback([&st, set, &status] {
    if (!OPENPROJECTQ(st, set->file)) {
      status = 1;
      return;
    }
    RawAudioSettings edit;
    edit.channels = set->channels;
    // An empty encoding means the option was not given, and the encoding is then left unchanged.
    if (!set->encoding.empty()) edit.encoding = set->encoding;
    edit.rate = set->rate;
    edit.offset = set->offset;
    // A failed change sets status 1, but the project is still closed.
    if (!setRawAudioSettings(st, edit)) status = 1;
    CLOSEPROJECT(st);
  });

  auto infoFile = std::make_shared<std::string>();
  auto* i = project->add_subcommand("info", "Print every field of a project file");
  i->add_option("PROJECT", *infoFile, "Project file (.srp)")->required();
  i->callback([&st, &ui, infoFile, &status] {
    // Checked first so that a missing file gets its own message before READPROJECT runs.
    if (!FILEEXISTS(*infoFile)) {
      ui.message("File cannot be found! " + *infoFile);
      status = 1;
      return;
    }
    // Read with READPROJECT rather than opened with OPENPROJECTQ, so it is not closed; instead GPR
    // is cleared at the end.
    if (!READPROJECT(st, *infoFile)) {
      status = 1;
      return;
    }
    // The folders the program uses when it opens the file, which for a copied
    // or moved project are those beside the file.
    if (const auto was = placeProject(st.GPR, *infoFile)) ui.message(movedProjectMessage(*was, st.GPR));
    // Derived after placeProject, so the folders that are printed are the ones relative to the
    // file's current location.
    deriveProjectFolders(st.GPR);
    for (const auto& [field, value] : projectFields(st.GPR)) std::cout << field << ": " << value << "\n";
    // Resets the project record so that nothing of this file stays in the state.
    st.GPR = TPROJECT{};
  });
}

}  // namespace stridula::cli
