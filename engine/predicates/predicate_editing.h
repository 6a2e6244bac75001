#pragma once
// The predicate open in the predicate editor (GPMA) and the edits made on it:
// opening, saving and closing, the editing marks of the constituents and their
// conversion into parent links, adding the hits of the last terminal scan, the
// view taken over from the visualization, the constituent tree and the
// measures.
//
// Everything the editor page shows (the picture, the channel and predicate
// inspectors, the constituent tree, the measures memo) is reached through
// PredicateEditorHooks; a hook that is not set does nothing, so the engine and
// the command line run the same lifecycle without a window. All calls come
// from the thread that drives commands.
//
// Names are relative to the project's Predicates folder (GPR.PREDDIR). Every
// structural edit of the tree goes through ACCEPTCONSTELLATION, which saves
// the predicate and opens it again, so the file and GPMA agree afterwards;
// other edits stay in memory until SAVEPMA.
#include <functional>
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula {

class AppState;

// The name of a predicate made in the editor and not yet saved.
inline constexpr const char* kNewPredicateName = "New Predicate.prd";

// One node of the constituent tree: the constituent's ID, the image of its
// editing mark (STATE 0 none, 1 selected, 2 marked; -1 for any other STATE:
// no image) and its children. Siblings are sorted by text, case-insensitively;
// equal texts keep the order of the constituents.
struct ConstituentNode {
  std::string text;
  int image = -1;
  std::vector<ConstituentNode> children;
};

struct PredicateEditorHooks {
  // Binds the predicate's channel inspector and the predicate inspector to p
  // and enables them; nullptr clears and disables both.
  std::function<void(TPREDICATE* p)> bindInspectors;
  // Shows p.CH in the channel inspector (in its predicate mode) and p in the
  // predicate inspector.
  std::function<void(const TPREDICATE& p)> showInspectors;
  // Sizes and clears the picture's layers, draws the scales, resets the
  // selection, draws the predicate with the editor's switches and shows the
  // composed picture.
  std::function<void(const TPREDICATE& p)> drawPredicate;
  // Replaces the constituent tree, every node expanded (empty: cleared).
  std::function<void(const std::vector<ConstituentNode>& roots)> showTree;
  // Replaces the lines of the measures memo (empty: cleared).
  std::function<void(const std::vector<std::string>& lines)> showMeasures;
  // Clears the picture's layers and shows the empty picture.
  std::function<void()> drawEmpty;
};

// Mouse buttons of SELECTITEM.
enum class MarkButton { Left, Right, Middle };

// Closes any open predicate and opens an empty one (every field zero, NOM 0
// included); the inspectors are bound to it.
void INITPMA(AppState& st, const PredicateEditorHooks& hooks = {});
// A new predicate "New Predicate.prd" in GPMA: INITPMA, default tolerances
// (INITPH) and, with a visualization open, its channel with the view made to
// show the visualization's length from time 0 (CUE2PREDICATE); then shown.
// It counts as unsaved.
void CREATEPMA(AppState& st, const PredicateEditorHooks& hooks = {});
// Closes the open predicate, then opens the predicate file path: the predicate
// scan results are reset (INITPISCAN), the file is read into a new GPMA and
// its terminals are loaded (CREATETIL), all marks are cleared and, when the
// option CBAAVO is set and a visualization is open, the view becomes
// T1 = 0, DT = GCUE.CH.DT; then it is shown. A name that is not a ".prd" or
// leaves the Predicates folder, a missing file, an unreadable file or a
// missing terminal ("nf") leave no predicate open. True when GPMA is open
// afterwards.
bool OPENPMADYNA(AppState& st, const std::string& path, const PredicateEditorHooks& hooks = {});
// Writes GPMA under its NAME; then it has no unsaved changes. False without a
// predicate or when the writer refused (it has reported why).
bool SAVEPMA(AppState& st);
// Frees GPMA, clears and disables the inspectors, empties the tree and the
// memo and shows the empty picture. Nothing without a predicate. Unsaved
// changes are dropped: ask MAYCLOSEPMA first where the user may want them.
void CLOSEPMA(AppState& st, const PredicateEditorHooks& hooks = {});

// --- unsaved changes of GPMA ---
// The edits of the open predicate (its constituents, tolerances, view and
// channel) mark it (AppState::predicateModified); a new predicate is marked
// from the start. The editing marks of the constituents are no edit. Saving,
// opening and closing clear the mark.

// Marks GPMA as changed since it was saved (nothing without one).
void PMAEDITED(AppState& st);
// Saves GPMA under its name; a new predicate (kNewPredicateName or no name),
// or any with askName, gets its name from the save dialog, which must lie
// below the Predicates folder ("Name not valid: …" otherwise). The measures
// memo (which names the file in the editor) is shown again and the predicate
// tree refreshed. False when the
// dialog was cancelled or nothing was written; the name is then unchanged.
bool SAVEPMAQ(AppState& st, bool askName, const PredicateEditorHooks& hooks = {});
// Before the open predicate is closed or replaced: true when it may go. With
// unsaved changes the user is asked whether to save them: Yes saves
// (SAVEPMAQ; a cancelled or failed save keeps the predicate: false), No
// drops them (true), Cancel keeps the predicate as it is (false).
bool MAYCLOSEPMA(AppState& st, const PredicateEditorHooks& hooks = {});
// Shows GPMA: the inspectors, the picture, the tree (SHOWTVPKL) and the
// measures (PMAPMES). Nothing without a predicate.
void SHOWPMA(AppState& st, const PredicateEditorHooks& hooks = {});

// The constituent tree of p: the roots, each with the constituents whose
// PARENT is its ID below it, and so on down; siblings sorted by text. Every
// constituent appears at most once (the first node whose text is its PARENT
// takes it), so repeated IDs cannot make the tree endless; constituents not
// reachable from a root are not in it.
std::vector<ConstituentNode> PREDICATETREE(const TPREDICATE& p);
// Builds the tree of GPMA and shows it; "wphnr" when there are constituents but
// no root. Returns the tree shown (empty without a predicate).
std::vector<ConstituentNode> SHOWTVPKL(AppState& st, const PredicateEditorHooks& hooks = {});

// Changes the mark of constituent n of GPMA. Left: the selection (STATE 1) is
// cleared everywhere and n becomes selected unless it was the last one
// selected (a click on the selected constituent unselects it). Right: toggles
// n between marked (2) and none (0); any other STATE becomes 2. Middle, an
// index out of range or no predicate: nothing. Nothing is redrawn.
void SELECTITEM(AppState& st, int n, MarkButton button);
// STATE := 0 on every constituent of GPMA.
void UNSELECTALL(AppState& st);
// Turns the marks of GPMA into parent links: every marked constituent becomes
// a child of the first selected one; with a selected one and none marked, the
// selected one becomes a root. The boundaries are recomputed; when the tree
// passes CONSISTENCYCHECK the result is saved, closed and opened again (the
// reopened predicate has no marks), else "Inconsistency in predicate NAME!"
// and GPMA is unchanged. Nothing without a predicate or constituents. True
// when the edit was accepted.
bool ACCEPTCONSTELLATION(AppState& st, const PredicateEditorHooks& hooks = {});
// Clears every mark and every PARENT of GPMA and accepts the result: every
// constituent becomes a root.
bool GROUNDALL(AppState& st, const PredicateEditorHooks& hooks = {});

// Removes every constituent of GPMA with a mark (DELETEPKS), recomputes the
// boundaries and shows the predicate. The file is not written.
void deleteMarkedConstituents(AppState& st, const PredicateEditorHooks& hooks = {});

// Adds the hits of the last terminal scan (TISR, starts in the recording's
// frames) to GPMA: every hit whose start relative to the open visualization
// (T1 - GCUE.CH.T1) lies strictly inside GPMA's view (CH.T1, CH.T1 + CH.DT)
// and that is no DUPLICATE of a constituent, in list order, placed at that
// relative start. Then the boundaries and SHOWPMA. Nothing without a
// predicate, a visualization or hits.
void TISR2PREDICATE(AppState& st, const PredicateEditorHooks& hooks = {});
// Makes the predicate's view show the visualization's length from time 0, as
// the channel inspector does when its start field is set to 0 and its length
// field to the visualization's length in ms: T1 := 0, DT := that length at the
// predicate's sample rate, then the correction step (AUTOCORRECT) and SHOWPMA.
// Nothing without a predicate or a visualization.
void CUE2PREDICATE(AppState& st, const PredicateEditorHooks& hooks = {});

// The measures lines of GPMA: "Number of merged: ", "Constituents total: ",
// "Constituents per second: " and "Overall compression rate: " (the two reals
// with two decimals), shown in the memo. Empty without a predicate.
std::vector<std::string> PMAPMES(AppState& st, const PredicateEditorHooks& hooks = {});

}  // namespace stridula
