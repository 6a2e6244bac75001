/*
 * Maps short message keys to user texts and passes them to the UI: K2S looks a key up in the fixed
 * table, EEE and QQQ show the resolved text as a message or a yes/no question, and SETSC passes
 * only three cursor modes on to the UI.
 */
#include "util/messages.h"

#include <string_view>
#include <utility>

#include "ui/ui.h"

namespace stridula {
namespace {

// Keys are matched whole and case-sensitively, by a linear scan in table order.
constexpr std::pair<std::string_view, std::string_view> kMessages[] = {
    {"afnls", "Audio format not supported!"},
    {"sok", "Scan completed!"},
    {"nem", "Not enough memory!"},
    {"rwer", "Registry write error!"},
    {"ws", "Settings wrong!"},
    {"wf", "Wrong file format!"},
    {"fre", "File read error!"},
    {"fwe", "File write error!"},
    {"wwf", "Audio IO error!"},
    {"nf", "File cannot be found!"},
    {"ni", "No item selected!"},
    {"tb", "Choose a smaller selection."},
    {"np", "No printer found!"},
    {"ts", "File to short!"},
    {"ovr", "Overwrite files?"},
    {"df", "Delete selected item?"},
    {"vw", "Save changes?"},
    {"sa", "Search aborted!"},
    {"fwcfc", "This operation will change file contents! Continue?"},
    {"tapp", "Terminate Application?"},
    {"abrt", "Abort?"},
    {"company", "Close Current Project?"},
    {"clnf", "Classifier not found!"},
    {"npjf", "Project from previous version!"},
    {"aitp", "All items processed!"},
    {"wphnr", "Warning: Predicate has no Root!"},
    {"pjcnbc", "Project cannot be created. Please check pathes and rights!"},
    {"cper", "Close-Project-Error!"},
    {"ppnv", "Path not valid! Project cannot be created!"},
    {"pcbcp", "Project with identical name already existing! Project cannot be created!"},
    {"pcbca", "Audio-path not valid! Project cannot be created!"},
    {"pcbce", "Default export-directory not valid! Project cannot be created!"},
    {"sltb", "Use \"Select Terminals and Scan Current Visualization\" for this operation!"},
    {"pfin", "Init.visp is missing!"},
};

}  // namespace

// For example K2S("sok") gives "Scan completed!", while K2S("Sok") or a full sentence comes back
// exactly as passed.
std::string K2S(const std::string& key) {
  for (const auto& [k, text] : kMessages)
    if (k == key) return std::string(text);
  return key;
}

// EEE and QQQ both resolve the key first, so the UI receives the display text and never the key
// itself when the key is in the table.
void EEE(UI& ui, const std::string& key) { ui.message(K2S(key)); }

bool QQQ(UI& ui, const std::string& key) { return ui.question(K2S(key)); }

void SETSC(UI& ui, char mode) {
  if (mode == 'D' || mode == 'H' || mode == 'P') ui.setCursor(mode);
}

}  // namespace stridula
