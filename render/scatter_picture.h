#pragma once
// The picture of a scatter plot (GENSCATTERBMP) and the analysis commands,
// which write such pictures: they are registered here, where they can draw.
#include <QImage>
#include <string>

#include "analytics/distributions.h"

namespace stridula {
class CommandRegistry;
}

namespace stridula::render {

// GENSCATTERBMP as a 610 x 580 picture: the counts of the 256 x 256 cells
// written as numbers (cell (i, j) at pixel (i, 254 - j) of a 276 x 276 plot,
// in the distance palette's colour of count / MAXDIV, denser cells drawn
// last), the plot scaled into (31, 30)-(550, 550) inside a frame with corner
// ticks, a legend of count levels at the right (every second of up to 49
// steps of MAXDIV = max(CMAX / 50, 1), CMAX the largest count but at least
// 50) and the caption "x = NAME: MIN - MAX;   y = NAME: MIN - MAX" (two
// decimals) centred under the frame.
QImage scatterPicture(const ScatterPlot& plot);

// Saves the picture at path (".bmp") and as a PNG beside it (same name,
// ".png"). False when either cannot be written.
bool GENSCATTERBMP(const ScatterPlot& plot, const std::string& path);

// registerAnalysisCommands with GENSCATTERBMP as the painter.
void registerAnalysisPictureCommands(CommandRegistry& registry);

}  // namespace stridula::render
