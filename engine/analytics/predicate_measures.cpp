/*
 * Reduces a predicate to its merge count, constituent count, constituents per second and mean
 * merges per constituent.
 */
#include "analytics/predicate_measures.h"

#include "coords/coords.h"

namespace stridula {

TPMES PRED2PMES(const TPREDICATE& p) {
  TPMES m;
  m.NOM = p.PH.NOM;
  m.IT = p.PH.NOK;
  if (m.IT == 0) return m;
  const double seconds = T2S(p.ICOO.DT, p.CH.WH.SPS);
  if (seconds > 0) m.IPS = m.IT / seconds;
  double merged = 0;
  for (const TTINST& k : p.PISQ) merged += k.PCI.NOM;
  m.CR = merged / m.IT;
  return m;
}

}  // namespace stridula
