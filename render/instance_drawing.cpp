/*
 * Draws terminal instances into the overlay bitmap and builds the terminal editor's model picture.
 * DRAWTISR filters hits to the view, fetches each terminal once through TerminalCache, and hands
 * it to DRAWTINSTANCE. DRAWTINSTANCE stretches GENTIBMP's point bitmap into the hit's rectangle,
 * then adds the reticule. For the editor, GENTIILU paints the model matrix, then ADDTIBMP and
 * SHOWMLINES, in that order, because ADDTIBMP refreshes the header's point counts. SHOWMLINES then
 * clamps S and M and recomputes MW and MH, which the next GENTIBMP call uses.
 */
#include "instance_drawing.h"

#include <QRect>
#include <QString>
#include <algorithm>
#include <utility>

#include "drawing.h"
#include "files/object_files.h"
#include "overlay_pixels.h"
#include "palette/palette.h"
#include "terminals/terminal_model.h"
#include "util/numformat.h"
#include "view/instances.h"

namespace stridula::render {
namespace {

constexpr QRgb kBlack = 0xFF000000u;

// Alpha is ignored, so any pixel with zero RGB counts as transparent in DRAWTINSTANCE.
bool isBlack(QRgb c) { return (c & 0xFFFFFFu) == 0; }

using overlay::frame;
using overlay::hline;
using overlay::matrixArea;
using overlay::vline;

QRgb optionColour(const Options& options, const char* name) {
  return QColor(QString::fromStdString(options.text(name))).rgb();
}

}  // namespace

PointLists pointListsFrom(const Options& options) {
  return {options.boolValue("CBPPA"), options.boolValue("CBNPA"), options.boolValue("CBYPA")};
}

InstanceSwitches instanceSwitchesFrom(const Options& options, bool highlight, bool projection) {
  InstanceSwitches sw;
  sw.highlight = highlight;
  sw.matrix = projection;
  sw.reticule = options.boolValue("CBRets");
  sw.reticuleColour = optionColour(options, "PFLAColor");
  sw.lists = pointListsFrom(options);
  return sw;
}

TerminalInstanceStyle scanHitStyle(const InstanceSwitches& sw, std::int32_t state) {
  TerminalInstanceStyle s;
  s.highlight = sw.highlight;
  s.matrix = sw.matrix;
  s.reticule = sw.reticule;
  s.state = state;
  s.c1 = qRgb(0, 255, 0);
  s.c2 = qRgb(0, 0, 255);
  s.c3 = qRgb(128, 128, 128);
  s.reticuleColour = sw.reticuleColour;
  s.lists = sw.lists;
  return s;
}

// --- the terminal cache -------------------------------------------------------------

TerminalCache::TerminalCache(Reader reader) : reader_(std::move(reader)) {}

TerminalCache TerminalCache::fromFiles(AppState& st) {
  // The reader keeps a reference to st, so the cache must not outlive it. A failed read yields
  // nullptr.
  return TerminalCache([&st](const std::string& name) -> std::shared_ptr<const TTERMINAL> {
    auto t = std::make_shared<TTERMINAL>();
    if (!READTERMINAL(st, name, "DRAWTISR", *t)) return nullptr;
    return t;
  });
}

void TerminalCache::add(const TTIL& terminals) {
  // A later terminal with the same NAME replaces an earlier one; null entries are skipped.
  for (const auto& t : terminals)
    if (t) terminals_.insert_or_assign(t->NAME, t);
}

void TerminalCache::add(const TTILA& groups) {
  for (const TTIL& group : groups) add(group);
}

const TTERMINAL* TerminalCache::get(const std::string& name) {
  auto it = terminals_.find(name);
  // The reader's result is stored even when it is nullptr, so a missing name is never read again.
  // Without a reader, every unknown name is missing.
  if (it == terminals_.end()) it = terminals_.emplace(name, reader_ ? reader_(name) : nullptr).first;
  return it->second.get();
}

// --- terminals and their instances ------------------------------------------------

QImage GENTIBMP(const TTERMINAL& t, bool highlight, QRgb c1, QRgb c2, QRgb c3, const PointLists& lists, UI& ui) {
  // 64-bit arithmetic keeps MW + 1 from overflowing before the size check.
  const std::int64_t width = std::int64_t{t.MH.MW} + 1;
  const std::int64_t height = t.MH.MH;
  if (width < 1 || height < 1) return {};
  QImage bmp(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  bmp.fill(kBlack);

  const ActivePalette palette = SETPALETTE(t.CH.ECP);
  const double multiplier = ECPMULTIPLIER(t.CH);
  bool neutralOutside = false;
  const auto draw = [&](const TPA& points, QRgb highlightColour, bool neutral) {
    for (const TPF& p : points) {
      const std::int64_t col = std::int64_t{p.X} - 1;
      // MB = 10 and Y = 11 give row 0, the lowest bin.
      const std::int64_t row = std::int64_t{p.Y} - (std::int64_t{t.MH.MB} + 1);
      // Only a neutral point outside the rows is flagged; any point outside the columns is skipped
      // silently.
      if (neutral && (row < 0 || row >= height)) {
        neutralOutside = true;
        continue;
      }
      if (col < 0 || col >= width || row < 0 || row >= height) continue;
      const QRgb c = highlight ? highlightColour : toQRgb(CVB(palette, p.Z * multiplier));
      bmp.setPixel(static_cast<int>(col), static_cast<int>(row), c);
    }
  };
  if (lists.positive) draw(t.PPA, c1, false);
  if (lists.negative) draw(t.NPA, c2, false);
  if (lists.neutral) draw(t.YPA, c3, true);
  // Inversion applies only to palette colours, never to the highlight colours.
  if (!highlight && t.CH.ECP.INV) INVERTBMP(bmp);
  if (neutralOutside) ui.message("y***");
  return bmp;
}

void DRAWTRETICULE(const TXYCOO& coo, QImage& ibmp, const Geometry& g, QRgb colour, std::int32_t state) {
  const QRect clip = matrixArea(ibmp, g);
  // Integer halves: WIDTH 9 puts XM at LEFT + 4.
  const int xm = coo.LEFT + coo.WIDTH / 2;
  const int ym = coo.TOP + coo.HEIGHT / 2;
  hline(ibmp, clip, xm - 11, xm + 11, ym, colour);
  vline(ibmp, clip, xm, ym - 11, ym + 11, colour);
  frame(ibmp, clip, coo.LEFT, coo.TOP, coo.RIGHT - 1, coo.BOTTOM, colour);
  if (state == kMarkedForDeletion) {
    frame(ibmp, clip, coo.LEFT + 1, coo.TOP + 1, coo.RIGHT - 2, coo.BOTTOM - 1, colour);
    frame(ibmp, clip, coo.LEFT + 2, coo.TOP + 2, coo.RIGHT - 3, coo.BOTTOM - 2, colour);
  }
}

void DRAWTTOL(const TXYCOO& coo, QImage& ibmp, const Geometry& g, QRgb colour, double ttol) {
  const QRect clip = matrixArea(ibmp, g);
  // LEFT 0, WIDTH 40 and ttol 0.25 put the ticks at x = 10 and x = 30, each spanning a quarter of
  // HEIGHT about the middle row.
  const double centre = coo.LEFT + coo.WIDTH * 0.5;
  const double yc = coo.TOP + coo.HEIGHT * 0.5;
  const int y1 = static_cast<int>(roundEven(yc - coo.HEIGHT * 0.125));
  const int y2 = static_cast<int>(roundEven(yc + coo.HEIGHT * 0.125));
  for (double x : {centre - coo.WIDTH * ttol, centre + coo.WIDTH * ttol})
    vline(ibmp, clip, static_cast<int>(roundEven(x)), y1, y2 - 1, colour);
}

void DRAWTINSTANCE(const TTINST& inst, const TTERMINAL* terminal, QImage& ibmp, const TCH& ch, const Geometry& g,
                   const TerminalInstanceStyle& style, UI& ui) {
  if (terminal == nullptr) return;
  const TXYCOO coo = ICOO2ILUCOO(inst.ICOO, ch, g, false, 0);
  if (style.matrix) {
    const QImage bmp = GENTIBMP(*terminal, style.highlight, style.c1, style.c2, style.c3, style.lists, ui);
    // The pixels inside the reticule's frame.
    const QRect target(QPoint(coo.LEFT + 1, coo.TOP + 1), QPoint(coo.RIGHT - 2, coo.BOTTOM - 1));
    const QRect visible = target.intersected(matrixArea(ibmp, g));
    if (!bmp.isNull() && target.isValid()) {
      const std::int64_t w = target.width(), h = target.height();
      const std::int64_t bw = bmp.width(), bh = bmp.height();
      for (int y = visible.top(); y <= visible.bottom(); ++y) {
        // Rows are read bottom up. With a target 20 rows high and a bitmap 10 rows high, target
        // rows 0 and 1 take bitmap row 9 and rows 18 and 19 take row 0.
        const auto sy = static_cast<int>(bh - 1 - (y - target.top()) * bh / h);
        for (int x = visible.left(); x <= visible.right(); ++x) {
          // Nearest neighbour by integer scaling: with w = 20 and bw = 10, target columns 0 and 1
          // both read column 0.
          const auto sx = static_cast<int>((x - target.left()) * bw / w);
          const QRgb c = bmp.pixel(sx, sy);
          if (!isBlack(c)) ibmp.setPixel(x, y, c);
        }
      }
    }
  }
  if (style.reticule) DRAWTRETICULE(coo, ibmp, g, style.reticuleColour, style.state);
}

int DRAWTISR(const TISQ& hits, QImage& ibmp, const TCH& ch, const Geometry& g, const InstanceSwitches& sw,
             TerminalCache& terminals, UI& ui) {
  int drawn = 0;
  for (const TTINST& hit : hits) {
    // The view test comes before the lookup, so hits outside the view cause no file reads.
    if (!INCUE(hit.ICOO.T1, hit.ICOO.DT, hit.CCH, hit.WAVE, ch)) continue;
    const TTERMINAL* t = terminals.get(hit.TRMNAME);
    // Hits without a terminal are not counted in the result.
    if (t == nullptr) continue;
    DRAWTINSTANCE(hit, t, ibmp, ch, g, scanHitStyle(sw, hit.PCI.STATE), ui);
    ++drawn;
  }
  return drawn;
}

// --- the terminal editor's picture ------------------------------------------------

void ADDTIBMP(QImage& mbmp, TMODEL& model, bool highlight, const PointLists& lists, UI& ui) {
  TTERMINAL t;
  t.NAME = model.NAME;
  t.CH = model.CH;
  t.MH = model.MH;
  // Deriving the points updates t.MH, and SHOWMLINES later reads it from the model.
  SINGLEAA2TERMINAL(model.MA, t);
  model.MH = t.MH;
  const QImage bmp = GENTIBMP(t, highlight, qRgb(0, 255, 0), qRgb(255, 0, 0), qRgb(128, 128, 128), lists, ui);
  if (bmp.isNull()) return;
  // This offset matches GENTIBMP's row = Y - (MB + 1), so each point lands on its own matrix cell.
  const QPoint at(model.MH.ML + 1, model.MH.MB + 1);
  // The copy is limited to the part that lies inside mbmp.
  const QRect visible = QRect(at, bmp.size()).intersected(mbmp.rect());
  for (int y = visible.top(); y <= visible.bottom(); ++y)
    for (int x = visible.left(); x <= visible.right(); ++x) mbmp.setPixel(x, y, bmp.pixel(x - at.x(), y - at.y()));
}

void SHOWMLINES(QImage& mbmp, TMODEL& model, const Geometry& g) {
  TMH& mh = model.MH;
  // S is clamped first, so M can then be pushed inside it: SL = -3 becomes 0, and ML = 0 then
  // becomes 1.
  mh.SL = std::max(mh.SL, 0);
  mh.SR = std::min(mh.SR, g.GX - 1);
  mh.ST = std::min(mh.ST, model.CH.BMAX - 1);
  mh.SB = std::max(mh.SB, 0);
  if (mh.ML <= mh.SL) mh.ML = mh.SL + 1;
  if (mh.MR >= mh.SR) mh.MR = mh.SR - 1;
  if (mh.MT >= mh.ST) mh.MT = mh.ST - 1;
  if (mh.MB <= mh.SB) mh.MB = mh.SB + 1;
  // The sizes exclude the border lines: ML = 1 and MR = 12 give MW = 10, and GENTIBMP then makes
  // 11 columns.
  mh.MW = mh.MR - mh.ML - 1;
  mh.MH = mh.MT - mh.MB - 1;
  mh.SW = mh.SR - mh.SL - 1;
  mh.SH = mh.ST - mh.SB - 1;

  const QRect clip = mbmp.rect();
  const auto rectangle = [&](int l, int r, int t, int b, QRgb c) {
    hline(mbmp, clip, l, r, t, c);
    hline(mbmp, clip, l, r, b, c);
    // min and max let t and b come in either order; each vertical side is two pixels wide.
    for (int x : {l, l + 1, r - 1, r}) vline(mbmp, clip, x, std::min(t, b), std::max(t, b), c);
  };
  // M is drawn after S, so red covers orange where they touch.
  rectangle(mh.SL, mh.SR, mh.ST, mh.SB, qRgb(255, 155, 0));
  rectangle(mh.ML, mh.MR, mh.MT, mh.MB, qRgb(255, 0, 0));
}

void GENTIILU(QImage& mbmp, TMODEL& model, bool highlight, const PointLists& lists, const Geometry& g, UI& ui) {
  // mbmp is replaced; a null result returns before the model is touched.
  mbmp = SINGLEAA2BMP(model.MA, model.CH);
  if (mbmp.isNull()) return;
  ADDTIBMP(mbmp, model, highlight, lists, ui);
  SHOWMLINES(mbmp, model, g);
}

void composeModelPicture(LayerSet& ilu, TMODEL& model, bool highlight, const QImage& graph, const Options& options,
                         const Geometry& g, UI& ui) {
  // The layer set is rebuilt only when its image size differs from (GX0 + GX) x (GY + GXSH + GGH).
  if (ilu.IMG.size() != QSize(g.GX0 + g.GX, g.GY + g.GXSH + g.GGH)) INITILU(ilu, g);
  GENTIILU(ilu.MBMP, model, highlight, pointListsFrom(options), g, ui);
  // A graph of any other size is ignored, and the strip is cleared instead.
  if (graph.size() == ilu.GBMP.size()) {
    ilu.GBMP = graph;
  } else {
    CLEARGBMP(ilu.GBMP);
  }
  ilu.VPALETTE = GENPALETTE(model.CH.ECP);
  // The layers are combined before PLOTNIMGS draws over the result.
  ILUALL2IBMP(ilu, model.CH, g, viewOptionsFrom(options));
  PLOTNIMGS(ilu, model.CH, g);
}

}  // namespace stridula::render
