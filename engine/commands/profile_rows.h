#pragma once
// Settings rows that choose a profile (or palette) of the project's Settings
// folder: "No change" first, then the profile names without extension.
#include <string>

#include "commands/settings_table.h"

namespace stridula {

class AppState;

inline constexpr const char* kNoChange = "No change";

// A row key with the value "No change" and the profiles of extension ext
// (".visp", ".trmp", ".prdp", ".colp") as picks.
SettingRow profileRow(AppState& st, const char* key, const char* ext);
// The Settings-relative file the row names, or "" for "No change", an empty
// value, a name leaving the Settings folder or a file that is not there.
std::string chosenProfile(AppState& st, const SettingsTable& settings, const char* key, const char* ext);

}  // namespace stridula
