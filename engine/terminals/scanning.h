#pragma once
// Scanning recordings for terminals: grouping by compatible parameters, scans
// of the current visualization, of files and of lists of files, the batch scan
// with saving, the lookups over the result list and manual annotation.
//
// Scans of files run as a job (JobContext) and return their hits; only the
// scan of the current visualization leaves its hits and groups in
// AppState::TISR and AppState::TISA, where the view draws them. Scans of many
// files run one worker per core (AppState::jobs, 0 = all cores); each worker
// has its own buffers and the results, messages, tables and progress figures
// are those of a sequential run, in file order.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/instances.h"
#include "core/records.h"
#include "terminals/matching.h"

namespace stridula {

class AppState;
class SettingsTable;

// Starts a scan of the view: the view's groups freed, TISR emptied.
void INITTISCAN(AppState& st);
// Ends a scan of the view: the groups freed, TISR emptied.
void ENDTISCAN(AppState& st);

// The terminals' channels have the same analysis (sameAnalysis: mode, DFT
// width, window and column hop): one matrix per slice serves both.
bool COMPATIBLETI(const TTERMINAL& a, const TTERMINAL& b);
// Groups terminals: each joins every group whose first terminal is
// compatible, or opens a new group at the end.
TTILA groupTerminals(const TTIL& terminals);
// Why a terminal can find nothing, for the scans that leave it out: no
// positive points, or "Postive & Negative" signatures without a negative
// point. None when it can match.
std::optional<std::string> cannotMatch(const TTERMINAL& t);
// Reads the terminals (relative to the terminal folder) and groups them; an
// unreadable one (reported by the reader) and one that cannot match (said
// why, cannotMatch) are left out.
TTILA readTerminalGroups(AppState& st, const std::vector<std::string>& terminals);
// readTerminalGroups (groupTerminals) into the view's TISA.
void CREATETISA1(AppState& st, const std::vector<std::string>& terminals);
void CREATETISA2(AppState& st, const TTIL& terminals);

void APPENDTINST2TISR(AppState& st, const TTINST& t);
// Moves the last entry into place `index` and shortens the list.
void DELNTHTI(AppState& st, std::size_t index);
// With a visualization open: removes every instance marked for deletion
// (PCI.STATE 4). True when the list changed (the caller redraws).
bool DELSTI(AppState& st);

bool GETTRMFROMTISA(const AppState& st, const std::string& path, TTERMINAL& out);
bool GETTRMFROMTIL(const std::string& path, const TTIL& til, TTERMINAL& out);
bool INTIL(const TTERMINAL& t, const TTIL& til);
bool TINSTINTIL(const TTINST& inst, const TTIL& til);
// The first instance of `path` starting within thyp - tscope .. thyp + tscope;
// an initial instance when there is none.
TTINST GETTIINSTANCE(const std::string& path, std::int64_t thyp, std::int64_t tscope, const TISQ& isq);

// Scans the current visualization with terminal files into the view's TISR
// and TISA; "Instances Found: n" unless monitoring runs. False without a
// visualization.
bool SCANSCREENTIL(AppState& st, const std::vector<std::string>& terminals);
// Scans every channel of one file (relative to the audio folder) with the
// terminals; the hits by group, channel, terminal, time.
TISQ SCANFILETIL(AppState& st, JobContext& job, const std::vector<std::string>& terminals, const std::string& wave);
// Scans many files with the job's progress ("Scanning..."); their hits in
// file order. A requested stop ends the scan after the file at hand.
TISQ SCANFILESTIL(AppState& st, JobContext& job, const std::vector<std::string>& terminals,
                  const std::vector<std::string>& waves);
// The batch scan with saving ("Save Mode": "Single Table" or "Automatic").
bool CREATETISR(AppState& st, JobContext& job, const std::vector<std::string>& terminals,
                const std::vector<std::string>& waves, const SettingsTable& settings);
// Name of a recording's table in an "Automatic" batch scan, relative to the
// annotation folder: output folder + the name of the folder holding the
// recording + "\" + its file name without extension + ".csv".
std::string automaticTableName(const AppState& st, const std::string& outputFolder, const std::string& wave);

// The bookkeeping of an "Automatic" batch scan shared by terminal and
// predicate scans: the job's progress over the recordings and its stop, one
// table per recording with hits, the stop message ("sa") and the closing
// figures. The scan itself stays with the caller.
class AutomaticTables {
 public:
  // Opens the progress window ("Scanning...").
  AutomaticTables(AppState& st, JobContext& job, const std::vector<std::string>& waves, std::string outputFolder);
  // Shows recording i as the current file.
  void beginFile(std::size_t i);
  // After recording i was scanned with `hits` results: false when the scan
  // was stopped meanwhile; else the table is stored when there are hits
  // (store gets the table's name and says whether it was written), the count
  // is logged unless the recording could not be scanned at all (`scanned`
  // false: the scan has said why) and the progress advances.
  bool endFile(std::size_t i, std::size_t hits, const std::function<bool(const std::string& name)>& store,
               bool scanned = true);
  // After a stop says "sa" and is false, else shows the total and is true
  // when every table was written.
  bool finish();

 private:
  AppState& st_;
  JobContext& job_;
  const std::vector<std::string>& waves_;
  std::string folder_;
  std::int64_t total_ = 0;
  bool ok_ = true, stopped_ = false;
};

// Saves the hits of a monitoring scan of `wave` under "Monitoring\".
// The folder (below the terminal annotations) of a monitored recording's table.
std::string monitoringTerminalTableFolder(const AppState& st, const std::string& wave);
bool MONADDTISR2DB(AppState& st, const std::string& wave, const TISQ& hits);

// Registers "Scan Audio Files (T)".
class CommandRegistry;
void registerScanCommands(CommandRegistry& registry);

}  // namespace stridula
