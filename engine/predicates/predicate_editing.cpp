/*
 * Keeps the predicate editor's open predicate, st.GPMA, together with its predicateModified flag,
 * and shows it through optional hooks; any hook may be unset and is then skipped. The constituent
 * tree is built from PCI.PARENT links. PCI.STATE is 1 for the selected constituent and 2 for
 * marked ones, and ACCEPTCONSTELLATION turns the selection and marks into parent links, saves, and
 * reopens. Opening always closes the previous predicate first, and each change that alters the
 * predicate sets predicateModified so that MAYCLOSEPMA can ask about saving.
 */
#include "predicates/predicate_editing.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "analytics/predicate_measures.h"
#include "coords/coords.h"
#include "files/object_files.h"
#include "predicates/predicate_scanning.h"
#include "predicates/predicate_structure.h"
#include "state/app_state.h"
#include "state/dialog_presets.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "view/navigation.h"

namespace stridula {

namespace {

bool lessNoCase(const std::string& a, const std::string& b) {
  // Bytes are compared as unsigned char because std::tolower is undefined for negative char
  // values.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) < std::tolower(y);
  });
}

ConstituentNode nodeOf(const TTINST& k) {
  ConstituentNode n;
  n.text = k.PCI.ID.str();
  const std::int32_t state = k.PCI.STATE;
  // States 0 to 2 choose the tree image; any other state gets -1.
  n.image = state >= 0 && state <= 2 ? state : -1;
  return n;
}

void sortByText(std::vector<ConstituentNode>& nodes) {
  // A stable sort keeps file order among IDs that are equal when case is ignored.
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const ConstituentNode& a, const ConstituentNode& b) { return lessNoCase(a.text, b.text); });
}

// Adds below `node` every constituent not yet in the tree whose PARENT is the
// node's text, with its sub-tree. With unique IDs this places every constituent
// reachable from the roots once; a repeated ID cannot place a constituent twice
// nor make the walk endless.
void fillNode(const TPREDICATE& p, ConstituentNode& node, std::vector<bool>& placed) {
  for (std::size_t i = 0; i < p.PISQ.size(); ++i) {
    if (placed[i] || p.PISQ[i].PCI.PARENT.view() != node.text) continue;
    placed[i] = true;
    ConstituentNode child = nodeOf(p.PISQ[i]);
    fillNode(p, child, placed);
    node.children.push_back(std::move(child));
  }
  sortByText(node.children);
}

}  // namespace

void INITPMA(AppState& st, const PredicateEditorHooks& hooks) {
  // Any open predicate is closed first, so inspectors never point at a freed one.
  CLOSEPMA(st, hooks);
  st.GPMA = std::make_unique<TPREDICATE>();
  st.predicateModified = false;
  if (hooks.bindInspectors) hooks.bindInspectors(st.GPMA.get());
}

void CREATEPMA(AppState& st, const PredicateEditorHooks& hooks) {
  INITPMA(st, hooks);
  st.GPMA->NAME = kNewPredicateName;
  INITPH(st.GPMA->PH);
  // A new predicate starts modified, so closing it asks whether to save.
  st.predicateModified = true;
  if (st.GCUE) {
    st.GPMA->CH = st.GCUE->CH;
    CUE2PREDICATE(st, hooks);
  } else {
    SHOWPMA(st, hooks);
  }
}

bool OPENPMADYNA(AppState& st, const std::string& path, const PredicateEditorHooks& hooks) {
  CLOSEPMA(st, hooks);
  // The earlier predicate is already closed when these checks fail, so a refused path leaves the
  // editor empty.
  if (!FILEISPREDICATE(path) || !isContainedName(path) || !FILEEXISTS(joinPath(st.GPR.PREDDIR.str(), path)))
    return false;
  INITPISCAN(st);
  INITPMA(st, hooks);
  if (!READPREDICATE(st, path, *st.GPMA) || !CREATETIL(st, *st.GPMA)) {
    // A predicate that is read but not complete is closed again rather than left half-open.
    CLOSEPMA(st, hooks);
    return false;
  }
  UNSELECTALL(st);
  if (st.options().boolValue("CBAAVO") && st.GCUE) {
    // With the option set and a visualization open, the predicate view starts at 0 and takes the
    // visualization's length.
    st.GPMA->CH.T1 = 0;
    st.GPMA->CH.DT = st.GCUE->CH.DT;
  }
  SHOWPMA(st, hooks);
  return true;
}

bool SAVEPMA(AppState& st) {
  // NAME doubles as the path relative to the Predicates folder.
  if (!st.GPMA || !WRITEPREDICATE(st, st.GPMA->NAME, *st.GPMA)) return false;
  st.predicateModified = false;
  return true;
}

void CLOSEPMA(AppState& st, const PredicateEditorHooks& hooks) {
  if (!st.GPMA) return;
  FREEPREDICATE(*st.GPMA);
  st.GPMA.reset();
  st.predicateModified = false;
  if (hooks.bindInspectors) hooks.bindInspectors(nullptr);
  if (hooks.showTree) hooks.showTree({});
  if (hooks.showMeasures) hooks.showMeasures({});
  if (hooks.drawEmpty) hooks.drawEmpty();
}

