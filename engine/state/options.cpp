/*
 * Holds the fixed option table and the values of one Options object. optionTable() builds the
 * table once, on first call. Options keeps one text per table row in the same order, so the row
 * index found by name is also the index into values_. set() checks a value against its row's kind
 * before storing it, and the readers convert the stored text on each call.
 */
#include "state/options.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "util/numformat.h"

namespace stridula {
namespace {

// Both ends are included: steps(30, 145, 5) gives "30" to "145", 24 items.
std::vector<std::string> steps(int from, int to, int step) {
  std::vector<std::string> v;
  for (int i = from; i <= to; i += step) v.push_back(std::to_string(i));
  return v;
}

std::vector<OptionDef> buildTable() {
  using K = OptionKind;
  // The activation levels are "0", then "10" to "80" every 5: 16 picks.
  std::vector<std::string> actLvl{"0"};
  for (auto& s : steps(10, 80, 5)) actLvl.push_back(s);
  // Radio-button pairs are two booleans, exactly one of them TRUE.
  return {
      {"CBMPR", K::Bool, "TRUE", {}},
      {"CBXScale", K::Choice, "1", {"Milliseconds Local", "Milliseconds Global", "Samples Local", "Samples Global"}},
      {"CBGrid", K::Bool, "TRUE", {}},
      {"PGridColor", K::Colour, "#C0C0C0", {}},
      {"CBRets", K::Bool, "TRUE", {}},
      {"PFLAColor", K::Colour, "#FF0000", {}},
      {"PSLAColor", K::Colour, "#FF00FF", {}},
      {"CBMark", K::Bool, "TRUE", {}},
      {"PMark", K::Colour, "#00FFFF", {}},
      {"EXDB", K::Text, "3", {}},
      {"RBTRFull", K::Bool, "TRUE", {}},
      {"RBTRMan", K::Bool, "FALSE", {}},
      {"ET1", K::Text, "0", {}},
      {"ET2", K::Text, "10000", {}},
      {"RBFRFull", K::Bool, "TRUE", {}},
      {"RBFRMan", K::Bool, "FALSE", {}},
      {"EFBOT", K::Text, "0", {}},
      {"EFTOP", K::Text, "22500", {}},
      {"CBPPA", K::Bool, "TRUE", {}},
      {"CBNPA", K::Bool, "TRUE", {}},
      {"CBYPA", K::Bool, "TRUE", {}},
      {"ENomCol", K::Text, "1", {}},
      {"CBAAVO", K::Bool, "FALSE", {}},
      // minimum gap between the hits of one terminal in ms; -1: the terminal's own length, 0: every run's hit
      {"EHitGap", K::Text, "-1", {}},
      {"CBResolution", K::Choice, "3", {"800 x 600", "1024 x 768", "1280 x 1024", "1600 x 1200", "Screen size"}},
      // A text stamped on exported pictures (a lab's name, a project); empty: none.
      {"EPictureMark", K::Text, "", {}},
      {"CBMNOC", K::PickText, "1", {"1", "2"}},
      {"CBMSPS", K::PickText, "48000", {"22500", "44100", "48000", "96000", "192000", "384000"}},
      {"CBMCL",
       K::PickText,
       "2000",
       {"1000", "1500", "2000", "2500", "3000", "4000", "5000", "10000", "60000", "100000", "600000"}},
      {"CBActLvl", K::PickText, "65", actLvl},
      {"CBMaxLvl", K::PickText, "95", steps(30, 145, 5)},
      {"RBMDBP", K::Bool, "FALSE", {}},
      {"RBMEBP", K::Bool, "TRUE", {}},
      {"EMBPB", K::Text, "150", {}},
      {"EMBPT", K::Text, "96000", {}},
      {"CBSilentMode", K::Bool, "FALSE", {}},
      {"EMonKeepGB", K::Text, "0", {}},
  };
}

// A linear search that throws on an unknown name. So text(), boolValue() and choiceIndex() throw
// for it, while set() returns false.
std::size_t indexOf(const std::string& name) {
  const auto& t = optionTable();
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i].name == name) return i;
  throw std::out_of_range("unknown option " + name);
}

// The texts hold numbers, but for the picture mark: any text on one line.
bool isFreeText(const std::string& name) { return name == "EPictureMark"; }

bool validFor(const OptionDef& d, const std::string& v) {
  switch (d.kind) {
    case OptionKind::Bool: {
      std::string u = v;
      // Bool accepts any letter case, and set() stores the text as given, so "true" is kept
      // lowercase.
      std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return std::toupper(c); });
      return u == "TRUE" || u == "FALSE";
    }
    case OptionKind::Choice: {
      auto i = parseInteger(v);
      // A Choice takes an index into picks: CBXScale takes "0" to "3", and "4" is refused.
      return i && *i >= 0 && *i < static_cast<std::int64_t>(d.picks.size());
    }
    case OptionKind::PickText:
      // A PickText must match a pick exactly, so "48000.0" is refused for CBMSPS.
      return std::find(d.picks.begin(), d.picks.end(), v) != d.picks.end();
    case OptionKind::Text:
      if (isFreeText(d.name))
        return std::none_of(v.begin(), v.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
      // Any real passes here. The whole-number rule for EXDB is kept by setOptionText, not by
      // set().
      return parseReal(v).has_value();
    case OptionKind::Colour:
      return v.size() == 7 && v[0] == '#' &&
             std::all_of(v.begin() + 1, v.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
  }
  return false;
}

}  // namespace

const std::vector<OptionDef>& optionTable() {
  // A function-local static, so the table is built once, and C++ makes that first initialization
  // safe across threads.
  static const std::vector<OptionDef> table = buildTable();
  return table;
}

// The lookup works both ways but only names the partner; setOptionText is what flips it.
std::optional<std::string> radioPartner(const std::string& name) {
  static const std::vector<std::pair<std::string, std::string>> pairs{
      {"RBTRFull", "RBTRMan"}, {"RBFRFull", "RBFRMan"}, {"RBMDBP", "RBMEBP"}};
  for (const auto& [a, b] : pairs) {
    if (name == a) return b;
    if (name == b) return a;
  }
  return std::nullopt;
}

Options::Options() { resetToDefaults(); }

void Options::resetToDefaults() {
  values_.clear();
  // Clearing first keeps values_ exactly parallel to the table, one default per row.
  for (const auto& d : optionTable()) values_.push_back(d.defaultValue);
}

const std::string& Options::text(const std::string& name) const { return values_[indexOf(name)]; }

bool Options::boolValue(const std::string& name) const { return STR2BOOL(text(name)); }

int Options::choiceIndex(const std::string& name) const {
  // A text that does not parse reads as 0.
  return static_cast<int>(parseInteger(text(name)).value_or(0));
}

bool Options::set(const std::string& name, const std::string& value) {
  const auto& t = optionTable();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].name != name) continue;
    // A refused value leaves the old one in place.
    if (!validFor(t[i], value)) return false;
    values_[i] = value;
    return true;
  }
  return false;
}

}  // namespace stridula
