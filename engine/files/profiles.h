#pragma once
// Profiles (.visp, .trmp, .prdp), colour palettes (.colp) and the project file
// (.srp). Profile and palette names are relative to the settings folder
// (GPR.SETDIR), extension included; the project file path is absolute.
// Writers create missing folders and replace existing files; the profile
// writers refuse (message, nothing written, false) a name that would leave the
// settings folder. Readers of profiles and palettes are silent.
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula {

class AppState;
class UI;

// The ROOT text of a visualization profile.
inline constexpr const char* kProfileRootText = "Tolvik Software";

// What reading a profile (a name in the project's Settings folder) gave: the
// record is changed only when it was Read; a file that exists but cannot be
// read, is shorter than its record or holds values outside the limits of
// core/record_checks.h is Unreadable.
enum class ProfileRead { Missing, Unreadable, Read };

bool WRITECUEP(AppState& st, const std::string& name, const TCH& ch);
ProfileRead READCUEP(AppState& st, const std::string& name, TCH& ch);
// How a terminal profile sets "Minimum" and "Maximum" (its "Levels"): as it
// holds them ("Absolute"), or from the call of the model it is applied to
// ("From the call"). Stored as the int32 1 right after the header record; a
// profile of the record's length alone is "Absolute", as every profile
// written before the field was.
enum class TerminalLevels { Absolute, FromTheCall };
// The bytes of a terminal profile: the header record, and the field when the
// levels come from the call.
std::vector<std::uint8_t> encodeTerminalProfile(const TMH& mh, TerminalLevels levels);
bool WRITEMODP(AppState& st, const std::string& name, const TMH& mh, TerminalLevels levels = TerminalLevels::Absolute);
// levels (when given) is set when the profile was Read.
ProfileRead READMODP(AppState& st, const std::string& name, TMH& mh, TerminalLevels* levels = nullptr);
bool WRITEPREDP(AppState& st, const std::string& name, const TPH& ph);
ProfileRead READPREDP(AppState& st, const std::string& name, TPH& ph);
// "File read error! NAME" for a profile that exists but cannot be read; true
// when the profile may be used (read, or missing: no change).
bool profileUsable(UI& ui, ProfileRead r, const std::string& name);

// Reads a palette when the file exists and its extension is exactly ".colp".
// Lines 2..7 that are not integers or lie outside +-kMaxPaletteValue leave the
// record unchanged (false).
bool READECP(AppState& st, const std::string& name, TECP& ecp);
// Writes a palette as the seven lines it is read from (used for the shipped
// palettes; the program itself only reads palettes).
bool writePaletteFile(const std::string& path, const TECP& ecp);

// Clean names of the profile files in the settings folder with the extension.
std::vector<std::string> GETPROFILES(AppState& st, const std::string& ext);

// Project file: the 2584-byte TPROJECT with zeros after each of the eight
// folder strings' length.
bool SAVEPROJECT(AppState& st, const std::string& path);
// False when missing, "File read error! PATH: not a file" for a folder, a
// fifo or a device of that name; "npjf" and false for a file shorter than the
// record. GPR is left unchanged on every failure. Folder fields stored with "\" come back with "/".
bool READPROJECT(AppState& st, const std::string& path);

}  // namespace stridula
