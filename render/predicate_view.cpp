/*
 * Builds the predicate editor's picture and its scan feedback: palette bars for the three
 * colourings, the feedback bars, and a composition that runs the view layers with the predicate
 * drawn between the grids and the scales.
 */
#include "predicate_view.h"

#include "drawing.h"
#include "palette/palette.h"

namespace stridula::render {

QImage GENBITMAPSH() {
  const ActivePalette p = SETPALETTEH();
  QImage bar(1, 5, QImage::Format_RGB32);
  for (int a = 0; a <= 4; ++a) bar.setPixel(0, 4 - a, toQRgb(CVC(p, 200.0 * a + 10)));
  return bar;
}

QImage GENBITMAPSNOM(std::int32_t nomColourMultiplier) {
  // With a multiplier of 4, s = 15 and n = 60, so the top row is CVC 910; above 60, s = 0 and the
  // guard gives 900 rows, all at CVC 10.
  const std::int32_t s = 60 / std::max(1, nomColourMultiplier);
  const int n = (60 / std::max(1, s)) * 15;
  const ActivePalette p = SETPALETTENOM();
  QImage bar(1, n, QImage::Format_RGB32);
  for (int k = 1; k <= n; ++k) bar.setPixel(0, n - k, toQRgb(CVC(p, static_cast<double>(k) * s + 10)));
  return bar;
}

QImage GENPALETTEP(const TPREDICATE& p, const PredicateView& view, const TECP& fallback,
                   std::int32_t nomColourMultiplier) {
  // Hierarchy is tested first, so it wins when both colourings are switched on.
  if (view.hierarchy) return GENBITMAPSH();
  if (view.compression) return GENBITMAPSNOM(nomColourMultiplier);
  // Only the first terminal's palette is used, and only when its pointer is set.
  if (!p.TIL.empty() && p.TIL.front()) return GENPALETTE(p.TIL.front()->CH.ECP);
  QImage bar = GENPALETTE(fallback);
  CLEARBMP(bar);
  return bar;
}

bool DRAWSAP(QImage& gbmp, const PredicateFeedback& fb, const Geometry& g) {
  if (fb.FLCSA.size() < 2 || g.GX < 1) return false;
  // a column where a terminal of the predicate was found is a distance of 0
  // (a full bar), every other column a distance of 1 (none)
  const auto foundAt = [](const TDOUBLEA& v) {
    TDOUBLEA d(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) d[i] = v[i] > 0 ? 0.0 : 1.0;
    return d;
  };
  TSINGLEAA m(static_cast<std::size_t>(g.GX), TSINGLEA(3, 0.0f));
  SA2TEA0(0, 1, foundAt(fb.FLCSA), m);
  SA2TEA0(1, 1, foundAt(fb.SLCSA), m);
  // Cleared first so no earlier feedback stays under the new bars.
  CLEARGBMP(gbmp);
  TEA2GBMPP(m, 0, QColor(200, 0, 0), 1.0, g.GGH, gbmp);
  return true;
}

void composePredicatePicture(LayerSet& ilu, TPREDICATE& p, const PredicateView& view, const QImage& feedback,
                             const TECP& fallbackPalette, const Options& options, const Geometry& g, UI& ui) {
  INITILU(ilu, g);
  // This must come before ILUBMPS2IBMP, which copies GBMP into IBMP; a feedback of another size
  // leaves the graph as INITILU cleared it.
  if (feedback.size() == ilu.GBMP.size()) ilu.GBMP = feedback;
  const ViewOptions opts = viewOptionsFrom(options);
  ILUBMPS2IBMP(ilu, p.CH, g);
  drawGrids(ilu, g, opts);
  const PredicateColours colours = predicateColoursFrom(options);
  // Drawn after the grids so the predicate lies over them.
  DRAWPREDICATE(ilu.IBMP, p.CH, g, p, p.ICOO.T1, 0, view, colours, ui);
  // Set before ILUIBMP2SCREEN, whose PLOTSCALES draws ilu.VPALETTE as the bar.
  ilu.VPALETTE = GENPALETTEP(p, view, fallbackPalette, colours.nomColourMultiplier);
  ILUIBMP2SCREEN(ilu, p.CH, g, opts);
  PLOTNIMGS(ilu, p.CH, g);
}

}  // namespace stridula::render
