// The rectangle editor of the terminal editor: moves held inside S and
// around M, the grab order (M corners first), squeezing M against S, the
// drag sequence of the mouse, sizes after every step, and the eraser at the
// border of the model.
#include "terminals/rectangle_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "coords/coords.h"

namespace stridula {
namespace {

// Screen x of model column 0; every column in these tests reaches the editor as column + kGX0
// through X().
constexpr std::int32_t kGX0 = 50;

// Picture of 200 by 100 pixels starting at x = kGX0, so model columns 0..199 fill the picture's
// width.
Geometry editorGeometry() {
  Geometry g;
  g.GX = 200;
  g.GY = 100;
  g.GX0 = kGX0;
  return g;
}

// Bins 10 .. 60 on 100 rows: two pixels per bin, bin b at row (60 - b) * 2.
TCH editorChannel() {
  // BMAX 64 matches the 64 bins each matrix column gets in editorModel(), so bins 0..63 are valid
  // indices even where they lie outside LFB..HFB.
  TCH ch;
  ch.SCRX = 200;
  ch.SCRY = 100;
  ch.HFB = 60;
  ch.LFB = 10;
  ch.DB = 50;
  ch.BMAX = 64;
  return ch;
}

// Maps a model column to the screen x the editor takes, for example column 60 to x 110.
std::int32_t X(std::int32_t column) { return column + kGX0; }
// Inverse of the channel's bin-to-row mapping, for example bin 45 to row 30, bin 25 to row 70, bin
// 60 (HFB) to row 0 and bin 10 (LFB) to row 100.
std::int32_t rowOf(std::int32_t bin) { return (60 - bin) * 2; }

// S: columns 20..180, bins 15..55; M: columns 60..140, bins 25..45. The sizes
// are left at 0 so that a step that forgets to recompute them shows.
TMODEL editorModel() {
  // A fresh model per call, so no case sees the borders another case moved.
  TMODEL m;
  m.CH = editorChannel();
  TMH& mh = m.MH;
  mh.SL = 20, mh.SR = 180, mh.SB = 15, mh.ST = 55;
  mh.ML = 60, mh.MR = 140, mh.MB = 25, mh.MT = 45;
  // 200 matrix columns of 64 zero bins; only the eraser test fills them with values.
  m.MA.assign(200, TSINGLEA(64, 0.0f));
  return m;
}

using Borders = std::array<std::int32_t, 8>;
// The order is SL, SR, ST, SB, ML, MR, MT, MB, which every expected Borders literal below follows;
// the sizes are left out so that border checks and size checks stay apart.
Borders borders(const TMH& mh) { return {mh.SL, mh.SR, mh.ST, mh.SB, mh.ML, mh.MR, mh.MT, mh.MB}; }

// Each size counts the cells strictly between two borders: with ML 60 and MR 140, MW must be 79.
void expectSizesFollowBorders(const TMH& mh) {
  EXPECT_EQ(mh.MW, mh.MR - mh.ML - 1);
  EXPECT_EQ(mh.MH, mh.MT - mh.MB - 1);
  EXPECT_EQ(mh.SW, mh.SR - mh.SL - 1);
  EXPECT_EQ(mh.SH, mh.ST - mh.SB - 1);
}

// Wraps a move that takes a screen x so that it fits Case::move: the column is shifted by kGX0 and
// a fresh geometry is passed.
template <void (*Move)(std::int32_t, TMH&, const Geometry&)>
void atColumn(std::int32_t column, TMH& mh) {
  Move(X(column), mh, editorGeometry());
}
// Same wrapper for moves that take a screen row: the bin becomes its row through rowOf and a fresh
// channel is passed.
template <void (*Move)(std::int32_t, TMH&, const TCH&)>
void atBin(std::int32_t bin, TMH& mh) {
  Move(rowOf(bin), mh, editorChannel());
}

// One move per case on a fresh model, checking that only the named border changes and that M stays
// one cell inside S and S stays one cell outside M.
TEST(RectangleEditor, EdgeMovesKeepMStrictlyInsideS) {
  struct Case {
    const char* what;
    void (*move)(std::int32_t, TMH&);
    std::int32_t at;  // column or bin of the pointer
    // Member pointer to the only border the case may change; the other seven must keep their
    // starting values.
    std::int32_t TMH::*border;
    std::int32_t expected;
  };
  // Worked examples: ML at column 10 lies left of SL 20 and clamps to 21; ML at 140 would meet MR
  // and is refused, so it stays 60; SL at 70 lies inside M and stops at ML - 1 = 59; ST at bin 60
  // (HFB) or above is refused, so it stays 55.
  const Case cases[] = {
      {"ML left of S stops at SL + 1", atColumn<MOVEEDGEML>, 10, &TMH::ML, 21},
      {"ML onto SL", atColumn<MOVEEDGEML>, 20, &TMH::ML, 21},
      {"ML just inside S", atColumn<MOVEEDGEML>, 21, &TMH::ML, 21},
      {"ML to the pointer", atColumn<MOVEEDGEML>, 100, &TMH::ML, 100},
      {"ML onto MR unchanged", atColumn<MOVEEDGEML>, 140, &TMH::ML, 60},
      {"ML beyond MR unchanged", atColumn<MOVEEDGEML>, 150, &TMH::ML, 60},
      {"MR right of S stops at SR - 1", atColumn<MOVEEDGEMR>, 190, &TMH::MR, 179},
      {"MR onto SR", atColumn<MOVEEDGEMR>, 180, &TMH::MR, 179},
      {"MR to the pointer", atColumn<MOVEEDGEMR>, 100, &TMH::MR, 100},
      {"MR onto ML unchanged", atColumn<MOVEEDGEMR>, 60, &TMH::MR, 140},
      {"MR left of ML unchanged", atColumn<MOVEEDGEMR>, 30, &TMH::MR, 140},
      {"MT above S stops at ST - 1", atBin<MOVEEDGEMT>, 58, &TMH::MT, 54},
      {"MT onto ST", atBin<MOVEEDGEMT>, 55, &TMH::MT, 54},
      {"MT to the pointer", atBin<MOVEEDGEMT>, 30, &TMH::MT, 30},
      {"MT onto MB unchanged", atBin<MOVEEDGEMT>, 25, &TMH::MT, 45},
      {"MT below MB unchanged", atBin<MOVEEDGEMT>, 20, &TMH::MT, 45},
      {"MB below S stops at SB + 1", atBin<MOVEEDGEMB>, 10, &TMH::MB, 16},
      {"MB onto SB", atBin<MOVEEDGEMB>, 15, &TMH::MB, 16},
      {"MB to the pointer", atBin<MOVEEDGEMB>, 30, &TMH::MB, 30},
      {"MB onto MT unchanged", atBin<MOVEEDGEMB>, 45, &TMH::MB, 25},
      {"MB above MT unchanged", atBin<MOVEEDGEMB>, 50, &TMH::MB, 25},
      {"SL at column 0 unchanged", atColumn<MOVEEDGESL>, 0, &TMH::SL, 20},
      {"SL left of the picture unchanged", atColumn<MOVEEDGESL>, -3, &TMH::SL, 20},
      {"SL to the pointer", atColumn<MOVEEDGESL>, 5, &TMH::SL, 5},
      {"SL onto ML stops at ML - 1", atColumn<MOVEEDGESL>, 60, &TMH::SL, 59},
      {"SL inside M stops at ML - 1", atColumn<MOVEEDGESL>, 70, &TMH::SL, 59},
      {"SR inside M stops at MR + 1", atColumn<MOVEEDGESR>, 100, &TMH::SR, 141},
      {"SR onto MR", atColumn<MOVEEDGESR>, 140, &TMH::SR, 141},
      {"SR to the pointer", atColumn<MOVEEDGESR>, 195, &TMH::SR, 195},
      {"ST below MT stops at MT + 1", atBin<MOVEEDGEST>, 40, &TMH::ST, 46},
      {"ST onto MT", atBin<MOVEEDGEST>, 45, &TMH::ST, 46},
      {"ST to the pointer", atBin<MOVEEDGEST>, 58, &TMH::ST, 58},
      {"ST at HFB unchanged", atBin<MOVEEDGEST>, 60, &TMH::ST, 55},
      {"ST above HFB unchanged", atBin<MOVEEDGEST>, 62, &TMH::ST, 55},
      {"SB above MB stops at MB - 1", atBin<MOVEEDGESB>, 30, &TMH::SB, 24},
      {"SB onto MB", atBin<MOVEEDGESB>, 25, &TMH::SB, 24},
      {"SB to the pointer", atBin<MOVEEDGESB>, 5, &TMH::SB, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMH mh = editorModel().MH;
    TMH expected = mh;
    // The expected state is the start with just the one border replaced, so any side effect on
    // another border fails the comparison.
    expected.*c.border = c.expected;
    c.move(c.at, mh);
    EXPECT_EQ(borders(mh), borders(expected));
  }
}

// Each corner move must equal its horizontal edge move applied at the column and its vertical edge
// move applied at the bin.
TEST(RectangleEditor, CornerMovesAreTheirTwoEdgeMoves) {
  struct Case {
    const char* what;
    void (*move)(std::int32_t, std::int32_t, TMH&, const TCH&, const Geometry&);
    std::int32_t column, bin;
    Borders expected;  // SL, SR, ST, SB, ML, MR, MT, MB
  };
  // "MLT beyond S": column 10 clamps ML to 21 and bin 58 clamps MT to 54. "MLB past MR and MT":
  // column 150 is beyond MR 140 and bin 50 is above MT 45, so both parts are refused. "SLT into
  // M": SL stops at 59 and ST at MT + 1 = 46.
  const Case cases[] = {
      {"MLT beyond S", MOVECORNERMLT, 10, 58, {20, 180, 55, 15, 21, 140, 54, 25}},
      {"MRT inward", MOVECORNERMRT, 120, 40, {20, 180, 55, 15, 60, 120, 40, 25}},
      {"MRB beyond S", MOVECORNERMRB, 190, 10, {20, 180, 55, 15, 60, 179, 45, 16}},
      {"MLB past MR and MT: nothing", MOVECORNERMLB, 150, 50, {20, 180, 55, 15, 60, 140, 45, 25}},
      {"SLT into M", MOVECORNERSLT, 70, 40, {59, 180, 46, 15, 60, 140, 45, 25}},
      {"SRT outward, top at HFB", MOVECORNERSRT, 190, 60, {20, 190, 55, 15, 60, 140, 45, 25}},
      {"SRB into M", MOVECORNERSRB, 100, 30, {20, 141, 55, 24, 60, 140, 45, 25}},
      {"SLB outward", MOVECORNERSLB, 5, 11, {5, 180, 55, 11, 60, 140, 45, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMH mh = editorModel().MH;
    // Corner moves take screen coordinates directly, so the column is shifted here and the bin is
    // turned into a row.
    c.move(X(c.column), rowOf(c.bin), mh, editorChannel(), editorGeometry());
    EXPECT_EQ(borders(mh), c.expected);
  }
}

// A mouse-down at the point and a move there with the left button: the target
// that starts its drag and the cursor shown.
TEST(RectangleEditor, PointerGrabsTheFirstTargetInHitOrder) {
  struct Case {
    const char* what;
    std::int32_t column, row;
    EditTarget target;
    EditorCursor cursor;
  };
  // The bands are uneven: M's left edge is hit from one column outside (59) to five inside (65),
  // and column 66 is already M's inside. S's left edge is hit from five columns outside (15) to
  // one inside (21). The corner cases put M's corners ahead of S's.
  const Case cases[] = {
      {"M left-top corner", 60, rowOf(45), EditTarget::MLT, EditorCursor::DiagonalDownRight},
      {"M right-bottom corner", 140, rowOf(25), EditTarget::MRB, EditorCursor::DiagonalDownRight},
      {"M left-bottom corner", 62, rowOf(25), EditTarget::MLB, EditorCursor::DiagonalUpRight},
      {"M right-top corner", 138, rowOf(45), EditTarget::MRT, EditorCursor::DiagonalUpRight},
      {"S left-top corner", 20, rowOf(55), EditTarget::SLT, EditorCursor::DiagonalDownRight},
      {"S right-bottom corner", 179, rowOf(15), EditTarget::SRB, EditorCursor::DiagonalDownRight},
      {"S left-bottom corner", 21, rowOf(15), EditTarget::SLB, EditorCursor::DiagonalUpRight},
      {"S right-top corner", 180, rowOf(55), EditTarget::SRT, EditorCursor::DiagonalUpRight},
      {"M left edge, one column outside", 59, 50, EditTarget::ML, EditorCursor::HorizontalSizing},
      {"M left edge, five columns inside", 65, 50, EditTarget::ML, EditorCursor::HorizontalSizing},
      {"six columns inside M is the inside", 66, 50, EditTarget::M, EditorCursor::Move},
      {"M right edge, five columns inside", 135, 50, EditTarget::MR, EditorCursor::HorizontalSizing},
      {"M top edge, one bin's height above", 100, rowOf(45) - 2, EditTarget::MT, EditorCursor::VerticalSizing},
      {"M bottom edge", 100, rowOf(25), EditTarget::MB, EditorCursor::VerticalSizing},
      {"S left edge, five columns outside", 15, 50, EditTarget::SL, EditorCursor::HorizontalSizing},
      {"S left edge, one column inside", 21, 50, EditTarget::SL, EditorCursor::HorizontalSizing},
      {"S right edge", 181, 50, EditTarget::SR, EditorCursor::HorizontalSizing},
      {"S top edge", 100, rowOf(55), EditTarget::ST, EditorCursor::VerticalSizing},
      {"S bottom edge", 100, rowOf(15) - 1, EditTarget::SB, EditorCursor::VerticalSizing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMODEL m = editorModel();
    RectangleEditor ed;
    // The mouse-down stores the pointer's offsets to M's borders; only the button-held ECCONTROL
    // that follows decides and starts the drag.
    ed.SETECFIXPOINTS(X(c.column), c.row, m, editorGeometry());
    const EditStep step = ed.ECCONTROL(X(c.column), c.row, true, m, editorGeometry());
    EXPECT_EQ(step.dragged, c.target);
    // The target stays on the editor after the call, not only in the returned step.
    EXPECT_EQ(ed.dragging(), c.target);
    EXPECT_EQ(step.cursor, c.cursor);
  }
  // Outside every band: no target, normal cursor, nothing moves.
  const std::pair<std::int32_t, std::int32_t> misses[] = {
      {58, 50}, {100, rowOf(45) - 3}, {100, rowOf(55) - 3}, {14, 50}, {187, 50}, {100, rowOf(15) + 1}};
  // Each miss lies one step past a band found above: column 58 against M's left edge at 59, three
  // rows above MT against two, column 14 against 15, and so on.
  for (auto [column, row] : misses) {
    // Column times 1000 plus row gives each miss its own trace number, since rows stay below 1000.
    SCOPED_TRACE(column * 1000 + row);
    TMODEL m = editorModel();
    RectangleEditor ed;
    ed.SETECFIXPOINTS(X(column), row, m, editorGeometry());
    const EditStep step = ed.ECCONTROL(X(column), row, true, m, editorGeometry());
    EXPECT_EQ(step.dragged, EditTarget::None);
    EXPECT_EQ(step.cursor, EditorCursor::Normal);
    // A miss must leave every border where editorModel() puts it.
    EXPECT_EQ(borders(m.MH), borders(editorModel().MH));
  }
}

// Two bins per pixel row: a corner of M and the corner of S one bin and one
// column outside it fall on the same pixel, and the M corner is grabbed.
TEST(RectangleEditor, MCornerWinsWhereSLiesClose) {
  // 200 bins on 100 rows, two bins per pixel row, so ST 152 and MT 151 fall on one row, and so do
  // SB 47 and MB 48.
  TCH ch;
  ch.SCRX = 200, ch.SCRY = 100, ch.HFB = 200, ch.LFB = 0, ch.DB = 200, ch.BMAX = 256;
  const Geometry g = editorGeometry();
  struct Case {
    const char* what;
    std::int32_t row;
    EditTarget target;
    Borders afterDrag;  // SL, SR, ST, SB, ML, MR, MT, MB after a drag to column 40, row 40
  };
  // After the grab, the drag to column 40, row 40 (bin 120) moves only M's corner: ML becomes 40,
  // and MT or MB becomes 120, while S keeps 20, 141, 152, 47 although its corner was grabbable
  // too.
  const Case cases[] = {
      {"left-top", B2Y(151, ch), EditTarget::MLT, {20, 141, 152, 47, 40, 140, 120, 48}},
      {"left-bottom", B2Y(48, ch), EditTarget::MLB, {20, 141, 152, 47, 40, 140, 151, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMODEL m;
    m.CH = ch;
    m.MH.SL = 20, m.MH.SR = 141, m.MH.ST = 152, m.MH.SB = 47;
    m.MH.ML = 21, m.MH.MR = 140, m.MH.MT = 151, m.MH.MB = 48;
    // Both corners are under the pointer.
    ASSERT_EQ(B2Y(m.MH.ST, ch), B2Y(m.MH.MT, ch));
    ASSERT_EQ(B2Y(m.MH.SB, ch), B2Y(m.MH.MB, ch));
    const bool top = c.target == EditTarget::MLT;
    // Both the M and the S corner test hit at the same point, so only the order of hit tests can
    // pick the M corner.
    EXPECT_TRUE((top ? ONCORNERMLT : ONCORNERMLB)(X(21), c.row, m.MH, ch, g));
    EXPECT_TRUE((top ? ONCORNERSLT : ONCORNERSLB)(X(21), c.row, m.MH, ch, g));

    RectangleEditor ed;
    ed.SETECFIXPOINTS(X(21), c.row, m, g);
    EXPECT_EQ(ed.ECCONTROL(X(21), c.row, true, m, g).dragged, c.target);
    ed.ECCONTROL(X(40), 40, true, m, g);
    // Confirms that the 120 in afterDrag is the bin of row 40 in this channel.
    ASSERT_EQ(Y2B(40, ch), 120);
    EXPECT_EQ(borders(m.MH), c.afterDrag);
  }
}

TEST(RectangleEditor, MSqueezedAgainstTheRightOfS) {
  TMODEL m = editorModel();
  const Geometry g = editorGeometry();
  RectangleEditor ed;
  const std::int32_t row = rowOf(35);
  // Pressing at column 100, bin 35 (row 50) stores 100 - 60 = 40 and 140 - 100 = 40 horizontally,
  // and 50 - 30 = 20 and 70 - 50 = 20 vertically.
  ed.SETECFIXPOINTS(X(100), row, m, g);
  EXPECT_EQ(ed.FPDX0, 40);
  EXPECT_EQ(ed.FPDX1, 40);
  EXPECT_EQ(ed.FPDY0, row - rowOf(45));
  EXPECT_EQ(ed.FPDY1, rowOf(25) - row);
  EXPECT_EQ(ed.ECCONTROL(X(100), row, true, m, g).dragged, EditTarget::M);

  struct Step {
    std::int32_t column;
    std::int32_t ml, mr;
  };
  // ML follows the pointer minus 40 while MR, at pointer plus 40, clamps at SR - 1 = 179: at
  // column 150 M shrinks to 110..179. At 130 it returns to 90..170, so a squeeze never lasts past
  // the move that caused it.
  const Step steps[] = {{120, 80, 160}, {139, 99, 179}, {150, 110, 179}, {170, 130, 179}, {130, 90, 170}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.column);
    const EditStep step = ed.ECCONTROL(X(s.column), row, true, m, g);
    EXPECT_EQ(step.dragged, EditTarget::M);
    EXPECT_EQ(step.cursor, EditorCursor::Move);
    EXPECT_EQ(m.MH.ML, s.ml);
    EXPECT_EQ(m.MH.MR, s.mr);
    // The pointer stays on row 50, so the vertical borders must not drift while M is squeezed
    // sideways.
    EXPECT_EQ(m.MH.MT, 45);
    EXPECT_EQ(m.MH.MB, 25);
    expectSizesFollowBorders(m.MH);
  }
}

TEST(RectangleEditor, MouseSequenceDragsOneTargetUntilReset) {
  TMODEL m = editorModel();
  const Geometry g = editorGeometry();
  const Borders start = borders(m.MH);
  RectangleEditor ed;

  // Hovering shows the cursor, moves nothing and leaves the sizes right.
  EditStep step = ed.ECCONTROL(X(140), rowOf(25), false, m, g);
  // Hovering over M's right-bottom corner (column 140, bin 25) with no button still reports that
  // corner's cursor.
  EXPECT_EQ(step.cursor, EditorCursor::DiagonalDownRight);
  EXPECT_EQ(step.dragged, EditTarget::None);
  EXPECT_EQ(borders(m.MH), start);
  expectSizesFollowBorders(m.MH);

  // The left button inside M without a mouse-down on the picture: no move.
  step = ed.ECCONTROL(X(100), rowOf(35), true, m, g);
  // Inside M without SETECFIXPOINTS, only the cursor is reported and nothing is dragged.
  EXPECT_EQ(step.cursor, EditorCursor::Move);
  EXPECT_EQ(step.dragged, EditTarget::None);
  EXPECT_EQ(borders(m.MH), start);

  // Mouse-down on M's left edge, then the drag follows the pointer wherever
  // it goes, over S's top edge and beyond MR, until the flags are reset.
  ed.SETECFIXPOINTS(X(62), rowOf(35), m, g);
  struct Move {
    std::int32_t column, row;
    std::int32_t ml;
  };
  // ML takes the pointer's column whatever the row: column 150 lies beyond MR 140 and is refused,
  // so ML stays at 100 from the step before; column 30 lies inside S again and is taken.
  const Move moves[] = {{62, rowOf(35), 62}, {100, rowOf(55), 100}, {150, rowOf(35), 100}, {30, rowOf(15), 30}};
  for (const Move& mv : moves) {
    SCOPED_TRACE(mv.column);
    step = ed.ECCONTROL(X(mv.column), mv.row, true, m, g);
    EXPECT_EQ(step.dragged, EditTarget::ML);
    EXPECT_EQ(step.cursor, EditorCursor::HorizontalSizing);
    EXPECT_EQ(m.MH.ML, mv.ml);
    EXPECT_EQ(m.MH.ST, 55);
    EXPECT_EQ(m.MH.SB, 15);
    EXPECT_EQ(m.MH.MR, 140);
    expectSizesFollowBorders(m.MH);
  }

  // Button up: the flag stays until RESETEC, but the pointer is hit-tested.
  step = ed.ECCONTROL(X(100), rowOf(55), false, m, g);
  // With the button up, the cursor follows the hit test at the pointer (S's top edge) while
  // dragging() still reports ML.
  EXPECT_EQ(step.cursor, EditorCursor::VerticalSizing);
  EXPECT_EQ(ed.dragging(), EditTarget::ML);

  ed.RESETEC();
  EXPECT_EQ(ed.dragging(), EditTarget::None);
  // ORing the four offsets is zero only if every one of them was cleared.
  EXPECT_EQ(ed.FPDX0 | ed.FPDX1 | ed.FPDY0 | ed.FPDY1, 0);
  const Borders before = borders(m.MH);
  // After the reset, a button press inside M without a mouse-down starts nothing, just as before
  // the first drag.
  step = ed.ECCONTROL(X(100), rowOf(35), true, m, g);
  EXPECT_EQ(step.dragged, EditTarget::None);
  EXPECT_EQ(borders(m.MH), before);

  // A new drag of S's top edge: dropping it onto M puts it at MT + 1.
  step = ed.ECCONTROL(X(100), rowOf(55), true, m, g);
  // Here a press on S's top edge starts its drag with no SETECFIXPOINTS, unlike the press inside M
  // above.
  EXPECT_EQ(step.dragged, EditTarget::ST);
  ed.ECCONTROL(X(100), rowOf(40), true, m, g);
  // Bin 40 lies below MT 45, so ST stops at 46; bin 60 is HFB and is refused, keeping 46; bin 59
  // is taken.
  EXPECT_EQ(m.MH.ST, 46);
  ed.ECCONTROL(X(100), rowOf(60), true, m, g);
  EXPECT_EQ(m.MH.ST, 46);
  ed.ECCONTROL(X(100), rowOf(59), true, m, g);
  EXPECT_EQ(m.MH.ST, 59);
  expectSizesFollowBorders(m.MH);
}

// Columns 0..199; S from column 0 to 199, M from 1 to 198 and bins 25..45.
// The matrix holds 20 (above THP 10), 10 (at THP) and 5 (below) in turn.
TEST(RectangleEditor, EraserStaysInsideTheModel) {
  // Cycles 20, 10, 5 along each column and row, so every swept band holds values above, at and
  // below THP.
  const auto value = [](std::int32_t c, std::int32_t b) {
    return std::array<float, 3>{20.0f, 10.0f, 5.0f}[static_cast<std::size_t>((c + b) % 3)];
  };
  // S covers every column and M reaches one column inside it on each side; THP 10 is the threshold
  // the two modes erase against.
  const auto model = [&] {
    TMODEL m = editorModel();
    m.MH.SL = 0, m.MH.SR = 199, m.MH.ML = 1, m.MH.MR = 198;
    m.MH.THP = 10;
    for (std::int32_t c = 0; c < 200; ++c)
      for (std::int32_t b = 0; b < 64; ++b) m.MA[c][b] = value(c, b);
    return m;
  };
  struct Case {
    const char* what;
    std::int32_t column, bin, PW;
    int mode;
    // Cases where nothing is erased use first 1 and last 0, which gives an empty expected list and
    // an empty sweep.
    std::int32_t first, last;  // columns erased, first > last for none
    std::int32_t reach;        // bins to each side
  };
  // Worked spans: width 1 at column 198 erases 197..199 with no bin reach; width 5 at column 100
  // erases 95..105 over bins 29..31. A span that would pass column 0 or column 199, a pointer at
  // column 0 with width 0, or a bin outside MB..MT erases nothing at all.
  const Case cases[] = {
      {"at the left border, width 1", 1, 35, 1, 0, 0, 2, 0},
      {"width 3 reaching left of column 0", 2, 35, 3, 0, 1, 0, 0},
      {"width 3 at column 3", 3, 35, 3, 0, 0, 6, 1},
      {"at the right border, width 1", 198, 35, 1, 1, 197, 199, 0},
      {"width 3 reaching beyond the last column", 198, 35, 3, 0, 1, 0, 0},
      {"width 5 inside", 100, 30, 5, 1, 95, 105, 1},
      {"left of M", 0, 35, 0, 0, 1, 0, 0},
      {"on M's bottom border", 100, 25, 1, 0, 99, 101, 0},
      {"below M", 100, 24, 1, 0, 1, 0, 0},
      {"above M", 100, 46, 1, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMODEL m = model();
    // The returned list must hold exactly the swept columns in ascending order.
    const std::vector<std::int32_t> columns = RUB(X(c.column), rowOf(c.bin), c.PW, c.mode, m, editorGeometry());
    std::vector<std::int32_t> expectedColumns;
    for (std::int32_t col = c.first; col <= c.last; ++col) expectedColumns.push_back(col);
    EXPECT_EQ(columns, expectedColumns);
    for (std::int32_t col = 0; col < 200; ++col)
      for (std::int32_t b = 0; b < 64; ++b) {
        const float v = value(col, b);
        const bool swept = col >= c.first && col <= c.last && b >= c.bin - c.reach && b <= c.bin + c.reach;
        // Mode 0 clears values above THP (the 20s) and mode 1 clears values below it (the 5s);
        // values equal to THP stay in both modes.
        const bool erased = swept && (c.mode == 0 ? v > 10 : v < 10);
        // ASSERT stops at the first wrong cell instead of reporting all 12800 cells of a broken
        // case.
        ASSERT_EQ(m.MA[col][b], erased ? 0.0f : v) << "column " << col << " bin " << b;
      }
  }
}

}  // namespace
}  // namespace stridula
