#pragma once
// The rectangle editor of the terminal editor: the mouse grabs a corner, an
// edge or the inside of the model rectangle M, or a corner or an edge of the
// environment rectangle S, and drags it; every move keeps M strictly inside S.
// Also the model eraser, which zeroes matrix cells under the pointer.
//
// Coordinates: X and Y are pixels of the editor's picture. X counts from the
// left of the picture including the y-scale strip, so the model column is
// x = X - GX0; Y counts from the top of the matrix area and maps to bins with
// Y2B / B2Y under the model's channel (higher bins are higher on screen, so
// B2Y(MT) < B2Y(MB)). Borders are columns and bins of the model matrix
// (terminals/terminal_model.h).
//
// Nothing here draws or knows a toolkit: the page turns the returned cursor
// kind into a cursor and redraws the model after each step.
#include <array>
#include <cstdint>
#include <vector>

#include "coords/geometry.h"
#include "core/records.h"

namespace stridula {

// --- hit tests ----------------------------------------------------------------
// True when the pointer grabs that edge or corner. Edges of M reach from one
// column outside to five columns inside M, edges of S from one column inside
// to five columns outside S. A horizontal edge is grabbed from the rows at and
// up to h = round(GY / DB) pixels above it (one bin's height). A corner is
// grabbed when both of its edges are.

bool ONM(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);
bool ONEDGEML(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);
bool ONEDGEMR(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);
bool ONEDGEMT(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);
bool ONEDGEMB(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);
bool ONEDGESL(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);
bool ONEDGESR(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);
bool ONEDGEST(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);
bool ONEDGESB(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);
bool ONCORNERMLT(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);
bool ONCORNERMRT(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);
bool ONCORNERMRB(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);
bool ONCORNERMLB(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);
bool ONCORNERSLT(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);
bool ONCORNERSRT(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);
bool ONCORNERSRB(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);
bool ONCORNERSLB(std::int32_t X, std::int32_t Y, const TMH& mh, const TCH& ch, const Geometry& g);

// --- moves --------------------------------------------------------------------
// Each move sets one border to the pointer's column x = X - GX0 or bin
// b = Y2B(Y), held one cell inside (M) or outside (S) the other rectangle:
//   ML: nothing when x >= MR, else max(x, SL + 1)
//   MR: nothing when x <= ML, else min(x, SR - 1)
//   MT: nothing when b <= MB, else min(b, ST - 1)
//   MB: nothing when b >= MT, else max(b, SB + 1)
//   SL: nothing when x <= 0,  else min(x, ML - 1)
//   SR: max(x, MR + 1)
//   ST: nothing when b >= the channel's HFB, else max(b, MT + 1)
//   SB: min(b, MB - 1)
// The sizes MW, MH, SW, SH are left as they were (ECCONTROL recomputes them).

void MOVEEDGEML(std::int32_t X, TMH& mh, const Geometry& g);
void MOVEEDGEMR(std::int32_t X, TMH& mh, const Geometry& g);
void MOVEEDGEMT(std::int32_t Y, TMH& mh, const TCH& ch);
void MOVEEDGEMB(std::int32_t Y, TMH& mh, const TCH& ch);
void MOVEEDGESL(std::int32_t X, TMH& mh, const Geometry& g);
void MOVEEDGESR(std::int32_t X, TMH& mh, const Geometry& g);
void MOVEEDGEST(std::int32_t Y, TMH& mh, const TCH& ch);
void MOVEEDGESB(std::int32_t Y, TMH& mh, const TCH& ch);
// A corner moves its vertical edge first, then its horizontal one.
void MOVECORNERMLT(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g);
void MOVECORNERMRT(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g);
void MOVECORNERMRB(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g);
void MOVECORNERMLB(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g);
void MOVECORNERSLT(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g);
void MOVECORNERSRT(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g);
void MOVECORNERSRB(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g);
void MOVECORNERSLB(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g);

// --- the editor -----------------------------------------------------------------

// What the pointer grabs: the inside of M, a corner or an edge.
enum class EditTarget { None, M, MLT, MRB, MRT, MLB, SLT, SRB, SRT, SLB, ML, MT, MR, MB, SL, ST, SR, SB };

// The cursor the page shows over the picture.
enum class EditorCursor {
  Normal,
  DiagonalDownRight,  // MLT, MRB, SLT, SRB
  DiagonalUpRight,    // MLB, MRT, SLB, SRT
  HorizontalSizing,   // left and right edges
  VerticalSizing,     // top and bottom edges
  Move,               // the inside of M
};

// The cursor kind of a target (Normal for None).
EditorCursor cursorFor(EditTarget target);

// Result of one mouse-move step.
struct EditStep {
  EditorCursor cursor = EditorCursor::Normal;
  EditTarget dragged = EditTarget::None;  // the target being dragged after the step
};

// The drag state of the rectangle editor between a mouse-down and the
// mouse-up: one drag flag per target and the fix points of a move of M.
// Used from the GUI thread only.
class RectangleEditor {
 public:
  // RESETEC: every flag cleared, the fix points zero (mouse-up, a redraw of
  // the model).
  void RESETEC();

