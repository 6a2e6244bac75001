#pragma once
// The correction step and the navigation and zoom commands of a visualization
// view. Each command changes the channel parameters it is given and ends with
// the correction step; drawing is the caller's business. Units: T1/DT in
// sample frames, F1/F2/DF in Hz, x/y and the selection in image pixels.
#include <cstdint>

#include "core/records.h"
#include "state/app_state.h"

namespace stridula {

// CORRECTT: keeps the time range inside the file and the screen.
//  1. SCRX = GX, SCRY = GY.
//  2. DCSIZE < T1 + DT: T1 = DCSIZE - DT; then T1 < 0: T1 = 0.
//  3. DT < 20: DT = 20; DT < DFTWW: DT = DFTWW (so a file shorter than the
//     view keeps a view longer than the file).
//  4. SDT = DT / GX (frames per column, not rounded); WW = round(DT / GX), at
//     least 1.
//  5. DFTWW < 8: DFTWW = 8.
// GX and GY must be positive.
void CORRECTT(TCH& ch, const Geometry& g);
// CORRECTF: keeps the band inside 0..FMAX and snaps it to whole bins.
//  1. DF > FMAX: DF = FMAX.  2. F1 < 0: F1 = 0, F2 = DF.
//  3. F2 > FMAX: F2 = FMAX, F1 = FMAX - DF.
//  4. HFB = F2B(F2), LFB = F2B(F1), DB = HFB - LFB.
//  5. F1 = B2F(LFB), F2 = B2F(HFB), DF = F2 - F1.
void CORRECTF(TCH& ch);
// CORRECTT, then CORRECTF. Every change of channel parameters ends here.
void AUTOCORRECT(TCH& ch, const Geometry& g);

// What a navigation command did. Refused means the system's warning sound is
// due and the parameters are untouched; Changed means the view must be shown
// again; Unchanged means the command ran but left every parameter as it was
// (a step left at the start of the file).
enum class NavResult { Changed, Unchanged, Refused };

// T1 -/+ round(DT / 20), at least 1 frame ("Step left" / "Step right").
NavResult MSL(TCH& ch, const Geometry& g);
NavResult MSR(TCH& ch, const Geometry& g);
// T1 -/+ DT ("Screen left" / "Screen right").
NavResult MWL(TCH& ch, const Geometry& g);
NavResult MWR(TCH& ch, const Geometry& g);
// F1 and F2 -/+ DF / 20 ("Step down" / "Step up").
NavResult MSD(TCH& ch, const Geometry& g);
NavResult MSU(TCH& ch, const Geometry& g);
// F1 and F2 -/+ DF ("Screen down" / "Screen up").
NavResult MDD(TCH& ch, const Geometry& g);
NavResult MDU(TCH& ch, const Geometry& g);
// "Zoom in x": b = round(DT / 10); refused when DT - b < DFTWW, else T1 += b
// and DT -= 2b.
NavResult ZIX(TCH& ch, const Geometry& g);
// "Zoom out x": c = round(DT / 10); T1 -= c, DT += 2c; T1 <= 0 becomes 0; when
// T1 + DT >= DCSIZE, DT = DCSIZE - T1.
NavResult ZOX(TCH& ch, const Geometry& g);
// "Zoom in y": x = round(DF / 10) Hz; refused when
// F2B(F2 - x) - F2B(F1 + x) <= 7 bins, else F1 += x, F2 -= x.
NavResult ZIY(TCH& ch, const Geometry& g);
// "Zoom out y": F1 -= DF / 10, F2 += DF / 10; F1 <= 0 becomes 0, F2 >= FMAX
// becomes FMAX.
NavResult ZOY(TCH& ch, const Geometry& g);
// "Zoom out to full x": T1 = 0, DT = DCSIZE.
NavResult ZTFX(TCH& ch, const Geometry& g);
// "Zoom out to full y": F1 = 0, F2 = FMAX.
NavResult ZTFY(TCH& ch, const Geometry& g);

// "Zoom to selection". With b = DF / GY Hz per pixel the new top frequency is
// (GY - SY1) * b + F1 and the new bottom (GY - SY2 - 1) * b + F1; refused when
// their bins differ by 7 or less. With u = DT / GX frames per pixel the new
// start is T1 + round((SX1 - GX0) * u) and the new end T1 + round((SX2 - GX0) * u);
// refused when the new length is below DFTWW. Everything is computed from the
// old values.
NavResult ZTS(TCH& ch, const Geometry& g, const ViewSelection& sel);

// Click on the horizontal navigation strip at x pixels: centres the view on
// that time, T1 = round(x * DCSIZE / GX - DT / 2).
NavResult MX(TCH& ch, const Geometry& g, std::int32_t x);
// Click on the vertical navigation strip at y pixels from the top: centres the
// band on e = (GY - y) * FMAX / GY Hz, F1 = e - DF / 2, F2 = e + DF / 2.
NavResult MY(TCH& ch, const Geometry& g, std::int32_t y);

}  // namespace stridula
