#pragma once
// Distributions of measured quantities: value histograms (500 cells), time
// distributions (items per interval normalised by the time recorded in it)
// and the count matrices of scatter plots (256 x 256 cells). The scatter
// pictures themselves are drawn by whoever supplies a ScatterPainter; the
// engine computes what they show.
//
// Cells: a value v of a range min .. max with `cells` cells lies in cell
// round((v - min) * cells / width), half to even, width = |max - min| (1 when
// 0). A value inside the range always counts: the maximum (and values that
// round up to it) count in the last cell. Values outside the range count
// nowhere.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analytics/time_intervals.h"
#include "core/records.h"

namespace stridula {

class Options;

enum class Quantity {
  CenterFrequency,
  PitchFrequency,
  PeakFrequency,
  TopFrequency,
  Bandwidth,
  Length,
  PeakLevel,
  ItemsTotal,
  ItemsPerSecond,
  CompressionRate,
};

// The literal name ("Center frequency (Hz)" ...) used as header and file name.
std::string quantityName(Quantity q);
// SHORTID: the name in picture file names ("CenterFrequency" ...).
std::string SHORTID(Quantity q);
// Whether the quantity is read from the predicate statistics.
bool isPredicateQuantity(Quantity q);
// The value of entry i: of mes[i] or, for a predicate quantity, of pmes[i].
double quantityValue(Quantity q, const TMES& m, const TPMES& p);

struct ValueRange {
  double min = 0, max = 0, width = 1;
};
// MINMAXDELTA. Frequencies: "Frequency Range" Full (option RBFRFull) gives
// 0 .. SPS/2 of the first entry with a rate (0 .. 0 without one), Manual
// EFBOT .. EFTOP. Length: "Time Range" Full (RBTRFull) gives the smallest ..
// largest DT, Manual ET1 .. ET2. Peak level and the three predicate
// quantities always take the smallest .. largest value of their set (pmes for
// the predicate ones); an empty set gives 0 .. 0.
ValueRange MINMAXDELTA(Quantity q, const TMESSET& mes, const TPMESSET* pmes, const Options& options);
// CAXYCOO with the clamp described above: the cell of v, or -1 outside.
std::int32_t valueCell(double v, const ValueRange& r, std::int32_t cells);

// --- value distributions ----------------------------------------------------------

inline constexpr std::int32_t kHistogramCells = 500;
// The lines of one histogram file: quantity + ", Item count", then for
// k = 1 .. 500 the cell's upper edge k / scale + min and the count of cell
// k - 1, both with eight decimals. Predicate quantities count pmes entries,
// the others mes entries.
std::vector<std::string> distributionLines(Quantity q, const TMESSET& mes, const TPMESSET* pmes,
                                           const Options& options);
// WRITEDISTRIBMES: with pmes, "Terminal-items total", "Terminal-items per
// second", "Compression rate", "Center frequency (Hz)", "Top frequency (Hz)",
// "Length (ms)", "Bandwidth (Hz)"; without, the seven quantities of
// instances. Each as folder + name + " distribution.csv". False when a file
// cannot be written.
bool WRITEDISTRIBMES(const TMESSET& mes, const TPMESSET* pmes, const std::string& folder, const Options& options);

// --- time distributions -----------------------------------------------------------

// TDISTRIBMES2CSV's lines: "Time distribution" (time-of-day rows "hh:nn:ss.zzz")
// or "Date time distribution" (rows "dd/mm/yy hh:nn:ss.zzz" from tmin's date):
// the recorded ms and item count of each interval, the count normalised per
// interval (0 without a recorded ms), per minute and per second.
std::vector<std::string> timeDistributionLines(bool dateTime, const std::vector<std::int64_t>& items,
                                               const std::vector<std::int64_t>& ms, DateTime tmin, std::int64_t msPerN,
                                               std::int64_t nPerDay);
// Items per interval of the day (entries with T0ABS 0 were not measured and
// have no time) and of the period of scope.
std::vector<std::int64_t> itemsPerIntervalOfDay(const TMESSET& mes, std::int64_t nPerDay);
std::vector<std::int64_t> itemsPerIntervalOfPeriod(const TMESSET& mes, std::int64_t nPerDay, const TimeScope& scope);
// WRITETDISTRIBMES: "Time distribution.csv" and "Date time distribution.csv"
// with one-hour intervals, the recorded time taken from spans (the audio list).
bool WRITETDISTRIBMES(const TMESSET& mes, const std::vector<RecordingSpan>& spans, const std::string& folder);

// --- scatter plots ------------------------------------------------------------------

inline constexpr std::int32_t kScatterCells = 256;
struct ScatterPlot {
  Quantity x = Quantity::Bandwidth, y = Quantity::TopFrequency;
  ValueRange xr, yr;
  std::vector<std::int32_t> counts = std::vector<std::int32_t>(kScatterCells * kScatterCells, 0);  // [i * 256 + j]
  std::int32_t at(std::int32_t i, std::int32_t j) const {
    return counts[static_cast<std::size_t>(i * kScatterCells + j)];
  }
};
// Draws and saves one scatter picture at path; false when it cannot be saved.
using ScatterPainter = std::function<bool(const ScatterPlot&, const std::string& path)>;

// SCATTERPLOTMES0's counts: entry i of mes (a predicate quantity reads
// pmes[i]; entries beyond pmes are left out) counts at (cell of x, cell of y)
// when both lie in their range.
ScatterPlot scatterPlot(Quantity x, Quantity y, const TMESSET& mes, const TPMESSET* pmes, const Options& options);
// The pairs of SCATTERPLOTMES: instances, x in (bandwidth, length, peak
// level) and y in (top, centre, pitch, peak frequency), x outer; predicates,
// x in (items total, items per second) and y in (compression rate, length).
std::vector<std::pair<Quantity, Quantity>> scatterPairs(bool predicates);
// folder + SHORTID(x) + " vs " + SHORTID(y) + ".bmp".
std::string scatterFileName(Quantity x, Quantity y);
// SCATTERPLOTMES: every pair through the painter. False when one failed.
bool SCATTERPLOTMES(const TMESSET& mes, const TPMESSET* pmes, bool predicates, const std::string& folder,
                    const Options& options, const ScatterPainter& paint);

}  // namespace stridula
