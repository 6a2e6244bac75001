#pragma once
// Key/value settings table of a batch command: ordered rows shown top to
// bottom, some with a pick list. Routines read values by exact key text;
// booleans are "TRUE"/"FALSE" (read case-insensitively), numbers use ".".
#include <optional>
#include <string>
#include <vector>

namespace stridula {

struct SettingRow {
  std::string key;
  std::string value;
  std::vector<std::string> picks;  // empty: free text
};

class SettingsTable {
 public:
  SettingsTable() = default;
  SettingsTable(std::initializer_list<SettingRow> rows) : rows_(rows) {}

  const std::vector<SettingRow>& rows() const { return rows_; }
  bool empty() const { return rows_.empty(); }

  // Appends a row below the others (display order).
  void add(SettingRow row) { rows_.push_back(std::move(row)); }
  // A boolean row offering "TRUE"/"FALSE".
  void addBool(const std::string& key, bool value) { add({key, value ? "TRUE" : "FALSE", {"TRUE", "FALSE"}}); }

  const SettingRow* find(const std::string& key) const;
  // Value of a key; nullopt when the table has no such row.
  std::optional<std::string> value(const std::string& key) const;
  std::string valueOr(const std::string& key, const std::string& fallback) const;
  bool boolValue(const std::string& key, bool fallback = false) const;
  std::optional<double> realValue(const std::string& key) const;

  // Sets an existing row; false when the key is unknown or the value is not
  // one of the row's picks (booleans accept any letter case).
  bool set(const std::string& key, const std::string& value);

 private:
  std::vector<SettingRow> rows_;
};

}  // namespace stridula