void SHOWPMA(AppState& st, const PredicateEditorHooks& hooks) {
  if (!st.GPMA) return;
  // A predicate that fails the check is not drawn at all, and only the "ws" message appears.
  if (!CONSISTENCYCHECK(st.ui(), st.GPMA.get())) {
    EEE(st.ui(), "ws");
    return;
  }
  if (hooks.showInspectors) hooks.showInspectors(*st.GPMA);
  if (hooks.drawPredicate) hooks.drawPredicate(*st.GPMA);
  SHOWTVPKL(st, hooks);
  PMAPMES(st, hooks);
}

std::vector<ConstituentNode> PREDICATETREE(const TPREDICATE& p) {
  // Roots are constituents with an empty PARENT. A constituent whose parent chain never reaches a
  // root is left out of the tree.
  std::vector<bool> placed(p.PISQ.size(), false);
  std::vector<ConstituentNode> roots;
  for (std::size_t i = 0; i < p.PISQ.size(); ++i)
    if (p.PISQ[i].PCI.PARENT.empty()) {
      placed[i] = true;
      roots.push_back(nodeOf(p.PISQ[i]));
    }
  for (ConstituentNode& root : roots) fillNode(p, root, placed);
  sortByText(roots);
  return roots;
}

std::vector<ConstituentNode> SHOWTVPKL(AppState& st, const PredicateEditorHooks& hooks) {
  if (!st.GPMA) return {};
  std::vector<ConstituentNode> roots = PREDICATETREE(*st.GPMA);
  // A predicate with constituents but no root gives an empty tree and the "wphnr" message.
  if (!st.GPMA->PISQ.empty() && roots.empty()) EEE(st.ui(), "wphnr");
  if (hooks.showTree) hooks.showTree(roots);
  return roots;
}

void SELECTITEM(AppState& st, int n, MarkButton button) {
  if (!st.GPMA || n < 0 || static_cast<std::size_t>(n) >= st.GPMA->PISQ.size()) return;
  TISQ& ks = st.GPMA->PISQ;
  TPCI& target = ks[static_cast<std::size_t>(n)].PCI;
  switch (button) {
    // Left clears every selection and then selects n, unless n was the last one cleared. Clicking
    // the only selected item therefore unselects it.
    case MarkButton::Left: {
      int lastSelected = -1;
      for (std::size_t i = 0; i < ks.size(); ++i)
        if (ks[i].PCI.STATE == 1) {
          ks[i].PCI.STATE = 0;
          lastSelected = static_cast<int>(i);
        }
      if (lastSelected != n) target.STATE = 1;
      break;
    }
    case MarkButton::Right:
      // Right toggles the mark; a selected item (state 1) becomes marked.
      target.STATE = target.STATE == 2 ? 0 : 2;
      break;
    case MarkButton::Middle:
      break;
  }
}

void UNSELECTALL(AppState& st) {
  if (!st.GPMA) return;
  for (TTINST& k : st.GPMA->PISQ) k.PCI.STATE = 0;
}

bool ACCEPTCONSTELLATION(AppState& st, const PredicateEditorHooks& hooks) {
  if (BADP(st.GPMA.get())) return false;
  // All edits are made on a copy, so a failed consistency check leaves GPMA unchanged.
  TPREDICATE lp;
  COPYPREDICATE(lp, *st.GPMA);
  const auto selected = std::find_if(lp.PISQ.begin(), lp.PISQ.end(), [](const TTINST& k) { return k.PCI.STATE == 1; });
  if (selected != lp.PISQ.end()) {
    bool anyMarked = false;
    for (TTINST& k : lp.PISQ)
      if (k.PCI.STATE == 2) {
        // Every marked constituent gets the first selected one as its parent.
        k.PCI.PARENT = selected->PCI.ID;
        anyMarked = true;
      }
    // A selection with no marks makes the selected constituent a root again.
    if (!anyMarked) selected->PCI.PARENT = "";
  }
  SETTBOUNDARIES(lp);
  SETFBOUNDARIES(lp);
  if (!CONSISTENCYCHECK(st.ui(), &lp)) {
    st.ui().message("Inconsistency in predicate " + st.GPMA->NAME + "!");
    return false;
  }
  COPYPREDICATE(*st.GPMA, lp);
  // A predicate that cannot be written stays open with the edit rather than
  // being closed and lost; the writer has said why.
  if (!SAVEPMA(st)) {
    st.predicateModified = true;
    SHOWPMA(st, hooks);
    return false;
  }
  CLOSEPMA(st, hooks);
  // lp.NAME is used because CLOSEPMA has already freed GPMA; reopening also clears every selection
  // and mark.
  return OPENPMADYNA(st, lp.NAME, hooks);
}

bool GROUNDALL(AppState& st, const PredicateEditorHooks& hooks) {
  if (BADP(st.GPMA.get())) return false;
  // Clearing the selection first keeps ACCEPTCONSTELLATION from relinking anything, so the
  // predicate is saved flat.
  UNSELECTALL(st);
  for (TTINST& k : st.GPMA->PISQ) k.PCI.PARENT = "";
  return ACCEPTCONSTELLATION(st, hooks);
}

