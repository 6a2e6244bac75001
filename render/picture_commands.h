#pragma once
// The batch commands that draw: "Export Images of Visualizations",
// "Export Images of Terminals" and "Export Images of Predicates" write the exported picture (picture_export.h)
// of each object into a sub-folder of the project's export folder. They live
// here, above the engine, because they draw; `allCommands()` is the engine's
// registry with them added, the one the application and the command line
// read.
#include <string>
#include <vector>

#include "commands/registry.h"

namespace stridula::render {

// EXPORTCUEBMPS: closes the open visualization (and terminal), asks for the
// output folder (default "Visualization-Images", below the export folder),
// opens and shows each visualization (relative to the Visualizations folder)
// and saves its picture as output folder + the name of the object's own
// folder + its clean name + ".bmp"; closes the visualization at the end.
// Unreadable objects are reported and left out. The number of pictures
// written; -1 when the folder question was cancelled.
int EXPORTCUEBMPS(AppState& st, JobContext& job, const std::vector<std::string>& names);
// EXPORTMODBMPS: the same for terminals (default "Terminal-Images"), each
// drawn as the terminal editor draws its model.
int EXPORTMODBMPS(AppState& st, JobContext& job, const std::vector<std::string>& names);
// EXPORTPREDBMPS: the same for predicates (default "Predicate-Images"), each
// drawn as the predicate editor draws it with its default switches
// (points, no reticules, the terminals' palettes).
int EXPORTPREDBMPS(AppState& st, JobContext& job, const std::vector<std::string>& names);

void registerPictureCommands(CommandRegistry& registry);

// Text on pictures needs the toolkit's fonts: without an application object
// (a command-line run) one is made on the offscreen platform, on the calling
// thread.
void ensureFonts();

// The engine's commands, the picture commands and the analysis commands
// (which draw scatter plots, scatter_picture.h).
const CommandRegistry& allCommands();

}  // namespace stridula::render
