#pragma once
// Conversions between predicates, instance sequences and predicate instances,
// shared by the sequencer, merging and cleaning, and the predicate builders.
//
// - A sequence made from a predicate carries its constituents as stored (times
//   in the predicate's frame, PCI included) with WAVE := the predicate's
//   CH.ROOT.
// - A predicate made from a sequence is flat: every constituent is a root, OP
//   'A', VISIBLE, with the sequence's times, frequencies and PCI.NOM (0 counts
//   as 1).
// - A predicate instance made from a sequence is named "virtual.prd".
// Predicate names and output folders are relative to the Predicates folder
// ("\"-separated).
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula {

class AppState;

// Name of the predicate instances made from bare sequences.
inline constexpr const char* kVirtualPredicate = "virtual.prd";

// The constituents of the predicate file path, WAVE := its CH.ROOT; empty when
// the file cannot be read.
TISQ PREDICATE2ISQ(AppState& st, const std::string& path);
// One sequence per readable predicate, in list order.
TISQSET PSET2ISQSET(AppState& st, const std::vector<std::string>& predicates);

// Appends a flat constituent with the instance's box and terminal, OP 'A',
// VISIBLE, ID from POSITIONID and PCI.NOM (0 counts as 1); NOK grows by one.
void PAPPENDI(const TTINST& instance, TPREDICATE& p);
// A flat predicate of the sequence: the view (CH) of the first instance's
// recording from 0 over four times the sequence's length, default header with
// ITOL 0, PTTOL := mfs.TTOL, NOM := the largest constituent count (at least
// 1), then both boundaries. NAME stays empty, no terminals are loaded. An
// empty sequence gives an empty predicate; so does a recording whose header
// cannot be read (after the reader's message).
TPREDICATE ISQ2PREDICATE(AppState& st, const TISQ& isq, const TMFS& mfs);

// The mean PCI.NOM of the sequence as a single-precision number (0 for an
// empty one).
float compressionRate(const TISQ& isq);
// "cr" + rate "%6.2f" + " class" + k "%3d" + ".prd".
std::string classFileName(double rate, int k);
// Writes one flat predicate per non-empty sequence as folder +
// classFileName(its rate, its position in the set); a sequence whose
// recording cannot be read writes nothing. The rate is the predicate's: the
// mean count of its constituents, where instances read from tables (count 0)
// count as the one example they are. Returns the number written.
int ISQSET2PSET(AppState& st, const std::string& folder, const TISQSET& set, const TMFS& mfs);

// The instance's predicate with its constituents replaced by the instance's
// (made to start at 0, placeholders included, flat), NOM 1, both boundaries;
// NAME, CH and tolerances kept. Nothing when the predicate cannot be read.
std::optional<TPREDICATE> PI2PREDICATE(AppState& st, const TPINST& pi);
// A predicate instance of a non-empty sequence: WAVE and CCH of the first
// instance, "virtual.prd", the cumulated similarity, the sequence's box and
// the sequence itself.
TPINST ISQ2PINST(const TISQ& isq);
// PISR := one instance per non-empty sequence, when the set is not empty.
void ISQSET2PISR(AppState& st, const TISQSET& set);

}  // namespace stridula
