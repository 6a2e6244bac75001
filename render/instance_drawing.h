#pragma once
// Terminal instances drawn over a visualization: each hit as its terminal's
// point pattern stretched into the hit's time-frequency rectangle, with a
// reticule (cross and frame; a hit marked for deletion gets a double frame),
// and the picture of the terminal editor: the model matrix with its point
// pattern and the rectangles S and M.
//
// Bitmaps are QImage::Format_RGB32. Instances are drawn into the overlay
// bitmap IBMP of a layer set (render/view_layers.h), whose matrix area is
// (0, 0)-(GX, GY) with the top row the highest frequency; drawing is clipped
// to that area, and putting IBMP on screen (ILUIBMP2SCREEN) is the caller's.
// The model picture is drawn into MBMP, one pixel per cell of the model
// matrix, row 0 the lowest bin.
//
// All drawing happens on the GUI thread.
#include <QColor>
#include <QImage>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/records.h"
#include "state/app_state.h"
#include "view_layers.h"

namespace stridula::render {

// Which point lists of a terminal are drawn: options "CBPPA" ("Shape", the
// positive points), "CBNPA" ("Contour", the negative points) and "CBYPA" (the
// neutral points).
struct PointLists {
  bool positive = true;
  bool negative = true;
  bool neutral = true;
};
PointLists pointListsFrom(const Options& options);

// What the visualization draws of its hits: the page's "Highlight" (CBCueHL)
// and "Projection" (CBCueMat) boxes and the options "CBRets" (reticules) and
// "PFLAColor" (their colour).
struct InstanceSwitches {
  bool highlight = false;
  bool matrix = true;
  bool reticule = true;
  QRgb reticuleColour = qRgb(255, 0, 0);
  PointLists lists;
};
InstanceSwitches instanceSwitchesFrom(const Options& options, bool highlight, bool projection);

// The arguments of one terminal instance: HL, MATRIX, RETICULE, STATE (4 adds
// the double frame), the highlight colours C1 (positive), C2 (negative), C3
// (neutral) and the reticule colour RETCOL.
struct TerminalInstanceStyle {
  bool highlight = false;
  bool matrix = true;
  bool reticule = true;
  std::int32_t state = 0;
  QRgb c1 = qRgb(0, 255, 0);
  QRgb c2 = qRgb(0, 0, 255);
  QRgb c3 = qRgb(128, 128, 128);
  QRgb reticuleColour = qRgb(255, 0, 0);
  PointLists lists;
};

// The style of a scan hit on the visualization (DRAWTISR): the switches, the
// hit's mark and the colours (0,255,0), (0,0,255), (128,128,128).
TerminalInstanceStyle scanHitStyle(const InstanceSwitches& sw, std::int32_t state);

// Terminals by name for drawing, each looked up at most once: terminals
// already in memory (the groups of a running scan) first, else the reader.
// A name the reader cannot supply is remembered as missing.
class TerminalCache {
 public:
  // Returns the terminal of a name relative to the Terminals folder, or
  // nullptr when it cannot be read.
  using Reader = std::function<std::shared_ptr<const TTERMINAL>(const std::string& name)>;
  explicit TerminalCache(Reader reader);
  // Reads from the project's Terminals folder (READTERMINAL); a missing or
  // unreadable file gives nullptr.
  static TerminalCache fromFiles(AppState& st);

  // Terminals held in memory, found by their NAME before any file is read.
  void add(const TTIL& terminals);
  void add(const TTILA& groups);
  // nullptr when the terminal cannot be had.
  const TTERMINAL* get(const std::string& name);

