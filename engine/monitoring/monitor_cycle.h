#pragma once
// Unattended monitoring: capture writes a recording into "Monitoring\" of the
// audio folder for every sound event (sound/capture.h); the cycle takes the
// newest finished one, band-passes it in place (option), moves it to
// "Monitoring\Analyzed\", scans it with the chosen terminals and predicates,
// stores the hits as annotation tables and, in the save mode "Annotated
// Recordings Only", deletes it when nothing was found. An optional limit
// ("Keep at most N GB of recordings") deletes the oldest analysed recordings
// without hits first, then the oldest with hits, so a station never fills its
// disk.
//
// Threads: MONCREATESR runs on the thread that runs commands and returns when
// GMON is cleared or the job is stopped (a Stop, SIGINT/SIGTERM in the
// command line). While nothing is waiting it sleeps on the capture writer's
// signal (at most a quarter second between looks at the folder and the stop
// switches), so an idle station uses no processor.
#include <cstdint>
#include <string>
#include <vector>

namespace stridula {

class AppState;
class JobContext;
class SettingsTable;
class CommandRegistry;

inline constexpr const char* kMonitoringFolder = "Monitoring\\";
inline constexpr const char* kMonitoringInputFolder = "Monitoring\\Input\\";
inline constexpr const char* kMonitoringAnalyzedFolder = "Monitoring\\Analyzed\\";

// What one run does with each recording (the wizard's lists and settings and
// the options, read once when the run starts).
struct MonitorSettings {
  std::vector<std::string> terminals, predicates;
  bool keepAll = true;  // "Save Mode": "All Recordings"; else "Annotated Recordings Only"
  bool bandpass = true;
  double bottomHz = 150, topHz = 96000;
  bool showIt = false;              // "Show Visual Feedback"
  std::int64_t retentionBytes = 0;  // "Keep at most N GB of recordings"; 0: no limit
};

MonitorSettings monitorSettings(const AppState& st, const std::vector<std::string>& terminals,
                                const std::vector<std::string>& predicates, const SettingsTable& vle);

// Creates "Monitoring\", "Monitoring\Input\" and "Monitoring\Analyzed\".
bool createMonitoringFolders(AppState& st);

// One pass of the cycle: handles the newest finished recording of
// "Monitoring\" (skipping one still locked by a writer) and returns its name,
// or "" when none waits. Hits are counted into `hits`.
std::string monitorPass(AppState& st, JobContext& job, const MonitorSettings& settings, std::int64_t* hits = nullptr);

// Deletes analysed recordings, oldest first — those without annotation tables
// before those with — until the rest take at most `limitBytes`. Returns the
// names deleted (nothing for a limit <= 0).
std::vector<std::string> applyRetention(AppState& st, std::int64_t limitBytes);

// True when a monitoring table was written for the analysed recording `name`.
bool hasMonitoringTables(const AppState& st, const std::string& name);

// The monitoring run: sets GMON, starts capture on the default input, runs
// passes until GMON is cleared or the job stops, stops capture (the
// recording being written is finished; a chunk still being collected is
// dropped) and handles the recordings already finished. False, with a plain
// message, when the input cannot be opened (monitoring does not run then) or
// both lists are empty ("ws").
bool MONCREATESR(AppState& st, JobContext& job, const std::vector<std::string>& terminals,
                 const std::vector<std::string>& predicates, const SettingsTable& vle);

// STOPMON: clears GMON; the run ends after the pass at hand.
void STOPMON(AppState& st);

void registerMonitoringCommands(CommandRegistry& registry);

}  // namespace stridula