  // SETECFIXPOINTS (mouse-down with the left button): the pointer's distances
  // to the four edges of M, FPDX0 = x - ML, FPDX1 = MR - x in columns and
  // FPDY0 = Y - B2Y(MT), FPDY1 = B2Y(MB) - Y in pixels.
  void SETECFIXPOINTS(std::int32_t X, std::int32_t Y, const TMODEL& model, const Geometry& g);

  // ECCONTROL: one mouse-move step over the picture. With the left button down
  // and a drag under way, that drag follows the pointer. Otherwise the first
  // target hit (corners of M, corners of S, edges of M, edges of S, then the
  // inside of M) gives the cursor, and with the left button down it starts a
  // drag and moves at once; the inside of M starts a move only after
  // SETECFIXPOINTS left a fix point other than zero. Afterwards the sizes are
  // recomputed from the borders: MW = MR - ML - 1, MH = MT - MB - 1,
  // SW = SR - SL - 1, SH = ST - SB - 1.
  EditStep ECCONTROL(std::int32_t X, std::int32_t Y, bool leftButtonDown, TMODEL& model, const Geometry& g);

  // MOVEM: M follows the pointer at its fix points (edges ML, MR, MT, MB in
  // this order, each clamped as above), so it keeps its size unless it runs
  // into S.
  void MOVEM(std::int32_t X, std::int32_t Y, TMH& mh, const TCH& ch, const Geometry& g) const;

  // The target whose drag flag is set; None at rest.
  EditTarget dragging() const;

  std::int32_t FPDX0 = 0, FPDX1 = 0, FPDY0 = 0, FPDY1 = 0;

 private:
  static constexpr std::size_t kTargets = static_cast<std::size_t>(EditTarget::SB) + 1;
  std::array<bool, kTargets> flags_{};  // indexed by EditTarget
};

// --- the eraser -------------------------------------------------------------------

// RUB: one eraser stroke at picture position (X, Y) over the model matrix,
// PW columns to each side of x = X - GX0 and round(PW * DB / GY * 0.5) bins to
// each side of b = Y2B(Y) (bins outside the matrix are skipped). Mode 0
// zeroes values above MH.THP (sound), mode 1 (or any other) values below it.
// Nothing unless x lies in [ML, MR], b in [MB, MT], PW <= x and
// x + PW < SCRX. Returns the columns the stroke went over, in increasing
// order (empty when refused), for the page to paint over the rows
// Y - PW .. Y + PW.
std::vector<std::int32_t> RUB(std::int32_t X, std::int32_t Y, std::int32_t PW, int FLG, TMODEL& model,
                              const Geometry& g);

}  // namespace stridula
