#pragma once
// The layer set of one view (TILU) and its composition: the coloured matrix on
// top, the x scale strip below it and the graph at the bottom, with the y
// scales and the palette bar to the left. All positions are pixels of the
// state's geometry: the displayed picture IMG is GX0 + GX wide and
// GY + GXSH + GGH high; the matrix area starts at x = GX0.
#include <QColor>
#include <QImage>
#include <string>

#include "core/records.h"
#include "state/app_state.h"
#include "view/navigation.h"

namespace stridula::render {

// What the composition reads from the options.
struct ViewOptions {
  bool grid = true;                           // "Show Grids"
  QColor gridColour = QColor(192, 192, 192);  // "Grid Color"
  int xScale = 1;                             // "CBXScale": 0 ms local, 1 ms global, 2/3 samples
  bool reticule = true;                       // "Mouse-Reticule"
};
ViewOptions viewOptionsFrom(const Options& options);

struct LayerSet {
  QImage MBMP;        // one pixel per matrix cell; row 0 (lowest bin) at the top
  QImage IBMP;        // composed: GX x (GY + GXSH + GGH)
  QImage GBMP;        // graph: GX x GGH
  QImage IMG;         // displayed picture with the scales: (GX0 + GX) x (GY + GXSH + GGH)
  QImage PNIX;        // horizontal navigation strip: GX x round(10 * GPPIXSF)
  QImage PNIY;        // vertical navigation strip: round(10 * GPPIXSF) x (GY + 1)
  QImage VPALETTE;    // the palette bar shown beside this view
  ViewSelection sel;  // SX1/SX2 in image x (GX0 .. GX0 + GX), SY1/SY2 rows 0 .. GY-1
  int GTYPE = 1;      // graph: 0 distances, 1 signal levels, 2 oscillogram
};

// The smallest matrix area a window offers: a smaller picture area scrolls.
inline constexpr int kMinPictureX = 200;
inline constexpr int kMinPictureY = 100;

// The geometry of a view shown in an area of width x height pixels: the
// picture IMG with the horizontal navigation strip PNIX above its matrix and
// the vertical one PNIY at its right take the area's size, GX and GY rounded
// down to multiples of 10 (at least kMinPictureX, kMinPictureY). The strips,
// scales and graph keep their sizes from base.
Geometry geometryForArea(const Geometry& base, int width, int height);
// The size of that arrangement for g: (GX0 + GX + PNIY width) x (PNIX height + IMG height).
QSize areaForGeometry(const Geometry& g);

// INITILU: sizes every bitmap for g, then CLEARILU.
void INITILU(LayerSet& ilu, const Geometry& g);
// CLEARILU: white everywhere, the graph with its bottom line, selection reset.
void CLEARILU(LayerSet& ilu, const Geometry& g);
// RESETSELECTION: the whole matrix.
void RESETSELECTION(LayerSet& ilu, const Geometry& g);
// True when the selection covers the whole matrix (it is then not drawn).
bool selectionIsWhole(const LayerSet& ilu, const Geometry& g);
// ILUBMPS2IBMP: matrix rows LFB .. HFB-1 flipped (highest bin on top) and
// stretched by nearest neighbour into (0,0)-(GX,GY); the graph copied below
// the x scale strip.
void ILUBMPS2IBMP(LayerSet& ilu, const TCH& ch, const Geometry& g);
// The grids over the matrix area and the graph of IBMP (nothing when
// !opts.grid): nine lines at tenths of the matrix each way, nine vertical and
// four horizontal lines over the graph.
void drawGrids(LayerSet& ilu, const Geometry& g, const ViewOptions& opts);
// ILUALL2IBMP: ILUBMPS2IBMP plus the grids (when opts.grid), then
// ILUIBMP2SCREEN.
void ILUALL2IBMP(LayerSet& ilu, const TCH& ch, const Geometry& g, const ViewOptions& opts);
// ILUIBMP2SCREEN: IMG = IBMP at x = GX0, the scales and palette bar
// (PLOTSCALES), then the selection (SHOWSELECTION).
void ILUIBMP2SCREEN(LayerSet& ilu, const TCH& ch, const Geometry& g, const ViewOptions& opts);
// SHOWSELECTION: red lines at SX1, SX2 over the matrix height and at SY1, SY2
// over the matrix width; nothing for a whole-matrix selection. Clamps SY2,
// SX2 and SY1 first.
void SHOWSELECTION(LayerSet& ilu, const Geometry& g, QImage& img);
// BORDERCHECK: x inside the matrix area's columns, y inside the picture.
bool BORDERCHECK(int x, int y, const Geometry& g);

// PLOTNIX / PLOTNIY: light blue strips with the visible time range / band in
// blue, at least 3 pixels long.
void PLOTNIX(LayerSet& ilu, const TCH& ch, const Geometry& g);
void PLOTNIY(LayerSet& ilu, const TCH& ch, const Geometry& g);
inline void PLOTNIMGS(LayerSet& ilu, const TCH& ch, const Geometry& g) {
  PLOTNIX(ilu, ch, g);
  PLOTNIY(ilu, ch, g);
}

// SHOWXY: the pointer read-out over a copy of IMG: reticule lines (when
// opts.reticule), the frequency or graph value at y, the time at x and, over
// the matrix, the cell value (from matrix, [column][bin]) with its tick on the
// palette bar. x and y are pixels of IMG.
QImage SHOWXY(const LayerSet& ilu, int x, int y, const TCH& ch, const Geometry& g, const ViewOptions& opts,
              const TSINGLEAA& matrix);

}  // namespace stridula::render
