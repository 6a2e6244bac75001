/*
 * Resolves one predicate against hits supplied by a HitSource. Root-ply hits in [t1, t2] seed
 * hypotheses: each hit is assumed to be a given constituent, which fixes the predicate's start,
 * and the siblings are checked around their expected times. The candidates collect in r.TMPPISR,
 * and GROWSEEDS then descends the tree ply by ply. For each surviving candidate it re-scans a
 * window around the parent's matched start and fills the child slots. Finally the valid candidates
 * are appended with an averaged similarity, and TMPPISR is emptied for the next call.
 */
#include "predicates/resolution.h"

#include <cmath>

#include "coords/coords.h"
#include "predicates/predicate_structure.h"
#include "sequences/instance_sorting.h"
#include "terminals/matching.h"
#include "terminals/scanning.h"

namespace stridula {
namespace {

const TTINST& model(const TPREDICATE& p, std::int32_t i) { return p.PISQ[static_cast<std::size_t>(i)]; }

// round(DT * PTTOL), halves to even (default rounding mode).
std::int64_t toleranceOf(const TPREDICATE& p, std::int32_t i) {
  // For example, DT 1000 with PTTOL 0.25 gives ±250. DT 10 gives 2.5, which rounds to 2.
  return static_cast<std::int64_t>(std::nearbyint(model(p, i).ICOO.DT * p.PH.PTTOL));
}

// A slot whose TRMNAME is empty is treated as no hit.
bool found(const TTINST& t) { return !t.TRMNAME.empty(); }

bool INPISR(const Resolution& r, const TPINST& s) {
  for (const auto& e : r.TMPPISR)
    if (e.WAVE == s.WAVE && e.CCH == s.CCH && e.PRDNAME == s.PRDNAME && e.ICOO.T1 == s.ICOO.T1) return true;
  return false;
}

bool SUBSETINPISR(const Resolution& r, const TPINST& s) {
  for (const auto& e : r.TMPPISR)
    if (ISSUBSET(s, e)) return true;
  return false;
}

// The hits of the ply's terminals in [a, b], sorted by start; with feedback on,
// their screen columns are marked.
TISQ scanPly(Resolution& r, const HitSource& hits, const TPREDICATE& p, const TLONGINTA& ply, const std::string& wave,
             std::int64_t a, std::int64_t b, std::int64_t cch) {
  TISQ out;
  // Only the distinct terminals of the ply are scanned, and the hits are sorted so that
  // GETTIINSTANCE can search them by time.
  hits(wave, a, b, cch, EXTRACTPLYTIL(p, ply), out);
  SORTISQBYTIME(out);
  if (r.PFEEDBACK && r.feedback.FLCSA) {
    TDOUBLEA& v = *r.feedback.FLCSA;
    for (const auto& h : out) {
      const std::int32_t x = T2X(h.ICOO.T1, r.feedback.view, r.feedback.geometry);
      // Columns that fall outside the feedback vector, such as hits beyond the screen, are
      // skipped.
      if (x >= 0 && static_cast<std::size_t>(x) < v.size()) v[static_cast<std::size_t>(x)] = r.feedback.value;
    }
  }
  return out;
}

void VALIDATESEED(Resolution& r, const TTINST& h, const TPREDICATE& p, const TLONGINTA& ply, std::int32_t ref,
                  std::int64_t cch, const TISQ& hits) {
  TTINST empty;
  INITTINST(empty);
  TPINST s;
  s.PRDNAME = p.NAME;
  s.CCH = static_cast<std::int32_t>(cch);
  s.PISQ.assign(p.PISQ.size(), empty);
  s.ICOO = p.ICOO;
  s.WAVE = h.WAVE;
  // For example, a hit at 5000 taken as a constituent with TRELATIVE 200 puts the predicate start
  // at 4800. A sibling with TRELATIVE 350 is then expected at 5150 ± its tolerance.
  const std::int64_t thyp = static_cast<std::int64_t>(h.ICOO.T1) - model(p, ref).PCI.TRELATIVE;
  s.ICOO.T1 = static_cast<std::int32_t>(thyp);
  if (INPISR(r, s)) return;
  // A hit cannot seed a constituent marked 'N', whose terminal must be absent.
  if (model(p, ref).PCI.OP == 'N') return;
  TTINST& seedHit = s.PISQ[static_cast<std::size_t>(ref)];
  seedHit = h;
  seedHit.PCI.TRELATIVE = static_cast<std::int32_t>(h.ICOO.T1 - thyp);
  int failed = 0;
  for (std::int32_t i : ply) {
    if (i == ref) continue;
    const TTINST& k = model(p, i);
    const std::int64_t current = thyp + k.PCI.TRELATIVE;
    TTINST& slot = s.PISQ[static_cast<std::size_t>(i)];
    slot = GETTIINSTANCE(k.TRMNAME, current, toleranceOf(p, i), hits);
    // A required hit keeps its real data, with its time measured from the hypothesis. A missing
    // 'N' constituent is satisfied and gets VMODE 2. Any other outcome counts as a failure with
    // VMODE 1, and more than ITOL failures drop the seed.
    if (found(slot) && k.PCI.OP == 'A') {
      slot.PCI.TRELATIVE = static_cast<std::int32_t>(slot.ICOO.T1 - thyp);
    } else if (!found(slot) && k.PCI.OP == 'N') {
      slot = VIRTUALINSTANCE(current, 2, cch, h.WAVE, k);
    } else {
      if (++failed > p.PH.ITOL) return;
      slot = VIRTUALINSTANCE(current, 1, cch, h.WAVE, k);
    }
  }
  // A candidate whose real hits are already all contained in an earlier candidate is not added.
  if (!SUBSETINPISR(r, s)) r.TMPPISR.push_back(std::move(s));
}

void CREATESEEDS(Resolution& r, const HitSource& source, const TPREDICATE& p, const TLONGINTA& seedPly,
                 const std::string& wave, std::int64_t t1, std::int64_t t2, std::int64_t cch) {
  const TISQ hits = scanPly(r, source, p, seedPly, wave, t1, t2, cch);
  for (const auto& h : hits)
    for (std::int32_t ref : ALLINDICESBYPATH(h.TRMNAME, p)) VALIDATESEED(r, h, p, seedPly, ref, cch, hits);
}

void VALIDATEINSTANCE(Resolution& r, std::size_t seed, std::int32_t master, std::int64_t cch, const TPREDICATE& p,
                      const TLONGINTA& ply, const TISQ& hits) {
  TPINST& s = r.TMPPISR[seed];
  const std::int64_t m = s.PISQ[static_cast<std::size_t>(master)].ICOO.T1;
  for (std::int32_t i : ply) {
    const TTINST& k = model(p, i);
    const std::int64_t current = m + k.PCI.TRELATIVE;
    TTINST& slot = s.PISQ[static_cast<std::size_t>(i)];
    slot = GETTIINSTANCE(k.TRMNAME, current, toleranceOf(p, i), hits);
    // For 'A', a miss becomes VMODE 1. For any other op, the slot is always virtual: VMODE 3 when
    // a hit was there, 2 when none was. PIISVALID then judges the candidate as a whole.
    if (k.PCI.OP == 'A') {
      if (found(slot))
        slot.PCI.TRELATIVE = static_cast<std::int32_t>(slot.ICOO.T1 - m);
      else
        slot = VIRTUALINSTANCE(current, 1, cch, s.WAVE, k);
    } else {
      slot = VIRTUALINSTANCE(current, found(slot) ? 3 : 2, cch, s.WAVE, k);
    }
  }
  if (!PIISVALID(s, p)) s.FALSIFIED = true;
}

void EXPANDNODE(Resolution& r, const HitSource& source, std::int32_t node, const TPREDICATE& p, const TLONGINTA& ply,
                const std::string& wave, std::int64_t tmax, std::int64_t cch) {
  // Only the candidates present on entry are visited.
  const std::size_t count = r.TMPPISR.size();
  const int first = FIRSTKINPLY(p, ply), last = LASTKINPLY(p, ply);
  const auto& firstTerminal = static_cast<std::size_t>(first) < p.TIL.size() ? p.TIL[first] : nullptr;
  // The window opens earlier by the first child's terminal window size plus its DT. With no
  // terminal loaded, only DT is used. For example, m 10000, TRELATIVE 300, DFTWW 512 and DT 800
  // give lt1 = 8988.
  const std::int64_t reach = (firstTerminal ? firstTerminal->CH.DFTWW : 0) + model(p, first).ICOO.DT;
  for (std::size_t i = 0; i < count; ++i) {
    if (r.TMPPISR[i].FALSIFIED) continue;
    const std::int64_t m = r.TMPPISR[i].PISQ[static_cast<std::size_t>(node)].ICOO.T1;
    std::int64_t lt1 = m + model(p, first).PCI.TRELATIVE - reach;
    if (lt1 < 0) lt1 = 0;
    // The window extends to the last child's expected start plus twice its DT, clamped to tmax.
    std::int64_t lt2 = m + model(p, last).PCI.TRELATIVE + 2 * static_cast<std::int64_t>(model(p, last).ICOO.DT);
    if (lt2 > tmax) lt2 = tmax;
    const TISQ hits = scanPly(r, source, p, ply, wave, lt1, lt2, cch);
    VALIDATEINSTANCE(r, i, node, cch, p, ply, hits);
  }
}

// depth bounds the walk when identifiers repeat (a malformed file).
void GROWSEEDS(Resolution& r, const HitSource& source, const TPREDICATE& p, const TLONGINTA& ply,
               const std::string& wave, std::int64_t tmax, std::int64_t cch, std::size_t depth) {
  if (depth > p.PISQ.size()) return;
  for (std::int32_t n : ply) {
    const TLONGINTA next = CHILDSBYID(model(p, n).PCI.ID.str(), p);
    if (next.empty()) continue;
    // The children are filled before recursing, so grandchildren are searched from the children's
    // matched starts.
    EXPANDNODE(r, source, n, p, next, wave, tmax, cch);
    GROWSEEDS(r, source, p, next, wave, tmax, cch, depth + 1);
  }
}

void APPENDVALIDPIS2PISR(Resolution& r, const TPREDICATE& p, TPISET& accepted) {
  for (const auto& e : r.TMPPISR)
    if (PIISVALID(e, p)) {
      accepted.push_back(e);
      // SIM is set only on the accepted copy, and the candidate list is cleared afterwards.
      accepted.back().SIM = CUMULATEDSIM(e.PISQ);
    }
  r.TMPPISR.clear();
}

}  // namespace

HitSource matcherHits(const ScanEnvironment& env, ScanContext& ctx) {
  // env and ctx are captured by reference and must outlive the returned function.
  return [&env, &ctx](const std::string& wave, std::int64_t a, std::int64_t b, std::int64_t cch, const TTIL& terminals,
                      TISQ& out) {
    for (const TTIL& group : groupTerminals(terminals)) GENTISR(env, wave, a, b, cch, group, out, ctx);
  };
}

// Builds a placeholder at the expected time with the model's size. As used here, VMODE 1 means a
// required hit is missing, 2 means an absence held, and 3 means a hit was present where absence
// was required.
TTINST VIRTUALINSTANCE(std::int64_t thyp, std::int32_t vmode, std::int64_t cch, const std::string& wave,
                       const TTINST& pk) {
  TTINST v;
  INITTINST(v);
  v.WAVE = wave;
  v.CCH = static_cast<std::int32_t>(cch);
  v.TRMNAME = pk.TRMNAME;
  v.ICOO.T1 = static_cast<std::int32_t>(thyp);
  v.ICOO.DT = pk.ICOO.DT;
  v.ICOO.FTOP = pk.ICOO.FTOP;
  v.ICOO.DF = pk.ICOO.DF;
  v.PCI.TRELATIVE = pk.PCI.TRELATIVE;
  v.PCI.VMODE = vmode;
  return v;
}

bool PIISVALID(const TPINST& s, const TPREDICATE& p) {
  if (s.FALSIFIED) return false;
  int failures = 0;
  for (std::size_t k = 0; k < p.PISQ.size() && k < s.PISQ.size(); ++k) {
    const char op = p.PISQ[k].PCI.OP;
    const std::int32_t mode = s.PISQ[k].PCI.VMODE;
    // Counted as failures are a missing 'A' (mode 1) and a present 'N' (mode 3, or a real hit with
    // mode 0). Up to ITOL failures are tolerated.
    if ((mode == 1 && op == 'A') || (mode == 3 && op == 'N') || (mode == 0 && op == 'N'))
      if (++failures > p.PH.ITOL) return false;
  }
  return true;
}

bool ISSUBSET(const TPINST& a, const TPINST& b) {
  if (a.WAVE != b.WAVE || a.CCH != b.CCH || a.PRDNAME != b.PRDNAME) return false;
  for (std::size_t i = 0; i < a.PISQ.size(); ++i) {
    // Virtual slots of a are ignored. Every real slot of a must start at the same time in b.
    if (a.PISQ[i].PCI.VMODE != 0) continue;
    if (i >= b.PISQ.size() || a.PISQ[i].ICOO.T1 != b.PISQ[i].ICOO.T1) return false;
  }
  return true;
}

double CUMULATEDSIM(const TISQ& isq) {
  if (isq.empty()) return 0;
  double sum = 0;
  for (const auto& t : isq)
    if (t.PCI.VMODE == 0) sum += t.SIM;
  // Virtual slots add 0 but still count in the divisor. For example, real SIMs 0.9 and 0.6 plus
  // one virtual slot give 1.5 / 3 = 0.5.
  return sum / static_cast<double>(isq.size());
}

int FIRSTKINPLY(const TPREDICATE& p, const TLONGINTA& ply) {
  int best = -1;
  for (std::int32_t i : ply)
    if (best < 0 || model(p, i).ICOO.T1 < model(p, best).ICOO.T1) best = i;
  return best;
}

int LASTKINPLY(const TPREDICATE& p, const TLONGINTA& ply) {
  int best = -1;
  auto end = [&](std::int32_t i) { return static_cast<std::int64_t>(model(p, i).ICOO.T1) + model(p, i).ICOO.DT; };
  for (std::int32_t i : ply)
    if (best < 0 || end(i) > end(best)) best = i;
  return best;
}

TTIL EXTRACTPLYTIL(const TPREDICATE& p, const TLONGINTA& ply) {
  TTIL out;
  for (std::int32_t i : ply) {
    if (static_cast<std::size_t>(i) >= p.TIL.size() || !p.TIL[static_cast<std::size_t>(i)]) continue;
    const auto& t = p.TIL[static_cast<std::size_t>(i)];
    // Terminals shared by several constituents are passed only once.
    if (!INTIL(*t, out)) out.push_back(t);
  }
  return out;
}

void resolvePredicate(Resolution& r, const HitSource& hits, const std::string& wave, const TPREDICATE& p,
                      std::int64_t /*t0*/, std::int64_t t1, std::int64_t t2, std::int64_t tmax, std::int64_t cch,
                      TPISET& accepted) {
  // A bad predicate returns before any scan and leaves TMPPISR untouched.
  if (BADP(p)) return;
  const TLONGINTA seedPly = CHILDSBYID("", p);
  CREATESEEDS(r, hits, p, seedPly, wave, t1, t2, cch);
  GROWSEEDS(r, hits, p, seedPly, wave, tmax, cch, 0);
  APPENDVALIDPIS2PISR(r, p, accepted);
}

void GENPISR(AppState& st, Resolution& r, const HitSource& hits, const std::string& wave, const TPREDICATE& p,
             std::int64_t t0, std::int64_t t1, std::int64_t t2, std::int64_t tmax, std::int64_t cch) {
  // Accepted instances are appended to st.PISR, and the whole list is then sorted by start.
  resolvePredicate(r, hits, wave, p, t0, t1, t2, tmax, cch, st.PISR);
  SORTBYTIMEPISR(st);
}

}  // namespace stridula
