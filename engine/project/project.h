#pragma once
// Projects: a folder holding the recordings' folder (or a link to one chosen by
// the user), the object folders, the annotation tables, the settings and the
// project file "<name>.srp". These routines keep GPR in step with the folders
// on disk; the desktop app's project dialog and the CLI both call them.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "state/app_state.h"

namespace stridula {

inline constexpr const char* kManualAnnotationsFile = "Manual Annotations Names.tab";
inline constexpr const char* kCalibrationSettingsFile = "csettings.inf";

// The raw-audio encodings offered for ".dat" files, in order.
inline const std::vector<std::string>& rawEncodings() {
  static const std::vector<std::string> e{"16 Bit PCM", "24 Bit PCM", "32 Bit PCM", "32 Bit IEEE Float"};
  return e;
}

struct NewProject {
  std::string parentDir;  // existing folder that receives the project folder
  std::string name = "New Project";
  // Audio and export folders the user chose; empty means the project's own
  // "Waves/" and "Export/".
  std::string waveDir;
  std::string exportDir;
};

// Raw-audio settings edits; unset fields stay as they are.
struct RawAudioSettings {
  std::optional<int> channels;
  std::optional<std::string> encoding;  // one of rawEncodings()
  std::optional<int> rate;
  std::optional<int> offset;
};

// Derives the folder fields of p from p.PRJDIR; WAVEDIR and EXPORTDIR fall
// back to the project's own folders when the chosen ones do not exist.
void deriveProjectFolders(TPROJECT& p);
// deriveProjectFolders on GPR, then creates the eight folders that are missing.
void SETPRJDIRS(AppState& st);

// Puts a project read from projectFile where that file lies: PRJDIR becomes
// the file's folder, PRJFILE its absolute path. When the record was saved in
// another folder (the project was copied or moved), the audio and export
// folders it chose inside that folder are taken at the same place inside the
// new one, so nothing is read from or written into the old project; folders
// chosen outside it are kept. Returns the old folder when the project moved.
std::optional<std::string> placeProject(TPROJECT& p, const std::string& projectFile);
// What the user is told once when a project is opened away from the folder
// it was saved in (was: placeProject's answer).
std::string movedProjectMessage(const std::string& was, const TPROJECT& p);

// True when the path is one of the project's own folders or its file.
bool ISPDIR(const AppState& st, const std::string& path);

// Creates and opens a project. Reports "ppnv", "pcbcp", "pcbca", "pcbce" and
// returns false without creating anything when the request is not valid.
bool CREATEPROJECT(AppState& st, const NewProject& request);

// Opens a project file, after closing the open one; false when that one stays
// open (CLOSEPROJECT) or the file cannot be read (READPROJECT reports).
bool OPENPROJECTQ(AppState& st, const std::string& projectFile);

// Closes the open project (true when none is open). An open terminal or
// predicate with unsaved changes is offered for saving first (MAYCLOSETMA,
// MAYCLOSEPMA); when the user cancels, or a save is cancelled or fails,
// nothing is closed and the result is false.
bool CLOSEPROJECT(AppState& st);

// Applies raw-audio edits to GPR and saves the project file. Reports "ws" and
// changes nothing when a value is not valid (unknown encoding, a channel count,
// rate or offset out of range).
bool setRawAudioSettings(AppState& st, const RawAudioSettings& edit);

// Manual-annotation keys: "1".."9", "A".."Z", each mapped to itself.
void INITVLE(AppState& st);
// Writes GPR.SETDIR + "Manual Annotations Names.tab" (key=name per line).
bool SAVEVLE(AppState& st);
// Reads the table when it exists; false (keys unchanged) when it does not.
bool LOADVLE(AppState& st);

// Calibration settings "csettings.inf": GCF1, GCF2, "1"/"0" enabled.
bool INITCALSETTINGS(AppState& st);  // writes three empty lines, disables
bool SAVECALSETTINGS(AppState& st);
// Reads the file (more than two lines needed); when enabled applies the
// calibration, else GCCAL returns to its default. False when missing or short,
// and "Name not valid: NAME (csettings.inf, line N)" with nothing changed for
// a recording name that leaves the audio folder.
bool LOADCALSETTINGS(AppState& st);

// Text of every TPROJECT field as (field name, value) rows.
std::vector<std::pair<std::string, std::string>> projectFields(const TPROJECT& p);

}  // namespace stridula
