/*
 * Creates, opens and closes projects, and keeps the application state's project record GPR in step
 * with the folders and settings files on disk. Opening reads the record and re-roots it at the
 * project file's folder. It then derives and creates the subfolders, announces the open through
 * the hooks, and loads the manual annotation key table and the calibration settings from the
 * Settings folder. Creating validates the request before writing anything, then follows a similar
 * path with a fresh record and default settings. Both begin with CLOSEPROJECT, which may refuse,
 * and on close the key table is saved only when it differs from what was last read or written.
 */
#include "project/project.h"

#include <filesystem>
#include <optional>

#include "files/profiles.h"
#include "predicates/predicate_editing.h"
#include "project/default_settings.h"
#include "terminals/terminal_lifecycle.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "util/text_file.h"

namespace fs = std::filesystem;

namespace stridula {

namespace {

// No calibration recordings, calibration off, the default factor (in memory).
void calibrationOff(AppState& st) {
  // Only in-memory state changes here; the calibration file is not touched, which lets
  // OPENPROJECTQ leave an unusable file as it is.
  st.GCF1.clear();
  st.GCF2.clear();
  st.calibrationEnabled = false;
  st.GCCAL = kDefaultCalibration;
}

// Longest subfolder name derived from PRJDIR; the folder fields hold at most 255
// characters, so a project folder must leave room for it.
constexpr std::size_t kLongestDerivedFolder = sizeof("Annotations/Predicate-Annotations/") - 1;

// fs::absolute with lexically_normal resolves a relative folder against the current directory and
// folds "." and ".." without touching the disk. The trailing separator lets callers append a name
// directly, as prjDir does.
std::string absoluteFolder(const std::string& folder) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(toNativeSeparators(folder)), ec).lexically_normal();
  std::string s = p.string();
  return withTrailingSeparator(s);
}

// Copies the default settings files below `from` into `to`, keeping files the
// project already has. The copy goes into the project's own Settings folder.
void copySettingsInto(const std::string& from, const std::string& to) {
  // The error_code overloads keep the walk from throwing, and the loop ends at the first error,
  // leaving later entries uncopied. A file already present at the target is never overwritten.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path rel = fs::relative(it->path(), from, ec);
    const fs::path target = fs::path(to) / rel;
    if (it->is_directory(ec)) {
      fs::create_directories(target, ec);
    } else if (it->is_regular_file(ec) && !fs::exists(target, ec)) {
      fs::create_directories(target.parent_path(), ec);
      fs::copy_file(it->path(), target, ec);
    }
  }
}

// These defaults match the first entry of rawEncodings: 16 bits with FORMATCODE 1, one channel,
// 96000 samples per second, and data from byte 0.
void setDefaultRawAudio(TPROJECT& p) {
  p.FORMATCODE = 1;
  p.NOC = 1;
  p.BPS = 16;
  p.SPS = 96000;
  p.OFFSET = 0;
}

// OPEN is set before the hooks run, so a projectOpened or refreshAllTrees handler sees an open
// project; either hook may be unset.
void announceOpen(AppState& st) {
  st.GPR.OPEN = true;
  if (st.hooks.projectOpened) st.hooks.projectOpened(st.GPR.PRJFILE.str());
  if (st.hooks.refreshAllTrees) st.hooks.refreshAllTrees();
}

}  // namespace

std::string movedProjectMessage(const std::string& was, const TPROJECT& p) {
  return "This project was moved from " + was + "; using the folders beside it (" + p.PRJDIR.str() + ").";
}

// For PRJDIR "/data/P" the root becomes "/data/P/", and CUEDIR becomes "/data/P/Visualizations/".
// A chosen audio or export folder is kept, with a trailing separator, only while it exists;
// otherwise the project's own "Waves/" or "Export/" is used.
void deriveProjectFolders(TPROJECT& p) {
  const std::string root = withTrailingSeparator(p.PRJDIR.str());
  p.PRJDIR = root;
  p.CUEDIR = root + "Visualizations/";
  p.MODDIR = root + "Terminals/";
  p.PREDDIR = root + "Predicates/";
  p.TISRDIR = root + "Annotations/Terminal-Annotations/";
  p.PISRDIR = root + "Annotations/Predicate-Annotations/";
  p.SETDIR = root + "Settings/";
  p.WAVEDIR = DIREXISTS(p.WAVEDIR.str()) ? withTrailingSeparator(p.WAVEDIR.str()) : root + "Waves/";
  p.EXPORTDIR = DIREXISTS(p.EXPORTDIR.str()) ? withTrailingSeparator(p.EXPORTDIR.str()) : root + "Export/";
}

