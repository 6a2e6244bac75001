#pragma once
// Merging terminals into class terminals: a greedy leader clustering under a
// distance threshold, repeated for a series of thresholds.
//
// In one pass the first remaining terminal heads a class; every other
// remaining terminal that is compatible (COMPATIBLET) and closer than the
// threshold to the head as blended so far is blended into it, the rest waits
// for the next class. Each pass writes its classes into output folder +
// "sim " + threshold ("%3.2f") + "\", each class as "nom" + NOM ("%3d") +
// " class" + class number ("%3d", from 0) + ".trm". Names are relative to the
// Terminals folder; terminals are written with SAVETIDYNACAST. Stored input
// files are never changed: every pass starts from the files as stored.
#include <string>
#include <vector>

#include "commands/settings_table.h"
#include "core/records.h"

namespace stridula {

class AppState;
class CommandRegistry;

// The distance test: the matching measure at one aligned position, with a's
// settings. PS = sum over a's positive points of f(Z, ba[X][Y]) / max(PP, 1)
// * PRCCP / DU, f = DELTA (CORR 0) or DELTAPRUNED (CORR 1); with BGND > 0 also
// NS over the negative points, f(ba[X][Y], Z), with PRCCN and NP; the
// distance is |(PS + NS) / 2| when BGND != 0, else PS. Cells outside ba read
// as 0. Similar when the distance is strictly below threshold.
bool SIMILARC(const TTERMINAL& a, const TSINGLEAA& ba, const TMH& mh, double threshold);

// Blends candidate a into head b when they are compatible and similar: inside
// M, cells where a is above 0 become the NOM-weighted mean of a and b, the
// others decay to b - b / (NOM(a) + NOM(b) + 5) (single precision); b takes
// a's header, its points are re-derived from the blend, and its NOM becomes
// the sum. False (b unchanged) otherwise. Terminals with NOM 0 weigh as 1.
bool MERGET(const TTERMINAL& a, TTERMINAL& b, double threshold);

// Appends a deep copy; nothing for no terminal.
void APPENDTERMINAL2TIL(const TTERMINAL* t, TTIL& til);

// One clustering pass at threshold over the list, which it consumes. With
// saveMembers each class folder (class name without ".trm") also receives the
// members unchanged under their file names and the head as it was before
// blending, as "head " + its file name. A class is written when its head's
// NOM is at least 1. Returns the number of classes.
int MERGETSET(AppState& st, TTIL& terminals, const std::string& outFolder, bool saveMembers, double threshold);

// The threshold series for one batch of terminal paths: negative bounds
// become 0, smin above smax becomes smax; passes at the thresholdSeries
// (smin, smin + incr, ... up to smax inclusive; the first always runs, an
// incr of 0 or less runs the first only). Each pass reads the terminals
// afresh; an unreadable file is reported and left out. Returns the number of
// terminals read (in the last pass).
std::size_t MERGETERMINALS0(AppState& st, const std::string& outFolder, const std::vector<std::string>& paths,
                            bool saveMembers, double smin, double smax, double incr);

// "Merge Terminals": "Min. Distance", "Max. Distance", "Increment", "Max.
// Batch Count", "Save Class Members". An empty list, a batch count below 1 or
// a value that is not a number is refused with a message; a single terminal
// does nothing; an increment of 0 or less runs the first threshold only and
// says so. Asks for the output folder ("Merged"); lists longer than the batch
// count are cut into consecutive batches written to output folder + " batch "
// + batch number ("%2d") + "\". The input list is emptied at the end. False
// as well when none of the terminals could be read.
bool MERGETERMINALS(AppState& st, std::vector<std::string>& paths, const SettingsTable& settings);

// Registers "Merge Terminals".
void registerMergeTerminalCommands(CommandRegistry& registry);

}  // namespace stridula
