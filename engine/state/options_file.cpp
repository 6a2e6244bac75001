#include "state/options_file.h"

#include <algorithm>
#include <cctype>

#include "util/files.h"
#include "util/numformat.h"

namespace stridula {
namespace {

bool isRadio(const std::string& name) { return name.rfind("RB", 0) == 0; }

// The section an option is stored in.
std::string sectionOf(const OptionDef& d) {
  switch (d.kind) {
    case OptionKind::Bool:
      return isRadio(d.name) ? "RdBtn" : "Chckbx";
    case OptionKind::Choice:
    case OptionKind::PickText:
      return "Cmbbx";
    case OptionKind::Colour:
      return "Pnl";
    case OptionKind::Text:
      return "Edt";
  }
  return "Edt";
}

const OptionDef* definition(const std::string& name) {
  for (const auto& d : optionTable())
    if (d.name == name) return &d;
  return nullptr;
}

std::string joined(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& i : items) s += (s.empty() ? "" : ", ") + i;
  return s;
}

}  // namespace

const std::vector<std::string>& optionSections() {
  static const std::vector<std::string> sections{"Chckbx", "RdBtn", "Cmbbx", "Pnl", "RdGrp", "LEdt", "Edt"};
  return sections;
}

std::vector<std::string> readOptionSections(const IniText& ini, Options& options) {
  std::vector<std::string> problems;
  for (const std::string& section : optionSections()) {
    for (const auto& [key, value] : ini.entries(section)) {
      const std::string where = section + "/" + key + "=" + value + ": ";
      const OptionDef* d = definition(key);
      if (!d) {
        problems.push_back(where + "no such option");
        continue;
      }
      if (sectionOf(*d) != section) {
        problems.push_back(where + "belongs in [" + sectionOf(*d) + "]");
        continue;
      }
      std::string text = value;
      if (d->kind == OptionKind::Bool) {
        const auto i = parseInteger(value);
        if (!i) {
          problems.push_back(where + "not 1 or 0");
          continue;
        }
        text = *i ? "TRUE" : "FALSE";
      } else if (d->kind == OptionKind::PickText) {
        const auto i = parseInteger(value);
        if (!i || *i < 0 || *i >= static_cast<std::int64_t>(d->picks.size())) {
          problems.push_back(where + "not an item index 0 to " + std::to_string(d->picks.size() - 1));
          continue;
        }
        text = d->picks[static_cast<std::size_t>(*i)];
      }
      if (!options.set(d->name, text)) problems.push_back(where + "takes " + optionValueHelp(*d));
    }
  }
  return problems;
}

void writeOptionSections(const Options& options, IniText& ini) {
  for (const std::string& s : optionSections()) ini.removeSection(s);
  for (const auto& d : optionTable()) {
    std::string v = options.text(d.name);
    if (d.kind == OptionKind::Bool) {
      v = options.boolValue(d.name) ? "1" : "0";
    } else if (d.kind == OptionKind::PickText) {
      const auto it = std::find(d.picks.begin(), d.picks.end(), v);
      v = std::to_string(it - d.picks.begin());
    }
    ini.set(sectionOf(d), d.name, v);
  }
}

std::optional<IniText> readIniFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!readWholeFile(path, bytes)) return std::nullopt;
  return IniText::parse(std::string(bytes.begin(), bytes.end()));
}

bool writeIniFile(const std::string& path, const IniText& ini) {
  const std::string text = ini.toText();
  return replaceFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::optional<std::string> setOptionText(Options& options, const std::string& key, const std::string& value) {
  const OptionDef* d = definition(key);
  if (!d) return "no option is named \"" + key + "\"";
  std::string text = value;
  if (d->kind == OptionKind::Bool) std::transform(text.begin(), text.end(), text.begin(), ::toupper);
  if (d->kind == OptionKind::Choice) {
    const auto it = std::find(d->picks.begin(), d->picks.end(), value);
    if (it != d->picks.end()) text = std::to_string(it - d->picks.begin());
  }
  // the x of the -x dB bandwidth counts whole decibels
  const bool whole = key != "EXDB" || parseInteger(value).has_value();
  if (!whole || !options.set(key, text)) return key + " takes " + optionValueHelp(*d) + ", not \"" + value + "\"";
  if (const auto partner = radioPartner(key)) options.set(*partner, options.boolValue(key) ? "FALSE" : "TRUE");
  return std::nullopt;
}

std::string optionValueHelp(const OptionDef& d) {
  switch (d.kind) {
    case OptionKind::Bool:
      return "TRUE or FALSE";
    case OptionKind::Choice: {
      std::string s = "0 to " + std::to_string(d.picks.size() - 1) + " (";
      for (std::size_t i = 0; i < d.picks.size(); ++i) s += (i ? ", " : "") + std::to_string(i) + " " + d.picks[i];
      return s + ")";
    }
    case OptionKind::PickText:
      return "one of " + joined(d.picks);
    case OptionKind::Colour:
      return "a colour #RRGGBB";
    case OptionKind::Text:
      return d.name == "EXDB" ? "a whole number" : "a number";
  }
  return "";
}

std::string optionKeyList() {
  std::string s;
  for (const auto& d : optionTable()) {
    s += "  " + d.name + " (default " + (d.defaultValue.empty() ? "empty" : d.defaultValue) +
         "): " + optionValueHelp(d) + "\n";
  }
  return s;
}

std::vector<std::string> optionAssignments(const Options& options) {
  std::vector<std::string> lines;
  for (const auto& d : optionTable()) lines.push_back(d.name + "=" + options.text(d.name));
  return lines;
}

}  // namespace stridula