// Folders are created only after every field is derived and only when missing, so a fallback
// WAVEDIR or EXPORTDIR inside the project is created as well.
void SETPRJDIRS(AppState& st) {
  TPROJECT& p = st.GPR;
  deriveProjectFolders(p);
  for (const Str255* d :
       {&p.EXPORTDIR, &p.WAVEDIR, &p.MODDIR, &p.PREDDIR, &p.CUEDIR, &p.TISRDIR, &p.PISRDIR, &p.SETDIR})
    if (!DIREXISTS(d->str())) FORCEDIRECTORIES(d->str());
}

std::optional<std::string> placeProject(TPROJECT& p, const std::string& projectFile) {
  std::error_code ec;
  const fs::path file = fs::absolute(fs::path(toNativeSeparators(projectFile)), ec).lexically_normal();
  // PRJDIR and PRJFILE are always replaced. The old PRJDIR is kept only for the comparison, and an
  // empty one means there was no move.
  const std::string stored = p.PRJDIR.str();
  const std::string root = withTrailingSeparator(file.parent_path().string());
  p.PRJDIR = root;
  p.PRJFILE = file.string();
  if (stored.empty()) return std::nullopt;
  // The same folder reached through another name (a link, "..") is no move.
  const fs::path was = fs::weakly_canonical(fs::path(stored), ec).lexically_normal();
  const fs::path is = fs::weakly_canonical(fs::path(root), ec).lexically_normal();
  if (was == is) return std::nullopt;
  // The audio and export folders chosen inside the old project folder are
  // taken at the same place inside this one; folders chosen outside any
  // project stay where they are.
  for (Str255* folder : {&p.WAVEDIR, &p.EXPORTDIR}) {
    if (folder->empty()) continue;
    const fs::path chosen = fs::path(folder->str()).lexically_normal();
    const fs::path rel = chosen.lexically_relative(fs::path(withTrailingSeparator(stored)).lexically_normal());
    // Take stored "/old/P/" and WAVEDIR "/old/P/Waves/": rel is "Waves", so the folder becomes
    // "/new/P/Waves/". WAVEDIR "/media/rec/" instead yields a path starting with "..", so it is
    // kept. An empty rel, when the paths cannot be related, also keeps the folder.
    if (rel.empty() || *rel.begin() == "..") continue;
    *folder = withTrailingSeparator((fs::path(root) / rel).lexically_normal().string());
  }
  // The old folder is returned with a trailing separator, ready for movedProjectMessage.
  return withTrailingSeparator(stored);
}

// Both sides get a trailing separator, so "/p/Settings" matches "/p/Settings/"; the match is an
// exact string comparison. WAVEDIR and EXPORTDIR are not in the list, so a chosen audio or export
// folder gives false. The project file is compared without a separator.
bool ISPDIR(const AppState& st, const std::string& path) {
  const TPROJECT& p = st.GPR;
  const std::string n = toNativeSeparators(path);
  const std::string withSep = withTrailingSeparator(n);
  for (const Str255* d : {&p.CUEDIR, &p.MODDIR, &p.PREDDIR, &p.TISRDIR, &p.PISRDIR, &p.SETDIR, &p.PRJDIR})
    if (!d->empty() && withSep == withTrailingSeparator(d->str())) return true;
  return !p.PRJFILE.empty() && n == p.PRJFILE.str();
}

