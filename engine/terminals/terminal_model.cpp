/*
 * Turns a terminal's matrix into three point lists and back, fills a new header with defaults,
 * fits a stored model to a picture of another size, and reads and writes header fields as text.
 * SINGLEAA2TERMINAL sorts the interior cells of M by THP and THN. To decide which quiet cells lie
 * near sound, it builds a summed-area table (SoundWindows) the first time a quiet cell is reached.
 * MODEL2TERMINAL and TERMINAL2MODEL wrap that rule for the editable form, and TERMINAL2SINGLEAA
 * gives the compact form used for merging. CONVERTMODEL rewrites the matrix and the rectangle
 * positions in the header together, so the two stay consistent. Profile fields are set by name
 * through tables of member pointers that check each value first.
 */
#include "terminals/terminal_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "coords/coords.h"
#include "core/record_layout.h"
#include "ui/ui.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "view/analysis_parameters.h"

namespace stridula {

namespace {

std::int64_t columnsOf(const TSINGLEAA& a) { return static_cast<std::int64_t>(a.size()); }

// Columns may differ in length, so the bin bound is checked against column x itself; x is tested
// first, so a[x] is read only when it exists.
bool inside(const TSINGLEAA& a, std::int64_t x, std::int64_t y) {
  return x >= 0 && x < columnsOf(a) && y >= 0 && y < static_cast<std::int64_t>(a[x].size());
}

// Local maximum along x: both neighbouring columns exist and neither exceeds v.
bool xMaximum(const TSINGLEAA& a, std::int64_t x, std::int64_t y, float v) {
  // A cell in the first or last column is never an x-maximum, because one neighbour is missing; a
  // neighbour equal to v still allows it.
  if (!inside(a, x - 1, y) || !inside(a, x + 1, y)) return false;
  return a[x - 1][y] <= v && a[x + 1][y] <= v;
}

// Local maximum along y: no neighbouring bin that exists exceeds v.
bool yMaximum(const TSINGLEAA& a, std::int64_t x, std::int64_t y, float v) {
  // Unlike xMaximum, a missing neighbour does not count against the cell, so the lowest and
  // highest bins can be y-maxima.
  if (inside(a, x, y - 1) && a[x][y - 1] > v) return false;
  if (inside(a, x, y + 1) && a[x][y + 1] > v) return false;
  return true;
}

// MAXIMA picks the test; any value outside 0..3 refuses every cell, so SINGLEAA2TERMINAL files
// such cells as neutral.
bool positiveByMaxima(const TSINGLEAA& a, std::int64_t x, std::int64_t y, float v, std::int32_t maxima) {
  switch (maxima) {
    case 0:
      return true;
    case 1:
      return xMaximum(a, x, y, v);
    case 2:
      return yMaximum(a, x, y, v);
    case 3:
      return xMaximum(a, x, y, v) && yMaximum(a, x, y, v);
    default:
      return false;
  }
}

// Whether a cell strictly above THP lies in the window of XRADIUS columns and
// YRADIUS bins around a cell, clipped to the interior of M and to the matrix.
// A summed-area table of those cells answers each question in constant time,
// whatever the radii.
class SoundWindows {
 public:
  // The window is M's interior clipped to the matrix. For example, ML 10 and MR 20 on a 15-column
  // matrix give x0_ 11 and x1_ 14. The row bound comes from the longest column in that range,
  // because columns may be ragged.
  SoundWindows(const TSINGLEAA& a, const TMH& mh) : mh_(mh) {
    x0_ = std::max<std::int64_t>(std::int64_t{mh.ML} + 1, 0);
    x1_ = std::min<std::int64_t>(std::int64_t{mh.MR} - 1, columnsOf(a) - 1);
    std::int64_t rows = 0;
    for (std::int64_t x = x0_; x <= x1_; ++x) rows = std::max(rows, static_cast<std::int64_t>(a[x].size()));
    y0_ = std::max<std::int64_t>(std::int64_t{mh.MB} + 1, 0);
    y1_ = std::min<std::int64_t>(std::int64_t{mh.MT} - 1, rows - 1);
    w_ = std::max<std::int64_t>(x1_ - x0_ + 1, 0);
    h_ = std::max<std::int64_t>(y1_ - y0_ + 1, 0);
    // The extra leading row and column of zeros let at(0, j) and at(i, 0) read an empty prefix, so
    // the recurrence below needs no edge cases.
    sums_.assign(static_cast<std::size_t>((w_ + 1) * (h_ + 1)), 0);
    for (std::int64_t i = 0; i < w_; ++i) {
      const auto column = a[x0_ + i];
      for (std::int64_t j = 0; j < h_; ++j) {
        const std::int64_t y = y0_ + j;
        // Bins beyond a short column count as silence.
        const std::int32_t sound = y < static_cast<std::int64_t>(column.size()) && column[y] > mh.THP ? 1 : 0;
        // The summed-area recurrence: entry (i+1, j+1) counts the sound cells in window columns
        // 0..i and bins 0..j.
        at(i + 1, j + 1) = sound + at(i, j + 1) + at(i + 1, j) - at(i, j);
      }
    }
  }

