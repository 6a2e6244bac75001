/*
 * Edits, by pointer, the two nested rectangles of a model: the inner box M and its environment S,
 * drawn over the model's picture, and erases matrix cells under a brush. ECCONTROL is called with
 * each pointer position and button state. While a drag flag is set and the button is down it keeps
 * moving that target; otherwise it hit-tests corners, edges and M in kHitOrder, sets the cursor,
 * and on a press starts a drag. Flags are cleared only by RESETEC, and M can be dragged only after
 * SETECFIXPOINTS has recorded the pointer's distances to M's borders. Every move works on a copy
 * of MH whose sizes are recomputed before it is written back.
 */
#include "terminals/rectangle_editor.h"

#include <algorithm>
#include <cmath>

#include "coords/coords.h"
#include "util/numformat.h"

namespace stridula {
namespace {

// One column per pixel, counted from the picture's left edge GX0.
std::int32_t columnOf(std::int32_t X, const Geometry& g) { return X - g.GX0; }

// The grab band of a horizontal edge: one bin's height in pixels.
std::int32_t grabBand(const TCH& ch, const Geometry& g) {
  // With DB = 0 the band is 0, so only the exact row grabs and no division by zero happens.
  if (ch.DB == 0) return 0;
  // Example: GY = 400 pixels and DB = 100 bins give a band of 4 pixels.
  return static_cast<std::int32_t>(roundEven(static_cast<double>(g.GY) / ch.DB));
}

// Both ends are included.
bool between(std::int64_t lo, std::int64_t v, std::int64_t hi) { return lo <= v && v <= hi; }

// These tests assume higher bins lie at smaller screen Y, so the top border's row comes first.
bool inMRows(std::int32_t Y, const TMH& mh, const TCH& ch) { return between(B2Y(mh.MT, ch), Y, B2Y(mh.MB, ch)); }
bool inSRows(std::int32_t Y, const TMH& mh, const TCH& ch) { return between(B2Y(mh.ST, ch), Y, B2Y(mh.SB, ch)); }

// The pointer row Y is at or up to h pixels above the row of bin b.
bool onRowOf(std::int32_t b, std::int32_t Y, const TCH& ch, const Geometry& g) {
  const std::int64_t row = B2Y(b, ch);
  return between(Y, row, std::int64_t{Y} + grabBand(ch, g));
}

void recomputeSizes(TMH& mh) {
  // Sizes count interior cells: ML = 10, MR = 20 gives MW = 9.
  mh.MW = mh.MR - mh.ML - 1;
  mh.MH = mh.MT - mh.MB - 1;
  mh.SW = mh.SR - mh.SL - 1;
  mh.SH = mh.ST - mh.SB - 1;
}

using HitTest = bool (*)(std::int32_t, std::int32_t, const TMH&, const TCH&, const Geometry&);

// None maps to a null function; the only callers pass entries of kHitOrder, which contains no
// None.
HitTest hitTestOf(EditTarget t) {
  switch (t) {
    case EditTarget::M:
      return ONM;
    case EditTarget::MLT:
      return ONCORNERMLT;
    case EditTarget::MRB:
      return ONCORNERMRB;
    case EditTarget::MRT:
      return ONCORNERMRT;
    case EditTarget::MLB:
      return ONCORNERMLB;
    case EditTarget::SLT:
      return ONCORNERSLT;
    case EditTarget::SRB:
      return ONCORNERSRB;
    case EditTarget::SRT:
      return ONCORNERSRT;
    case EditTarget::SLB:
      return ONCORNERSLB;
    case EditTarget::ML:
      return ONEDGEML;
    case EditTarget::MT:
      return ONEDGEMT;
    case EditTarget::MR:
      return ONEDGEMR;
    case EditTarget::MB:
      return ONEDGEMB;
    case EditTarget::SL:
      return ONEDGESL;
    case EditTarget::ST:
      return ONEDGEST;
    case EditTarget::SR:
      return ONEDGESR;
    case EditTarget::SB:
      return ONEDGESB;
    case EditTarget::None:
      break;
  }
  return nullptr;
}

// Moves every target but M (which needs the fix points).
void moveTarget(EditTarget t, std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g) {
  // Edges take only the coordinate they move; corners take both.
  switch (t) {
    case EditTarget::MLT:
      return MOVECORNERMLT(X, Y, mh, ch, g);
    case EditTarget::MRB:
      return MOVECORNERMRB(X, Y, mh, ch, g);
    case EditTarget::MRT:
      return MOVECORNERMRT(X, Y, mh, ch, g);
    case EditTarget::MLB:
      return MOVECORNERMLB(X, Y, mh, ch, g);
    case EditTarget::SLT:
      return MOVECORNERSLT(X, Y, mh, ch, g);
    case EditTarget::SRB:
      return MOVECORNERSRB(X, Y, mh, ch, g);
    case EditTarget::SRT:
      return MOVECORNERSRT(X, Y, mh, ch, g);
    case EditTarget::SLB:
      return MOVECORNERSLB(X, Y, mh, ch, g);
    case EditTarget::ML:
      return MOVEEDGEML(X, mh, g);
    case EditTarget::MT:
      return MOVEEDGEMT(Y, mh, ch);
    case EditTarget::MR:
      return MOVEEDGEMR(X, mh, g);
    case EditTarget::MB:
      return MOVEEDGEMB(Y, mh, ch);
    case EditTarget::SL:
      return MOVEEDGESL(X, mh, g);
    case EditTarget::ST:
      return MOVEEDGEST(Y, mh, ch);
    case EditTarget::SR:
      return MOVEEDGESR(X, mh, g);
    case EditTarget::SB:
      return MOVEEDGESB(Y, mh, ch);
    case EditTarget::M:
    case EditTarget::None:
      break;
  }
}

// The order in which a set drag flag is looked for.
constexpr EditTarget kDragOrder[] = {
    EditTarget::M,   EditTarget::MLT, EditTarget::MRB, EditTarget::MRT, EditTarget::MLB, EditTarget::SRT,
    EditTarget::SLB, EditTarget::SLT, EditTarget::SRB, EditTarget::ML,  EditTarget::MT,  EditTarget::MR,
    EditTarget::MB,  EditTarget::SL,  EditTarget::ST,  EditTarget::SR,  EditTarget::SB};
// The order in which the pointer is hit-tested: corners of M before those of
// S, so that M stays reachable where the two lie close together.
constexpr EditTarget kHitOrder[] = {EditTarget::MLT, EditTarget::MRB, EditTarget::MLB, EditTarget::MRT, EditTarget::SLT,
                                    EditTarget::SRB, EditTarget::SLB, EditTarget::SRT, EditTarget::ML,  EditTarget::MT,
                                    EditTarget::MR,  EditTarget::MB,  EditTarget::SL,  EditTarget::ST,  EditTarget::SR,
                                    EditTarget::SB,  EditTarget::M};

}  // namespace

// --- hit tests ------------------------------------------------------------------

bool ONM(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  return between(mh.ML, columnOf(X, g), mh.MR) && inMRows(Y, mh, ch);
}

bool ONEDGEML(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  const std::int64_t x = columnOf(X, g);
  // The pointer grabs from one column left of ML to five columns right of it, that is, mostly
  // inside M; MR mirrors this.
  return between(x - 5, mh.ML, x + 1) && inMRows(Y, mh, ch);
}

bool ONEDGEMR(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  const std::int64_t x = columnOf(X, g);
  return between(x - 1, mh.MR, x + 5) && inMRows(Y, mh, ch);
}

bool ONEDGEMT(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  return onRowOf(mh.MT, Y, ch, g) && between(mh.ML, columnOf(X, g), mh.MR);
}

bool ONEDGEMB(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  return onRowOf(mh.MB, Y, ch, g) && between(mh.ML, columnOf(X, g), mh.MR);
}

bool ONEDGESL(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  const std::int64_t x = columnOf(X, g);
  // S's side edges grab from five columns outside to one column inside, the reverse of M's, so the
  // grab zones of close borders point away from each other.
  return between(x - 1, mh.SL, x + 5) && inSRows(Y, mh, ch);
}

bool ONEDGESR(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  const std::int64_t x = columnOf(X, g);
  return between(x - 5, mh.SR, x + 1) && inSRows(Y, mh, ch);
}

bool ONEDGEST(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  return onRowOf(mh.ST, Y, ch, g) && between(mh.SL, columnOf(X, g), mh.SR);
}

bool ONEDGESB(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  return onRowOf(mh.SB, Y, ch, g) && between(mh.SL, columnOf(X, g), mh.SR);
}

bool ONCORNERMLT(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  return ONEDGEML(X, Y, mh, ch, g) && ONEDGEMT(X, Y, mh, ch, g);
}
bool ONCORNERMRT(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  return ONEDGEMR(X, Y, mh, ch, g) && ONEDGEMT(X, Y, mh, ch, g);
}
bool ONCORNERMRB(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  return ONEDGEMR(X, Y, mh, ch, g) && ONEDGEMB(X, Y, mh, ch, g);
}
bool ONCORNERMLB(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  return ONEDGEML(X, Y, mh, ch, g) && ONEDGEMB(X, Y, mh, ch, g);
}
bool ONCORNERSLT(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  return ONEDGESL(X, Y, mh, ch, g) && ONEDGEST(X, Y, mh, ch, g);
}
bool ONCORNERSRT(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  return ONEDGESR(X, Y, mh, ch, g) && ONEDGEST(X, Y, mh, ch, g);
}
bool ONCORNERSRB(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  return ONEDGESR(X, Y, mh, ch, g) && ONEDGESB(X, Y, mh, ch, g);
}
bool ONCORNERSLB(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g) {
  return ONEDGESL(X, Y, mh, ch, g) && ONEDGESB(X, Y, mh, ch, g);
}

// --- moves ----------------------------------------------------------------------

void MOVEEDGEML(std::int32_t X, TMH& mh, const Geometry& g) {
  const std::int32_t x = columnOf(X, g);
  // A move onto or past MR is ignored, and ML stays at least SL + 1. Example: SL = 5 and pointer
  // column 3 give ML = 6.
  if (x >= mh.MR) return;
  mh.ML = x > mh.SL ? x : mh.SL + 1;
}

void MOVEEDGEMR(std::int32_t X, TMH& mh, const Geometry& g) {
  const std::int32_t x = columnOf(X, g);
  if (x <= mh.ML) return;
  // A move onto or past ML is ignored, and MR stays at most SR - 1.
  mh.MR = x < mh.SR ? x : mh.SR - 1;
}

void MOVEEDGEMT(std::int32_t Y, TMH& mh, const TCH& ch) {
  const std::int32_t b = Y2B(Y, ch);
  // A move onto or below MB is ignored, and MT stays at most ST - 1.
  if (b <= mh.MB) return;
  mh.MT = b < mh.ST ? b : mh.ST - 1;
}

void MOVEEDGEMB(std::int32_t Y, TMH& mh, const TCH& ch) {
  const std::int32_t b = Y2B(Y, ch);
  if (b >= mh.MT) return;
  // A move onto or above MT is ignored, and MB stays at least SB + 1.
  mh.MB = b > mh.SB ? b : mh.SB + 1;
}

void MOVEEDGESL(std::int32_t X, TMH& mh, const Geometry& g) {
  const std::int32_t x = columnOf(X, g);
  // Columns at or left of 0 are ignored, and SL stays at most ML - 1, so S always encloses M.
  if (x <= 0) return;
  mh.SL = x < mh.ML ? x : mh.ML - 1;
}

void MOVEEDGESR(std::int32_t X, TMH& mh, const Geometry& g) {
  const std::int32_t x = columnOf(X, g);
  // There is no upper bound here; SR only stays at least MR + 1.
  mh.SR = x > mh.MR ? x : mh.MR + 1;
}

void MOVEEDGEST(std::int32_t Y, TMH& mh, const TCH& ch) {
  const std::int32_t b = Y2B(Y, ch);
  // Bins at or above HFB are ignored, and ST stays at least MT + 1.
  if (b >= ch.HFB) return;
  mh.ST = b > mh.MT ? b : mh.MT + 1;
}

void MOVEEDGESB(std::int32_t Y, TMH& mh, const TCH& ch) {
  const std::int32_t b = Y2B(Y, ch);
  // There is no lower bound here; SB only stays at most MB - 1.
  mh.SB = b < mh.MB ? b : mh.MB - 1;
}

void MOVECORNERMLT(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g) {
  // The two edges change separate fields and check separate borders, so the order of the two calls
  // does not change the result.
  MOVEEDGEML(X, mh, g);
  MOVEEDGEMT(Y, mh, ch);
}
void MOVECORNERMRT(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g) {
  MOVEEDGEMR(X, mh, g);
  MOVEEDGEMT(Y, mh, ch);
}
void MOVECORNERMRB(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g) {
  MOVEEDGEMR(X, mh, g);
  MOVEEDGEMB(Y, mh, ch);
}
void MOVECORNERMLB(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g) {
  MOVEEDGEML(X, mh, g);
  MOVEEDGEMB(Y, mh, ch);
}
void MOVECORNERSLT(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g) {
  MOVEEDGESL(X, mh, g);
  MOVEEDGEST(Y, mh, ch);
}
void MOVECORNERSRT(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g) {
  MOVEEDGESR(X, mh, g);
  MOVEEDGEST(Y, mh, ch);
}
void MOVECORNERSRB(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g) {
  MOVEEDGESR(X, mh, g);
  MOVEEDGESB(Y, mh, ch);
}
void MOVECORNERSLB(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g) {
  MOVEEDGESL(X, mh, g);
  MOVEEDGESB(Y, mh, ch);
}

// --- the editor -------------------------------------------------------------------

EditorCursor cursorFor(EditTarget target) {
  // Top-left and bottom-right corners share one diagonal cursor, the other two corners the other.
  switch (target) {
    case EditTarget::MLT:
    case EditTarget::MRB:
    case EditTarget::SLT:
    case EditTarget::SRB:
      return EditorCursor::DiagonalDownRight;
    case EditTarget::MLB:
    case EditTarget::MRT:
    case EditTarget::SLB:
    case EditTarget::SRT:
      return EditorCursor::DiagonalUpRight;
    case EditTarget::ML:
    case EditTarget::MR:
    case EditTarget::SL:
    case EditTarget::SR:
      return EditorCursor::HorizontalSizing;
    case EditTarget::MT:
    case EditTarget::MB:
    case EditTarget::ST:
    case EditTarget::SB:
      return EditorCursor::VerticalSizing;
    case EditTarget::M:
      return EditorCursor::Move;
    case EditTarget::None:
      break;
  }
  return EditorCursor::Normal;
}

void RectangleEditor::RESETEC() {
  // With the fix points at zero, a press on M no longer starts a drag until SETECFIXPOINTS is
  // called again.
  flags_.fill(false);
  FPDX0 = FPDX1 = FPDY0 = FPDY1 = 0;
}

void RectangleEditor::SETECFIXPOINTS(std::int32_t X, std::int32_t Y, const TMODEL& model, const Geometry& g) {
  // Example: ML = 10, MR = 30 and pointer column 18 give FPDX0 = 8 and FPDX1 = 12; the rows are
  // measured in pixels from the top and bottom borders.
  const std::int32_t x = columnOf(X, g);
  FPDX0 = x - model.MH.ML;
  FPDX1 = model.MH.MR - x;
  FPDY0 = Y - B2Y(model.MH.MT, model.CH);
  FPDY1 = B2Y(model.MH.MB, model.CH) - Y;
}

void RectangleEditor::MOVEM(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g) const {
  // Each edge is set at the pointer offset by its recorded distance, so M moves as a whole; each
  // edge keeps its own clamps, so near S's borders M is squeezed rather than pushed through.
  MOVEEDGEML(X - FPDX0, mh, g);
  MOVEEDGEMR(X + FPDX1, mh, g);
  MOVEEDGEMT(Y - FPDY0, mh, ch);
  MOVEEDGEMB(Y + FPDY1, mh, ch);
}

EditTarget RectangleEditor::dragging() const {
  // ECCONTROL sets at most one flag between resets, so this order matters only when several are
  // set from outside.
  for (EditTarget t : kDragOrder)
    if (flags_[static_cast<std::size_t>(t)]) return t;
  return EditTarget::None;
}

EditStep RectangleEditor::ECCONTROL(std::int32_t X, std::int32_t Y, bool leftButtonDown, TMODEL& model,
                                    const Geometry& g) {
  // The editor works on copies, so the model changes only in the single assignment at the end.
  const TCH LCH = model.CH;
  TMH LMH = model.MH;
  EditStep step;

  const auto move = [&](EditTarget t) {
    if (t == EditTarget::M)
      MOVEM(X, Y, LMH, LCH, g);
    else
      moveTarget(t, X, Y, LMH, LCH, g);
  };

  // With the button up, flags are ignored and the call only hit-tests for the cursor.
  const EditTarget current = leftButtonDown ? dragging() : EditTarget::None;
  if (current != EditTarget::None) {
    move(current);
    step = {cursorFor(current), current};
  } else {
    for (EditTarget t : kHitOrder) {
      if (!hitTestOf(t)(X, Y, LMH, LCH, g)) continue;
      step.cursor = cursorFor(t);
      // M can start a drag only when a fix point is recorded; without one a press on M shows the
      // move cursor but moves nothing.
      const bool fixed = FPDX0 != 0 || FPDX1 != 0 || FPDY0 != 0 || FPDY1 != 0;
      if (leftButtonDown && (t != EditTarget::M || fixed)) {
        flags_[static_cast<std::size_t>(t)] = true;
        move(t);
        step.dragged = t;
      }
      // The first hit in kHitOrder wins, so M, listed last, is reached only where no corner or
      // edge matches.
      break;
    }
  }

  // The sizes are recomputed and the copy written back even when nothing moved.
  recomputeSizes(LMH);
  model.MH = LMH;
  return step;
}

// --- the eraser -------------------------------------------------------------------

std::vector<std::int32_t> RUB(std::int32_t X, std::int32_t Y, std::int32_t PW, int FLG, TMODEL& model,
                              const Geometry& g) {
  const TMH& mh = model.MH;
  const TCH& ch = model.CH;
  const std::int32_t x = columnOf(X, g);
  const std::int32_t b = Y2B(Y, ch);
  // The pointer must lie inside M, borders included; otherwise nothing is erased and the list is
  // empty.
  if (!between(mh.ML, x, mh.MR) || !between(mh.MB, b, mh.MT)) return {};
  // The brush must stay clear of column 0 on the left and below SCRX on the right.
  if (PW > x || std::int64_t{x} + PW >= ch.SCRX) return {};

  // Half the brush width, converted from pixels to bins. Example: PW = 4, DB = 100, GY = 400 give
  // 4 * 0.25 * 0.5 = 0.5, rounded to even 0, so only bin b is touched; GY = 0 also gives 0.
  const std::int64_t reach = g.GY > 0 ? roundEven(PW * static_cast<double>(ch.DB) / g.GY * 0.5) : 0;
  std::vector<std::int32_t> columns;
  for (std::int32_t c = x - PW; c <= x + PW; ++c) {
    // Every column under the brush is returned, including those outside the matrix that are not
    // erased.
    columns.push_back(c);
    if (c < 0 || static_cast<std::size_t>(c) >= model.MA.size()) continue;
    const auto column = model.MA[static_cast<std::size_t>(c)];
    const std::int64_t lo = std::max<std::int64_t>(0, b - reach);
    const std::int64_t hi = std::min<std::int64_t>(static_cast<std::int64_t>(column.size()) - 1, b + reach);
    for (std::int64_t bin = lo; bin <= hi; ++bin) {
      float& v = column[static_cast<std::size_t>(bin)];
      // FLG 0 clears values above THP; any other FLG clears values below it.
      if (FLG == 0 ? v > mh.THP : v < mh.THP) v = 0;
    }
  }
  return columns;
}

}  // namespace stridula
