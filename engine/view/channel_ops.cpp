/*
 * Fills and adjusts channel parameters without drawing. INITCH fills a fresh TCH from the file's
 * header, CUEP2CH overlays a profile on a working copy that replaces ch only on success, and
 * APPLYCH2CUE copies a view straight onto the open visualization; the latter two end with
 * AUTOCORRECT. VIRTUALCUE fabricates a fixed header.
 */
#include "view/channel_ops.h"

#include <algorithm>

#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "palette/palette.h"
#include "util/messages.h"
#include "util/paths.h"
#include "view/analysis_parameters.h"
#include "view/navigation.h"

namespace stridula {

bool INITCH(AppState& st, TCH& ch, const std::string& audioRel) {
  TWH wh;
  if (!READWH(st, audioRel, wh)) {
    EEE(st.ui(), "wwf");
    return false;
  }
  // Filling a fresh TCH means no field of the old ch carries over; ch is assigned only once
  // everything is set.
  TCH n;
  n.WH = wh;
  n.ROOT = toStoredSeparators(audioRel);
  n.SCRX = st.geometry.GX;
  n.SCRY = st.geometry.GY;
  n.T1 = 0;
  // The product is taken in 64 bits; at 44100 frames per second a 60000-frame file gives DT 60000,
  // and a longer one 88200.
  n.DT = std::min<std::int64_t>(2 * static_cast<std::int64_t>(wh.SPS), wh.DCSIZE);
  n.F1 = 0;
  n.F2 = wh.FMAX;
  n.DF = n.F2;
  setInitialAnalysis(n);
  n.CCH = 1;
  n.ECP = ECP_RGB3();
  ch = n;
  return true;
}

bool CHECKWAVEFILE(AppState& st, const TCH& ch, const std::string& audioRel) {
  TWH wh;
  if (!READWH(st, audioRel, wh)) return false;
  return wh.DCSIZE >= ch.T1 && wh.DCSIZE >= ch.DT;
}

bool CUEP2CH(const TCH& p, TCH& ch, bool coloursOnly, const Geometry& g, UI& ui) {
  TCH r = ch;
  r.GAIN = p.GAIN;
  r.CSC = p.CSC;
  r.LILO = p.LILO;
  r.ECP = p.ECP;
  // A profile channel outside 1..NOC, for example CCH 3 on a stereo file, falls back to 1.
  r.CCH = (p.CCH >= 1 && p.CCH <= ch.WH.NOC) ? p.CCH : 1;
  if (!coloursOnly) {
    r.MODE = p.MODE;
    r.WW = p.WW;
    r.WF = p.WF;
    r.DFTWW = p.DFTWW;
    r.BWW = p.BWW;
    r.IWW = p.IWW;
    r.BMAX = p.BMAX;
    r.HFB = p.HFB;
    r.LFB = p.LFB;
    r.DB = p.DB;
    r.F1 = p.F1;
    r.F2 = p.F2;
    r.DF = p.DF;
    r.DT = p.DT;
    if (p.DT >= ch.WH.DCSIZE) {
      r.T1 = 0;
      r.DT = ch.WH.DCSIZE - 1;
    }
    AUTOCORRECT(r, g);
    if (r.DB < 8) {
      EEE(ui, "db < 8");
      return false;
    }
  }
  ch = r;
  return true;
}

bool APPLYCH2CUE(AppState& st, const TCH& view) {
  if (!st.GCUE) return false;
  TCH& ch = st.GCUE->CH;
  // Compatibility is checked against the stored ROOT before any field changes, so a refusal leaves
  // GCUE as it was.
  if (!COMPATIBLEWFILECH(st, ch.ROOT.str(), view, view.DT)) return false;
  if (ch.WH.DCSIZE < view.DT) return false;
  // Example: T1 1000, DT 400 and view.DT 200 give centre 1200 and new T1 1100; a negative T1 is
  // raised to 0 by AUTOCORRECT.
  const std::int64_t centre = ch.T1 + ch.DT / 2;
  ch.T1 = centre - view.DT / 2;
  ch.DT = view.DT;
  ch.F1 = view.F1;
  ch.F2 = view.F2;
  ch.DF = view.DF;
  ch.MODE = view.MODE;
  ch.WW = view.WW;
  ch.GAIN = view.GAIN;
  ch.CSC = view.CSC;
  ch.LILO = view.LILO;
  ch.SDT = view.SDT;
  ch.WF = view.WF;
  ch.DFTWW = view.DFTWW;
  ch.BWW = view.BWW;
  ch.IWW = view.IWW;
  ch.HFB = view.HFB;
  ch.LFB = view.LFB;
  ch.DB = view.DB;
  ch.BMAX = view.BMAX;
  ch.ECP = view.ECP;
  AUTOCORRECT(ch, st.geometry);
  return true;
}

TCH VIRTUALCUE(const Geometry& g) {
  TCH ch;
  ch.WH.SPS = 48000;
  ch.WH.BPS = 16;
  ch.WH.NOC = 1;
  ch.WH.DCSIZE = 48000;
  ch.WH.FSIZE = 96000;
  ch.WH.OFFSET = 44;
  ch.WH.FMAX = 0;
  ch.WH.FTYPE = ".wav";
  ch.SCRX = g.GX;
  ch.SCRY = g.GY;
  setInitialAnalysis(ch);
  ch.LILO = 1;  // the empty graph scale reads "Log2"
  ch.ECP = ECP_RGB3();
  ch.CCH = 1;
  return ch;
}

}  // namespace stridula
