#pragma once
// Presets of the open and save file dialogs: initial folder, title, filter and
// default extension by mode, taken from the folders of the open project. An
// unknown mode gives a dialog with only the proposed file name set.
#include <string>

#include "ui/ui.h"

namespace stridula {

class AppState;

// Open dialog; modes "W" (audio) and "Profile".
FileDialogSpec SETOD(const AppState& st, const std::string& mode, const std::string& fileName);
// Save dialog; modes "W", "VIS", "T", "P", "DB" (annotation tables), "B" (bitmaps), "Profile".
FileDialogSpec SETSD(const AppState& st, const std::string& mode, const std::string& fileName);

}  // namespace stridula
