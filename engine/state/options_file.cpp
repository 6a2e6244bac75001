/*
 * Converts the options to and from INI sections, and handles key=value text from the command line.
 * Each option lives in a section chosen by its kind and, for booleans, its name.
 * readOptionSections walks the known sections, turns stored numbers back into option texts, and
 * collects one message per bad entry instead of stopping. writeOptionSections rebuilds those
 * sections from scratch. setOptionText is the entry point for text: it turns pick names into
 * indices, insists on a whole EXDB and keeps radio pairs consistent, while optionValueHelp and
 * meaningOf give the wording for errors and the key list.
 */
#include "state/options_file.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "util/files.h"
#include "util/numformat.h"

namespace stridula {
namespace {

// rfind at position 0 is a prefix test: "RBTRFull" is a radio button, "CBMPR" is not.
bool isRadio(const std::string& name) { return name.rfind("RB", 0) == 0; }

// The section an option is stored in.
std::string sectionOf(const OptionDef& d) {
  switch (d.kind) {
    case OptionKind::Bool:
      // Radio booleans go to "RdBtn" and the other booleans to "Chckbx".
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
  // {"1", "2"} gives "1, 2".
  for (const auto& i : items) s += (s.empty() ? "" : ", ") + i;
  return s;
}

// What each option is, as the Options window shows it (page: caption).
std::string meaningOf(const std::string& name) {
  static const std::vector<std::pair<std::string, std::string>> meanings{
      {"CBMPR", "General: mouse reticule"},
      {"CBXScale", "General: time axis units"},
      {"CBGrid", "General: show grids"},
      {"PGridColor", "General: grid colour"},
      {"CBRets", "General: show reticules"},
      {"PFLAColor", "General: terminal reticule colour"},
      {"PSLAColor", "General: predicate reticule colour"},
      {"CBMark", "General: show measurement markers"},
      {"PMark", "General: marker colour"},
      {"EXDB", "Analytics: the x of the -x dB bandwidth"},
      {"RBTRFull", "Analytics: full time range"},
      {"RBTRMan", "Analytics: manual time range"},
      {"ET1", "Analytics: time range start (ms)"},
      {"ET2", "Analytics: time range stop (ms)"},
      {"RBFRFull", "Analytics: full frequency range"},
      {"RBFRMan", "Analytics: manual frequency range"},
      {"EFBOT", "Analytics: frequency range bottom (Hz)"},
      {"EFTOP", "Analytics: frequency range top (Hz)"},
      {"CBPPA", "Editors: show shape points"},
      {"CBNPA", "Editors: show contour points"},
      {"CBYPA", "Editors: show neutral points"},
      {"ENomCol", "Editors: compression range multiplier"},
      {"CBAAVO", "Editors: apply the visualization's properties to predicates"},
      {"EHitGap", "Editors: minimum gap between hits (ms; -1 the terminal's length, 0 none)"},
      {"CBResolution", "Editors: exported picture size"},
      {"EPictureMark", "Editors: mark on exported pictures"},
      {"CBMNOC", "Monitoring: channels"},
      {"CBMSPS", "Monitoring: sampling rate"},
      {"CBMCL", "Monitoring: chunk length (ms)"},
      {"CBActLvl", "Monitoring: activation level (dB)"},
      {"CBMaxLvl", "Monitoring: maximum level (dB)"},
      {"RBMDBP", "Monitoring: band-pass off"},
      {"RBMEBP", "Monitoring: band-pass on"},
      {"EMBPB", "Monitoring: band-pass bottom (Hz)"},
      {"EMBPT", "Monitoring: band-pass top (Hz)"},
      {"CBSilentMode", "Monitoring: show visual feedback"},
      {"EMonKeepGB", "Monitoring: keep at most N GB of recordings (0 no limit)"},
  };
  // An unknown name gives "", and optionKeyList then leaves out the meaning.
  for (const auto& [n, m] : meanings)
    if (n == name) return m;
  return "";
}

}  // namespace

const std::vector<std::string>& optionSections() {
  // sectionOf never gives "RdGrp" or "LEdt". A known key found there is reported as belonging
  // elsewhere, and writing leaves both empty.
  static const std::vector<std::string> sections{"Chckbx", "RdBtn", "Cmbbx", "Pnl", "RdGrp", "LEdt", "Edt"};
  return sections;
}

std::vector<std::string> readOptionSections(const IniText& ini, Options& options) {
  std::vector<std::string> problems;
  for (const std::string& section : optionSections()) {
    for (const auto& [key, value] : ini.entries(section)) {
      // Each message starts with where the entry was: "Chckbx/CBGrid=yes: not 1 or 0".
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
        // Any nonzero integer counts as TRUE, "2" and "-1" included.
        text = *i ? "TRUE" : "FALSE";
      } else if (d->kind == OptionKind::PickText) {
        const auto i = parseInteger(value);
        // A PickText is stored as its index: CBMNOC "1" reads as picks[1], the text "2".
        if (!i || *i < 0 || *i >= static_cast<std::int64_t>(d->picks.size())) {
          problems.push_back(where + "not an item index 0 to " + std::to_string(d->picks.size() - 1));
          continue;
        }
        text = d->picks[static_cast<std::size_t>(*i)];
      }
      // Choice, Text and Colour values go to set() as stored, and a refusal names what the option
      // takes.
      if (!options.set(d->name, text)) problems.push_back(where + "takes " + optionValueHelp(*d));
    }
  }
  return problems;
}

void writeOptionSections(const Options& options, IniText& ini) {
  // Every option section is removed first, so stale or misplaced keys from the file do not survive
  // the write.
  for (const std::string& s : optionSections()) ini.removeSection(s);
  for (const auto& d : optionTable()) {
    std::string v = options.text(d.name);
    if (d.kind == OptionKind::Bool) {
      // Booleans are written as "1" or "0", the form the reader expects.
      v = options.boolValue(d.name) ? "1" : "0";
    } else if (d.kind == OptionKind::PickText) {
      const auto it = std::find(d.picks.begin(), d.picks.end(), v);
      // A PickText is written as its index: CBMSPS "48000" becomes "2".
      v = std::to_string(it - d.picks.begin());
    }
    ini.set(sectionOf(d), d.name, v);
  }
}

std::optional<IniText> readIniFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  // An unreadable file gives nullopt, unlike an empty one, which parses.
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
  // Bool values are uppercased, so "true" is stored as "TRUE".
  if (d->kind == OptionKind::Bool) std::transform(text.begin(), text.end(), text.begin(), ::toupper);
  if (d->kind == OptionKind::Choice) {
    // A Choice also takes a pick's name: "Samples Local" becomes "2". Anything else goes to set()
    // as given, so "2" works too.
    const auto it = std::find(d->picks.begin(), d->picks.end(), value);
    if (it != d->picks.end()) text = std::to_string(it - d->picks.begin());
  }
  // the x of the -x dB bandwidth counts whole decibels
  const bool whole = key != "EXDB" || parseInteger(value).has_value();
  if (!whole || !options.set(key, text)) return key + " takes " + optionValueHelp(*d) + ", not \"" + value + "\"";
  // The partner gets the opposite of the value just stored: RBTRMan=TRUE sets RBTRFull to FALSE.
  if (const auto partner = radioPartner(key)) options.set(*partner, options.boolValue(key) ? "FALSE" : "TRUE");
  return std::nullopt;
}