  bool around(std::int64_t x, std::int64_t y) const {
    // Clips the radius window to the interior and shifts it to table indices. For example, x 12,
    // XRADIUS 2, x0_ 11 and x1_ 14 give i0 0 and i1 3.
    const std::int64_t i0 = std::max(x - mh_.XRADIUS, x0_) - x0_, i1 = std::min(x + mh_.XRADIUS, x1_) - x0_;
    const std::int64_t j0 = std::max(y - mh_.YRADIUS, y0_) - y0_, j1 = std::min(y + mh_.YRADIUS, y1_) - y0_;
    // A window clipped to nothing (the cell lies far outside the interior, or the interior is
    // empty) holds no sound.
    if (i0 > i1 || j0 > j1) return false;
    // Four-corner inclusion-exclusion gives the count of sound cells in the rectangle in constant
    // time.
    return at(i1 + 1, j1 + 1) - at(i0, j1 + 1) - at(i1 + 1, j0) + at(i0, j0) > 0;
  }

 private:
  // The table is laid out by window column, with h_ + 1 entries per column.
  std::int32_t& at(std::int64_t i, std::int64_t j) { return sums_[static_cast<std::size_t>(i * (h_ + 1) + j)]; }
  std::int32_t at(std::int64_t i, std::int64_t j) const { return sums_[static_cast<std::size_t>(i * (h_ + 1) + j)]; }

