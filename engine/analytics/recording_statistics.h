#pragma once
// Statistics over lists of recordings: when and how long was recorded
// ("Recording Times") and the sound pressure level of every interval of every
// recording, per interval of the day and of the whole period ("Sound Pressure
// Levels"). Both write CR LF text files into a sub-folder of the project's
// export folder; recordings are named relative to the audio folder.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analytics/time_intervals.h"

namespace stridula {

class AppState;
class CommandRegistry;
class JobContext;
class SettingsTable;

// RECORDINGTIMES2CSV into folder (absolute): "Recording times.csv" (each file
// with start, stop and length), "Audio files overview.csv" (count, bytes,
// seconds), "Recording duration vs time.csv" (recorded ms per interval of
// the day) and "Recording duration vs date time.csv" (per interval of the
// period). False when a file cannot be written.
bool RECORDINGTIMES2CSV(AppState& st, std::int64_t msPerN, const std::vector<std::string>& waves,
                        const std::string& folder);

// One row of a level table: the highest peak level and an average level, dB.
struct LevelRow {
  float peak = 0, average = 0;
};
struct LevelTables {
  std::int64_t nPerDay = 0;
  TimeScope scope;
  std::vector<LevelRow> ofDay;     // DBAAT: nPerDay rows; average: running pairwise mean of the files' RMS levels
  std::vector<LevelRow> ofPeriod;  // DBAADT: scope.ntotal rows; average: the highest RMS level
  // DBHISTOGRAM: row i (0 .. 199 dB): files whose peak level rounds to i,
  // files whose largest interval level rounds to i.
  std::vector<std::array<std::int64_t, 2>> histogram = std::vector<std::array<std::int64_t, 2>>(200);
};
// DBPERIVDATETIME: the level tables of one channel (1-based). Each file is
// cut into NWAVE = round(length / msPerN) (at least 1) equal windows, whose
// peak and RMS levels (dB under the calibration GCCAL) go to the rows from
// the interval of the file's start on. In the table of the day a file that
// would run past midnight is moved back to end in the last row (a file longer
// than a day fills the day from row 0; the rest is left out); rows beyond the
// period are left out. False at the first file whose header cannot be read
// ("wwf", then "ws"); the tables keep what the files before it gave. With a
// job, the files are its progress and a stop ends the loop (false).
bool DBPERIVDATETIME(AppState& st, const std::vector<std::string>& waves, std::int64_t msPerN, std::int32_t channel,
                     LevelTables& out, JobContext* job = nullptr);
// The lines of "SPL (dB) Distribution in Files.csv".
std::vector<std::string> histogramLines(const LevelTables& t);
// ACTIVITYSTATISTICS2CSV: the level tables of the channel as folder +
// "Channel N " + "summary.txt", "SPL vs date time.csv", "SPL vs time.csv" and
// "SPL (dB) Distribution in Files.csv" (written also after a header failure,
// from the files before it). False on a header failure or a file that cannot
// be written; with a job that is stopped, false and nothing written.
bool ACTIVITYSTATISTICS2CSV(AppState& st, std::int64_t msPerN, std::int32_t channel,
                            const std::vector<std::string>& waves, const std::string& folder,
                            JobContext* job = nullptr);

// The commands: output sub-folder question (defaults "Recording times" and
// "Sound Pressure Levels"; Cancel: false, nothing written), the setting
// "Interval length (ms)" (a whole number above 0, else "ws" and false), then
// the files. "Sound Pressure Levels" writes every channel of the files and
// refuses a list whose files differ in channel count ("Error: Inconsistent
// number of channels!", nothing written).
bool RECORDINGTIMES(AppState& st, JobContext& job, const std::vector<std::string>& waves,
                    const SettingsTable& settings);
bool ACTIVITYSTATISTICS(AppState& st, JobContext& job, const std::vector<std::string>& waves,
                        const SettingsTable& settings);

// Registers "Recording Times" ("Interval length (ms)" = "60000", picks 1000,
// 60000, 600000) and "Sound Pressure Levels" (= "1000", picks 100, 125, 1000,
// 60000, 600000), wizard 2, set "Waves".
void registerRecordingStatisticsCommands(CommandRegistry& registry);

}  // namespace stridula
