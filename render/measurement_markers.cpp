/*
 * Draws the markers of one measurement into a layer set's overlay bitmap, clipped to the matrix
 * area. markerSwitchesFrom reads the switch and colour, markerPoint turns a time and a frequency
 * into a pixel, and DRAWMES combines both with the clipped line helpers of overlay_pixels.h.
 */
#include "measurement_markers.h"

#include <QColor>
#include <QString>

#include "analytics/measurement_readout.h"
#include "coords/coords.h"
#include "overlay_pixels.h"

namespace stridula::render {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;

using overlay::frame;
using overlay::hline;
using overlay::matrixArea;
using overlay::vline;

// The clip is already cut to the bitmap's rectangle, so a marker near an edge loses only the
// pixels outside it.
void dot(QImage& bmp, const QRect& clip, QPoint p, QRgb c) {
  if (clip.contains(p)) bmp.setPixel(p, c);
}

}  // namespace

MarkerSwitches markerSwitchesFrom(const Options& options) {
  return {options.boolValue("CBMark"), QColor(QString::fromStdString(options.text("PMark"))).rgb()};
}

QPoint markerPoint(double ms, double hz, const TCH& ch, const Geometry& g) { return {T2XD(ms, ch, g), F2Y(hz, ch, g)}; }

void DRAWMES(const TMES& m, QImage& ibmp, const TCH& ch, const Geometry& g, const MarkerSwitches& sw) {
  if (!sw.shown) return;
  const QRect clip = matrixArea(ibmp, g);
  const QRgb c = sw.colour;
  const bool freq = isFrequencyMode(ch);
  // PEAKE decides whether the pitch row and the extremes exist at all; the peak has its own test
  // below.
  const bool extremes = m.PEAKE > 0;

  if (freq && extremes) {
    const int y = F2Y(m.PITCHFQ, ch, g);
    const int x1 = T2XD(m.LT, ch, g), x2 = T2XD(m.RT, ch, g);
    // Stepping by 2 leaves every other pixel unset: x1 = 10, x2 = 15 sets 10, 12 and 14. When x1 >
    // x2 nothing is drawn.
    for (int x = x1; x <= x2; x += 2) dot(ibmp, clip, {x, y}, c);
  }
  if (m.PEAKT > -1) {
    const QPoint p = markerPoint(m.PEAKT, m.PEAKFQ, ch, g);
    hline(ibmp, clip, p.x() - 11, p.x() + 11, p.y(), c);
    vline(ibmp, clip, p.x(), p.y() - 11, p.y() + 11, c);
    frame(ibmp, clip, p.x() - 2, p.y() - 2, p.x() + 2, p.y() + 2, c);
    // The white centre comes after the cross and frame so that it overwrites their pixel.
    dot(ibmp, clip, p, kWhite);
  }
  if (!extremes) return;
  if (freq) {
    const QPoint top = markerPoint(m.TT, m.TF, ch, g);
    hline(ibmp, clip, top.x() - 5, top.x() + 5, top.y(), c);
    // Image rows grow downwards, so top.y() - 9 .. top.y() is a stroke rising from the point.
    vline(ibmp, clip, top.x(), top.y() - 9, top.y(), c);
    dot(ibmp, clip, top, kWhite);
    const QPoint bottom = markerPoint(m.BT, m.BF, ch, g);
    hline(ibmp, clip, bottom.x() - 5, bottom.x() + 5, bottom.y(), c);
    vline(ibmp, clip, bottom.x(), bottom.y(), bottom.y() + 9, c);
    dot(ibmp, clip, bottom, kWhite);
  }
  const QPoint left = markerPoint(m.LT, m.LF, ch, g);
  hline(ibmp, clip, left.x() - 9, left.x(), left.y(), c);
  vline(ibmp, clip, left.x(), left.y() - 5, left.y() + 5, c);
  dot(ibmp, clip, left, kWhite);
  const QPoint right = markerPoint(m.RT, m.RF, ch, g);
  hline(ibmp, clip, right.x(), right.x() + 9, right.y(), c);
  vline(ibmp, clip, right.x(), right.y() - 5, right.y() + 5, c);
  dot(ibmp, clip, right, kWhite);
}

}  // namespace stridula::render
