#pragma once
// The exported picture of a view: the matrix area of the composed bitmap
// stretched to one of the export sizes, framed by a time caption below and a
// frequency caption at the left, with arrows, axis marks, an optional grid and
// an optional mark, and its saving as BMP or PNG.
#include <QColor>
#include <QImage>
#include <string>
#include <vector>

#include "coords/geometry.h"
#include "core/records.h"
#include "state/options.h"

namespace stridula::render {

// What the exported picture reads from the options.
struct PictureOptions {
  bool grid = true;                           // "CBGrid", the view's grid switch
  QColor gridColour = QColor(192, 192, 192);  // "PGridColor"
  std::string mark;                           // "EPictureMark"; empty: no mark
};
// Reads "CBGrid", "PGridColor" and "EPictureMark"; an options table without
// "EPictureMark" gives an empty mark.
PictureOptions pictureOptionsFrom(const Options& options);

// The size index of "CBResolution": 0 "800 x 600", 1 "1024 x 768",
// 2 "1280 x 1024", 3 "1600 x 1200", 4 "Screen size".
int exportSizeIndex(const Options& options);

// GENEBMP: a white (IW + XSH) x (IH + XSH) picture holding the matrix area
// (0,0)-(GX,GY) of composed (the layer set's IBMP) stretched by nearest
// neighbour into the plot (XSH,0)-(XSH + IW,IH); size index 4 (the screen
// size, GX x GY) copies it pixel for pixel. IW x IH by size index: 0 598x500,
// 1 1024x768, 2 1280x1024, 3 1600x1200, 4 GX x GY, 5 750x475, any other
// 1600x1200; XSH is GXSH * 4 / 3 for 0, 1, 4 and 5, GXSH * 4 otherwise. The
// captions use ch.DT, ch.WH.SPS, ch.F1 and ch.F2. captions, when given,
// receives the texts drawn in order: the time caption, the frequency caption
// and the mark when one is drawn.
QImage GENEBMP(const QImage& composed, const TCH& ch, int sizeIndex, const Geometry& g, const PictureOptions& o,
               std::vector<std::string>* captions = nullptr);

// Saves picture as a 24-bit BMP, or as PNG when path (a native path) ends in
// ".png" in any case, replacing the file atomically and creating its folder
// when missing. False when it cannot be written; an existing file is then
// unchanged.
bool savePicture(const QImage& picture, const std::string& path);

}  // namespace stridula::render
