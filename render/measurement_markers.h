#pragma once
// The markers of a measurement over a view (DRAWMES): where the peak, the
// pitch row and the extremes of the measured element lie, drawn into the
// overlay bitmap IBMP of a layer set (matrix area (0, 0)-(GX, GY), clipped to
// it) when the option "Show Markers" is ticked, in the colour "Markers".
#include <QImage>

#include "coords/geometry.h"
#include "core/records.h"
#include "state/options.h"

namespace stridula::render {

// The options "CBMark" (draw markers) and "PMark" (their colour).
struct MarkerSwitches {
  bool shown = true;
  QRgb colour = qRgb(0, 255, 255);
};
MarkerSwitches markerSwitchesFrom(const Options& options);

// The pixel of a measured point: x = T2XD(ms), y = F2Y(Hz).
QPoint markerPoint(double ms, double hz, const TCH& ch, const Geometry& g);

// DRAWMES: nothing unless sw.shown. Times go through T2XD, frequencies through
// F2Y; every centre pixel is white.
//  - Frequency views only: the pitch row as a dotted line (every other pixel)
//    from the left to the right point's column.
//  - The peak (when there is one, PEAKT > -1): a cross 11 pixels each way and
//    a 5 x 5 frame around it.
//  - Frequency views only: the top point as an 11-pixel bar with a 9-pixel
//    stroke upwards, the bottom point the same with the stroke downwards.
//  - The left point as a 9-pixel bar to the left, the right point as one to
//    the right, each with an 11-pixel vertical stroke through it.
// The pitch row and the extremes need a qualifying cell: without a positive
// cell (PEAKE = 0) only the peak is drawn.
void DRAWMES(const TMES& mes, QImage& ibmp, const TCH& ch, const Geometry& g, const MarkerSwitches& sw);

}  // namespace stridula::render
