/*
 * Converts between predicate files, instance sequences (TISQ) and predicate instances (TPINST). A
 * sequence made from a predicate gets WAVE set to the predicate's CH.ROOT. A predicate made from a
 * sequence or instance is built flat, one PAPPENDI per constituent, and then gets SETTBOUNDARIES
 * and SETFBOUNDARIES. ISQSET2PSET writes one such predicate per sequence under a class file name,
 * and ISQSET2PISR fills PISR with one "virtual.prd" instance per non-empty sequence.
 */
#include "predicates/predicate_conversions.h"

#include <algorithm>
#include <cstdio>

#include "files/object_files.h"
#include "predicates/predicate_structure.h"
#include "predicates/resolution.h"
#include "sequences/instance_sequences.h"
#include "state/app_state.h"
#include "terminals/scanning.h"
#include "view/channel_ops.h"
#include "view/navigation.h"

namespace stridula {

TISQ PREDICATE2ISQ(AppState& st, const std::string& path) {
  TPREDICATE p;
  // A read failure gives an empty sequence, which callers cannot tell from a predicate with no
  // constituents.
  if (!READPREDICATE(st, path, p)) return {};
  TISQ out = p.PISQ;
  const std::string root(p.CH.ROOT.view());
  for (TTINST& t : out) t.WAVE = root;
  return out;
}

TISQSET PSET2ISQSET(AppState& st, const std::vector<std::string>& predicates) {
  TISQSET set;
  for (const std::string& name : predicates) {
    TPREDICATE p;
    if (!READPREDICATE(st, name, p)) continue;
    TISQ isq = p.PISQ;
    const std::string root(p.CH.ROOT.view());
    for (TTINST& t : isq) t.WAVE = root;
    set.push_back(std::move(isq));
  }
  return set;
}

void PAPPENDI(const TTINST& instance, TPREDICATE& p) {
  TTINST k;
  INITTINST(k);
  k.ICOO = instance.ICOO;
  k.TRMNAME = instance.TRMNAME;
  k.PCI.OP = 'A';
  k.PCI.VISIBLE = true;
  // The ID is computed only after the box and terminal are copied, because POSITIONID reads them
  // from k.
  k.PCI.ID = POSITIONID(k);
  // A count of 0, as in instances read from tables, is stored as 1.
  k.PCI.NOM = instance.PCI.NOM == 0 ? 1 : instance.PCI.NOM;
  p.PISQ.push_back(std::move(k));
  p.PH.NOK = static_cast<std::int32_t>(p.PISQ.size());
}

TPREDICATE ISQ2PREDICATE(AppState& st, const TISQ& isq, const TMFS& mfs) {
  TPREDICATE p;
  if (isq.empty()) return p;
  // If the recording's header cannot be read, p is returned unfinished; ISQSET2PSET detects this
  // with BADP.
  if (!INITCH(st, p.CH, isq.front().WAVE)) return p;
  const std::int64_t d = ISQDT(isq);
  p.CH.ROOT = isq.front().WAVE;
  p.CH.T1 = 0;
  // The view and its size are four sequence lengths long. A length of 2000 gives DT and DCSIZE
  // 8000.
  p.CH.DT = 4 * d;
  p.CH.WH.DCSIZE = 4 * d;
  p.CH.F1 = 0;
  p.CH.F2 = p.CH.WH.FMAX;
  p.CH.DF = p.CH.F2;
  AUTOCORRECT(p.CH, st.geometry);
  INITPH(p.PH);
  std::int32_t largest = 0;
  for (const TTINST& t : isq) {
    PAPPENDI(t, p);
    largest = std::max(largest, t.PCI.NOM);
  }
  p.PH.ITOL = 0;
  p.PH.PTTOL = mfs.TTOL;
  p.PH.NOM = largest == 0 ? 1 : largest;
  SETTBOUNDARIES(p);
  SETFBOUNDARIES(p);
  return p;
}

float compressionRate(const TISQ& isq) {
  if (isq.empty()) return 0.0f;
  double sum = 0;
  for (const TTINST& t : isq) sum += t.PCI.NOM;
  // The mean is taken in double precision. For example, counts 1, 1 and 4 give 2.0.
  return static_cast<float>(sum / static_cast<double>(isq.size()));
}

std::string classFileName(double rate, int k) {
  char buf[64];
  // A rate of 2.5 and k 3 give "cr  2.50 class  3.prd".
  std::snprintf(buf, sizeof buf, "cr%6.2f class%3d.prd", rate, k);
  return buf;
}

int ISQSET2PSET(AppState& st, const std::string& folder, const TISQSET& set, const TMFS& mfs) {
  int written = 0;
  for (std::size_t k = 0; k < set.size(); ++k) {
    if (set[k].empty()) continue;
    const TPREDICATE p = ISQ2PREDICATE(st, set[k], mfs);
    if (BADP(p)) continue;  // its recording cannot be read
    // The k in the name is the position in the whole set, so skipped sequences leave gaps in the
    // class numbers.
    if (WRITEPREDICATE(st, folder + classFileName(compressionRate(p.PISQ), static_cast<int>(k)), p)) ++written;
  }
  return written;
}

std::optional<TPREDICATE> PI2PREDICATE(AppState& st, const TPINST& pi) {
  TPREDICATE p;
  if (!READPREDICATE(st, pi.PRDNAME, p)) return std::nullopt;
  // Only NAME, CH and the header survive from the file; constituents, terminals and NOK are
  // rebuilt below.
  p.PISQ.clear();
  p.TIL.clear();
  p.PH.NOK = 0;
  TISQ constituents = pi.PISQ;
  // A copy is normalized so that the instance's own PISQ keeps its times.
  NORMALIZETIMEISQ(constituents);
  for (const TTINST& t : constituents) PAPPENDI(t, p);
  p.PH.NOM = 1;
  SETTBOUNDARIES(p);
  SETFBOUNDARIES(p);
  return p;
}

TPINST ISQ2PINST(const TISQ& isq) {
  TPINST pi;
  // front() requires a non-empty sequence; ISQSET2PISR skips empty ones.
  pi.WAVE = isq.front().WAVE;
  pi.CCH = isq.front().CCH;
  pi.PRDNAME = kVirtualPredicate;
  pi.SIM = CUMULATEDSIM(isq);
  pi.FALSIFIED = false;
  pi.STATE = 0;
  pi.ICOO.T1 = ISQTLEFT(isq);
  pi.ICOO.DT = static_cast<std::int32_t>(ISQDT(isq));
  pi.ICOO.FTOP = ISQFTOP(isq);
  pi.ICOO.DF = ISQDF(isq);
  pi.PISQ = isq;
  return pi;
}

void ISQSET2PISR(AppState& st, const TISQSET& set) {
  // An empty set leaves PISR as it was, not cleared.
  if (set.empty()) return;
  st.PISR.clear();
  for (const TISQ& isq : set)
    if (!isq.empty()) st.PISR.push_back(ISQ2PINST(isq));
}

}  // namespace stridula