std::string optionValueHelp(const OptionDef& d) {
  switch (d.kind) {
    case OptionKind::Bool:
      return "TRUE or FALSE";
    case OptionKind::Choice: {
      // CBXScale gives "0 to 3 (0 Milliseconds Local, 1 Milliseconds Global, …)".
      std::string s = "0 to " + std::to_string(d.picks.size() - 1) + " (";
      for (std::size_t i = 0; i < d.picks.size(); ++i) s += (i ? ", " : "") + std::to_string(i) + " " + d.picks[i];
      return s + ")";
    }
    case OptionKind::PickText:
      return "one of " + joined(d.picks);
    case OptionKind::Colour:
      return "a colour #RRGGBB";
    case OptionKind::Text:
      if (d.name == "EPictureMark") return "any text on one line";
      return d.name == "EXDB" ? "a whole number" : "a number";
  }
  return "";
}

std::string optionKeyList() {
  std::string s;
  for (const auto& d : optionTable()) {
    const std::string meaning = meaningOf(d.name);
    // An empty default, such as EPictureMark's, is shown as "empty".
    s += "  " + d.name + " (default " + (d.defaultValue.empty() ? "empty" : d.defaultValue) +
         "): " + optionValueHelp(d) + (meaning.empty() ? "" : ". " + meaning) + "\n";
  }
  return s;
}

std::vector<std::string> optionAssignments(const Options& options) {
  std::vector<std::string> lines;
  // Each line holds the stored text, "CBGrid=TRUE", not the INI's 1 or 0.
  for (const auto& d : optionTable()) lines.push_back(d.name + "=" + options.text(d.name));
  return lines;
}

}  // namespace stridula
