#pragma once
// Predicates: a tree of constituents (terminal instances placed in the
// predicate's own time frame) with a time tolerance and an item tolerance.
//
// The tree is held only by PCI.ID and PCI.PARENT of the elements of PISQ; a
// root has an empty PARENT. Times are sample frames, frequencies Hz.
// Invariants kept by the edits below: PH.NOK = PISQ.size() (= TIL.size()
// after CREATETIL); a child's PCI.TRELATIVE is its ICOO.T1 minus its parent's,
// a root's is its ICOO.T1 minus the predicate's ICOO.T1. A predicate is bad
// when it is absent or has no constituents; a bad predicate has a zero box and
// is never resolved.
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula {

class AppState;
class UI;

// --- queries (no side effects) --------------------------------------------------

bool BADP(const TPREDICATE* p);
inline bool BADP(const TPREDICATE& p) { return BADP(&p); }
// Copy of the first constituent with that ID; an initial instance when none
// has it (a dangling PARENT: CONSISTENCYCHECK reports it).
TTINST KHBYID(const std::string& id, const TPREDICATE& p);
// Index of the first constituent with that ID, -1 when none.
int INDEXBYID(const std::string& id, const TPREDICATE& p);
bool INPKL(const std::string& id, const TPREDICATE& p);
// Indices (ascending) of the constituents whose PARENT is id; the roots for an
// empty id.
TLONGINTA CHILDSBYID(const std::string& id, const TPREDICATE& p);
// Indices (ascending) of the constituents of terminal `path`.
TLONGINTA ALLINDICESBYPATH(const std::string& path, const TPREDICATE& p);
// A constituent with the same TRMNAME, the same FTOP (exact) and a start that,
// shifted by cueT1 (the open visualization's CH.T1), equals the instance's.
bool DUPLICATE(const TTINST& instance, const TPREDICATE& p, std::int64_t cueT1);
// Terminal file name without folder and extension, "@", decimal ICOO.T1.
std::string POSITIONID(const TTINST& kh);

// The instance-sequence measures of PISQ.
std::int32_t PTLEFT(const TPREDICATE& p);
std::int64_t PTRIGHT(const TPREDICATE& p);
double PFTOP(const TPREDICATE& p);
double PFBOTTOM(const TPREDICATE& p);
double PFLEFT(const TPREDICATE& p);
double PFRIGHT(const TPREDICATE& p);
std::int32_t PFTOPT(const TPREDICATE& p);
std::int32_t PFBOTTOMT(const TPREDICATE& p);

// --- edits ---------------------------------------------------------------------

// NOM 1, PTTOL 0.25, ITOL 0; NOK untouched.
void INITPH(TPH& ph);
// Copies PTTOL and ITOL of a predicate profile.
void PREDP2PH(const TPH& lph, TPH& ph);
// p1 := p2 with its own constituent array; TIL is shared with p2.
void COPYPREDICATE(TPREDICATE& p1, const TPREDICATE& p2);
// Appends a constituent taken from a hit: the terminal is read into TIL (an
// unreadable one stays an empty terminal object), ICOO.T1 := instance T1 - dt,
// SIM 0, PCI copied, ID from POSITIONID. Relative times are not set: call
// SETTBOUNDARIES afterwards.
void APPENDTINST2PRED(AppState& st, const TTINST& instance, std::int64_t dt, TPREDICATE& p);
// Removes the first constituent with that ID: the last constituent (and its
// terminal) moves into its slot. Children keep their PARENT text. False when
// no constituent has the ID.
bool DELETEPK(TPREDICATE& p, const std::string& id);
// Removes every constituent whose STATE is not 0, then both boundaries.
void DELETEPKS(TPREDICATE& p);
// Box in time and the relative times; widens the view (CH.DT, CH.WH.DCSIZE)
// when it ends before the last constituent. A bad predicate gets T1 = DT = 0.
void SETTBOUNDARIES(TPREDICATE& p);
// FTOP and DF of the box; zeros for a bad predicate.
void SETFBOUNDARIES(TPREDICATE& p);
// Places the constituents of `ply` at TRELATIVE + t0 and their sub-trees
// below them, depth first; constituents not reachable from ply stay.
void SETTLEFT(TPREDICATE& p, const TLONGINTA& ply, std::int64_t t0);
// Moves the earliest constituent to 0 (all others by the same amount), then
// both boundaries.
void NORMALIZETIMEP(TPREDICATE& p);
// Re-places the constituents from their relative times without moving the
// predicate's left edge as seen by the roots.
void REFINEPREDICATE0(TPREDICATE& p);
// Averages the relative times over the instances of p stored in the given
// predicate-annotation tables (names relative to the predicate-annotation
// folder); uses and finally empties st.PISR.
void REFINEPREDICATEDB(AppState& st, TPREDICATE& p, const std::vector<std::string>& tables);
// Reads the constituents' terminals from the terminal folder and refreshes
// each constituent's DT, FTOP and DF from its model rectangle, then both
// boundaries. A missing terminal file: "nf", false.
bool CREATETIL(AppState& st, TPREDICATE& p);
// Frees the terminals and the constituents (the object itself is freed by its
// owner).
void FREEPREDICATE(TPREDICATE& p);
// Reports a missing root ("wphnr"), self references and dangling parents as
// error messages. Always true: none of these faults stops a walk from the
// roots, because every constituent has at most one parent.
bool CONSISTENCYCHECK(UI& ui, const TPREDICATE* p);

}  // namespace stridula
