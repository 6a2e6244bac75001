/*
 * Maps between instance boxes on a recording and the picture of the current view. INCUE filters by
 * recording, channel and time overlap, and ICOO2ILUCOO turns a box into pixels. The MARK functions
 * turn a click back into time and frequency and toggle the first box that strictly contains it.
 * The viewFor functions move a view onto one instance.
 */
#include "view/instances.h"

#include <algorithm>

#include "coords/coords.h"
#include "palette/palette.h"
#include "state/app_state.h"
#include "util/numformat.h"

namespace stridula {
namespace {

bool strictlyInside(double lo, double v, double hi) { return lo < v && v < hi; }

// The first entry in list order on the view's recording whose box strictly
// contains (T, F); nullptr when there is none.
template <typename Hit>
Hit* firstHitAt(double x, double y, const TCH& ch, const Geometry& g, std::vector<Hit>& hits) {
  // The click is converted once, then compared in frames and Hz rather than pixels.
  const double T = static_cast<double>(X2T(x, ch));
  const double F = Y2F(y, ch, g);
  for (Hit& h : hits) {
    // Only the recording is matched, so a hit on another channel of the same recording can be
    // toggled.
    if (!(ch.ROOT == h.WAVE)) continue;
    const TICOO& c = h.ICOO;
    if (strictlyInside(c.T1, T, static_cast<double>(c.T1) + c.DT) && strictlyInside(c.FTOP - c.DF, F, c.FTOP))
      return &h;
  }
  return nullptr;
}

void toggleMark(std::int32_t& state) { state = state == kMarkedForDeletion ? 0 : kMarkedForDeletion; }

// Ends the view at the recording's last frame when it reaches beyond it.
void cutToRecording(TCH& ch) {
  if (ch.T1 + ch.DT > ch.WH.DCSIZE) ch.DT = std::max<std::int64_t>(0, ch.WH.DCSIZE - ch.T1);
}

}  // namespace

bool INCUE(std::int64_t T1, std::int64_t DT, std::int32_t CCH, const std::string& WAVE, const TCH& ch) {
  if (!(ch.ROOT == WAVE) || CCH != ch.CCH) return false;
  const std::int64_t start = ch.T1, end = ch.T1 + ch.DT;
  const std::int64_t t2 = T1 + DT;
  // Endpoints are compared strictly: a view 100..200 holds 150..250 and 50..250, but not 200..300,
  // which only touches its end.
  return (start < T1 && T1 < end) || (start < t2 && t2 < end) || (T1 < start && t2 > end);
}

TXYCOO ICOO2ILUCOO(const TICOO& icoo, const TCH& ch, const Geometry& g, bool P, std::int64_t T1) {
  TXYCOO r;
  r.LEFT = T2X(P ? T1 : std::int64_t{icoo.T1}, ch, g);
  r.WIDTH = DT2DX(icoo.DT, ch, g);
  r.RIGHT = r.LEFT + r.WIDTH;
  r.TOP = F2Y(icoo.FTOP, ch, g);
  r.HEIGHT = DF2DY(icoo.DF, ch, g);
  r.BOTTOM = r.TOP + r.HEIGHT;
  return r;
}

bool MARKTI(double x, double y, const TCH& ch, const Geometry& g, TISQ& hits) {
  TTINST* hit = firstHitAt(x, y, ch, g, hits);
  if (hit == nullptr) return false;
  toggleMark(hit->PCI.STATE);
  return true;
}

bool MARKPI(double x, double y, const TCH& ch, const Geometry& g, TPISET& hits) {
  TPINST* hit = firstHitAt(x, y, ch, g, hits);
  if (hit == nullptr) return false;
  toggleMark(hit->STATE);
  return true;
}

bool MARKTI(AppState& st, double x, double y) {
  return st.GCUE != nullptr && MARKTI(x, y, st.GCUE->CH, st.geometry, st.TISR);
}

bool MARKPI(AppState& st, double x, double y) {
  return st.GCUE != nullptr && MARKPI(x, y, st.GCUE->CH, st.geometry, st.PISR);
}

void viewForTerminalInstance(TCH& ch, const TTINST& ti) {
  // Example: an instance at 1000 with DT 400 and a view of 2000 frames gives 1000 + 200 - 1000 =
  // 200.
  const double centre = ti.ICOO.T1 + ti.ICOO.DT * 0.5 - static_cast<double>(ch.DT) * 0.5;
  ch.T1 = std::max<std::int64_t>(0, roundEven(centre));
  cutToRecording(ch);
  ch.CCH = ti.CCH;
}

void viewForPredicateInstance(TCH& ch, const TPINST& pi) {
  // Example: T1 1000 and DT 400 give a view from 900 of 600 frames, a quarter of the instance
  // before it and a quarter after.
  ch.T1 = std::max<std::int64_t>(0, std::int64_t{pi.ICOO.T1} - pi.ICOO.DT / 4);
  ch.DT = std::int64_t{pi.ICOO.DT} / 2 + pi.ICOO.DT;
  cutToRecording(ch);
  ch.ECP = ECP_BW1();
  ch.CCH = pi.CCH;
}

}  // namespace stridula
