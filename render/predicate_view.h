#pragma once
// The predicate editor's picture: a white view of the predicate's window
// with the grids, the predicate drawn over it (render/predicate_drawing.h),
// the scales, the palette bar of the chosen colouring and the navigation
// strips; and the feedback graph of a screen scan of the predicate.
#include <QImage>

#include "core/records.h"
#include "predicate_drawing.h"
#include "predicates/predicate_scanning.h"
#include "state/app_state.h"
#include "view_layers.h"

namespace stridula::render {

// GENBITMAPSH: the 1 x 5 bar of the hierarchy colours; row 4 - a is
// CVC(SETPALETTEH, 200 a + 10), so depth 0 is at the bottom.
QImage GENBITMAPSH();
// GENBITMAPSNOM: the bar of the merge-count colours: with s = 60 div the
// multiplier (below 1 counts as 1) and n = (60 div s) * 15, 1 x n pixels, row
// n - k is CVC(SETPALETTENOM, k s + 10) for k = 1 .. n.
QImage GENBITMAPSNOM(std::int32_t nomColourMultiplier);
// GENPALETTEP: the bar beside the predicate picture: the hierarchy bar with
// view.hierarchy, the merge-count bar with view.compression, otherwise the
// palette of p's first terminal (inverted when its INV is set) or, for a
// predicate without terminals, a white bar as tall as the palette bar of
// `fallback`.
QImage GENPALETTEP(const TPREDICATE& p, const PredicateView& view, const TECP& fallback,
                   std::int32_t nomColourMultiplier);

// DRAWSAP: the feedback of a screen scan of a predicate: a red (200, 0, 0)
// bar of the graph's full height (GX x GGH) at every column where FLCSA
// holds a hit, laid over the GX columns as SA2TEA0 lays a distance vector
// (width 1); nothing elsewhere. False (gbmp unchanged) when FLCSA has one
// entry or none. (Drawn as the similarity 1 - FLCSA, the columns without a
// hit would be near full height and the hits mere notches.)
bool DRAWSAP(QImage& gbmp, const PredicateFeedback& fb, const Geometry& g);

// SHOWPMA's picture of p in ilu: the layers sized for g and cleared, the
// graph `feedback` when it has the graph's size (else the empty graph), the
// grids, DRAWPREDICATE of p at its start ICOO.T1 with state 0, the scales with
// GENPALETTEP's bar, the selection reset and the navigation strips. The
// constituents' ICOO.T1 are set in p.
void composePredicatePicture(LayerSet& ilu, TPREDICATE& p, const PredicateView& view, const QImage& feedback,
                             const TECP& fallbackPalette, const Options& options, const Geometry& g, UI& ui);

}  // namespace stridula::render
