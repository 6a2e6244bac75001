#include "terminals/scanning.h"

#include "state/app_state.h"

namespace stridula {

void INITTIC(TICOO& c) { c = TICOO{}; }

void INITPCI(TPCI& p) {
  p = TPCI{};
  p.ID = "";
  p.PARENT = "";
  p.VMODE = 0;
  p.STATE = 0;
  p.VISIBLE = true;
  p.OP = 'A';
  p.NOM = 1;
  p.TRELATIVE = 0;
}

void INITTINST(TTINST& t) {
  t.WAVE.clear();
  t.TRMNAME.clear();
  INITTIC(t.ICOO);
  INITPCI(t.PCI);
}

void INITTISCAN(AppState& st) {
  st.GCFSCAN = true;
  st.TISA.clear();
  st.TISR.clear();
}

void ENDTISCAN(AppState& st) {
  st.TISA.clear();
  st.TISR.clear();
}

}  // namespace stridula
