/*
 * Draws predicates and their hits into the overlay bitmap. DRAWPISR keeps the hits that lie in the
 * shown channel; DRAWPINSTANCE builds a model for each through predicateInstanceModel, which reads
 * the named predicate or builds one from a virtual hit's constituents and then sets constituent
 * states. DRAWPREDICATE walks the constituent tree from its roots in three passes, and each
 * DRAWPKLLEVEL call draws one constituent with DRAWTINSTANCE and recurses into its children with
 * the accumulated start time. The walk writes each constituent's start into its ICOO.T1, so the
 * model is changed while it is drawn.
 */
#include "predicate_drawing.h"

#include <QRect>
#include <QString>
#include <algorithm>
#include <charconv>
#include <string>

#include "drawing.h"
#include "files/object_files.h"
#include "overlay_pixels.h"
#include "palette/palette.h"
#include "predicates/predicate_conversions.h"
#include "predicates/predicate_structure.h"
#include "util/numformat.h"
#include "view/instances.h"

namespace stridula::render {
namespace {

// Values of PCI.STATE: kMissing, kNand and kHighlighted are set by predicateInstanceModel, while
// all five choose colours in coloursOf.
constexpr std::int32_t kSelected = 1;
constexpr std::int32_t kMarked = 2;
constexpr std::int32_t kMissing = 3;
constexpr std::int32_t kHighlighted = 4;
constexpr std::int32_t kNand = 5;
// VMODE of a hit's constituent that was not found.
constexpr std::int32_t kMissingConstituent = 1;

using overlay::frame;
using overlay::hline;
using overlay::matrixArea;
using overlay::vline;

QRgb opaque(Rgb c) { return toQRgb(c); }
// The colour 0xFFFFFF - c.
QRgb complement(Rgb c) { return qRgb(255 - c.r, 255 - c.g, 255 - c.b); }

// The style of one shown constituent before its start and state are known:
// highlight flag, point colours and reticule colour.
struct ConstituentColours {
  bool highlight = false;
  QRgb c1 = qRgb(0, 0, 0), c2 = qRgb(0, 0, 0), c3 = qRgb(0, 0, 0);
  QRgb reticule = qRgb(0, 0, 0);
};

// Hierarchy colouring wins over compression colouring, which wins over the state; an unknown state
// keeps black points and the pass's own highlight flag. Example: STATE 4 gives green points with
// c2 blue and c3 red.
ConstituentColours coloursOf(const TTINST& k, std::int32_t level, const ConstituentPass& pass,
                             const PredicateColours& colours) {
  ConstituentColours s;
  s.highlight = pass.highlight;
  s.reticule = colours.reticuleColour;
  const auto all = [&s](QRgb points, QRgb reticule) {
    s.highlight = true;
    s.c1 = s.c2 = s.c3 = points;
    s.reticule = reticule;
  };
  if (pass.hierarchy) {
    const Rgb c = CVLEVELH(level);
    all(opaque(c), complement(c));
  } else if (pass.compression) {
    const Rgb c = CVLEVELNOM(k.PCI.NOM, colours.nomColourMultiplier);
    all(opaque(c), complement(c));
  } else {
    switch (k.PCI.STATE) {
      case kSelected:
        all(qRgb(255, 255, 0), qRgb(0, 255, 255));
        break;
      case kMarked:
        all(qRgb(255, 0, 255), qRgb(255, 0, 255));
        break;
      case kMissing:
        all(qRgb(255, 0, 0), qRgb(0, 0, 255));
        break;
      case kHighlighted:
        all(qRgb(0, 255, 0), qRgb(0, 255, 0));
        s.c2 = qRgb(0, 0, 255);
        s.c3 = qRgb(255, 0, 0);
        break;
      case kNand:
        all(qRgb(0, 0, 255), qRgb(255, 0, 0));
        break;
      default:
        break;
    }
  }
  return s;
}

// from_chars reads a leading number without spaces, so "12x" gives 12; text with no number, or one
// out of the int32 range, gives the fallback.
std::int32_t intOption(const Options& options, const char* name, std::int32_t fallback) {
  const std::string& text = options.text(name);
  std::int32_t v = fallback;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() ? v : fallback;
}

}  // namespace

PredicateColours predicateColoursFrom(const Options& options) {
  PredicateColours c;
  c.reticuleColour = QColor(QString::fromStdString(options.text("PSLAColor"))).rgb();
  // At least 1, so "0" or "-3" become 1.
  c.nomColourMultiplier = std::max(1, intOption(options, "ENomCol", 1));
  c.lists = pointListsFrom(options);
  return c;
}

PredicateSwitches predicateSwitchesFrom(const Options& options, bool highlight, bool projection) {
  PredicateSwitches sw;
  sw.highlight = highlight;
  sw.matrix = projection;
  sw.reticule = options.boolValue("CBRets");
  sw.colours = predicateColoursFrom(options);
  return sw;
}

void DRAWPRETICULE(const TXYCOO& coo, QImage& ibmp, const Geometry& g, std::int32_t state, QRgb colour) {
  const QRect clip = matrixArea(ibmp, g);
  // Example: LEFT 10 and WIDTH 5 give 12.5, rounded to even 12; TOP 20 and HEIGHT 7 give ym 23.
  const int xm = static_cast<int>(roundEven(coo.LEFT + coo.WIDTH * 0.5));
  const int ym = coo.TOP + coo.HEIGHT / 2;
  vline(ibmp, clip, xm, coo.TOP, coo.BOTTOM - 1, colour);
  hline(ibmp, clip, coo.LEFT, coo.RIGHT - 1, ym, colour);
  // A predicate marked for deletion gets two nested frames inside its cross.
  if (state == kMarkedForDeletion) {
    frame(ibmp, clip, coo.LEFT + 1, coo.TOP + 1, coo.RIGHT - 2, coo.BOTTOM - 1, colour);
    frame(ibmp, clip, coo.LEFT + 2, coo.TOP + 2, coo.RIGHT - 3, coo.BOTTOM - 2, colour);
  }
}

void DRAWPKLLEVEL(QImage& ibmp, const TCH& ch, const Geometry& g, TPREDICATE& p, std::int32_t level, int n,
                  std::int64_t t0, const ConstituentPass& pass, const PredicateColours& colours, UI& ui) {
  // An out-of-range child index is skipped rather than indexing past PISQ.
  if (n < 0 || static_cast<std::size_t>(n) >= p.PISQ.size()) return;
  // A path from a root is never longer than the constituents; a longer one
  // runs through a repeated ID.
  if (static_cast<std::size_t>(level) >= p.PISQ.size()) return;
  TTINST& k = p.PISQ[static_cast<std::size_t>(n)];
  const std::int64_t start = t0 + k.PCI.TRELATIVE;
  // The start is stored back into the constituent, truncated to 32 bits.
  k.ICOO.T1 = static_cast<std::int32_t>(start);

  bool highlight = pass.highlight;
  // Constituents carrying a state are drawn only in the highlight pass; those with state 0 are
  // drawn in every pass.
  const bool shown = k.PCI.VISIBLE && (k.PCI.STATE == 0 || pass.highlight);
  if (shown) {
    const ConstituentColours c = coloursOf(k, level, pass, colours);
    // Once a constituent is coloured, its highlight flag passes down to all its children.
    highlight = c.highlight;
    TerminalInstanceStyle style;
    style.highlight = highlight;
    style.matrix = pass.matrix;
    style.reticule = pass.reticule;
    style.state = 0;
    style.c1 = c.c1;
    style.c2 = c.c2;
    style.c3 = c.c3;
    style.reticuleColour = c.reticule;
    style.lists = colours.lists;
    const TTERMINAL* terminal =
        static_cast<std::size_t>(n) < p.TIL.size() ? p.TIL[static_cast<std::size_t>(n)].get() : nullptr;
    DRAWTINSTANCE(k, terminal, ibmp, ch, g, style, ui);
    if (pass.reticule && terminal != nullptr)
      DRAWTTOL(ICOO2ILUCOO(k.ICOO, ch, g, false, 0), ibmp, g, c.reticule, p.PH.PTTOL);
  }

  const std::string id = k.PCI.ID.str();
  if (id.empty()) return;  // an empty ID would name the roots
  ConstituentPass below = pass;
  below.highlight = highlight;
  // The children start from this constituent's start: with t0 1000, TRELATIVE 50 here and 20 on a
  // child, the child starts at 1070.
  for (const std::int32_t child : CHILDSBYID(id, p))
    DRAWPKLLEVEL(ibmp, ch, g, p, level + 1, child, start, below, colours, ui);
}

void DRAWPREDICATE(QImage& ibmp, const TCH& ch, const Geometry& g, TPREDICATE& p, std::int64_t t0, std::int32_t state,
                   const PredicateView& view, const PredicateColours& colours, UI& ui) {
  // Roots are the constituents whose parent ID is empty.
  const TLONGINTA roots = CHILDSBYID("", p);
  // The passes run in order and later ones draw over earlier ones: plain constituents with
  // hierarchy or compression colours, then the highlight pass with reticules, then reticules alone
  // outside the matrix view.
  const ConstituentPass passes[] = {
      {false, view.matrix, false, view.hierarchy, view.compression},
      {true, view.matrix, view.reticule, false, false},
      {false, false, view.reticule, false, false},
  };
  for (const ConstituentPass& pass : passes)
    for (const std::int32_t root : roots) DRAWPKLLEVEL(ibmp, ch, g, p, 0, root, t0, pass, colours, ui);
  // The predicate's own reticule comes last, above all its constituents.
  if (view.reticule) DRAWPRETICULE(ICOO2ILUCOO(p.ICOO, ch, g, true, t0), ibmp, g, state, colours.reticuleColour);
}

std::optional<TPREDICATE> predicateInstanceModel(AppState& st, const TPINST& pi, bool highlight) {
  TPREDICATE model;
  // A virtual hit names no stored predicate, so a model is built from its constituents with a time
  // tolerance of 0.1.
  if (pi.PRDNAME == kVirtualPredicate) {
    TMFS mfs;
    mfs.TTOL = 0.1;
    model = ISQ2PREDICATE(st, pi.PISQ, mfs);
    if (BADP(model)) return std::nullopt;
  } else if (!READPREDICATE(st, pi.PRDNAME, model)) {
    return std::nullopt;
  }
  if (!CREATETIL(st, model)) return std::nullopt;
  for (std::size_t i = 0; i < model.PISQ.size(); ++i) {
    TPCI& pci = model.PISQ[i].PCI;
    // Later rules override earlier ones: missing, then NAND, then highlighting, which sets every
    // constituent.
    if (i < pi.PISQ.size() && pi.PISQ[i].PCI.VMODE == kMissingConstituent) pci.STATE = kMissing;
    if (pci.OP == 'N') pci.STATE = kNand;
    if (highlight) pci.STATE = kHighlighted;
  }
  return model;
}

bool DRAWPINSTANCE(AppState& st, QImage& ibmp, const TCH& ch, const Geometry& g, const TPINST& pi,
                   const PredicateSwitches& sw) {
  std::optional<TPREDICATE> model = predicateInstanceModel(st, pi, sw.highlight);
  if (!model) return false;
  PredicateView view;
  view.matrix = sw.matrix;
  view.reticule = sw.reticule;
  // The hit's T1 is the time the root constituents start from.
  DRAWPREDICATE(ibmp, ch, g, *model, pi.ICOO.T1, pi.STATE, view, sw.colours, st.ui());
  return true;
}

int DRAWPISR(AppState& st, const TPISET& hits, QImage& ibmp, const TCH& ch, const Geometry& g,
             const PredicateSwitches& sw) {
  int drawn = 0;
  for (const TPINST& pi : hits) {
    // Only hits whose extent lies in the channel ch are drawn; the count includes only those whose
    // model could be built.
    if (!INCUE(pi.ICOO.T1, pi.ICOO.DT, pi.CCH, pi.WAVE, ch)) continue;
    if (DRAWPINSTANCE(st, ibmp, ch, g, pi, sw)) ++drawn;
  }
  return drawn;
}

}  // namespace stridula::render
