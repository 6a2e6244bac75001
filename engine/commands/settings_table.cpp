/*
 * Holds a command's settings as ordered rows and looks keys up by exact text with a linear scan,
 * so the first row with a key wins. The typed readers parse the stored text on each call. set
 * checks a new value against the row's pick list before it replaces anything.
 */
#include "commands/settings_table.h"

#include <algorithm>
#include <cctype>

#include "util/numformat.h"

namespace stridula {
namespace {

// A row counts as boolean only when its picks are exactly "TRUE" then "FALSE", the list that
// addBool writes.
bool isBoolPicks(const std::vector<std::string>& picks) {
  return picks.size() == 2 && picks[0] == "TRUE" && picks[1] == "FALSE";
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

}  // namespace

const SettingRow* SettingsTable::find(const std::string& key) const {
  for (const auto& r : rows_)
    if (r.key == key) return &r;
  return nullptr;
}

std::optional<std::string> SettingsTable::value(const std::string& key) const {
  if (const auto* r = find(key)) return r->value;
  return std::nullopt;
}

std::string SettingsTable::valueOr(const std::string& key, const std::string& fallback) const {
  return value(key).value_or(fallback);
}

bool SettingsTable::boolValue(const std::string& key, bool fallback) const {
  const auto v = value(key);
  return v ? STR2BOOL(*v) : fallback;
}

std::optional<double> SettingsTable::realValue(const std::string& key) const {
  const auto v = value(key);
  return v ? parseReal(*v) : std::nullopt;
}

// Boolean rows take any case and store upper case ("true" becomes "TRUE", "yes" is refused). Other
// rows with picks need an exact, case-sensitive match, and free-text rows accept any value, the
// empty one included.
bool SettingsTable::set(const std::string& key, const std::string& value) {
  for (auto& r : rows_) {
    if (r.key != key) continue;
    if (isBoolPicks(r.picks)) {
      const std::string u = upper(value);
      if (u != "TRUE" && u != "FALSE") return false;
      r.value = u;
      return true;
    }
    if (!r.picks.empty() && std::find(r.picks.begin(), r.picks.end(), value) == r.picks.end()) return false;
    r.value = value;
    return true;
  }
  return false;
}

}  // namespace stridula