  // Held by reference, so the header must outlive the object; SINGLEAA2TERMINAL passes t.MH, which
  // outlives the optional that holds it.
  const TMH& mh_;
  std::int64_t x0_ = 0, x1_ = -1, y0_ = 0, y1_ = -1, w_ = 0, h_ = 0;
  std::vector<std::int32_t> sums_;
};

// First value of start + k * step (k >= 0) that is at least lo.
std::int64_t firstOnGridFrom(std::int64_t start, std::int64_t step, std::int64_t lo) {
  // Adds the distance to lo, rounded up to a multiple of step; step must be positive. For example,
  // start -5, step 3 and lo 0 give (5 + 2) / 3 * 3 = 6, so the result is 1.
  return start >= lo ? start : start + (lo - start + step - 1) / step * step;
}

// Negative sizes are clamped to 0; every column gets the same number of rows.
TSINGLEAA zeroMatrix(std::int64_t columns, std::int64_t rows) {
  return TSINGLEAA(static_cast<std::size_t>(std::max<std::int64_t>(columns, 0)),
                   TSINGLEA(static_cast<std::size_t>(std::max<std::int64_t>(rows, 0)), 0.0f));
}

// The height of the longest column, because columns may be ragged.
std::size_t rowsOf(const TSINGLEAA& a) {
  std::size_t rows = 0;
  for (const auto& c : a) rows = std::max(rows, c.size());
  return rows;
}

// Copies columns from .. to (inclusive, clipped to the source) of src into dst
// starting at column at, bins lo .. hi (inclusive, clipped to both).
void copyColumns(const TSINGLEAA& src, std::int64_t from, std::int64_t to, std::int64_t lo, std::int64_t hi,
                 TSINGLEAA& dst, std::int64_t at) {
  // The source column is bounded per step; destination column d is the source column shifted by at
  // - from, and it is skipped when it falls outside dst.
  for (std::int64_t c = std::max<std::int64_t>(from, 0); c <= to && c < columnsOf(src); ++c) {
    const std::int64_t d = c - from + at;
    if (d < 0 || d >= columnsOf(dst)) continue;
    const std::int64_t end =
        std::min({hi + 1, static_cast<std::int64_t>(src[c].size()), static_cast<std::int64_t>(dst[d].size())});
    // Bins start at max(lo, 0) and stop at the smallest of hi + 1 and the two column lengths.
    for (std::int64_t b = std::max<std::int64_t>(lo, 0); b < end; ++b) dst[d][b] = src[c][b];
  }
}

}  // namespace

void INITMH(TMH& mh, const TCH& ch, const Geometry& g) {
  // Resets every field first, so the point counts and any field not set below start from TMH's
  // defaults.
  mh = TMH{};
  mh.NOM = 1;
  mh.MAXIMA = 0;
  const double du = CH2DU(ch);
  if (ch.LILO == 4) {
    mh.PRCCP = mh.PRCCN = 10.0;
    mh.THP = du / 100;
    mh.THN = du / 200;
  } else {
    mh.PRCCP = mh.PRCCN = 1.0;
    // roundEven rounds ties to even: DU 5 gives THP round(2.5) = 2 and THN round(1.25) = 1.
    mh.THP = static_cast<double>(roundEven(du * 0.5));
    mh.THN = static_cast<double>(roundEven(du * 0.25));
  }
  mh.XINC = mh.YINC = 1;
  mh.XRADIUS = 2;
  mh.YRADIUS = ch.MODE.str() == "TEA" ? 0 : 2;
  mh.CORR = 0;
  mh.BGND = 1;
  mh.PRCTH = 0.25;
  mh.SMOOTH = 3;
  mh.CSIM = 1.0;
  mh.DY = 0.0;

  // Integer division: GX 640 gives SL 64, SR 576, ML 213 and MR 427.
  mh.SL = g.GX / 10;
  mh.SR = g.GX - mh.SL;
  mh.ML = g.GX / 3;
  mh.MR = g.GX - mh.ML;
  if (ch.DB < 50) {
    mh.ST = ch.HFB - 2;
    mh.SB = ch.LFB + 1;
    mh.MT = mh.ST - 1;
    mh.MB = mh.SB + 1;
  } else {
    // For example, DB 200 gives S 8 bins inside HFB and LFB, and M 40 bins inside.
    mh.ST = ch.HFB - ch.DB / 25;
    mh.SB = ch.LFB + ch.DB / 25;
    mh.MT = ch.HFB - ch.DB / 5;
    mh.MB = ch.LFB + ch.DB / 5;
  }
  // Borders are exclusive, so sizes count interior cells only: SL 64 and SR 576 give SW 511.
  mh.SW = mh.SR - mh.SL - 1;
  mh.SH = mh.ST - mh.SB - 1;
  mh.MW = mh.MR - mh.ML - 1;
  mh.MH = mh.MT - mh.MB - 1;
}

void SINGLEAA2TERMINAL(const TSINGLEAA& a, TTERMINAL& t) {
  t.PPA.clear();
  t.NPA.clear();
  t.YPA.clear();
  TMH& mh = t.MH;
  // The lists were cleared before this test, so negative thresholds leave them empty while the
  // counts below still reset to 0.
  if (mh.THP >= 0 && mh.THN >= 0) {
    // Steps below 1 count as 1, so both loops always advance.
    const std::int64_t xstep = std::max(mh.XINC, 1), ystep = std::max(mh.YINC, 1);
    std::optional<SoundWindows> sound;  // built when the first cell below THN needs it
    auto seesSound = [&](std::int64_t x, std::int64_t y) {
      if (!sound) sound.emplace(a, mh);
      return sound->around(x, y);
    };
    // Only the cells of the matrix are visited: the steps start at the grid
    // point on or after cell 0 and stop at the matrix's end.
    const std::int64_t xEnd = std::min<std::int64_t>(mh.MR, columnsOf(a));
    for (std::int64_t x = firstOnGridFrom(std::int64_t{mh.ML} + 1, xstep, 0); x < xEnd; x += xstep) {
      const std::int64_t yEnd = std::min<std::int64_t>(mh.MT, static_cast<std::int64_t>(a[x].size()));
      for (std::int64_t y = firstOnGridFrom(std::int64_t{mh.MB} + 1, ystep, 0); y < yEnd; y += ystep) {
        const float v = a[x][y];
        // X is stored relative to ML, so the first interior column, ML + 1, becomes X 1.
        const TPF p{static_cast<std::int32_t>(x - mh.ML), static_cast<std::int32_t>(y), v};
        // A cell above THP that fails the MAXIMA test becomes neutral, never negative.
        if (v > mh.THP) {
          (positiveByMaxima(a, x, y, v, mh.MAXIMA) ? t.PPA : t.YPA).push_back(p);
        } else if (v >= mh.THN) {
          t.YPA.push_back(p);
        } else if (seesSound(x, y)) {
          t.NPA.push_back(p);
        }
      }
    }
  }
  // The counts always follow the lists, including when the thresholds produced no points.
  mh.PP = static_cast<std::int32_t>(t.PPA.size());
  mh.NP = static_cast<std::int32_t>(t.NPA.size());
  mh.YP = static_cast<std::int32_t>(t.YPA.size());
}

void MODEL2TERMINAL(const TMODEL& m, TTERMINAL& t) {
  t.CH = m.CH;
  // MH is copied before the call because SINGLEAA2TERMINAL classifies under t's own header.
  t.MH = m.MH;
  t.NAME = changeExtension(m.NAME, ".trm");
  SINGLEAA2TERMINAL(m.MA, t);
}

void TERMINAL2MODEL(const TTERMINAL& t, TMODEL& m) {
  m.NAME = t.NAME;
  m.CH = t.CH;
  m.MH = t.MH;
  // Starts from the picture size and grows to fit each point: a point with X 5 and ML 200 needs
  // 206 columns.
  std::int64_t columns = t.CH.SCRX;
  std::int64_t rows = std::max(t.CH.SCRY, t.CH.BMAX);
  for (const TPA* list : {&t.PPA, &t.NPA, &t.YPA})
    for (const TPF& p : *list) {
      columns = std::max(columns, std::int64_t{p.X} + t.MH.ML + 1);
      rows = std::max(rows, std::int64_t{p.Y} + 1);
    }
  m.MA = zeroMatrix(columns, rows);
  // Lists are written in the order PPA, NPA, YPA, so a later list overwrites an earlier one on the
  // same cell.
  for (const TPA* list : {&t.PPA, &t.NPA, &t.YPA})
    for (const TPF& p : *list) {
      const std::int64_t x = std::int64_t{p.X} + t.MH.ML;
      if (x >= 0 && p.Y >= 0) m.MA[x][p.Y] = static_cast<float>(p.Z);
    }
}

void TERMINAL2SINGLEAA(const TTERMINAL& t, TSINGLEAA& a) {
  // Columns are indexed by X itself, not X + ML, so X 1..MW plus the two border columns fit in MW
  // + 2.
  a = zeroMatrix(std::int64_t{t.MH.MW} + 2, t.CH.BMAX);
  for (const TPA* list : {&t.PPA, &t.NPA, &t.YPA})
    for (const TPF& p : *list)
      if (inside(a, p.X, p.Y)) a[p.X][p.Y] = static_cast<float>(p.Z);
}

void COPYTERMINAL(TTERMINAL& target, const TTERMINAL& source) {
  target.NAME = source.NAME;
  target.CH = source.CH;
  target.MH = source.MH;
  target.PPA = source.PPA;
  target.NPA = source.NPA;
  target.YPA = source.YPA;
}

bool CONVERTMODEL(TMODEL& m, const Geometry& g, UI& ui) {
  TCH& ch = m.CH;
  TMH& mh = m.MH;
  // A model of the same size is left as it is, DT included.
  if (ch.SCRX == g.GX && ch.SCRY == g.GY) return true;
  // This check comes before any field changes, so a refused model is untouched.
  if (mh.MW + 4 > g.GX) {
    EEE(ui, "Error: Screen resolution too low!");
    return false;
  }
  // DT scales with the width: going from SCRX 640 to GX 1280 doubles DT. With SCRX 0, DT is left
  // as it is.
  if (ch.SCRX > 0) ch.DT = roundEven(static_cast<double>(ch.DT) * g.GX / ch.SCRX);
  // Rows never shrink below the current height or DB.
  const std::int64_t rows = std::max<std::int64_t>(static_cast<std::int64_t>(rowsOf(m.MA)), ch.DB);
  // A narrower source keeps its rectangle positions; only zero-filled columns are added.
  if (ch.SCRX < g.GX) {
    m.MA.resize(static_cast<std::size_t>(g.GX), static_cast<std::size_t>(rows), 0.0f);
    ch.SCRX = g.GX;
    ch.SCRY = g.GY;
    return true;
  }
  // The old matrix is moved out, so the copies below read it while MA is rebuilt at GX columns and
  // at least GY rows.
  const TSINGLEAA old = std::move(m.MA);
  ch.SCRX = g.GX;
  ch.SCRY = g.GY;
  m.MA = zeroMatrix(g.GX, std::max<std::int64_t>(rows, g.GY));
  if (mh.SW < g.GX - 1) {
    // Centres S with its borders: GX 640 and SW 511 give off 64, so S's left border lands at
    // column 64.
    const std::int32_t off = (g.GX - mh.SW) / 2;
    // S with both borders; the rows of every bin move along.
    copyColumns(old, mh.SL, std::int64_t{mh.SL} + mh.SW + 1, 0, rows - 1, m.MA, off);
    // d keeps M's offset from S after the move.
    const std::int32_t d = mh.ML - mh.SL;
    mh.SL = off;
    mh.SR = mh.SL + mh.SW + 1;
    mh.ML = mh.SL + d;
    mh.MR = mh.ML + mh.MW + 1;
  } else {
    // When S does not fit, M alone is centred. Unlike the branch above, only M's interior bins
    // MB..MT-1 are copied, and S then spans columns 0..GX-2.
    const std::int32_t off = (g.GX - mh.MW) / 2;
    // M with both borders, so its last interior column comes along.
    copyColumns(old, mh.ML, std::int64_t{mh.ML} + mh.MW + 1, mh.MB, std::int64_t{mh.MT} - 1, m.MA, off);
    mh.SL = 0;
    mh.SR = g.GX - 2;
    mh.ML = off;
    mh.MR = mh.ML + mh.MW + 1;
  }
  return true;
}

bool COMPATIBLET(const TTERMINAL& a, const TTERMINAL& b) {
  const TMH &m = a.MH, &n = b.MH;
  // Each comparison is folded in with &=, so any single mismatch gives false.
  bool same = sameModelCells(a.CH, b.CH);
  same &= m.MW == n.MW;
  same &= m.MH == n.MH;
  same &= m.ML == n.ML;
  same &= m.MT == n.MT;
  same &= m.MR == n.MR;
  same &= m.MB == n.MB;
  return same;
}

void MODP2MH(const TMH& p, TMH& mh) {
  mh.THP = p.THP;
  mh.THN = p.THN;
  mh.XINC = p.XINC;
  mh.YINC = p.YINC;
  mh.XRADIUS = p.XRADIUS;
  mh.YRADIUS = p.YRADIUS;
  mh.MAXIMA = p.MAXIMA;
  mh.CORR = p.CORR;
  mh.BGND = p.BGND;
  mh.PRCTH = p.PRCTH;
  mh.SMOOTH = p.SMOOTH;
  mh.PRCCP = p.PRCCP;
  mh.PRCCN = p.PRCCN;
  mh.CSIM = p.CSIM;
  mh.DY = p.DY;
}

const std::vector<std::string>& profileFieldNames() {
  static const std::vector<std::string> names = {"THP",     "THN",    "XINC",  "YINC", "XRADIUS",
                                                 "YRADIUS", "MAXIMA", "CORR",  "BGND", "PRCTH",
                                                 "SMOOTH",  "PRCCP",  "PRCCN", "CSIM", "DY"};
  return names;
}

bool setProfileField(TMH& mh, const std::string& field, const std::string& value) {
  // Member pointers let one table set each real field by its name.
  struct Real {
    const char* name;
    double TMH::*member;
  };
  static const Real reals[] = {{"THP", &TMH::THP},     {"THN", &TMH::THN},     {"PRCTH", &TMH::PRCTH},
                               {"PRCCP", &TMH::PRCCP}, {"PRCCN", &TMH::PRCCN}, {"CSIM", &TMH::CSIM},
                               {"DY", &TMH::DY}};
  for (const Real& r : reals)
    if (field == r.name) {
      const auto v = parseReal(value);
      // Non-numbers, NaN and infinities are refused before mh is touched.
      if (!v || !std::isfinite(*v)) return false;
      mh.*r.member = *v;
      return true;
    }
  struct Whole {
    const char* name;
    std::int32_t TMH::*member;
    std::int64_t lo, hi;
  };
  constexpr std::int64_t kMax = layout::kMaxTerminalReach;
  static const Whole wholes[] = {{"XINC", &TMH::XINC, 1, kMax},       {"YINC", &TMH::YINC, 1, kMax},
                                 {"XRADIUS", &TMH::XRADIUS, 0, kMax}, {"YRADIUS", &TMH::YRADIUS, 0, kMax},
                                 {"MAXIMA", &TMH::MAXIMA, 0, 3},      {"CORR", &TMH::CORR, 0, 1},
                                 {"BGND", &TMH::BGND, 0, 1},          {"SMOOTH", &TMH::SMOOTH, 0, kMax}};
  for (const Whole& w : wholes)
    if (field == w.name) {
      const auto v = parseInteger(value);
      // The range is checked on the 64-bit value before narrowing to 32 bits, so a large input
      // cannot wrap into range.
      if (!v || *v < w.lo || *v > w.hi) return false;
      mh.*w.member = static_cast<std::int32_t>(*v);
      return true;
    }
  // Names are matched exactly, case included; a real-valued name never reaches the whole-number
  // table.
  return false;
}

std::vector<std::pair<std::string, std::string>> headerFields(const TMH& mh) {
  auto i = [](std::int32_t v) { return std::to_string(v); };
  auto r = [](double v) { return formatReal(v); };
  return {{"NOM", i(mh.NOM)},
          {"SW", i(mh.SW)},
          {"SH", i(mh.SH)},
          {"ST", i(mh.ST)},
          {"SL", i(mh.SL)},
          {"SR", i(mh.SR)},
          {"SB", i(mh.SB)},
          {"MW", i(mh.MW)},
          {"MH", i(mh.MH)},
          {"ML", i(mh.ML)},
          {"MT", i(mh.MT)},
          {"MR", i(mh.MR)},
          {"MB", i(mh.MB)},
          {"MAXIMA", i(mh.MAXIMA)},
          {"THP", r(mh.THP)},
          {"THN", r(mh.THN)},
          {"XINC", i(mh.XINC)},
          {"YINC", i(mh.YINC)},
          {"PP", i(mh.PP)},
          {"NP", i(mh.NP)},
          {"YP", i(mh.YP)},
          {"XRADIUS", i(mh.XRADIUS)},
          {"YRADIUS", i(mh.YRADIUS)},
          {"SMOOTH", i(mh.SMOOTH)},
          {"CORR", i(mh.CORR)},
          {"BGND", i(mh.BGND)},
          {"PRCCP", r(mh.PRCCP)},
          {"PRCCN", r(mh.PRCCN)},
          {"PRCTH", r(mh.PRCTH)},
          {"CSIM", r(mh.CSIM)},
          {"DY", r(mh.DY)}};
}

std::vector<std::pair<std::string, std::string>> channelFields(const TCH& ch) {
  auto i = [](std::int64_t v) { return std::to_string(v); };
  auto r = [](double v) { return formatReal(v); };
  return {{"ROOT", ch.ROOT.str()},
          {"SCRX", i(ch.SCRX)},
          {"SCRY", i(ch.SCRY)},
          {"T1", i(ch.T1)},
          {"DT", i(ch.DT)},
          {"F1", r(ch.F1)},
          {"F2", r(ch.F2)},
          {"DF", r(ch.DF)},
          {"MODE", ch.MODE.str()},
          {"WW", i(ch.WW)},
          {"GAIN", r(ch.GAIN)},
          {"CSC", r(ch.CSC)},
          {"LILO", i(ch.LILO)},
          {"SDT", r(ch.SDT)},
          {"WF", i(ch.WF)},
          {"DFTWW", i(ch.DFTWW)},
          {"BWW", i(ch.BWW)},
          {"IWW", i(ch.IWW)},
          {"HFB", i(ch.HFB)},
          {"LFB", i(ch.LFB)},
          {"DB", i(ch.DB)},
          {"BMAX", i(ch.BMAX)},
          {"WH.FTYPE", ch.WH.FTYPE.str()},
          {"WH.FSIZE", i(ch.WH.FSIZE)},
          {"WH.FORMATCODE", i(ch.WH.FORMATCODE)},
          {"WH.SPS", i(ch.WH.SPS)},
          {"WH.NOC", i(ch.WH.NOC)},
          {"WH.BPS", i(ch.WH.BPS)},
          {"WH.DCSIZE", i(ch.WH.DCSIZE)},
          {"WH.OFFSET", i(ch.WH.OFFSET)},
          {"WH.FMAX", i(ch.WH.FMAX)},
          {"ECP.INV", ch.ECP.INV ? "TRUE" : "FALSE"},
          {"ECP.RED1", i(ch.ECP.RED1)},
          {"ECP.RED2", i(ch.ECP.RED2)},
          {"ECP.GREEN1", i(ch.ECP.GREEN1)},
          {"ECP.GREEN2", i(ch.ECP.GREEN2)},
          {"ECP.BLUE1", i(ch.ECP.BLUE1)},
          {"ECP.BLUE2", i(ch.ECP.BLUE2)},
          {"CCH", i(ch.CCH)}};
}

std::vector<std::string> SHOWTRMES(const TTRMES& s) {
  return {"",
          "Merged items: " + std::to_string(s.NOM),
          "Positive data pts: " + std::to_string(s.POS),
          "Negative data pts: " + std::to_string(s.NEG),
          "Neutral data pts: " + std::to_string(s.NEUT),
          ""};
}

std::vector<std::string> pointReport(const TTERMINAL& t, const TSINGLEAA* matrix) {
  std::vector<std::string> lines{"Points: " + std::to_string(t.PPA.size()) + " positive, " +
                                 std::to_string(t.NPA.size()) + " negative, " + std::to_string(t.YPA.size()) +
                                 " neutral"};
  // With any positive point, only the count line is returned.
  if (!t.PPA.empty()) return lines;
  const TMH& mh = t.MH;
  std::optional<double> loudest;
  if (matrix) {
    const auto columns = static_cast<std::int64_t>(matrix->size());
    // Unlike SINGLEAA2TERMINAL, this scan includes M's borders ML, MR, MB and MT, clipped to the
    // matrix.
    for (std::int64_t x = std::max<std::int64_t>(0, mh.ML); x <= std::min<std::int64_t>(mh.MR, columns - 1); ++x) {
      const auto& column = (*matrix)[static_cast<std::size_t>(x)];
      const auto bins = static_cast<std::int64_t>(column.size());
      for (std::int64_t b = std::max<std::int64_t>(0, mh.MB); b <= std::min<std::int64_t>(mh.MT, bins - 1); ++b)
        loudest = std::max(loudest.value_or(column[static_cast<std::size_t>(b)]),
                           static_cast<double>(column[static_cast<std::size_t>(b)]));
    }
  } else {
    // Without a matrix, only the stored negative and neutral points are searched; this branch runs
    // only when PPA is empty.
    for (const TPA* points : {&t.NPA, &t.YPA})
      for (const TPF& p : *points) loudest = std::max(loudest.value_or(p.Z), p.Z);
  }
  std::string warning = "No positive points: this terminal can find nothing. ";
  if (loudest) {
    warning += std::string(matrix ? "The loudest cell of its box is " : "Its loudest point is ") + FORMATR2(*loudest) +
               ", below its \"Minimum\" of " + FORMATR2(mh.THP) +
               ": lower \"Minimum\" or cut the terminal from a louder call.";
  } else {
    // No cell was found: either the box lies outside the matrix, or the terminal stores no points.
    warning += "Its box holds no cells; \"Minimum\" is " + FORMATR2(mh.THP) + ".";
  }
  lines.push_back(warning);
  return lines;
}

}  // namespace stridula