bool CREATEPROJECT(AppState& st, const NewProject& req) {
  // The open project is closed first; if the user keeps it open, nothing is created.
  if (!CLOSEPROJECT(st)) return false;
  UI& ui = st.ui();
  // The name must not contain a path separator and must pass isContainedName, so the project
  // folder lands directly inside parentDir.
  if (!DIREXISTS(req.parentDir) || req.name.empty() || req.name.find_first_of("/\\") != std::string::npos ||
      !isContainedName(req.name)) {
    EEE(ui, "ppnv");
    return false;
  }
  const std::string prjDir = absoluteFolder(req.parentDir) + req.name + "/";
  const std::string prjFile = prjDir + req.name + ".srp";
  // The longest derived folder, "Annotations/Predicate-Annotations/", adds 34 characters. For a
  // capacity of 255, the project folder path may therefore be at most 221 characters.
  if (prjDir.size() + kLongestDerivedFolder > Str255::kCapacity || prjFile.size() > Str255::kCapacity) {
    EEE(ui, "ppnv");
    return false;
  }
  // An existing folder of that name is refused, so an earlier project is never reused or written
  // into.
  if (fs::exists(fs::path(prjDir))) {
    EEE(ui, "pcbcp");
    return false;
  }
  std::string waveDir, exportDir;
  if (!req.waveDir.empty()) {
    if (!DIREXISTS(req.waveDir) || absoluteFolder(req.waveDir).size() > Str255::kCapacity) {
      EEE(ui, "pcbca");
      return false;
    }
    waveDir = absoluteFolder(req.waveDir);
  }
  if (!req.exportDir.empty()) {
    if (!DIREXISTS(req.exportDir) || absoluteFolder(req.exportDir).size() > Str255::kCapacity) {
      EEE(ui, "pcbce");
      return false;
    }
    exportDir = absoluteFolder(req.exportDir);
  }

  // Nothing has been written before this point, because every check above returns without touching
  // the disk.
  if (!FORCEDIRECTORIES(prjDir)) {
    EEE(ui, "pjcnbc");
    return false;
  }
  // GPR starts from a fresh record, so nothing of a previously open project carries over.
  st.GPR = TPROJECT{};
  setDefaultRawAudio(st.GPR);
  st.GPR.PRJDIR = prjDir;
  st.GPR.PRJFILE = prjFile;
  st.GPR.WAVEDIR = waveDir;
  st.GPR.EXPORTDIR = exportDir;
  SETPRJDIRS(st);
  // Settings are copied from the global settings folder when one is set and exists, and are
  // generated otherwise. Either way, files already in the project's Settings folder are kept.
  if (!st.GSETDIR.empty() && DIREXISTS(st.GSETDIR))
    copySettingsInto(st.GSETDIR, st.GPR.SETDIR.str());
  else
    writeDefaultSettings(st.GPR.SETDIR.str(), st.geometry, false);

  announceOpen(st);
  if (!SAVEPROJECT(st, prjFile)) {
    EEE(ui, "pjcnbc");
    return false;
  }
  // The calibration and key-table files are written only after the project file has been saved.
  INITCALSETTINGS(st);
  INITVLE(st);
  SAVEVLE(st);
  return true;
}

bool OPENPROJECTQ(AppState& st, const std::string& projectFile) {
  if (!CLOSEPROJECT(st)) return false;
  const std::string file = toNativeSeparators(projectFile);
  if (!READPROJECT(st, file)) return false;
  // Re-rooting happens before SETPRJDIRS so the derived folders follow the project file's current
  // place; the move message is shown once.
  if (const auto was = placeProject(st.GPR, file)) st.ui().message(movedProjectMessage(*was, st.GPR));
  SETPRJDIRS(st);
  announceOpen(st);
  // When the table cannot be read, LOADVLE has already cleared the stored copy, and INITVLE fills
  // the defaults in memory only. Because these differ from the empty stored copy, CLOSEPROJECT
  // later writes them.
  if (!LOADVLE(st)) INITVLE(st);
  // A missing calibration file is created; one that is there but cannot be
  // used is left as it is (opening a project changes none of its files) and
  // calibration is off until it is set again.
  if (!LOADCALSETTINGS(st)) {
    if (FILEEXISTS(joinPath(st.GPR.SETDIR.str(), kCalibrationSettingsFile)))
      calibrationOff(st);
    else
      INITCALSETTINGS(st);
  }
  return true;
}

