#pragma once
// Survey summaries: one line per annotation table, counting the insect sounds
// a survey scan found in each recording ("Table TI.csv" from terminal-annotation
// tables, "Table PI.csv" from predicate-annotation tables), written below the
// project's export folder in "Survey/".
//
// A survey scan marks what it found with the classifier "scanned.trm" (or
// "scanned.prd"); only those rows are counted. Every table describes one
// recording: the wave of its first instance, whose length (from its header,
// in sample frames) divides the recording into blocks. An instance counts in
// the block that contains its first frame T1: block i holds the frames from
// i * block length up to the next block's first frame (an exact integer
// division, rounded down); an instance at or past the recording's end counts
// in the last block.
//
// The summary files are 8-bit text with CR LF after every line, like the
// annotation tables.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula {

class AppState;
class CommandRegistry;
class JobContext;
class UI;
struct AnnotationTable;

// The first line of every summary file.
inline constexpr const char* kSurveyFirstLine = "Stridula";
// Classifiers of the rows a survey scan writes.
inline constexpr const char* kSurveyTerminal = "scanned.trm";
inline constexpr const char* kSurveyPredicate = "scanned.prd";
// A "scanned.trm" row with a similarity of at least this counts as an insect sound.
inline constexpr double kInsectSoundSimilarity = 0.62;
// Blocks of a predicate summary (GETBLKSPI): 30 equal blocks over the recording.
inline constexpr int kPredicateSurveyBlocks = 30;

// "File,Channel,Infestation,Insect Sounds,Minute 1,...,Minute 10,Remarks"
std::string CTROWHEADER();

// Infestation class of a recording with k insect sounds: "" for k <= 1,
// "Low Risk" for 2, "Risk" for 3 and 4, "High Risk" for 5 to 9 and
// "Very High Risk" from 10 on (ten one-minute blocks then hold at least one
// insect sound per minute on average).
std::string infestationClass(std::int64_t k);

// The survey line of a table of terminal instances (EXTRACTTISR of its rows).
// With the first instance's wave: M = its length in minutes rounded half to
// even, but at least 1 (a recording shorter than half a minute is one block,
// not a division by zero); block length DCSIZE / M frames. Each "scanned.trm"
// instance with SIM >= 0.62 counts in its block 0 .. M - 1 and in the total
// K, so the blocks add up to K. The line is "D" + WAVE + ",1," + class + ","
// + K, then "," and the count of each block 0 .. M - 1.
// nullopt when the table has no terminal instances, its first row is not
// one, a row cannot be read, or the wave's header cannot be read; each is
// reported through `ui` with the table's path.
std::optional<std::string> GETRESSTRTI(AppState& st, UI& ui, const AnnotationTable& table);

// The blocks of a predicate line: 30 equal blocks of DCSIZE / 30 frames over
// the first instance's wave; each "scanned.prd" instance counts in the block
// that contains ICOO.T1. "," + count for each block. A recording without
// frames puts every instance into block 0.
std::string GETBLKSPI(const TPISET& pisr, std::int64_t dcsize);

// The survey line of a table of predicate instances (EXTRACTPISR of its
// rows): N = number of instances - 1, status "NIO" when N > 0, else "IO";
// "D" + base name of the first instance's wave (EXTRACTCFN) + "," + its
// channel + "," + status + "," + N + GETBLKSPI. nullopt as for GETRESSTRTI.
std::optional<std::string> GETRESSTRPI(AppState& st, UI& ui, const AnnotationTable& table);

// "Create Table TI" and "Create Table PI": tables are given relative to the
// project's "Annotations/" folder. Asks for the output name ("Output
// Directory " / "Directory Name", default "Table TI.csv" or "Table PI.csv");
// Cancel ends the command (false); a name that would leave the export
// folder's "Survey/" folder is refused ("Name not valid: NAME", false).
// Each table is opened into a table of its own (the view's result lists
// are left as they are) and summarised; one that is not a ".csv" file,
// cannot be found or read, has no data rows or cannot be summarised is
// reported by name and left out. The output — kSurveyFirstLine, an empty
// line, CTROWHEADER and the tables' lines in list order — replaces
// EXPORTDIR + "Survey/" + name atomically, folders created; nothing is
// written when no table could be summarised. Stops between tables when the
// job is asked to (false, nothing written). False when no table was
// summarised (processedAny); an empty list asks nothing and writes nothing.
bool CREATETABLETI(AppState& st, JobContext& job, const std::vector<std::string>& tables);
bool CREATETABLEPI(AppState& st, JobContext& job, const std::vector<std::string>& tables);

// Registers "Create Table TI" and "Create Table PI" (wizard 1, set
// "AllDatasets", no settings).
void registerSurveyCommands(CommandRegistry& registry);

}  // namespace stridula
