#pragma once
// Merging predicates into class predicates, and cleaning merged predicates.
//
// Predicates are handled as instance sequences (one sequence of constituents
// per predicate, PSET2ISQSET). Two sequences merge when enough instances of
// the shorter one find a partner of the same terminal whose start lies within
// the time tolerance, after the longer one has been shifted so that one pair
// of equal terminals starts together. A merged instance's start is the
// count-weighted mean of the partners' starts and its PCI.NOM the sum of their
// counts, so a class predicate's constituents say how many examples they
// summarize. Times are sample frames in the predicates' own frame.
//
// Predicate names and output folders are relative to the Predicates folder
// ("\"-separated); class files are named by classFileName (rate "%6.2f",
// class number "%3d"). Every number in the settings is read in the program's
// fixed number format.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/settings_table.h"
#include "core/records.h"

namespace stridula {

class AppState;
class CommandRegistry;

// Same TRMNAME and |e1 start - e2 start| <= mfs.TTOL * e1's duration.
bool SIMILARI(const TTINST& e1, const TTINST& e2, const TMFS& mfs);

// e1's start becomes the PCI.NOM-weighted mean of both starts, rounded (ties
// to even), or 0 when both counts are 0; e1's count becomes the sum. Duration
// and frequencies stay e1's.
void MERGEI(TTINST& e1, const TTINST& e2);

// Lays b, shifted by dt frames, over a. Every instance of a, in order, takes
// the first similar instance of b (one of b may serve several of a); the scan
// gives up once more than mfs.RTOL instances of a went without partner. With
// at least length(a) - RTOL pairs the partners are merged into a copy of a
// (MERGEI); instances of b that served none are appended and the result is
// then made to start at 0 (sorted). An empty sequence when the overlay fails.
TISQ MERGEDISQ(const TISQ& a, const TISQ& b, std::int64_t dt, const TMFS& mfs);

// Tries to merge a into b. RTOL is derived for this pair from mfs.ITOL (a
// percentage): with m the shorter length, RTOL = m - round(ITOL * m / 100).
// Lengths differing by more than RTOL do not merge. Otherwise every anchor
// pair (instance of a, instance of b with the same terminal), in order, aligns
// the longer sequence (a when both are equally long) on the shorter; the
// first overlay that succeeds (MERGEDISQ) replaces b and gives true. b is
// unchanged when none does.
bool MERGEISQ(const TISQ& a, TISQ& b, const TMFS& mfs);

// Compression rate: the mean PCI.NOM of the sequence (0 for an empty one).
float EXTRACTCR(const TISQ& isq);

// Greedy clustering of a set of more than one sequence (a smaller set writes
// nothing). The first remaining sequence is the prototype; every other one
// that merges into it (MERGEISQ) is a member of its class, the rest wait for
// the next class. Each class, single-member ones included, is written as the
// flat predicate of the merged prototype (ISQ2PREDICATE with mfs) to folder +
// classFileName(EXTRACTCR, class number from 0). With saveMembers the members
// (not the prototype), as they were read, go to folder + the class file name
// without extension + "\" + classFileName(their own rate, position in the
// member list from 0), with ITOL 0 and PTTOL 0.1. Consumes the set; returns
// the number of classes.
int MERGEPSET(AppState& st, TISQSET& set, const std::string& folder, const TMFS& mfs, bool saveMembers);

// One batch over the series of match fractions S = smin + n * incr (n = 0,
// 1, ...) while S does not exceed smax; the first always runs, and an incr
// of 0 or less runs the first only. S is computed from n rather than summed
// and compared with a tolerance of 1e-9: 0.1 + 2 * 0.1 exceeds 0.3 in
// doubles, yet 0.1 to 0.3 runs 0.1, 0.2 and 0.3.
// For each S: ITOL := round(S * 100), the predicates are read afresh and
// clustered into folder + "sim " + S ("%3.2f") + "\". Returns the number of
// passes that had at least two readable predicates to merge.
int MERGEPREDICATES0(AppState& st, const std::vector<std::string>& predicates, const std::string& folder, double smin,
                     double smax, double incr, TMFS mfs, bool saveMembers);

// "Merge Predicates": "Time Tolerance" (TTOL), "Min. Distance" and "Max.
// Distance" (match fractions, negative ones become 0, a minimum above the
// maximum becomes the maximum), "Increment", "Max. Batch Count", "Save Class
// Members". Refused with a message: fewer than two predicates, a value that
// is not a finite number ("ws"), a batch count below 1. Asks for the output
// folder ("Merged"); an increment of 0 or less runs the first match fraction
// only and says so. Lists longer than the batch count are cut into
// consecutive batches written to output folder + " batch " + number ("%2d",
// from 1) + "\". False when refused or cancelled.
bool MERGEPREDICATES(AppState& st, const std::vector<std::string>& predicates, const SettingsTable& settings);

// Keeps the instances with PCI.NOM >= nmin. When any was removed the rest is
// made to start at 0 (sorted) and the result is true.
bool CLEANISQ_NMIN(TISQ& isq, std::int32_t nmin);
// Cleans every sequence and drops those left empty.
void CLEANISQSET_NMIN(TISQSET& set, std::int32_t nmin);

// "Clean up Predicates" ("Min. Number of Merged"): asks for the output folder
// ("Cleaned"), cleans the predicates read as sequences and writes what is
// left as flat predicates (ISQSET2PSET with ITOL 0, RTOL 0, TTOL 0.1), class
// numbers counting the remaining sequences. An empty list ("Count = 0") or a
// count that is not a whole number ("ws") is refused. False when refused or
// cancelled.
bool CLEANPREDICATES(AppState& st, const std::vector<std::string>& predicates, const SettingsTable& settings);

// Registers "Merge Predicates" and "Clean up Predicates".
void registerPredicateMergingCommands(CommandRegistry& registry);

}  // namespace stridula