bool CLOSEPROJECT(AppState& st) {
  // With no open project there is nothing to offer for saving or to reset.
  if (!st.GPR.OPEN) return true;
  // Unsaved changes of the open terminal and predicate are offered for saving
  // first; a Cancel keeps the project open as it is.
  if (!MAYCLOSETMA(st) || !MAYCLOSEPMA(st)) return false;
  // Editors are closed before the objects they show are reset, and the key table is saved last.
  if (st.hooks.closeEditors) st.hooks.closeEditors();
  st.GCUE.reset();
  st.GTMA.reset();
  st.GPMA.reset();
  if (st.hooks.projectClosed) st.hooks.projectClosed();
  st.GPR.OPEN = false;
  if (st.manualAnnotationKeys != st.manualAnnotationKeysStored) SAVEVLE(st);
  return true;
}

bool setRawAudioSettings(AppState& st, const RawAudioSettings& edit) {
  // Edits go to a copy, and GPR is replaced only when every supplied value is valid, so a rejected
  // edit leaves it unchanged.
  TPROJECT p = st.GPR;
  bool valid = true;
  if (edit.channels) {
    // Channels must be from 1 to 256, the rate at least 1 and the offset at least 0. A value of 0
    // channels, for example, rejects the whole edit.
    valid = valid && *edit.channels >= 1 && *edit.channels <= 256;
    p.NOC = *edit.channels;
  }
  if (edit.encoding) {
    const auto& e = rawEncodings();
    // The position in rawEncodings fixes the format. The first three entries are integer PCM
    // (FORMATCODE 1) at 16, 24 and 32 bits, and the fourth is 32-bit float (FORMATCODE 3); any
    // other text is invalid.
    if (*edit.encoding == e[0]) {
      p.BPS = 16, p.FORMATCODE = 1;
    } else if (*edit.encoding == e[1]) {
      p.BPS = 24, p.FORMATCODE = 1;
    } else if (*edit.encoding == e[2]) {
      p.BPS = 32, p.FORMATCODE = 1;
    } else if (*edit.encoding == e[3]) {
      p.BPS = 32, p.FORMATCODE = 3;
    } else {
      valid = false;
    }
  }
  if (edit.rate) {
    valid = valid && *edit.rate >= 1;
    p.SPS = *edit.rate;
  }
  if (edit.offset) {
    valid = valid && *edit.offset >= 0;
    p.OFFSET = *edit.offset;
  }
  if (!valid) {
    EEE(st.ui(), "ws");
    return false;
  }
  st.GPR = p;
  return SAVEPROJECT(st, st.GPR.PRJFILE.str());
}

// Gives 35 keys, "1" to "9" then "A" to "Z", each named after itself; nothing is written to disk.
void INITVLE(AppState& st) {
  st.manualAnnotationKeys.clear();
  for (char c = '1'; c <= '9'; ++c) st.manualAnnotationKeys.emplace_back(std::string(1, c), std::string(1, c));
  for (char c = 'A'; c <= 'Z'; ++c) st.manualAnnotationKeys.emplace_back(std::string(1, c), std::string(1, c));
}

bool SAVEVLE(AppState& st) {
  // Without a settings folder, nothing is written and the result is false.
  if (st.GPR.SETDIR.empty()) return false;
  std::vector<std::string> lines;
  for (const auto& [key, name] : st.manualAnnotationKeys) lines.push_back(key + "=" + name);
  if (!writeTextLines(joinPath(st.GPR.SETDIR.str(), kManualAnnotationsFile), lines)) return false;
  // The stored copy is updated only after a successful write, so CLOSEPROJECT still sees a
  // difference after a failed save and tries again.
  st.manualAnnotationKeysStored = st.manualAnnotationKeys;
  return true;
}

