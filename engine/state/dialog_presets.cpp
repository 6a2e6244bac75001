/*
 * Builds the presets of the open and save file dialogs from the state's open project. preset()
 * sets the save flag, the mode and the proposed name. fill() then adds the initial folder, title,
 * filter and default extension for the first fixed mode string that matches. A mode that matches
 * none leaves those four fields as FileDialogSpec has them.
 */
#include "state/dialog_presets.h"

#include "state/app_state.h"
#include "util/paths.h"

namespace stridula {
namespace {

FileDialogSpec preset(bool save, const std::string& mode, const std::string& fileName) {
  FileDialogSpec d;
  d.save = save;
  d.mode = mode;
  d.fileName = fileName;
  return d;
}

void fill(FileDialogSpec& d, const std::string& dir, const char* title, const char* filter, const char* ext = "") {
  d.initialDir = dir;
  d.title = title;
  d.filter = filter;
  d.defaultExt = ext;
}

}  // namespace

FileDialogSpec SETOD(const AppState& st, const std::string& mode, const std::string& fileName) {
  FileDialogSpec d = preset(false, mode, fileName);
  const TPROJECT& pr = st.GPR;
  // Only "W" and "Profile" are filled for opening. "VIS", "T", "P", "DB" and "B" give an open
  // dialog with no folder or filter.
  if (mode == "W")
    fill(d, pr.WAVEDIR.str(), "Open Audio File", "Audio Files|*.wav;*.dat");
  else if (mode == "Profile")
    fill(d, pr.SETDIR.str(), "Open Profile",
         "Visualization Profiles|*.visp|Terminal-Profiles|*.trmp|Predicate-Profiles|*.prdp");
  return d;
}

FileDialogSpec SETSD(const AppState& st, const std::string& mode, const std::string& fileName) {
  FileDialogSpec d = preset(true, mode, fileName);
  const TPROJECT& pr = st.GPR;
  // For "DB" without a project folder, the initial folder is empty rather than a bare
  // "Annotations/".
  if (mode == "W")
    fill(d, pr.WAVEDIR.str(), "Save Audio File", "Audio Files|*.wav", "*.wav");
  else if (mode == "VIS")
    fill(d, pr.CUEDIR.str(), "Save Visualization", "Visualizations|*.vis", "*.vis");
  else if (mode == "T")
    fill(d, pr.MODDIR.str(), "Save Terminal", "Terminals|*.trm", "*.trm");
  else if (mode == "P")
    fill(d, pr.PREDDIR.str(), "Save Predicate", "Predicates|*.prd", "*.prd");
  else if (mode == "DB")
    fill(d, pr.PRJDIR.empty() ? std::string() : withTrailingSeparator(pr.PRJDIR.str()) + "Annotations/",
         "Save Data-Table", "Data-Tables|*.csv", "*.csv");
  else if (mode == "B")
    fill(d, pr.EXPORTDIR.str(), "Save Bitmap", "Bitmaps|*.bmp|PNG Pictures|*.png", "*.bmp");
  else if (mode == "Profile")
    fill(d, pr.SETDIR.str(), "Save Profile",
         "Visualization-Profiles|*.visp|Terminal-Profiles|*.trmp|Predicate-Profiles|*.prdp", "*.visp; *.trmp; *.prdp");
  return d;
}

}  // namespace stridula
