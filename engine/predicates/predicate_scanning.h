#pragma once
// Predicate scans: resolution of predicates over the window of the open
// visualization or over every channel of whole audio files. Accepted instances
// are sorted by start after every resolution. Scans of the visualization
// leave them in AppState::PISR (emptied at their start, INITPISCAN), where
// the view draws them; scans of files run as a job and return them.
//
// Predicate names are relative to the predicate folder, audio names to the
// audio folder. Scans of many files run one worker per file (AppState::jobs,
// 0 = all cores); results, messages and tables are those of a sequential run.
#include <functional>
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula {

class AppState;
class JobContext;
class SettingsTable;
class CommandRegistry;

// The feedback vectors of a screen scan of the open predicate: FLCSA holds
// 1 / NOK at the screen column of every terminal hit of the scan, else 0;
// SLCSA is drawn beside it and only ever cleared. Both have GX elements.
struct PredicateFeedback {
  TDOUBLEA FLCSA, SLCSA;
};

// Drawing of the feedback vectors onto the visualization (a hook that does
// nothing when unset).
using FeedbackPainter = std::function<void(const PredicateFeedback&)>;

// Empties the view's PISR.
void INITPISCAN(AppState& st);
// Sizes both vectors to GX and zeroes them; the freeing form shrinks them to
// one zero element.
void INITFBVECTORS(const AppState& st, PredicateFeedback& fb);
void FREEFBVECTORS(PredicateFeedback& fb);

// Scans the open visualization's window (channel CCH, seeds between CH.T1 and
// CH.T1 + CH.DT, growth up to the recording's end) for one predicate whose
// terminals are loaded, with feedback; reports "Instances Found: n". False
// without a visualization or when the recording does not fit the predicate.
bool SCANSCREENP(AppState& st, const TPREDICATE& p, const FeedbackPainter& paint = {});
// The same for predicate files, without feedback; "fre" for a predicate or
// terminal that cannot be read. The count is reported unless monitoring runs.
bool SCANSCREENPIL(AppState& st, const std::vector<std::string>& predicates);
// The instances of the predicates in every channel of one file.
TPISET SCANFILEPIL(AppState& st, JobContext& job, const std::vector<std::string>& predicates, const std::string& wave);
// The instances in every channel of every file, in file order; a requested
// stop ends the scan after the file at hand.
TPISET SCAN4PI(AppState& st, JobContext& job, const std::vector<std::string>& predicates,
               const std::vector<std::string>& waves);
// The batch command: "Save Mode" "Automatic" (one table per file under an
// output folder, default "Search") or anything else (one table offered under
// "Predicate-Annotations n Items.csv").
bool CREATEPISR(AppState& st, JobContext& job, const std::vector<std::string>& predicates,
                const std::vector<std::string>& waves, const SettingsTable& settings);
// Stores the hits of a monitored recording as
// "Monitoring\<folder>_<name>\n_<count>.csv".
// The folder (below the predicate annotations) of a monitored recording's table.
std::string monitoringPredicateTableFolder(const AppState& st, const std::string& wave);
bool MONADDPISR2DB(AppState& st, const std::string& wave, const TPISET& hits);
// Removes entry n (the last entry moves into its slot).
void DELNTHPI(AppState& st, std::size_t n);
// With a visualization open: removes every instance marked for deletion
// (STATE 4). True when the list changed (the caller redraws).
bool DELSPI(AppState& st);

// Registers "Scan Audio Files (P)".
void registerPredicateScanCommands(CommandRegistry& registry);

}  // namespace stridula