bool LOADVLE(AppState& st) {
  // The stored copy is cleared before reading, so after a failed read it differs from any
  // non-empty key list.
  st.manualAnnotationKeysStored.clear();
  auto lines = readTextLines(joinPath(st.GPR.SETDIR.str(), kManualAnnotationsFile));
  if (!lines) return false;
  st.manualAnnotationKeys.clear();
  // Lines without "=" are reported, ignored and left in the file (reading a
  // project changes none of its files): the first few one by one, the rest
  // counted in one message.
  constexpr std::size_t kReportedLines = 5;
  std::size_t bad = 0;
  for (std::size_t i = 0; i < lines->size(); ++i) {
    const std::string& l = (*lines)[i];
    // The line is split at the first "=", so "A=x=y" gives key "A" and name "x=y", and a line "="
    // gives two empty strings.
    const auto eq = l.find('=');
    if (eq == std::string::npos) {
      // Empty lines are skipped silently and not counted. With eight bad lines, the first five are
      // reported one by one and a final message says 3 more are ignored; each quoted line is cut
      // to 80 characters.
      if (!l.empty() && ++bad <= kReportedLines)
        st.ui().message(std::string(kManualAnnotationsFile) + ", line " + std::to_string(i + 1) + ": no \"=\" in \"" +
                        l.substr(0, 80) + "\"; the line is ignored.");
      continue;
    }
    st.manualAnnotationKeys.emplace_back(l.substr(0, eq), l.substr(eq + 1));
  }
  if (bad > kReportedLines)
    st.ui().message(std::string(kManualAnnotationsFile) + ": " + std::to_string(bad - kReportedLines) +
                    " more lines without \"=\" are ignored.");
  st.manualAnnotationKeysStored = st.manualAnnotationKeys;
  return true;
}

// Turns calibration off in memory, then writes the file with both recording names and the flag
// line empty.
bool INITCALSETTINGS(AppState& st) {
  calibrationOff(st);
  return writeTextLines(joinPath(st.GPR.SETDIR.str(), kCalibrationSettingsFile), {"", "", ""});
}

bool SAVECALSETTINGS(AppState& st) {
  // The lines are written in the order LOADCALSETTINGS reads them: first recording, second
  // recording, then the enabled flag.
  return writeTextLines(joinPath(st.GPR.SETDIR.str(), kCalibrationSettingsFile),
                        {st.GCF1, st.GCF2, st.calibrationEnabled ? "1" : "0"});
}

bool LOADCALSETTINGS(AppState& st) {
  auto lines = readTextLines(joinPath(st.GPR.SETDIR.str(), kCalibrationSettingsFile));
  // With fewer than three lines the result is false and nothing is changed.
  if (!lines || lines->size() <= 2) return false;
  // The two calibration recordings are named below the audio folder; a name
  // that leaves it is refused and calibration stays off.
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string& name = (*lines)[i];
    if (!name.empty() && !isContainedName(name)) {
      st.ui().message("Name not valid: " + name + " (" + kCalibrationSettingsFile + ", line " + std::to_string(i + 1) +
                      ")");
      return false;
    }
  }
  // Both names are checked before any field is set, so a refused name leaves the previous
  // calibration state in place.
  st.GCF1 = (*lines)[0];
  st.GCF2 = (*lines)[1];
  // Only the exact text "1" enables calibration. The factor is reset to its default before the
  // hook, which runs only when calibration is enabled and the hook is set.
  st.calibrationEnabled = (*lines)[2] == "1";
  st.GCCAL = kDefaultCalibration;
  if (st.calibrationEnabled && st.hooks.applyCalibration) st.hooks.applyCalibration();
  return true;
}

// Rows follow the record's field order. OPEN appears as "TRUE" or "FALSE", and numbers appear in
// decimal.
std::vector<std::pair<std::string, std::string>> projectFields(const TPROJECT& p) {
  return {
      {"OPEN", p.OPEN ? "TRUE" : "FALSE"}, {"PRJDIR", p.PRJDIR.str()},
      {"PRJFILE", p.PRJFILE.str()},        {"EXPORTDIR", p.EXPORTDIR.str()},
      {"WAVEDIR", p.WAVEDIR.str()},        {"MODDIR", p.MODDIR.str()},
      {"PREDDIR", p.PREDDIR.str()},        {"CUEDIR", p.CUEDIR.str()},
      {"TISRDIR", p.TISRDIR.str()},        {"PISRDIR", p.PISRDIR.str()},
      {"SETDIR", p.SETDIR.str()},          {"FORMATCODE", std::to_string(p.FORMATCODE)},
      {"NOC", std::to_string(p.NOC)},      {"BPS", std::to_string(p.BPS)},
      {"SPS", std::to_string(p.SPS)},      {"OFFSET", std::to_string(p.OFFSET)},
  };
}

}  // namespace stridula
