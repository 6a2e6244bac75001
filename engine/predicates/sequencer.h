#pragma once
// The sequencer: finds runs of terminal instances that follow each other
// within given start-to-start and top-frequency distances in
// terminal-annotation tables, and turns every run into a flat predicate and
// into rows of a predicate-annotation table ("Terminal-Annotations
// Sequencer").
//
// Sequences handed to the neighbour search hold one recording's instances
// sorted by start (GETISQ sorts). Times are sample frames of that recording,
// frequencies Hz. Only the first neighbour of an instance is ever followed: a
// run never branches. TIFS.LMAX is not used.
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula {

class AppState;
class CommandRegistry;
class SettingsTable;

// e1 starts no later than e2 and DTMIN <= e2 start - e1 start <= DTMAX.
bool TNEIGHBOURI(const TTINST& e1, const TTINST& e2, const TIFS& ifs);
// DFMIN <= |e1 FTOP - e2 FTOP| <= DFMAX.
bool FNEIGHBOURI(const TTINST& e1, const TTINST& e2, const TIFS& ifs);
// Both of the above: e2 may follow e1 in a run.
bool NEIGHBOURI(const TTINST& e1, const TTINST& e2, const TIFS& ifs);

// Index of the first neighbour after instance n, searching forward while the
// start distance is at most DTMAX; -1 when there is none.
std::int32_t NEXTI(std::int32_t n, const TISQ& isq, const TIFS& ifs);
// Whether no instance before n (searching back while the start distance is at
// most DTMAX) has n as a neighbour: n opens a run.
bool FIRSTI(std::int32_t n, const TISQ& isq, const TIFS& ifs);

// The run of exactly n instances that starts at index i and follows NEXTI;
// empty when the run ends sooner.
TISQ TUPLE(std::int32_t i, std::int32_t n, const TISQ& isq, const TIFS& ifs);
// Joins tuples that share an instance into sequences (CONNECTISQ), one pass
// per sequence: the first remaining tuple opens a sequence and every later
// remaining tuple, in order, is joined into it or kept for the next round (a
// tuple rejected early in a round is not retried after the sequence grows).
// Fewer than two tuples give no sequence.
TISQSET CONNECTTUPLES(const TISQSET& tuples);
// The tuple method: the pairs TUPLE(i, 2) for start indices i = 0 .. count -
// LMIN (never past the last instance), connected. The pair starting at an
// index above count - LMIN is therefore never formed.
TISQSET SEQUENCERTUPLES(const TISQ& isq, const TIFS& ifs);

// The whole run from index i following NEXTI when it has at least lmin
// instances; else empty.
TISQ CHAIN(std::int32_t i, std::int32_t lmin, const TISQ& isq, const TIFS& ifs);
// The chain method: CHAIN(i, LMIN) for every start index i = 0 .. count -
// LMIN (never past the last instance) that opens a run (FIRSTI).
TISQSET SEQUENCERCHAINS(const TISQ& isq, const TIFS& ifs);

// Keeps the sequences of at least lmin instances, in order.
void CLEANISQSET_LENGTH(TISQSET& set, std::int32_t lmin);
// With more than one sequence: neighbouring sequences that share two or more
// instances are replaced by their common part (INTERSECTIONISQ), round after
// round until no neighbouring pair shares more than one; then only those of
// at least lmin instances are kept. A set of one sequence is left alone.
void CLEANISQSET_IDENTICALS(TISQSET& set, std::int32_t lmin);

// "Terminal-Annotations Sequencer" over terminal-annotation tables (names
// relative to TISRDIR). Settings: "Length min" (integer), "dt min (ms)", "dt
// max (ms)", "df min (Hz)", "df max (Hz)" (numbers with "."), "Sequencer"
// ("Tuple" or "Chain"; any other value finds nothing), "Create Predicates",
// "Create Predicate-Annotations". A missing value or one that is not a number
// is "ws" and nothing happens. Then asks for the output folder ("Sequences").
// For each table, the time limits are converted with the sample rate of the
// recording of its first instance (a table that is empty, unreadable or whose
// recording has no readable header is skipped); for every recording in it the
// runs are found, cleaned by length and by CLEANISQSET_IDENTICALS, and
// - stored as virtual predicate instances in the predicate-annotation table
//   output folder + the recording's file name without extension + ".csv"
//   (replaced when it exists from an earlier run; a second recording of the
//   same file name in this run gets " (2)", " (3)", ... before ".csv"; PISR
//   is emptied afterwards),
// - written, made to start at 0, as flat predicates (ITOL 0, PTTOL 0.1) into
//   output folder + the table's folder name + "\" (when it has one) + the
//   table's file name without extension + "\" + the recording's name + "\".
// A recording whose name would leave the audio folder is reported and
// skipped. False when the settings are wrong or the dialog is cancelled.
bool SEQUENCER(AppState& st, const std::vector<std::string>& tables, const SettingsTable& settings);

// Registers "Terminal-Annotations Sequencer".
void registerSequencerCommands(CommandRegistry& registry);

}  // namespace stridula
