/*
 * Builds settings rows that pick a profile file and maps the chosen value back to a file name. The
 * value gets the extension appended, and the result is accepted only if it stays inside the
 * Settings folder and exists there.
 */
#include "commands/profile_rows.h"

#include "files/profiles.h"
#include "state/app_state.h"
#include "util/files.h"
#include "util/paths.h"

namespace stridula {

SettingRow profileRow(AppState& st, const char* key, const char* ext) {
  SettingRow row{key, kNoChange, {kNoChange}};
  for (auto& p : GETPROFILES(st, ext)) row.picks.push_back(p);
  return row;
}

std::string chosenProfile(AppState& st, const SettingsTable& settings, const char* key, const char* ext) {
  const std::string value = settings.valueOr(key, kNoChange);
  if (value == kNoChange || value.empty()) return {};
  const std::string name = value + ext;
  if (!isContainedName(name) || !FILEEXISTS(joinPath(st.GPR.SETDIR.str(), name))) return {};
  return name;
}

}  // namespace stridula