 private:
  Reader reader_;
  std::map<std::string, std::shared_ptr<const TTERMINAL>> terminals_;
};

// GENTIBMP: the terminal's points as a bitmap of MW + 1 columns by MH rows,
// the point (X, Y, Z) at column X - 1 and row Y - (MB + 1), so row 0 is the
// lowest bin. With highlight the bitmap is black with positive points in c1,
// negative in c2 and neutral in c3; otherwise black with each point in the
// palette colour CVB(Z * ECPMULTIPLIER) of the terminal's channel, the whole
// bitmap inverted afterwards when its palette is. Only the lists switched on
// are drawn. Points outside the bitmap are skipped; neutral ones are reported
// with "y***" (once per bitmap). A null image when MW + 1 or MH is below 1.
QImage GENTIBMP(const TTERMINAL& t, bool highlight, QRgb c1, QRgb c2, QRgb c3, const PointLists& lists, UI& ui);

// DRAWTRETICULE: a cross at XM = LEFT + WIDTH div 2, YM = TOP + HEIGHT div 2
// (columns XM - 11 .. XM + 11 of row YM, rows YM - 11 .. YM + 11 of column XM)
// and the frame of columns LEFT .. RIGHT - 1 and rows TOP .. BOTTOM; with state
// 4 two more frames inside it, each one pixel further in.
void DRAWTRETICULE(const TXYCOO& coo, QImage& ibmp, const Geometry& g, QRgb colour, std::int32_t state);

// DRAWTTOL: the time-tolerance ticks, two vertical lines at
// round(centre -/+ WIDTH * ttol) with centre = LEFT + WIDTH / 2, over rows
// round(YC - HEIGHT / 8) .. round(YC + HEIGHT / 8) - 1, YC = TOP + HEIGHT / 2.
void DRAWTTOL(const TXYCOO& coo, QImage& ibmp, const Geometry& g, QRgb colour, double ttol);

// DRAWTINSTANCE: one terminal instance in the rectangle ICOO2ILUCOO of its box.
// Nothing at all when terminal is nullptr (its file could not be read). With
// style.matrix the terminal's bitmap (GENTIBMP) is stretched upside down
// (nearest neighbour, the lowest bin at the bottom) over the pixels inside the
// reticule's frame, black left transparent; with style.reticule
// DRAWTRETICULE follows.
void DRAWTINSTANCE(const TTINST& inst, const TTERMINAL* terminal, QImage& ibmp, const TCH& ch, const Geometry& g,
                   const TerminalInstanceStyle& style, UI& ui);

// DRAWTISR: every hit of the list in the view of ch (INCUE), in list order,
// in the style of scanHitStyle with the hit's PCI.STATE; terminals come from
// the cache, and a hit whose terminal cannot be had is left out. Returns the
// number of hits drawn.
int DRAWTISR(const TISQ& hits, QImage& ibmp, const TCH& ch, const Geometry& g, const InstanceSwitches& sw,
             TerminalCache& terminals, UI& ui);

// --- the terminal editor's picture ------------------------------------------------

// ADDTIBMP: derives the model's points from its matrix (SINGLEAA2TERMINAL),
// copies the header with the new point counts back into the model, and
// draws the points (GENTIBMP; with highlight in (0,255,0), (255,0,0),
// (128,128,128)) over mbmp with the bitmap's first pixel at column ML + 1,
// row MB + 1. The bitmap is copied as it is, black included, so inside M only
// the points show.
void ADDTIBMP(QImage& mbmp, TMODEL& model, bool highlight, const PointLists& lists, UI& ui);

// SHOWMLINES: first holds the rectangles inside the picture and each other
// (SL >= 0, SR <= GX - 1, ST <= BMAX - 1, SB >= 0, then ML > SL, MR < SR,
// MT < ST, MB > SB, each set one inside S when it is not) and recomputes the
// sizes MW, MH, SW, SH; then draws S in orange (255,155,0) and M in red
// (255,0,0): rows ST and SB (MT, MB) from the left to the right column, the
// vertical sides two pixels wide (columns SL, SL + 1, SR - 1, SR; the same for
// M). Pixels outside mbmp are skipped.
void SHOWMLINES(QImage& mbmp, TMODEL& model, const Geometry& g);

// GENTIILU: the model picture: mbmp := the model matrix through its palette
// (SINGLEAA2BMP), then ADDTIBMP with the editor's "Highlight" box and
// SHOWMLINES. A model without a matrix gives a null image (and changes
// nothing).
void GENTIILU(QImage& mbmp, TMODEL& model, bool highlight, const PointLists& lists, const Geometry& g, UI& ui);

// The terminal editor's whole picture of a model in ilu (sized for g first
// when it is not): GENTIILU, the graph strip (graph when it has the strip's
// size, else cleared), the palette bar, scales and navigation strips.
void composeModelPicture(LayerSet& ilu, TMODEL& model, bool highlight, const QImage& graph, const Options& options,
                         const Geometry& g, UI& ui);

}  // namespace stridula::render
