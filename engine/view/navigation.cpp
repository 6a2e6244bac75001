/*
 * Holds the correction step and every navigation and zoom command of a view. Each command either
 * refuses before touching the channel or runs its change through apply. apply snapshots the
 * channel, runs the change, then AUTOCORRECT, and compares the view fields to report Changed or
 * Unchanged. The correction clamps time first and band second, and snaps the band to whole bins.
 */
#include "view/navigation.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "coords/coords.h"
#include "util/numformat.h"

namespace stridula {
namespace {

// The fields the correction step and the commands may change.
bool sameView(const TCH& a, const TCH& b) {
  // Fields outside this list, such as MODE or ECP, never make a command report Changed.
  return a.SCRX == b.SCRX && a.SCRY == b.SCRY && a.T1 == b.T1 && a.DT == b.DT && a.F1 == b.F1 && a.F2 == b.F2 &&
         a.DF == b.DF && a.SDT == b.SDT && a.WW == b.WW && a.DFTWW == b.DFTWW && a.HFB == b.HFB && a.LFB == b.LFB &&
         a.DB == b.DB;
}

// Runs a change on the channel, then the correction step, and reports whether
// anything moved.
template <typename Change>
NavResult apply(TCH& ch, const Geometry& g, Change change) {
  const TCH before = ch;
  change(ch);
  AUTOCORRECT(ch, g);
  // Compared after AUTOCORRECT, so a change that the clamps undo counts as no change.
  return sameView(before, ch) ? NavResult::Unchanged : NavResult::Changed;
}

NavResult shiftTime(TCH& ch, const Geometry& g, std::int64_t frames) {
  return apply(ch, g, [frames](TCH& c) { c.T1 += frames; });
}

NavResult shiftBand(TCH& ch, const Geometry& g, double hz) {
  return apply(ch, g, [hz](TCH& c) {
    c.F1 += hz;
    c.F2 += hz;
  });
}

// Example: DT 1000 gives a step of 50 frames; DT 15 rounds to 1, and DT 5 would round to 0 and is
// raised to 1.
std::int64_t timeStep(const TCH& ch) { return std::max<std::int64_t>(1, roundEven(static_cast<double>(ch.DT) / 20.0)); }

}  // namespace

void CORRECTT(TCH& ch, const Geometry& g) {
  assert(g.GX > 0 && g.GY > 0);
  ch.SCRX = g.GX;
  ch.SCRY = g.GY;
  // Example: DCSIZE 1000, T1 900, DT 200 gives T1 800; if DT exceeds DCSIZE, T1 turns negative and
  // is then set to 0.
  if (ch.WH.DCSIZE < ch.T1 + ch.DT) ch.T1 = ch.WH.DCSIZE - ch.DT;
  if (ch.T1 < 0) ch.T1 = 0;
  if (ch.DT < 20) ch.DT = 20;
  if (ch.DT < ch.DFTWW) ch.DT = ch.DFTWW;
  // SDT uses the final DT; for example, DT 1024 over GX 800 gives SDT 1.28 and WW 1.
  ch.SDT = static_cast<double>(ch.DT) / g.GX;
  ch.WW = static_cast<std::int32_t>(std::max<std::int64_t>(1, roundEven(static_cast<double>(ch.DT) / g.GX)));
  if (ch.DFTWW < 8) ch.DFTWW = 8;
}

void CORRECTF(TCH& ch) {
  const double fmax = ch.WH.FMAX;
  if (ch.DF > fmax) ch.DF = fmax;
  if (ch.F1 < 0) {
    ch.F1 = 0;
    ch.F2 = ch.DF;
  }
  if (ch.F2 > fmax) {
    ch.F2 = fmax;
    ch.F1 = fmax - ch.DF;
  }
  // The bins are taken from the clamped band and the frequencies are then recomputed from the
  // bins, so F1, F2 and DF end exactly on bin edges.
  ch.HFB = F2B(ch.F2, ch);
  ch.LFB = F2B(ch.F1, ch);
  ch.DB = ch.HFB - ch.LFB;
  ch.F1 = B2F(ch.LFB, ch);
  ch.F2 = B2F(ch.HFB, ch);
  ch.DF = ch.F2 - ch.F1;
}

void AUTOCORRECT(TCH& ch, const Geometry& g) {
  CORRECTT(ch, g);
  CORRECTF(ch);
}

NavResult MSL(TCH& ch, const Geometry& g) { return shiftTime(ch, g, -timeStep(ch)); }
NavResult MSR(TCH& ch, const Geometry& g) { return shiftTime(ch, g, timeStep(ch)); }
NavResult MWL(TCH& ch, const Geometry& g) { return shiftTime(ch, g, -ch.DT); }
NavResult MWR(TCH& ch, const Geometry& g) { return shiftTime(ch, g, ch.DT); }
NavResult MSD(TCH& ch, const Geometry& g) { return shiftBand(ch, g, -ch.DF / 20.0); }
NavResult MSU(TCH& ch, const Geometry& g) { return shiftBand(ch, g, ch.DF / 20.0); }
NavResult MDD(TCH& ch, const Geometry& g) { return shiftBand(ch, g, -ch.DF); }
NavResult MDU(TCH& ch, const Geometry& g) { return shiftBand(ch, g, ch.DF); }

NavResult ZIX(TCH& ch, const Geometry& g) {
  const std::int64_t b = roundEven(static_cast<double>(ch.DT) / 10.0);
  // Refusal is decided before apply, so the channel is left untouched and no correction runs.
  if (ch.DT - b < ch.DFTWW) return NavResult::Refused;
  return apply(ch, g, [b](TCH& c) {
    c.T1 += b;
    c.DT -= 2 * b;
  });
}

NavResult ZOX(TCH& ch, const Geometry& g) {
  return apply(ch, g, [](TCH& c) {
    const std::int64_t step = roundEven(static_cast<double>(c.DT) / 10.0);
    c.T1 -= step;
    c.DT += 2 * step;
    if (c.T1 <= 0) c.T1 = 0;
    // Example: DCSIZE 1000, T1 50, DT 900: step 90 makes T1 -40, clamped to 0, and DT 1080, then
    // cut to 1000.
    if (c.T1 + c.DT >= c.WH.DCSIZE) c.DT = c.WH.DCSIZE - c.T1;
  });
}

NavResult ZIY(TCH& ch, const Geometry& g) {
  const double x = static_cast<double>(roundEven(ch.DF / 10.0));
  if (F2B(ch.F2 - x, ch) - F2B(ch.F1 + x, ch) <= 7) return NavResult::Refused;
  return apply(ch, g, [x](TCH& c) {
    c.F1 += x;
    c.F2 -= x;
  });
}

NavResult ZOY(TCH& ch, const Geometry& g) {
  return apply(ch, g, [](TCH& c) {
    const double step = c.DF / 10.0;
    c.F1 -= step;
    c.F2 += step;
    if (c.F1 <= 0) c.F1 = 0;
    if (c.F2 >= c.WH.FMAX) c.F2 = c.WH.FMAX;
  });
}

NavResult ZTFX(TCH& ch, const Geometry& g) {
  return apply(ch, g, [](TCH& c) {
    c.T1 = 0;
    c.DT = c.WH.DCSIZE;
  });
}

NavResult ZTFY(TCH& ch, const Geometry& g) {
  return apply(ch, g, [](TCH& c) {
    c.F1 = 0;
    c.F2 = c.WH.FMAX;
  });
}

NavResult ZTS(TCH& ch, const Geometry& g, const ViewSelection& sel) {
  // Rows count from the top, so the smaller SY1 maps to the higher top frequency; SY2 is taken one
  // row lower.
  const double hzPerPixel = ch.DF / g.GY;
  const double top = (g.GY - sel.SY1) * hzPerPixel + ch.F1;
  const double bottom = (g.GY - sel.SY2 - 1) * hzPerPixel + ch.F1;
  if (std::abs(F2B(top, ch) - F2B(bottom, ch)) <= 7) return NavResult::Refused;
  const double framesPerPixel = static_cast<double>(ch.DT) / g.GX;
  const std::int64_t start = ch.T1 + roundEven((sel.SX1 - g.GX0) * framesPerPixel);
  const std::int64_t end = ch.T1 + roundEven((sel.SX2 - g.GX0) * framesPerPixel);
  if (end - start < ch.DFTWW) return NavResult::Refused;
  return apply(ch, g, [&](TCH& c) {
    c.T1 = start;
    c.DT = end - start;
    c.F2 = top;
    c.F1 = bottom;
    c.DF = top - bottom;
  });
}

NavResult MX(TCH& ch, const Geometry& g, std::int32_t x) {
  return apply(ch, g, [&](TCH& c) {
    c.T1 =
        roundEven(static_cast<double>(x) * static_cast<double>(c.WH.DCSIZE) / g.GX - static_cast<double>(c.DT) / 2.0);
  });
}

NavResult MY(TCH& ch, const Geometry& g, std::int32_t y) {
  return apply(ch, g, [&](TCH& c) {
    // The strip spans the whole band 0..FMAX, not the current view; the half-width DF / 2 is kept,
    // and CORRECTF pulls the band back inside.
    const double centre = static_cast<double>(g.GY - y) * c.WH.FMAX / g.GY;
    c.F1 = centre - c.DF / 2.0;
    c.F2 = centre + c.DF / 2.0;
  });
}

}  // namespace stridula
