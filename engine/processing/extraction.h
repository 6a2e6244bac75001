#pragma once
// Audio extraction: time sections of one channel or of all channels of a
// recording written as new recordings, optionally band-passed; the visible
// range or a selection of a visualization; every channel as a mono file; the
// part of each file inside a time-of-day window.
//
// Names are relative to the project's audio folder GPR.WAVEDIR; an output
// given as AbsoluteOutput is written at that path instead (playback writes
// its scratch files into a private folder that way). Ranges are in
// sample frames [first, end) and are clamped to the file; an empty range
// writes nothing and says so. Every output is written through
// PendingRecording (complete under a temporary name, then renamed) and carries
// the end time of its last copied frame as modification time
// (audio/recording_output.h). A ".wav" output always has a valid WAVE header,
// also when cut from a raw ".dat" source.
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"
#include "view/navigation.h"

namespace stridula {

class AppState;
class JobContext;
class SettingsTable;

// An output file named by its absolute native path, outside the audio folder.
struct AbsoluteOutput {
  std::string path;
};

// Frames wef.T1 .. wef.T1 + wef.DT - 1 of channel wef.CCH (every channel when
// wef.ALL) into a new recording outWave. False (after a message) when nothing
// was written.
bool EXTRACTWAVE(AppState& st, const std::string& inWave, const std::string& outWave, const TWEF& wef);

// Frames lt1 .. lt2 - 1 of channel cch (or all channels), band-passed to f1 ..
// f2 Hz (the spectral filter of audio/filters.h, "FFTBandpass") when filtered,
// into outWave; wh is inWave's header. Failures report "File I/O-Error!" and
// restore the default cursor.
bool EXTRACTWAVEFFT(AppState& st, double f1, double f2, std::int64_t lt1, std::int64_t lt2, int cch, const TWH& wh,
                    bool all, bool filtered, const std::string& inWave, const std::string& outWave);
bool EXTRACTWAVEFFT(AppState& st, double f1, double f2, std::int64_t lt1, std::int64_t lt2, int cch, const TWH& wh,
                    bool all, bool filtered, const std::string& inWave, const AbsoluteOutput& out);

// The visible range of a visualization's channel (T1 .. T1 + DT of CCH,
// band-passed to F1 .. F2 when filtered) into outWave.
bool CUE2WAVEBANDPASS(AppState& st, const TCH& ch, const std::string& outWave, bool filtered);
bool CUE2WAVEBANDPASS(AppState& st, const TCH& ch, const AbsoluteOutput& out, bool filtered);

// The rectangle selected on a visualization with parameters ch: frames
// X2TILU(SX1) .. X2TILU(SX2) band-passed to Y2F(SY2) .. Y2F(SY1) Hz. Nothing
// (false) for a selection of no width.
bool SELECTION2WAVE(AppState& st, const TCH& ch, const ViewSelection& sel, const std::string& outWave);
bool SELECTION2WAVE(AppState& st, const TCH& ch, const ViewSelection& sel, const AbsoluteOutput& out);

// "Extract Audio Files" from visualizations: asks for the output sub-folder
// (default "Sounds", below the audio folder) and writes the visualized region
// of each visualization (relative to the Visualizations folder) whose
// recording exists — band-passed to its view when the setting "Filtered" is
// TRUE — to sub-folder + the visualization's folder + its name + ".wav".
// Visualizations that cannot be read or whose recording is missing are
// reported and left out. Returns how many files were written, -1 when the
// folder question was cancelled.
int CUES2WAVES(AppState& st, JobContext& job, const std::vector<std::string>& cues, bool filtered);

// "Split Tracks": asks for an output folder (relative to the audio folder,
// default "Separated Tracks") and writes channel j of every audio file as
// <folder>\<clean name>_Channel<j>.wav with the source's time. False when
// cancelled, or when there were audio files and not one channel was written.
bool SPLITTRACKS(AppState& st, JobContext& job, const std::vector<std::string>& waves);

// Milliseconds of the day of "H:MM", "H:MM:SS" or "H:MM:SS.mmm"; nullopt for
// anything else or a time outside the day.
std::optional<std::int64_t> timeOfDayMs(const std::string& text);

// "Extract Time Intervals from Audio Files": the part of each audio file
// recorded between "Start Time" and "Stop Time" (times of day; dates are
// ignored) into <folder of the file>Selected\<clean name>_<LT1>_<LT2>.wav.
// Times that do not parse report "ws" and nothing is processed. False as well
// when there were audio files and none could be read (or its interval written).
bool EXTRACTTIMEINTERVALS(AppState& st, JobContext& job, const std::vector<std::string>& waves,
                          const SettingsTable& vle);

}  // namespace stridula
