#pragma once
// Batch commands on terminal files.
#include <string>
#include <vector>

#include "commands/settings_table.h"

namespace stridula {

class AppState;
class CommandRegistry;

// Applies profiles to terminal files (paths relative to the Terminals folder).
// Settings: "Visualization Profile", "Color Palette", "Terminal Profile", each
// "No change" or a profile name of the settings folder without its extension
// (".visp", ".colp", ".trmp"); a profile whose file is missing counts as "No
// change". When all three are "No change" nothing happens. Otherwise each path
// that is a terminal file and can be read gets the terminal profile's fields
// (MODP2MH), the visualization profile's colour fields on its channel
// (CUEP2CH, colours only) and the palette, and is written back in place with
// its points re-derived (SAVETIDYNACAST); other paths are skipped silently.
// Ends with "N items processed!", N the terminals read (and written when a
// profile or palette was chosen). True when one was, or the list was empty;
// a chosen profile that exists but cannot be read or is shorter than its
// record says "File read error! NAME", changes nothing and is false.
bool APPLYMODP(AppState& st, const std::vector<std::string>& terminals, const SettingsTable& settings);

// Registers "Apply Profile to Terminals".
void registerTerminalCommands(CommandRegistry& registry);

}  // namespace stridula
