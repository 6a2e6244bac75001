#pragma once
// Predicates built out of annotations: one predicate file or one audio snippet
// per annotated predicate instance, predicates averaged over their annotated
// instances, profiles applied to predicate files, and the open predicate grown
// from the terminals found on the open visualization.
//
// Predicate names and predicate output folders are relative to the Predicates
// folder, snippet names to the audio folder, tables to the
// predicate-annotation folder ("\"-separated). The batch commands ask for
// their output folder first (OUTDIRDLG; a name leaving the folder is "ws"),
// show the busy cursor while they run, load each table into PISR
// (EXTRACTPISRBYNAME) and leave PISR empty. Unreadable predicates and audio
// headers are skipped without a message of their own. Times are sample frames.
#include <functional>
#include <string>
#include <vector>

#include "commands/settings_table.h"
#include "core/records.h"
#include "view/navigation.h"

namespace stridula {

class AppState;
class CommandRegistry;

// Predicate instances of this name are written by no extraction.
inline constexpr const char* kScannedPredicate = "scanned.prd";

// Name of the predicate written for an instance: the recording's base name
// without extension, " ", the predicate's base name without extension, " ch"
// + channel, " " + ICOO.T1 in eight characters, ".prd".
std::string extractedPredicateName(const TPINST& pi);

// "Extract Predicates": for every instance of every table, in order, the
// instance's predicate made from its own constituents (PI2PREDICATE) written
// as output folder + extractedPredicateName; instances of "scanned.prd" and of
// unreadable predicates write nothing. A table with rows whose predicate
// cannot be read is reported once, with each such name and its row count
// ("virtual.prd", the sequencer's sequences, named as such); a table of only
// such rows counts as not processed. Empties TISR at the start. False
// without tables, on Cancel or a refused folder name, or when no table was
// processed.
bool EXTRACTPREDICATES(AppState& st, const std::vector<std::string>& tables);

// "Extract Merged Predicates": every listed predicate whose file and
// terminals can be read (CREATETIL) gets its relative times averaged over its
// instances in all tables (REFINEPREDICATEDB) and is written as output folder +
// "nom" + PH.NOM in three characters + " " + its file name without folder;
// ends with "aitp". False without predicates or tables, on Cancel or a
// refused folder name.
bool EXTRACTMERGEDPREDICATES(AppState& st, const std::vector<std::string>& predicates,
                             const std::vector<std::string>& tables);

// Writes the audio of every entry i of PISR whose recording header and
// predicate can be read as outFolder + the predicate's base name without
// extension + " fnd" + i + ".wav": frames T1 .. T1 + D of the entry's channel,
// T1 the entry's start and D the length of its constituents, band-passed to
// the constituents' band (PFBOTTOM .. PFTOP) when filtered. Entries with T1 < 0
// or T1 + D >= the recording's length are skipped. Returns the number written.
int PISR2WAVES(AppState& st, const std::string& outFolder, bool filtered);
// "Extract Audio Files (P)" ("Filtered"): for each table, PISR2WAVES into
// output folder + the table's base name without extension + "\". Empties PISR
// at the start and PISR and TISR after each table.
bool EXTRACTWAVESSLC(AppState& st, const std::vector<std::string>& tables, const SettingsTable& settings);

// "Apply Profile to Predicates": "Predicate Profile" and "Visualization
// Profile", each "No change" or a profile name of the settings folder without
// its extension (".prdp", ".visp"); a profile whose file is missing counts as
// "No change". Each listed predicate that can be read takes the predicate
// profile's tolerances (PTTOL, ITOL) and the visualization profile's colour
// fields on its channel (CUEP2CH, colours only) and is written back in place;
// with both "No change" no file is rewritten. Ends with "N items processed!",
// N the predicates read (and written when something changed); false when the
// list was not empty and none was. A chosen profile that exists but cannot be read
// or is shorter than its record says "File read error! NAME", changes nothing
// and is false.
bool APPLYPREDP(AppState& st, const std::vector<std::string>& predicates, const SettingsTable& settings);

// Adds the terminal hits in TISR to the open predicate and shows it again
// (the predicate editor's TISR2PREDICATE).
using AddHitsToPredicate = std::function<void(AppState&)>;
// "Interprete Visualization": scans the open visualization for the listed
// terminals (grouped as a terminal scan groups them) over frames T1 .. T2 of
// its channel, hands the hits to addHits while they are in TISR, then ends the
// scan (TISA and TISR emptied). T1 .. T2 is the selection (X2TILU of SX1 and
// SX2) when SX1 < SX2 and the selection is not the whole picture width GX, the
// visible range otherwise. Nothing (false) without an open visualization or
// an open predicate.
bool INTERPRETESCREEN(AppState& st, const std::vector<std::string>& terminals, const ViewSelection& selection,
                      const AddHitsToPredicate& addHits);

// Registers "Interprete Visualization" (the open visualization, its selection
// from hooks.visualizationSelection, the open predicate; reports "Constituents
// added: N"), "Extract Predicates", "Extract Merged Predicates", "Extract
// Audio Files (P)" and "Apply Profile to Predicates".
void registerPredicateBuildingCommands(CommandRegistry& registry);

}  // namespace stridula
