#pragma once
// Level calibration: the factor GCCAL that turns amplitudes (common sample
// units) into dB, level = 20 * log10(amplitude * GCCAL). The default is
// kDefaultCalibration; with calibration on it comes from one or two
// recordings of a reference tone whose file names state their level ("94dB.wav").
//
// Paths are relative to the project's audio folder.
#include <string>
#include <vector>

namespace stridula {

class AppState;

// Level stated by a file name: i for a clean name (no folder, no extension,
// lower-cased) equal to "<i>db", i = 1 .. 220; otherwise -1.
double FILENAME2DB(const std::string& path);

// Factor of one reference recording: 10^(L/20) / R, L the level of its name
// and R the RMS (common sample units, no gain) of channel 1 taken as the root
// mean square of the RMS of its ten tenths. 1 when the name states no level,
// the file cannot be read, or R is 0 (a silent reference has no factor).
double CCAL(AppState& st, const std::string& audioRel);

// Mean of CCAL over the files; 1 for an empty list or when any file's header
// cannot be read or its name states no level.
double GETCCAL(AppState& st, const std::vector<std::string>& files);

// GCCAL := GETCCAL of those of the two paths whose files exist, in order.
void SETCALMAN(AppState& st, const std::string& file1, const std::string& file2);

// Makes project opening apply the calibration: sets hooks.applyCalibration
// to SETCALMAN(GCF1, GCF2). Whoever creates the application state calls it.
void installCalibration(AppState& st);

// Switches calibration on (SETCALMAN) or off (the default factor), saves
// "csettings.inf" and closes the visualization so that it is computed again
// with the new factor.
void setCalibrationEnabled(AppState& st, bool enabled);

// Chooses calibration file 1 or 2 (empty clears it) and saves the settings;
// a name that states no level shows "Warning: No calibration file or
// file-naming error!". With calibration on, GCCAL is computed again.
void setCalibrationFile(AppState& st, int which, const std::string& audioRel);

}  // namespace stridula
