/*
 * Implements the predicate tree and its edits: lookups by ID walk PISQ linearly, and a child finds
 * its parent only through the PARENT text. Box and relative-time functions recompute from PISQ,
 * and TIL is kept index-aligned with PISQ so that terminal i belongs to constituent i. Edits that
 * change times (APPENDTINST2PRED, NORMALIZETIMEP, DELETEPKS, CREATETIL) end with
 * SETTBOUNDARIES/SETFBOUNDARIES or expect the caller to run them. REFINEPREDICATEDB borrows
 * st.PISR as scratch and empties it.
 */
#include "predicates/predicate_structure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "coords/coords.h"
#include "database/annotation_tables.h"
#include "files/object_files.h"
#include "sequences/instance_sequences.h"
#include "state/app_state.h"
#include "terminals/scanning.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"

namespace stridula {

namespace {

// Times and counts derived from stored ones (sums along a tree, averages)
// kept in the 32 bits of their fields: out-of-range values stop at the ends.
std::int32_t saturate32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
std::int32_t saturate32(double v) {
  // The NaN check comes first because clamp would pass NaN through, and converting NaN to an
  // integer is undefined.
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(
      std::clamp<double>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// Tests NOK rather than PISQ.size(), so it relies on the edits keeping NOK equal to the
// constituent count.
bool BADP(const TPREDICATE* p) { return p == nullptr || p->PH.NOK == 0; }

TTINST KHBYID(const std::string& id, const TPREDICATE& p) {
  const int i = INDEXBYID(id, p);
  if (i >= 0) return p.PISQ[static_cast<std::size_t>(i)];
  TTINST none;
  INITTINST(none);
  return none;
}

int INDEXBYID(const std::string& id, const TPREDICATE& p) {
  for (std::size_t i = 0; i < p.PISQ.size(); ++i)
    if (p.PISQ[i].PCI.ID.view() == id) return static_cast<int>(i);
  return -1;
}

bool INPKL(const std::string& id, const TPREDICATE& p) { return INDEXBYID(id, p) >= 0; }

// With id "" this returns the roots, since a root's PARENT is empty.
TLONGINTA CHILDSBYID(const std::string& id, const TPREDICATE& p) {
  TLONGINTA out;
  for (std::size_t i = 0; i < p.PISQ.size(); ++i)
    if (p.PISQ[i].PCI.PARENT.view() == id) out.push_back(static_cast<std::int32_t>(i));
  return out;
}

TLONGINTA ALLINDICESBYPATH(const std::string& path, const TPREDICATE& p) {
  TLONGINTA out;
  for (std::size_t i = 0; i < p.PISQ.size(); ++i)
    if (p.PISQ[i].TRMNAME == path) out.push_back(static_cast<std::int32_t>(i));
  return out;
}

bool DUPLICATE(const TTINST& instance, const TPREDICATE& p, std::int64_t cueT1) {
  // The stored start is predicate-relative, so cueT1 is added in 64 bits before comparing with the
  // instance's absolute start.
  for (const auto& k : p.PISQ)
    if (k.TRMNAME == instance.TRMNAME && k.ICOO.FTOP == instance.ICOO.FTOP &&
        static_cast<std::int64_t>(k.ICOO.T1) + cueT1 == instance.ICOO.T1)
      return true;
  return false;
}

std::string POSITIONID(const TTINST& kh) { return EXTRACTCFN(kh.TRMNAME) + "@" + std::to_string(kh.ICOO.T1); }

std::int32_t PTLEFT(const TPREDICATE& p) { return ISQTLEFT(p.PISQ); }
std::int64_t PTRIGHT(const TPREDICATE& p) { return ISQTRIGHT(p.PISQ); }
double PFTOP(const TPREDICATE& p) { return ISQFTOP(p.PISQ); }
double PFBOTTOM(const TPREDICATE& p) { return ISQFBOT(p.PISQ); }
double PFLEFT(const TPREDICATE& p) { return ISQFLEFT(p.PISQ); }
double PFRIGHT(const TPREDICATE& p) { return ISQFRIGHT(p.PISQ); }
std::int32_t PFTOPT(const TPREDICATE& p) { return ISQFTOPT(p.PISQ); }
std::int32_t PFBOTTOMT(const TPREDICATE& p) { return ISQFBOTT(p.PISQ); }

void INITPH(TPH& ph) {
  ph.NOM = 1;
  ph.PTTOL = 0.25;
  ph.ITOL = 0;
}

void PREDP2PH(const TPH& lph, TPH& ph) {
  ph.PTTOL = lph.PTTOL;
  ph.ITOL = lph.ITOL;
}

void COPYPREDICATE(TPREDICATE& p1, const TPREDICATE& p2) {
  // The self-assignment check matters less for data than for clarity: copying fields onto
  // themselves would be harmless, but this keeps the call a clean no-op.
  if (&p1 == &p2) return;
  p1.NAME = p2.NAME;
  p1.CH = p2.CH;
  p1.PH = p2.PH;
  p1.ICOO = p2.ICOO;
  p1.PISQ = p2.PISQ;
  p1.TIL = p2.TIL;  // shared terminal objects
}

void APPENDTINST2PRED(AppState& st, const TTINST& instance, std::int64_t dt, TPREDICATE& p) {
  auto t = std::make_shared<TTERMINAL>();
  // The terminal is read before the constituent is built. A failed read is reset to a default
  // terminal, so TIL still gains an entry.
  if (!READTERMINAL(st, instance.TRMNAME, "APP", *t)) *t = TTERMINAL{};
  TTINST k;
  INITTINST(k);
  k.WAVE = instance.WAVE;
  k.CCH = instance.CCH;
  k.TRMNAME = instance.TRMNAME;
  k.ICOO = instance.ICOO;
  k.PCI = instance.PCI;
  // Converts the hit to the predicate's frame. For example, a hit at 48000 with dt 44100 is stored
  // at 3900. The result is cast, not saturated.
  k.ICOO.T1 = static_cast<std::int32_t>(instance.ICOO.T1 - dt);
  // The ID is built after the shift, so it names the predicate-relative position.
  k.PCI.ID = POSITIONID(k);
  p.PISQ.push_back(k);
  // Padding or trimming TIL to one less than PISQ puts the new terminal at the same index as the
  // new constituent.
  p.TIL.resize(p.PISQ.size() - 1);
  p.TIL.push_back(std::move(t));
  p.PH.NOK = static_cast<std::int32_t>(p.PISQ.size());
}

bool DELETEPK(TPREDICATE& p, const std::string& id) {
  const int i = INDEXBYID(id, p);
  if (i < 0) return false;
  const auto at = static_cast<std::size_t>(i);
  // This is a swap-with-last removal. The former last constituent changes index, so index lists
  // taken earlier become stale.
  if (at + 1 != p.PISQ.size()) p.PISQ[at] = p.PISQ.back();
  p.PISQ.pop_back();
  if (p.TIL.size() > at) {
    if (at + 1 != p.TIL.size()) p.TIL[at] = p.TIL.back();
    p.TIL.pop_back();
  }
  p.PH.NOK = static_cast<std::int32_t>(p.PISQ.size());
  return true;
}

void DELETEPKS(TPREDICATE& p) {
  std::size_t i = 0;
  while (i < p.PISQ.size()) {
    // After a deletion i is not advanced, because the former last constituent now sits in slot i
    // and must be checked too.
    if (p.PISQ[i].PCI.STATE != 0)
      DELETEPK(p, p.PISQ[i].PCI.ID.str());
    else
      ++i;
  }
  SETTBOUNDARIES(p);
  SETFBOUNDARIES(p);
}

void SETTBOUNDARIES(TPREDICATE& p) {
  if (BADP(p)) {
    p.ICOO.T1 = 0;
    p.ICOO.DT = 0;
    return;
  }
  p.ICOO.T1 = PTLEFT(p);
  const std::int64_t tright = PTRIGHT(p);
  p.ICOO.DT = saturate32(tright - p.ICOO.T1);
  // Roots are measured from the box's left edge and children from their parent's start. For
  // example, with left 100, a root at 150 gets 50, and its child at 180 gets 30.
  for (auto& k : p.PISQ)
    if (k.PCI.PARENT.empty()) k.PCI.TRELATIVE = saturate32(std::int64_t{k.ICOO.T1} - p.ICOO.T1);
  for (auto& k : p.PISQ)
    if (!k.PCI.PARENT.empty())
      k.PCI.TRELATIVE = saturate32(std::int64_t{k.ICOO.T1} - KHBYID(k.PCI.PARENT.str(), p).ICOO.T1);
  // For example, a view with T1 0 and DT 1000 and a box ending at 1200 becomes DT 1200 with DCSIZE
  // 1200.
  if (p.CH.T1 + p.CH.DT < tright) {
    p.CH.DT = tright - p.CH.T1;
    p.CH.WH.DCSIZE = tright;
  }
}

void SETFBOUNDARIES(TPREDICATE& p) {
  if (BADP(p)) {
    p.ICOO.FTOP = 0;
    p.ICOO.DF = 0;
    return;
  }
  p.ICOO.FTOP = PFTOP(p);
  p.ICOO.DF = p.ICOO.FTOP - PFBOTTOM(p);
}

void SETTLEFT(TPREDICATE& p, const TLONGINTA& ply, std::int64_t t0) {
  for (std::int32_t i : ply) {
    TTINST& k = p.PISQ[static_cast<std::size_t>(i)];
    k.ICOO.T1 = saturate32(k.PCI.TRELATIVE + t0);
    // Without this skip, CHILDSBYID("") would return the roots and the walk would restart from
    // them.
    if (k.PCI.ID.empty()) continue;  // "" is the parent of the roots, not of this one
    const TLONGINTA children = CHILDSBYID(k.PCI.ID.str(), p);
    // Each child's start comes from its parent's freshly placed start, so relative times chain
    // down the tree.
    if (!children.empty()) SETTLEFT(p, children, p.PISQ[static_cast<std::size_t>(i)].ICOO.T1);
  }
}

void NORMALIZETIMEP(TPREDICATE& p) {
  const std::int32_t left = PTLEFT(p);
  // For example, starts 300 and 450 become 0 and 150.
  for (auto& k : p.PISQ) k.ICOO.T1 = saturate32(std::int64_t{k.ICOO.T1} - left);
  SETTBOUNDARIES(p);
  SETFBOUNDARIES(p);
}

void REFINEPREDICATE0(TPREDICATE& p) {
  const std::int32_t oldLeft = p.ICOO.T1;
  const TLONGINTA roots = CHILDSBYID("", p);
  // The roots are first placed from their TRELATIVE against the old left edge.
  SETTLEFT(p, roots, p.ICOO.T1);
  const std::int32_t newLeft = PTLEFT(p);
  p.ICOO.T1 = newLeft;
  for (std::int32_t r : roots) {
    TTINST& k = p.PISQ[static_cast<std::size_t>(r)];
    // The roots' TRELATIVE is re-based to the new left edge, so their starts stay unchanged. For
    // example, oldLeft 100 and TRELATIVE -20 give T1 80. If 80 is the new left, TRELATIVE becomes
    // 0 and T1 stays 80.
    k.PCI.TRELATIVE = saturate32(std::int64_t{k.PCI.TRELATIVE} + oldLeft - newLeft);
    k.ICOO.T1 = saturate32(std::int64_t{k.PCI.TRELATIVE} + newLeft);
  }
  p.ICOO.DT = saturate32(PTRIGHT(p) - p.ICOO.T1);
}

void REFINEPREDICATEDB(AppState& st, TPREDICATE& p, const std::vector<std::string>& tables) {
  for (const auto& name : tables) {
    st.PISR.clear();
    EXTRACTPISRBYNAME(st, name, st.PISR);
    if (st.PISR.empty()) continue;
    // Only the first entry's size is compared. Entries are then filtered one by one by name and
    // size.
    if (p.PISQ.size() == st.PISR.front().PISQ.size()) {
      double a0 = p.PH.NOM, a1 = a0 + 1;
      std::vector<double> lda;
      for (const auto& k : p.PISQ) lda.push_back(k.PCI.TRELATIVE);
      for (const auto& e : st.PISR) {
        if (e.PRDNAME != p.NAME || e.PISQ.size() != lda.size()) continue;
        // halves to even under the default rounding mode
        for (std::size_t i = 0; i < lda.size(); ++i)
          lda[i] = std::nearbyint(a0 * lda[i] / a1 + e.PISQ[i].PCI.TRELATIVE / a1);
        a0 += 1;
        a1 += 1;
      }
      for (std::size_t i = 0; i < lda.size(); ++i) {
        p.PISQ[i].PCI.TRELATIVE = saturate32(lda[i]);
        p.PISQ[i].PCI.NOM = saturate32(a0);
      }
      // NOM carries across tables, because a0 for the next table starts from this updated value.
      p.PH.NOM = saturate32(a0);
    }
    // This runs for every non-empty table, even when its sizes did not match.
    REFINEPREDICATE0(p);
  }
  st.PISR.clear();
}

bool CREATETIL(AppState& st, TPREDICATE& p) {
  p.TIL.clear();
  // Resizing first fills every slot with null. A failure part-way leaves the remaining slots null
  // and the boundaries unrecomputed.
  p.TIL.resize(p.PISQ.size());
  for (std::size_t i = 0; i < p.PISQ.size(); ++i) {
    TTINST& k = p.PISQ[i];
    if (!FILEEXISTS(joinPath(st.GPR.MODDIR.str(), k.TRMNAME))) {
      EEE(st.ui(), "nf");
      return false;
    }
    auto t = std::make_shared<TTERMINAL>();
    if (!READTERMINAL(st, k.TRMNAME, "CTL", *t)) return false;
    // The constituent's duration and frequency band are taken from the terminal's model rectangle,
    // converted with the terminal's own channel parameters.
    k.ICOO.DT = static_cast<std::int32_t>(DX2DT(t->MH.MW, t->CH));
    k.ICOO.FTOP = B2F(t->MH.MT, t->CH);
    k.ICOO.DF = k.ICOO.FTOP - B2F(t->MH.MB, t->CH);
    p.TIL[i] = std::move(t);
  }
  SETTBOUNDARIES(p);
  SETFBOUNDARIES(p);
  return true;
}

void FREEPREDICATE(TPREDICATE& p) {
  p.TIL.clear();
  p.PISQ.clear();
}

bool CONSISTENCYCHECK(UI& ui, const TPREDICATE* p) {
  // An absent or empty predicate is reported as consistent without any message.
  if (p == nullptr || p->PISQ.empty()) return true;
  if (CHILDSBYID("", *p).empty()) ui.error(K2S("wphnr"));
  for (const auto& k : p->PISQ) {
    const std::string id = k.PCI.ID.str();
    if (k.PCI.PARENT.view() == id) ui.error("Warning: Self-Reference in " + id + "!");
    if (!k.PCI.PARENT.empty() && !INPKL(k.PCI.PARENT.str(), *p))
      ui.error("Error: Invalid Parent-Property in " + id + "!");
  }
  return true;
}

}  // namespace stridula
