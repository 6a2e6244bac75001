#pragma once
// The options as the per-user settings file holds them, and as the command
// line sets them one by one.
//
// The settings file keeps each option in the section of the control that
// shows it, under the option's name: "Chckbx" (check boxes, 1 or 0), "RdBtn"
// (radio buttons, 1 or 0), "Cmbbx" (lists: the index of the item), "Pnl"
// (colours, "#RRGGBB") and "Edt" (numbers and texts). The desktop application
// writes and reads it; `stridula batch --options-file` reads it, so a run on
// the command line takes the options of a desktop session.
#include <optional>
#include <string>
#include <vector>

#include "state/options.h"
#include "util/ini_text.h"

namespace stridula {

// The sections of the settings file that hold options (the application writes
// all of them anew; "RdGrp" and "LEdt" stay empty).
const std::vector<std::string>& optionSections();

// Reads every option the file's option sections hold into `options`; an
// option the file does not name keeps its value. Returns one line for each
// key it could not take ("Edt/EXDB=abc: not a number"): a key of no option,
// an option in another section than its own, a value that does not fit;
// those options keep their values too. Sections other than the options' are
// not looked at.
std::vector<std::string> readOptionSections(const IniText& ini, Options& options);
// Replaces the option sections of `ini` by one key per option.
void writeOptionSections(const Options& options, IniText& ini);

// The settings file at `path`; nullopt when it cannot be read.
std::optional<IniText> readIniFile(const std::string& path);
// Writes it atomically, creating its folder; false when it cannot.
bool writeIniFile(const std::string& path, const IniText& ini);

// Sets an option from the text `stridula batch --option KEY=VALUE` gives:
// booleans "TRUE" or "FALSE" (any letter case), lists by the index of the item
// ("CBXScale=2") or its text ("CBXScale=Samples Local"; the rates and levels of
// monitoring by their text, "CBMSPS=96000"), colours "#RRGGBB", numbers as
// numbers. Setting one radio button of a pair ("RBTRMan") sets the other
// to the opposite. Returns why the value was refused, or nullopt when it was set.
std::optional<std::string> setOptionText(Options& options, const std::string& key, const std::string& value);
// What an option takes, in words ("TRUE or FALSE", "#RRGGBB", "a number", "0 to
// 3: Milliseconds Local, ...", "one of 1, 2").
std::string optionValueHelp(const OptionDef& def);
// Every option with its default, what it takes and what it is, one line each.
std::string optionKeyList();
// The options in force, "KEY=VALUE" one per option in table order: the form
// setOptionText takes.
std::vector<std::string> optionAssignments(const Options& options);

}  // namespace stridula