void deleteMarkedConstituents(AppState& st, const PredicateEditorHooks& hooks) {
  if (!st.GPMA) return;
  const std::size_t before = st.GPMA->PISQ.size();
  DELETEPKS(*st.GPMA);
  // Modified is set only when DELETEPKS actually removed something.
  if (st.GPMA->PISQ.size() != before) st.predicateModified = true;
  SHOWPMA(st, hooks);
}

void TISR2PREDICATE(AppState& st, const PredicateEditorHooks& hooks) {
  if (!st.GPMA || !st.GCUE || st.TISR.empty()) return;
  TPREDICATE& p = *st.GPMA;
  const std::int64_t cueT1 = st.GCUE->CH.T1;
  const std::int64_t from = p.CH.T1;
  const std::int64_t to = p.CH.T1 + p.CH.DT;
  const std::size_t before = p.PISQ.size();
  for (const TTINST& hit : st.TISR) {
    // Hit times are made relative to the visualization's start. For example, with cueT1 1000 and
    // hit T1 1500, start is 500, which is accepted for a view of 0 to 2000. A start exactly at
    // either end is rejected.
    const std::int64_t start = hit.ICOO.T1 - cueT1;
    if (start > from && start < to && !DUPLICATE(hit, p, cueT1)) APPENDTINST2PRED(st, hit, cueT1, p);
  }
  if (p.PISQ.size() != before) st.predicateModified = true;
  SETTBOUNDARIES(p);
  SETFBOUNDARIES(p);
  SHOWPMA(st, hooks);
}

void CUE2PREDICATE(AppState& st, const PredicateEditorHooks& hooks) {
  if (!st.GPMA || !st.GCUE) return;
  TCH& ch = st.GPMA->CH;
  ch.T1 = 0;
  // The visualization's length is taken through T2MS and MS2T with each view's SPS, so the
  // predicate's own sample rate is used.
  ch.DT = MS2T(T2MS(st.GCUE->CH.DT, st.GCUE->CH.WH.SPS), ch.WH.SPS);
  AUTOCORRECT(ch, st.geometry);
  st.predicateModified = true;
  SHOWPMA(st, hooks);
}

std::vector<std::string> PMAPMES(AppState& st, const PredicateEditorHooks& hooks) {
  if (!st.GPMA) return {};
  const TPMES m = PRED2PMES(*st.GPMA);
  std::vector<std::string> lines = {
      "Number of merged: " + std::to_string(m.NOM),
      "Constituents total: " + std::to_string(m.IT),
      "Constituents per second: " + FORMATR2(m.IPS),
      "Overall compression rate: " + FORMATR2(m.CR),
  };
  if (hooks.showMeasures) hooks.showMeasures(lines);
  return lines;
}

void PMAEDITED(AppState& st) {
  if (st.GPMA) st.predicateModified = true;
}

bool SAVEPMAQ(AppState& st, bool askName, const PredicateEditorHooks& hooks) {
  if (!st.GPMA) return false;
  std::string name = st.GPMA->NAME;
  // A name is asked for when requested, and also for an unnamed predicate or one still named
  // kNewPredicateName.
  if (askName || name.empty() || name == kNewPredicateName) {
    auto path = st.ui().chooseFile(SETSD(st, "P", kNewPredicateName));
    if (!path) return false;
    const std::string rel = relativeName(st.GPR.PREDDIR.str(), *path);
    // A name outside the Predicates folder, or one that is not a predicate name, is refused
    // without saving.
    if (rel.empty() || !FILEISPREDICATE(rel)) {
      st.ui().message("Name not valid: " + *path + " (predicates are saved in the project's Predicates folder)");
      return false;
    }
    name = rel;
  }
  const std::string previous = st.GPMA->NAME;
  st.GPMA->NAME = name;
  if (!SAVEPMA(st)) {
    // A failed save restores the old name, so GPMA is not left pointing at a file that was never
    // written.
    st.GPMA->NAME = previous;
    return false;
  }
  PMAPMES(st, hooks);  // the memo names the file
  if (st.hooks.refreshTree) st.hooks.refreshTree(2);
  return true;
}

bool MAYCLOSEPMA(AppState& st, const PredicateEditorHooks& hooks) {
  // True means the caller may close. A predicate with no unsaved change never asks.
  if (!st.GPMA || !st.predicateModified) return true;
  const std::string& name = st.GPMA->NAME;
  const std::string text = name.empty() || name == kNewPredicateName
                               ? "The new predicate is not saved. Save it first?"
                               : "The predicate " + name + " has unsaved changes. Save them first?";
  switch (st.ui().questionOrCancel(text)) {
    case Answer::Yes:
      // Yes saves under the current name and asks for one only when the predicate is new; a failed
      // or cancelled save keeps it open.
      return SAVEPMAQ(st, false, hooks);
    case Answer::No:
      return true;
    case Answer::Cancel:
      break;
  }
  return false;
}

}  // namespace stridula
