#pragma once
// Pixels from numbers: a spectral matrix through its palette, the palette bar,
// the graphs of signal levels, and small bitmap helpers. All bitmaps are
// QImage::Format_RGB32 (24-bit colour). Graph x is a matrix column; graph y
// counts from the top of a graph bitmap GGH pixels high.
#include <QColor>
#include <QImage>

#include "coords/geometry.h"
#include "core/records.h"
#include "palette/palette.h"

namespace stridula::render {

inline QRgb toQRgb(Rgb c) { return qRgb(c.r, c.g, c.b); }

// SINGLEAA2BMP: one pixel per cell, columns x rows of a (row 0, the lowest bin,
// is the top pixel row); black for a value <= 0, else CVB(M * v) with
// M = ECPMULTIPLIER(ch) under ch.ECP; the whole bitmap inverted when
// ch.ECP.INV. An empty matrix gives a null image.
QImage SINGLEAA2BMP(const TSINGLEAA& a, const TCH& ch);

// GENBITMAPS: the 1 x 1024 palette bar, pixel row 1023 - a = CVB(a).
QImage GENBITMAPS(const ActivePalette& p);
// GENPALETTE: the bar of a palette record, inverted when ecp.INV.
QImage GENPALETTE(const TECP& ecp);

// Black or white, whichever contrasts more with the background (by the
// relative luminance of sRGB colours): the caption of a button painted in a
// chosen colour.
QColor captionColourOn(const QColor& background);

// INVERTBMP: every colour c becomes 0xFFFFFF - c.
void INVERTBMP(QImage& bmp);
// CLEARBMP: white; CLEARBMPBLACK: black.
void CLEARBMP(QImage& bmp);
void CLEARBMPBLACK(QImage& bmp);
// CLEARGBMP: white with a one-pixel black line along the bottom row.
void CLEARGBMP(QImage& bmp);
// Pixels x1 .. x2-1 of row y; nothing at all (no clipping) when y is outside
// the bitmap, x1 < 0 or x2 > width.
void SETXLINECOL(int x1, int x2, int y, QRgb colour, QImage& bmp);
// Pixels y1 .. y2-1 of column x; nothing when x is outside, y1 < 0 or y2 > height.
void SETYLINECOL(int x, int y1, int y2, QRgb colour, QImage& bmp);

// TEA2GBMP0: the curve of one slot of a (columns x slots) over the columns
// whose height E2Y(a[k][slot], emax, GGH) is above 0; nothing for fewer than
// two columns or when every column is at 0. h is the graph height GGH.
void TEA2GBMP0(const TSINGLEAA& a, int slot, QColor colour, double emax, int h, QImage& bmp);
// TEA2GBMPP: the same columns as vertical bars from the bottom.
void TEA2GBMPP(const TSINGLEAA& a, int slot, QColor colour, double emax, int h, QImage& bmp);
// TEA2GBMP: CLEARGBMP, then slots s1 red, s2 green, s3 blue.
void TEA2GBMP(const TSINGLEAA& a, int s1, int s2, int s3, double emax, int h, QImage& bmp);
// SA2TEA0: lays a distance vector sa (one value per scanned position) over
// the columns of m in slot `slot`: with o = w div 2, n = columns - w and
// r = n / size(sa), value i goes to column f = round(i * r) + o (skipped when
// f < 1 or f >= n) as the similarity 1 - sa[i] when that exceeds the cell;
// the columns between the previous target and f repeat the column before
// them.
void SA2TEA0(int slot, int w, const TDOUBLEA& sa, TSINGLEAA& m);
// DRAWSA: the distance graph of a scan of the view with one model into gbmp
// (the view's graph strip, GX x GGH): the model's width in view columns
// w = round(MW * modelSDT / ch.SDT); negative-point distances (NSA) red,
// positive-point distances (PSA) green, combined (ISA) blue, full scale 1;
// then the threshold th as a black line at y = round(GGH * th). False (gbmp
// unchanged) when the scan gave fewer than two positions.
bool DRAWSA(QImage& gbmp, const TDOUBLEA& nsa, const TDOUBLEA& psa, const TDOUBLEA& isa, std::int32_t modelMW,
            double modelSDT, double th, const TCH& ch, const Geometry& g);
// TEA2OBMP: the oscillogram of slots 5/6 (green) and 7/8 (blue) about the middle line.
void TEA2OBMP(const TSINGLEAA& a, const TCH& ch, int h, QImage& bmp);

}  // namespace stridula::render
