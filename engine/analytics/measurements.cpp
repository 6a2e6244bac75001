/*
 * Turns a rectangle of a spectral matrix into one TMES and builds the CSV rows of those
 * measurements. GENMES scans the clipped box twice: first for the peak cell and the strongest row,
 * then for the cells within GXDB dB of that peak. It converts columns and bins to ms and Hz
 * through ch. TINST2MES widens a stored instance by its terminal's margins, computes the matrix
 * with measureMatrix and passes it to GENMES. The row builders share head, fields and extremes, so
 * every header string must keep their column order.
 */
#include "analytics/measurements.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "audio/file_times.h"
#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "coords/coords.h"
#include "files/object_files.h"
#include "spectral/matrix.h"
#include "state/app_state.h"
#include "ui/ui.h"
#include "util/date_time.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "util/text_file.h"

namespace stridula {
namespace {

// Milliseconds per day; DateTime counts days, so an offset of 1500 ms adds 1500 / 86400000 days.
constexpr double kMsPerDay = 86400000.0;

// A cell of the box with the companion coordinate of an extreme.
struct Cell {
  // x is a column index and y a bin index of fa.
  std::int32_t x = 0, y = 0;
};

}  // namespace

TMES GENMES(AppState& st, const MeasureBox& box, std::int64_t lt1, std::int32_t sps, const std::string& wave,
            const std::string& classifier, const TSINGLEAA& fa, const TCH& ch) {
  TMES m;
  m.WAVE = wave;
  m.CLASSIFIER = classifier;
  m.WAVEDT = FILELENGTHSEC(st, wave);
  m.SPS = sps;
  // An empty or inverted box keeps only the identity fields set above, and every measured value
  // stays at its default.
  if (box.right <= box.left) return m;

  // Column x to ms: the fractional frame X2TD(x, ch) is shifted by lt1 and converted at sps.
  const auto t = [&](std::int32_t x) { return T2MSD(X2TD(x, ch) + static_cast<double>(lt1), sps); };
  const std::int32_t columns = static_cast<std::int32_t>(fa.size());
  // Clips the columns to the matrix. For example, a box from -2 to 10 over 8 columns scans columns
  // 0 .. 7.
  const std::int32_t x0 = std::max(box.left, 0), x1 = std::min(box.right, columns);
  // A bin past the end of a short column reads as 0, so the top bound needs no clipping against
  // column sizes.
  const auto value = [&](std::int32_t x, std::int32_t y) -> double {
    const auto& column = fa[static_cast<std::size_t>(x)];
    return y < static_cast<std::int32_t>(column.size()) ? column[static_cast<std::size_t>(y)] : 0.0;
  };
  const std::int32_t y0 = std::max(box.bottom + 1, 0), y1 = box.top;  // bins y0 .. y1 - 1

  double emax = 0, pitchSum = 0;
  // With no cell above 0, peak stays at this corner and PEAKE stays 0.
  Cell peak{box.left, box.bottom + 1};
  std::int32_t pitchRow = box.bottom + 1;
  // One pass finds both the peak and the pitch row; the strict > comparisons keep the first of
  // equal values.
  for (std::int32_t y = y0; y < y1; ++y) {
    double sum = 0;
    for (std::int32_t x = x0; x < x1; ++x) {
      const double v = value(x, y);
      sum += v;
      if (v > emax) {
        emax = v;
        peak = {x, y};
      }
    }
    if (sum > pitchSum) {
      pitchSum = sum;
      pitchRow = y;
    }
  }
  m.PITCHSUME = pitchSum;
  // Divides by the box width, not the clipped width. For example, a row sum of 12 over columns 0
  // .. 4 gives 3.
  m.PITCHAVE = pitchSum / (box.right - box.left);
  m.PITCHFQ = B2F(pitchRow, ch);
  m.PEAKE = emax;
  m.PEAKT = t(peak.x);
  m.PEAKFQ = B2F(peak.y, ch);

  // For example, emax 100 gives 40 dB; with GXDB 20 the threshold is 20 dB, so cells of at least
  // 10 qualify.
  const double threshold = emax > 0 ? 20.0 * std::log10(emax) - st.GXDB : 0.0;
  bool found = false;
  Cell lowest, highest, leftmost, rightmost;
  for (std::int32_t y = y0; y < y1; ++y)
    for (std::int32_t x = x0; x < x1; ++x) {
      const double v = value(x, y);
      // The !(v > 0) test drops zero, negative and NaN cells before log10 is taken.
      if (!(v > 0) || 20.0 * std::log10(v) < threshold) continue;
      // The first qualifying cell seeds all four extremes, so each extreme keeps a real companion
      // coordinate.
      if (!found) {
        lowest = highest = leftmost = rightmost = {x, y};
        found = true;
        continue;
      }
      // The strict comparisons keep the first cell found in the extreme row or column.
      if (y < lowest.y) lowest = {x, y};
      if (y > highest.y) highest = {x, y};
      if (x < leftmost.x) leftmost = {x, y};
      if (x > rightmost.x) rightmost = {x, y};
    }
  if (found) {
    m.TF = B2F(highest.y, ch);
    m.TT = t(highest.x);
    m.BF = B2F(lowest.y, ch);
    // Adds X2T to lt1 before converting, unlike the t lambda, which uses X2TD.
    m.BT = T2MSD(static_cast<double>(X2T(lowest.x, ch) + lt1), sps);
    m.LT = t(leftmost.x);
    m.LF = B2F(leftmost.y, ch);
    m.RT = t(rightmost.x);
    m.RF = B2F(rightmost.y, ch);
    m.DF = std::abs(m.TF - m.BF);
    m.DT = std::abs(m.RT - m.LT);
    m.T0 = m.LT + m.DT / 2;
    m.F0 = m.TF - m.DF / 2;
  }
  // Set even when nothing qualified, in which case T0 is 0 and the recording's start time is used.
  m.T0ABS = FILETIME0(st, wave) + static_cast<double>(roundEven(m.T0)) / kMsPerDay;
  return m;
}

// Reads ch.ROOT under WAVEDIR through a mapped file. FGENA fills both a and levels, and only a is
// returned.
TSINGLEAA measureMatrix(AppState& st, const TCH& ch) {
  TSINGLEAA a, levels;
  try {
    MappedFile audio = MappedFile::openRead(joinPath(st.GPR.WAVEDIR.str(), ch.ROOT.str()));
    SpectralContext ctx;
    FGENA(ch, false, SpectralSource{&audio, st.GCCAL}, a, levels, ctx);
  } catch (const StridulaError& e) {
    st.ui().error(e.what());
    // Drops any partial output, so callers test for failure with empty().
    a.clear();
  }
  return a;
}

TMES TINST2MES(AppState& st, const TTINST& inst) {
  TTERMINAL t;
  TWH wh;
  // Each failure returns a default TMES, and callers cannot tell the causes apart.
  if (inst.TRMNAME.empty() || !READTERMINAL(st, inst.TRMNAME, "FLC", t) || !READWH(st, inst.WAVE, wh)) return {};
  const TMH& mh = t.MH;
  // The right margin is the spare columns times SDT frames. For example, SR 12, MR 10 and SDT 256
  // give 256 frames.
  const std::int64_t ldt0 = roundEven((mh.SR - mh.MR - 1) * t.CH.SDT);
  const std::int64_t ldt1 = roundEven((mh.ML - mh.SL - 1) * t.CH.SDT);
  const std::int64_t lt1 = std::int64_t{inst.ICOO.T1} - ldt1;
  // The window is never shorter than one DFTWW transform.
  const std::int64_t ldt = std::max<std::int64_t>(ldt0 + ldt1 + inst.ICOO.DT, t.CH.DFTWW);
  // The widened window must lie within the recording's DCSIZE frames.
  if (lt1 < 0 || lt1 + ldt > wh.DCSIZE) return {};
  // The terminal's spectral parameters are used, while the recording, window and channel come from
  // the instance.
  TCH ch = t.CH;
  ch.ROOT = inst.WAVE;
  ch.WH = wh;  // the samples are read through the recording's own header
  ch.T1 = lt1;
  ch.DT = ldt;
  ch.CCH = inst.CCH;
  const TSINGLEAA a = measureMatrix(st, ch);
  if (a.empty()) return {};
  // The box spans every column of a, and lt1 is 0, so no offset is added on top of X2TD(x, ch).
  return GENMES(st, {0, static_cast<std::int32_t>(a.size()), mh.SB, mh.ST}, 0, wh.SPS, inst.WAVE, inst.TRMNAME, a, ch);
}

TTRMES TERMINAL2TRMES(const TTERMINAL& t) {
  TTRMES s;
  s.NOM = t.MH.NOM;
  s.POS = static_cast<std::int32_t>(t.PPA.size());
  s.NEG = static_cast<std::int32_t>(t.NPA.size());
  s.NEUT = static_cast<std::int32_t>(t.YPA.size());
  return s;
}

// --- rows -------------------------------------------------------------------------

namespace {

// Each value is prefixed by a comma, so the result appends directly to a row; an empty list gives
// nothing.
std::string fields(std::initializer_list<double> values) {
  std::string s;
  for (double v : values) s += "," + FORMATR4(v);
  return s;
}

// Date and time both come from T0ABS, followed by the centre and extent columns.
std::string head(const TMES& m) {
  return m.CLASSIFIER + "," + m.WAVE + "," + FORMATR4(m.WAVEDT) + "," + formatDate(m.T0ABS) + "," +
         formatTime(m.T0ABS) + fields({m.T0, m.F0, m.DT, m.DF});
}

std::string extremes(const TMES& m) { return fields({m.TT, m.TF, m.BT, m.BF, m.LT, m.LF, m.RT, m.RF}); }

constexpr const char* kExtremesHeader =
    "Top time (ms),Top frequency (Hz),Bottom time (ms),Bottom frequency (Hz),Left time (ms),Left frequency "
    "(Hz),Right time (ms),Right frequency (Hz)";

}  // namespace

// The literal ends in a comma because kExtremesHeader starts without one; it gives 23 columns,
// matching MES2STRD.
std::string MESHEADERD() {
  return std::string(
             "Classifier,Audio file,Audio file length (sec),Date,Time,Center time (ms),Center frequency,"
             "Length (ms),Bandwidth (Hz),Peak time (ms),Peak frequency (Hz),Peak level,Pitch frequency (Hz),"
             "Pitch energy sum,Pitch energy averaged,") +
         kExtremesHeader;
}

std::string MES2STRD(const TMES& m) {
  return head(m) + fields({m.PEAKT, m.PEAKFQ, m.PEAKE, m.PITCHFQ, m.PITCHSUME, m.PITCHAVE}) + extremes(m);
}

// Labelled "Predicate" for the predicate layout, although the column is still filled from
// CLASSIFIER.
std::string MESHEADERP() {
  return std::string(
             "Predicate,Audio file,Audio file length (sec),Date,Time,Center time (ms),Center frequency,"
             "Length (ms),Bandwidth (Hz),") +
         kExtremesHeader;
}

std::string MES2STRP(const TMES& m) { return head(m) + extremes(m); }

// The leading comma lets the header append to MESHEADERD; the column order NOM, POS, NEUT, NEG
// matches TRMES2STR.
std::string TRMESHEADER() { return ",Number of merged,Positive points,Neutral points,Negative points"; }

std::string TRMES2STR(const TTRMES& m) {
  return "," + std::to_string(m.NOM) + "," + std::to_string(m.POS) + "," + std::to_string(m.NEUT) + "," +
         std::to_string(m.NEG);
}

std::string PMESHEADER() { return ",Number of merged,Terminal-items total,Terminal-items per second,Compression rate"; }

// NOM and IT are cast to double so that every column uses the same FORMATR4 formatting.
std::string PMES2STR(const TPMES& m) { return fields({double(m.NOM), double(m.IT), m.IPS, m.CR}); }

std::vector<std::string> basicMeasurementLines(const TMESSET& mes, const TTRMESSET* trmes, const TPMESSET* pmes) {
  std::vector<std::string> lines;
  // Past the end of a set, returns a default record, so a short statistics set yields default
  // columns instead of reading out of range.
  const auto at = [](const auto* set, std::size_t i) {
    using Record = typename std::remove_pointer_t<decltype(set)>::value_type;
    return i < set->size() ? (*set)[i] : Record{};
  };
  // trmes takes precedence when both sets are given.
  if (trmes) {
    lines.push_back(MESHEADERD() + TRMESHEADER());
    for (std::size_t i = 0; i < mes.size(); ++i) lines.push_back(MES2STRD(mes[i]) + TRMES2STR(at(trmes, i)));
  } else if (pmes) {
    lines.push_back(MESHEADERP() + PMESHEADER());
    for (std::size_t i = 0; i < mes.size(); ++i) lines.push_back(MES2STRP(mes[i]) + PMES2STR(at(pmes, i)));
  } else {
    lines.push_back(MESHEADERD());
    for (const TMES& m : mes) lines.push_back(MES2STRD(m));
  }
  return lines;
}

bool WRITEBASICMES(const TMESSET& mes, const TTRMESSET* trmes, const TPMESSET* pmes, const std::string& folder) {
  return writeTextLines(joinPath(folder, "Basic properties.csv"), basicMeasurementLines(mes, trmes, pmes));
}

}  // namespace stridula
