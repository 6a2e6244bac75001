#pragma once
// The scales around a view and their texts.
#include <QImage>
#include <string>
#include <utility>

#include "core/records.h"
#include "state/app_state.h"

namespace stridula::render {

// X2TSTR: (text, unit) of the time at image x (the matrix area starts at GX0)
// in the unit of the "CBXScale" option: 0 ms local, 1 ms global, 2 samples
// local, 3 samples global.
std::pair<std::string, std::string> X2TSTR(int x, const TCH& ch, const Geometry& g, int xScale);
// Y2YSTR: (text, unit) of row y: area 0 the matrix (frequency in Hz, or the
// row label k of a "TEA" view; nothing when DF = 0), area 1 the graph (the
// value Y2E of row y for graph type gtype with its energy unit, "Distance" for
// gtype 0).
std::pair<std::string, std::string> Y2YSTR(int y, int k, int area, int gtype, const TCH& ch, const Geometry& g);

// PLOTSCALES: the x scale strip, the y scales of matrix and graph and the
// palette bar into img (the displayed picture).
void PLOTSCALES(QImage& img, const TCH& ch, const Geometry& g, int gtype, int xScale, const QImage& paletteBar);

// The font of the scale texts (any sans font; 8 point at 96 dpi).
QFont scaleFont();

}  // namespace stridula::render
