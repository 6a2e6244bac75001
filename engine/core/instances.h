#pragma once
// Initial values of a new instance: names empty, box zero, PCI with VISIBLE
// true, OP 'A', NOM 1, everything else 0.
#include "core/records.h"

namespace stridula {

inline void INITTIC(TICOO& c) { c = TICOO{}; }

inline void INITPCI(TPCI& p) { p = TPCI{}; }  // ID/PARENT empty, VISIBLE true, OP 'A', NOM 1

inline void INITTINST(TTINST& t) {
  t.WAVE.clear();
  t.TRMNAME.clear();
  INITTIC(t.ICOO);
  INITPCI(t.PCI);
}

}  // namespace stridula
