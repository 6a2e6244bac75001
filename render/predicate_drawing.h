#pragma once
// Predicates and predicate instances drawn over a visualization: a predicate
// constituent by constituent down its tree, each constituent as a terminal
// instance (render/instance_drawing.h) placed at the predicate's start plus
// its relative time, in colours that show its editing mark, its depth in the
// tree or its merge count; then the predicate's own reticule.
//
// Editing marks (TPCI::STATE) and their colours (points; reticule):
//   1 selected     yellow;                    cyan
//   2 marked       magenta;                   magenta
//   3 missing      red;                       blue
//   4 highlighted  green, blue, red (+, -, o); green
//   5 NAND         blue;                      red
//   other          the terminal's palette;    the "PSLAColor" option
//
// Drawing goes into the overlay bitmap IBMP of a layer set, clipped to its
// matrix area (0, 0)-(GX, GY); putting IBMP on screen is the caller's. Times
// are sample frames. All drawing happens on the GUI thread.
#include <QColor>
#include <QImage>
#include <cstdint>
#include <optional>

#include "core/records.h"
#include "instance_drawing.h"
#include "state/app_state.h"

namespace stridula::render {

// Colours and point lists of every predicate drawing: the options
// "PSLAColor" (reticules of constituents and predicates), "ENomCol" (the
// merge-count colour multiplier; values below 1 count as 1) and the point-list
// switches "CBPPA", "CBNPA", "CBYPA".
struct PredicateColours {
  QRgb reticuleColour = qRgb(255, 0, 255);
  std::int32_t nomColourMultiplier = 1;
  PointLists lists;
};
PredicateColours predicateColoursFrom(const Options& options);

// What the visualization draws of predicate hits: the page's "Highlight"
// (CBCueHL) and "Projection" (CBCueMat) boxes, the option "CBRets"
// (reticules) and the colours.
struct PredicateSwitches {
  bool highlight = false;
  bool matrix = true;
  bool reticule = true;
  PredicateColours colours;
};
PredicateSwitches predicateSwitchesFrom(const Options& options, bool highlight, bool projection);

// How a predicate is drawn (DRAWPREDICATE): point patterns (the predicate
// editor's "Projection"), reticules ("Reticule"), colours by tree depth
// ("Hierarchy") or by merge count ("Compression").
struct PredicateView {
  bool matrix = true;
  bool reticule = true;
  bool hierarchy = false;
  bool compression = false;
};

// One pass of DRAWPKLLEVEL: HL, MATRIX, RETICULE, HLH, HLNOM.
struct ConstituentPass {
  bool highlight = false;
  bool matrix = true;
  bool reticule = true;
  bool hierarchy = false;
  bool compression = false;
};

// DRAWPRETICULE: a cross through the whole rectangle, column
// round(LEFT + WIDTH / 2) over rows TOP .. BOTTOM - 1 and row
// YM = TOP + HEIGHT div 2 over columns LEFT .. RIGHT - 1; with state 4 the two
// frames of a marked terminal hit inside the rectangle (one and two pixels in),
// without the outer one.
void DRAWPRETICULE(const TXYCOO& coo, QImage& ibmp, const Geometry& g, std::int32_t state, QRgb colour);

// DRAWPKLLEVEL: constituent n of p at depth `level` and its sub-tree, the
// constituent's parent placed at t0. The constituent is shown when VISIBLE and,
// when it carries a mark (STATE != 0), only in a highlight pass. Its start is
// set in p: ICOO.T1 := t0 + TRELATIVE (also when it is not shown). A shown
// constituent is drawn with its terminal p.TIL[n] (nothing is drawn of it
// when p has no terminal for it), and with reticules also the time tolerance
// ticks of PH.PTTOL. Its children follow in order at depth
// level + 1, placed at its start, drawn highlighted when it was.
void DRAWPKLLEVEL(QImage& ibmp, const TCH& ch, const Geometry& g, TPREDICATE& p, std::int32_t level, int n,
                  std::int64_t t0, const ConstituentPass& pass, const PredicateColours& colours, UI& ui);

// DRAWPREDICATE: p with its start at t0, in three passes over its roots: the
// unmarked constituents' patterns, then every visible constituent highlighted
// with reticules, then the unmarked constituents' reticules; with
// view.reticule last the predicate's own reticule over its box (at t0, with
// the predicate's state, in the "PSLAColor" colour). The constituents' ICOO.T1
// are set in p (DRAWPKLLEVEL).
void DRAWPREDICATE(QImage& ibmp, const TCH& ch, const Geometry& g, TPREDICATE& p, std::int64_t t0, std::int32_t state,
                   const PredicateView& view, const PredicateColours& colours, UI& ui);

// The model a predicate hit is drawn with, its terminals loaded (CREATETIL):
// the predicate file PRDNAME, or for "virtual.prd" a flat predicate of the
// hit's own constituents (ISQ2PREDICATE, time tolerance 0.1). Its
// constituents are marked by index: 3 where the hit's constituent is missing
// (VMODE 1), then 5 where the model's is NAND, then, with highlight, 4 for
// all. Nothing when the predicate, its recording or a terminal cannot be read
// (after the readers' messages).
std::optional<TPREDICATE> predicateInstanceModel(AppState& st, const TPINST& pi, bool highlight);

// DRAWPINSTANCE: the hit's model drawn at the hit's start ICOO.T1 with the
// hit's STATE, patterns and reticules as switched, neither hierarchy nor
// compression colours. False (nothing drawn) when there is no model.
bool DRAWPINSTANCE(AppState& st, QImage& ibmp, const TCH& ch, const Geometry& g, const TPINST& pi,
                   const PredicateSwitches& sw);

// DRAWPISR: every hit of the list in the view of ch (INCUE of its recording,
// channel and box), in list order. Whether the visualization page is shown is
// the caller's question. Returns the number of hits drawn.
int DRAWPISR(AppState& st, const TPISET& hits, QImage& ibmp, const TCH& ch, const Geometry& g,
             const PredicateSwitches& sw);

}  // namespace stridula::render
