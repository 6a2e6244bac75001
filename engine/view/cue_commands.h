#pragma once
// Batch commands over visualization files: visualizations from audio files and
// profiles applied to visualization files. File lists are relative to their
// set's folder (audio folder, visualization folder).
#include <string>
#include <vector>

#include "commands/settings_table.h"
#include "state/app_state.h"
#include "state/job.h"

namespace stridula {

class CommandRegistry;

// Writes one visualization file per audio file of the list: INITCH, then the
// project's "Init.visp" applied with CUEP2CH, named folder of the path + clean
// file name + ".vis" inside the visualization folder. "pfin" and nothing done
// without "Init.visp"; a file whose header cannot be read is reported ("wwf")
// and skipped. Stops when the job's stop is requested. Reports through the
// job's progress. Returns the number of files written.
int WAVES2CUES(AppState& st, JobContext& job, const std::vector<std::string>& audioFiles);

// Applies "Visualization Profile" (a ".visp" name) and/or "Color Palette" (a
// ".colp" name) of the table to every listed visualization file; "No change"
// skips one. Ends with "<n> items processed!", n the number written, which is
// returned (the command is false when the list was not empty and n is 0); a
// profile that exists but cannot be read or is shorter than its record says
// "File read error! NAME" and nothing is written.
int APPLYCUEP(AppState& st, const std::vector<std::string>& cueNames, const SettingsTable& settings);

// "Create Visualizations" and "Apply Profile to Visualizations".
void registerVisualizationCommands(CommandRegistry& registry);

}  // namespace stridula
