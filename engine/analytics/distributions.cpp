/*
 * Computes and writes distributions of measured quantities: value histograms, hourly time
 * distributions and scatter-plot count matrices. MINMAXDELTA picks each quantity's range from
 * options or data, and valueCell maps values into cells of that range. The line builders turn the
 * counts into CSV rows, which writeTextLines saves. Predicate quantities read the TPMESSET and the
 * others the TMESSET, with quantityValue choosing the field. Each writer attempts every file and
 * returns false if any one failed.
 */
#include "analytics/distributions.h"

#include <algorithm>
#include <cmath>

#include "state/options.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "util/text_file.h"

namespace stridula {
namespace {

// One row per Quantity: its header and file name, and its id in picture names.
struct QuantityInfo {
  Quantity q;
  const char* name;
  const char* shortId;
};

// Rows must stay in enum order, because info indexes this table by the enum's integer value.
constexpr QuantityInfo kQuantities[] = {
    {Quantity::CenterFrequency, "Center frequency (Hz)", "CenterFrequency"},
    {Quantity::PitchFrequency, "Pitch frequency (Hz)", "PitchFrequency"},
    {Quantity::PeakFrequency, "Peak frequency (Hz)", "PeakFrequency"},
    {Quantity::TopFrequency, "Top frequency (Hz)", "TopFrequency"},
    {Quantity::Bandwidth, "Bandwidth (Hz)", "Bandwidth"},
    {Quantity::Length, "Length (ms)", "Length"},
    {Quantity::PeakLevel, "Peak level", "PeakLevel"},
    {Quantity::ItemsTotal, "Terminal-items total", "TerminalItemsTotal"},
    {Quantity::ItemsPerSecond, "Terminal-items per second", "TerminalItemsPerSec"},
    {Quantity::CompressionRate, "Compression rate", "Compression"},
};

const QuantityInfo& info(Quantity q) { return kQuantities[static_cast<int>(q)]; }

bool isFrequency(Quantity q) {
  return q == Quantity::CenterFrequency || q == Quantity::PitchFrequency || q == Quantity::PeakFrequency ||
         q == Quantity::TopFrequency || q == Quantity::Bandwidth;
}

// Option text that does not parse as an integer yields 0.
double optionNumber(const Options& o, const char* name) {
  return static_cast<double>(parseInteger(o.text(name)).value_or(0));
}

// A zero width becomes 1 so that cells / width never divides by zero; for example, 0 .. 0 gets
// width 1.
ValueRange withWidth(double min, double max) {
  ValueRange r{min, max, std::abs(max - min)};
  if (r.width == 0) r.width = 1;
  return r;
}

// Smallest .. largest value of a set; 0 .. 0 when it is empty.
template <typename Set, typename Value>
ValueRange dataRange(const Set& set, Value value) {
  // Returns early because front() of an empty set cannot be read; the range is 0 .. 0.
  if (set.empty()) return withWidth(0, 0);
  double lo = value(set.front()), hi = lo;
  for (const auto& e : set) {
    lo = std::min(lo, value(e));
    hi = std::max(hi, value(e));
  }
  return withWidth(lo, hi);
}

std::string distributionFileName(Quantity q) { return quantityName(q) + " distribution.csv"; }

}  // namespace

std::string quantityName(Quantity q) { return info(q).name; }
std::string SHORTID(Quantity q) { return info(q).shortId; }

bool isPredicateQuantity(Quantity q) {
  return q == Quantity::ItemsTotal || q == Quantity::ItemsPerSecond || q == Quantity::CompressionRate;
}

double quantityValue(Quantity q, const TMES& m, const TPMES& p) {
  switch (q) {
    case Quantity::CenterFrequency:
      // The centre lies half a bandwidth below the top: TF 5000 and DF 2000 give 4000.
      return m.TF - m.DF / 2;
    case Quantity::PitchFrequency:
      return m.PITCHFQ;
    case Quantity::PeakFrequency:
      return m.PEAKFQ;
    case Quantity::TopFrequency:
      return m.TF;
    case Quantity::Bandwidth:
      return m.DF;
    case Quantity::Length:
      return m.DT;
    case Quantity::PeakLevel:
      return m.PEAKE;
    case Quantity::ItemsTotal:
      return p.IT;
    case Quantity::ItemsPerSecond:
      return p.IPS;
    case Quantity::CompressionRate:
      return p.CR;
  }
  // Reached only for a value outside the enumerators.
  return 0;
}

ValueRange MINMAXDELTA(Quantity q, const TMESSET& mes, const TPMESSET* pmes, const Options& options) {
  const TPMES none;
  if (isFrequency(q)) {
    // The full range runs up to half the rate of the first entry with a positive rate; SPS 44100
    // gives 0 .. 22050.
    if (options.boolValue("RBFRFull")) {
      for (const TMES& m : mes)
        if (m.SPS > 0) return withWidth(0, m.SPS / 2.0);
      return withWidth(0, 0);
    }
    return withWidth(optionNumber(options, "EFBOT"), optionNumber(options, "EFTOP"));
  }
  if (q == Quantity::Length && !options.boolValue("RBTRFull"))
    return withWidth(optionNumber(options, "ET1"), optionNumber(options, "ET2"));
  if (isPredicateQuantity(q))
    return dataRange(pmes ? *pmes : TPMESSET{}, [&](const TPMES& p) { return quantityValue(q, TMES{}, p); });
  return dataRange(mes, [&](const TMES& m) { return quantityValue(q, m, none); });
}

std::int32_t valueCell(double v, const ValueRange& r, std::int32_t cells) {
  const double lo = std::min(r.min, r.max), hi = std::max(r.min, r.max);
  // The range test is written negated so that NaN, which fails every comparison, is rejected too.
  if (!(v >= lo && v <= hi)) return -1;
  // Example with range 0 .. 1000 and 500 cells: v 3 gives 1.5, rounded to 2; v 1 gives 0.5,
  // rounded to 0; v 1000 gives 500, clamped to 499 below.
  const std::int64_t c = roundEven((v - r.min) * (cells / r.width));
  if (c < 0) return -1;
  return static_cast<std::int32_t>(std::min<std::int64_t>(c, cells - 1));
}

std::vector<std::string> distributionLines(Quantity q, const TMESSET& mes, const TPMESSET* pmes,
                                           const Options& options) {
  const ValueRange r = MINMAXDELTA(q, mes, pmes, options);
  // Counts are indexed only by valueCell results that are not -1, which keeps them within 0 ..
  // kHistogramCells - 1.
  std::vector<std::int64_t> counts(kHistogramCells, 0);
  const auto count = [&](double v) {
    const std::int32_t c = valueCell(v, r, kHistogramCells);
    if (c >= 0) ++counts[static_cast<std::size_t>(c)];
  };
  // A predicate quantity without pmes still writes a full file, with every count zero.
  if (isPredicateQuantity(q)) {
    if (pmes)
      for (const TPMES& p : *pmes) count(quantityValue(q, TMES{}, p));
  } else {
    for (const TMES& m : mes) count(quantityValue(q, m, TPMES{}));
  }
  // Row k shows k / scale + min: range 0 .. 1000 gives scale 0.5, so row 1 shows 2 and row 500
  // shows 1000.
  const double scale = kHistogramCells / r.width;
  std::vector<std::string> lines{quantityName(q) + ", Item count"};
  for (std::int32_t k = 1; k <= kHistogramCells; ++k)
    lines.push_back(FORMATR8(k / scale + r.min) + "," + FORMATR8(static_cast<double>(counts[k - 1])));
  return lines;
}

bool WRITEDISTRIBMES(const TMESSET& mes, const TPMESSET* pmes, const std::string& folder, const Options& options) {
  using Q = Quantity;
  // The list depends on whether pmes is given, so one function writes either the predicate files
  // or the instance files.
  const std::vector<Q> quantities =
      pmes ? std::vector<Q>{Q::ItemsTotal,   Q::ItemsPerSecond, Q::CompressionRate, Q::CenterFrequency,
                            Q::TopFrequency, Q::Length,         Q::Bandwidth}
           : std::vector<Q>{Q::CenterFrequency, Q::PitchFrequency, Q::PeakFrequency, Q::TopFrequency,
                            Q::PeakLevel,       Q::Length,         Q::Bandwidth};
  bool ok = true;
  for (Q q : quantities)
    ok = writeTextLines(joinPath(folder, distributionFileName(q)), distributionLines(q, mes, pmes, options)) && ok;
  return ok;
}

// --- time distributions -----------------------------------------------------------------

std::vector<std::string> timeDistributionLines(bool dateTime, const std::vector<std::int64_t>& items,
                                               const std::vector<std::int64_t>& ms, DateTime tmin, std::int64_t msPerN,
                                               std::int64_t nPerDay) {
  std::vector<std::string> lines{
      std::string(dateTime ? "Date Time" : "Time") +
      ",Recorded time in interval (ms),Items total,Items per interval normalized,Items per minute normalized,Items "
      "per second normalized"};
  // The scope is built only to give intervalStart the start time and the number of rows.
  const TimeScope scope{tmin, static_cast<std::int64_t>(ms.size())};
  for (std::size_t i = 0; i < ms.size(); ++i) {
    const DateTime start = intervalStart(scope, static_cast<std::int64_t>(i), nPerDay);
    // items may be shorter than ms; intervals past its end count 0.
    const std::int64_t count = i < items.size() ? items[i] : 0;
    // The count is normalised to a full interval: 30 items in 1,800,000 recorded ms with msPerN
    // 3,600,000 give 30 / 0.5 = 60, then 1 per minute and 60 / 3600 per second.
    const double inrm = ms[i] < 1 ? 0.0 : static_cast<double>(count) / (static_cast<double>(ms[i]) / msPerN);
    lines.push_back((dateTime ? formatDateTime(start) : formatTime(start)) + "," + std::to_string(ms[i]) + "," +
                    std::to_string(count) + "," + FORMATR8(inrm) + "," + FORMATR8(inrm / (msPerN / 60000.0)) + "," +
                    FORMATR8(inrm / (msPerN / 1000.0)));
  }
  return lines;
}

std::vector<std::int64_t> itemsPerIntervalOfDay(const TMESSET& mes, std::int64_t nPerDay) {
  std::vector<std::int64_t> items(static_cast<std::size_t>(nPerDay), 0);
  for (const TMES& m : mes) {
    // Entries with T0ABS 0 have no time and are not counted.
    if (m.T0ABS == 0) continue;
    const std::int64_t k = intervalOfMs(msOfDay(m.T0ABS), nPerDay);
    // Intervals out of range are dropped rather than indexing past the vector.
    if (k >= 0 && k < nPerDay) ++items[static_cast<std::size_t>(k)];
  }
  return items;
}

std::vector<std::int64_t> itemsPerIntervalOfPeriod(const TMESSET& mes, std::int64_t nPerDay, const TimeScope& scope) {
  std::vector<std::int64_t> items(static_cast<std::size_t>(scope.ntotal), 0);
  for (const TMES& m : mes) {
    if (m.T0ABS == 0) continue;
    // The day offset from tmin times nPerDay is added to the interval of the day: with nPerDay 24
    // and interval 10, an item one day after tmin lands in 34.
    const std::int64_t k = intervalOfMs(msOfDay(m.T0ABS), nPerDay) + daysBetween(scope.tmin, m.T0ABS) * nPerDay;
    if (k >= 0 && k < scope.ntotal) ++items[static_cast<std::size_t>(k)];
  }
  return items;
}

bool WRITETDISTRIBMES(const TMESSET& mes, const std::vector<RecordingSpan>& spans, const std::string& folder) {
  // 3,600,000 ms is one hour; it sets both the number of intervals per day and the normalisation.
  constexpr std::int64_t msPerN = 3'600'000;
  const std::int64_t nPerDay = INTERVALSPERDAY(msPerN);
  const auto dayMs = MSPERIVTIME(spans, nPerDay);
  bool ok =
      writeTextLines(joinPath(folder, "Time distribution.csv"),
                     timeDistributionLines(false, itemsPerIntervalOfDay(mes, nPerDay), dayMs, 0, msPerN, nPerDay));
  // The period scope and its recorded ms come from the same spans, so the item and ms vectors
  // share indexes.
  const TimeScope scope = TIMESCOPE(spans, nPerDay);
  const auto periodMs = MSPERIVDATETIME(spans, nPerDay, scope);
  ok = writeTextLines(joinPath(folder, "Date time distribution.csv"),
                      timeDistributionLines(true, itemsPerIntervalOfPeriod(mes, nPerDay, scope), periodMs, scope.tmin,
                                            msPerN, nPerDay)) &&
       ok;
  return ok;
}

// --- scatter plots ------------------------------------------------------------------------

ScatterPlot scatterPlot(Quantity x, Quantity y, const TMESSET& mes, const TPMESSET* pmes, const Options& options) {
  ScatterPlot plot;
  plot.x = x;
  plot.y = y;
  plot.xr = MINMAXDELTA(x, mes, pmes, options);
  plot.yr = MINMAXDELTA(y, mes, pmes, options);
  const bool needsStatistics = isPredicateQuantity(x) || isPredicateQuantity(y);
  // The loop runs over mes, and pmes supplies the statistics by the same index.
  for (std::size_t i = 0; i < mes.size(); ++i) {
    // When an axis is a predicate quantity, counting stops at the first entry without statistics,
    // since every later index lacks them too.
    if (needsStatistics && (!pmes || i >= pmes->size())) break;
    const TPMES p = pmes && i < pmes->size() ? (*pmes)[i] : TPMES{};
    const std::int32_t cx = valueCell(quantityValue(x, mes[i], p), plot.xr, kScatterCells);
    const std::int32_t cy = valueCell(quantityValue(y, mes[i], p), plot.yr, kScatterCells);
    // Cells are stored row-major by x, the same layout that ScatterPlot::at reads.
    if (cx >= 0 && cy >= 0) ++plot.counts[static_cast<std::size_t>(cx * kScatterCells + cy)];
  }
  return plot;
}

std::vector<std::pair<Quantity, Quantity>> scatterPairs(bool predicates) {
  using Q = Quantity;
  // The pairs are the cross product with x outer: 3 x 4 = 12 instance plots, or 2 x 2 = 4
  // predicate plots.
  const std::vector<Q> xs = predicates ? std::vector<Q>{Q::ItemsTotal, Q::ItemsPerSecond}
                                       : std::vector<Q>{Q::Bandwidth, Q::Length, Q::PeakLevel};
  const std::vector<Q> ys =
      predicates ? std::vector<Q>{Q::CompressionRate, Q::Length}
                 : std::vector<Q>{Q::TopFrequency, Q::CenterFrequency, Q::PitchFrequency, Q::PeakFrequency};
  std::vector<std::pair<Q, Q>> pairs;
  for (Q x : xs)
    for (Q y : ys) pairs.emplace_back(x, y);
  return pairs;
}

std::string scatterFileName(Quantity x, Quantity y) { return SHORTID(x) + " vs " + SHORTID(y) + ".bmp"; }

bool SCATTERPLOTMES(const TMESSET& mes, const TPMESSET* pmes, bool predicates, const std::string& folder,
                    const Options& options, const ScatterPainter& paint) {
  bool ok = true;
  for (const auto& [x, y] : scatterPairs(predicates))
    ok = paint(scatterPlot(x, y, mes, pmes, options), joinPath(folder, scatterFileName(x, y))) && ok;
  return ok;
}

}  // namespace stridula
