#pragma once
// The user options: a fixed table of named settings with kinds and defaults.
// Engine code reads an option by name at the moment of use; the desktop app
// shows and edits them and persists them (per-user settings file).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stridula {

enum class OptionKind {
  Bool,      // "TRUE"/"FALSE" in text form; read with boolValue
  Choice,    // index into picks; read with choiceIndex
  PickText,  // one of picks, read as text
  Text,      // free text holding a number (integer or real)
  Colour,    // "#RRGGBB"
};

struct OptionDef {
  std::string name;
  OptionKind kind;
  std::string defaultValue;  // text form: "TRUE", "1", "48000", "#C0C0C0" ...
  std::vector<std::string> picks;
};

// The table of every option with its kind, default and picks, in display order.
const std::vector<OptionDef>& optionTable();
// The other radio button of a pair ("RBTRMan" for "RBTRFull"): exactly one
// of the two is TRUE. nullopt for an option that is not one of a pair.
std::optional<std::string> radioPartner(const std::string& name);

class Options {
 public:
  Options();  // every option at its default

  // Text form of the current value; throws std::out_of_range for an unknown name.
  const std::string& text(const std::string& name) const;
  bool boolValue(const std::string& name) const;
  int choiceIndex(const std::string& name) const;
  // Sets the text form; false (and no change) when the name is unknown or the
  // value does not fit the kind (not a pick, not a number, not a colour).
  bool set(const std::string& name, const std::string& value);
  void resetToDefaults();

 private:
  std::vector<std::string> values_;  // parallel to optionTable()
};

}  // namespace stridula
