// The interval arithmetic of the time statistics against a millisecond-by-
// millisecond count, and the cells, histograms, time distributions and
// scatter counts written from measurement sets.
#include "analytics/distributions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analytics/analysis_results.h"
#include "analytics/time_intervals.h"
#include "commands/settings_table.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "state/options.h"
#include "temp_dir.h"
#include "util/date_time.h"
#include "util/text_file.h"

using namespace stridula;
using stridula::testing::filesBelow;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kMinute = 60'000;
// 1 June 2026 as a DateTime (days since 30 Dec 1899).
constexpr double kJune1 = 46174;

DateTime at(double day, int h, int m, int s = 0, int ms = 0) {
  return day + (h * 3600000.0 + m * 60000.0 + s * 1000.0 + ms) / 86400000.0;
}

// The rows of the interval tables walked one after the other, without the
// interval arithmetic: row i starts i / nPerDay of a day after midnight (the
// time its line shows; rows past the last one run into the next day), and a
// millisecond belongs to the last row that starts at or before it. at()
// takes milliseconds in rising order.
class RowWalker {
 public:
  explicit RowWalker(std::int64_t nPerDay) : nPerDay_(nPerDay) {}
  std::int64_t at(std::int64_t ms) {
    while (startsBy(row_ + 1, ms)) ++row_;
    return row_;
  }

 private:
  // Row i starts at i * 86400000 / nPerDay ms, compared without rounding.
  bool startsBy(std::int64_t i, std::int64_t ms) const { return i * kMsPerDay <= ms * nPerDay_; }
  std::int64_t nPerDay_;
  std::int64_t row_ = 0;
};

TEST(TimeIntervals, ATimeLiesInTheIntervalThatContainsIt) {
  // Times at, just before and just after interval starts with odd and even
  // indices, for intervals of a second, a minute and an hour; and the
  // interval an item at that time is counted in.
  for (std::int64_t msPerN : {std::int64_t{1000}, kMinute, kHour}) {
    const std::int64_t n = INTERVALSPERDAY(msPerN);
    std::vector<std::int64_t> times = {0, 1, 10 * kHour + 3000};  // 10:00:03.000
    for (std::int64_t k : std::vector<std::int64_t>{1, 2, 3, 10, 11, n / 2 + 1, n - 1, n})
      for (std::int64_t d : {-1, 0, 1}) times.push_back(k * msPerN + d);
    std::sort(times.begin(), times.end());
    RowWalker rows(n);
    for (std::int64_t s : times) {
      SCOPED_TRACE(std::to_string(msPerN) + " ms intervals, at " + std::to_string(s) + " ms");
      const std::int64_t expected = rows.at(s);
      EXPECT_EQ(intervalOfMs(s, n), expected);
      if (s >= kMsPerDay) continue;
      TMESSET one(1);
      one[0].T0ABS = kJune1 + static_cast<double>(s) / kMsPerDay;
      EXPECT_EQ(itemsPerIntervalOfDay(one, n)[static_cast<std::size_t>(expected)], 1);
    }
  }
  EXPECT_EQ(intervalOfMs(10 * kHour + 3000, 86400), 36003);
  EXPECT_EQ(intervalOfMs(kHour, 24), 1);
  EXPECT_EQ(INTERVALSPERDAY(60000), 1440);
  EXPECT_EQ(INTERVALSPERDAY(100), 864000);
  EXPECT_EQ(INTERVALSPERDAY(0), 0);
}

// The recorded ms of each interval counted one millisecond at a time, each
// in the row the walk finds for it.
std::vector<std::int64_t> countEachMs(const std::vector<RecordingSpan>& spans, std::int64_t nPerDay,
                                      const TimeScope* scope) {
  std::vector<std::int64_t> ms(static_cast<std::size_t>(scope ? scope->ntotal : nPerDay), 0);
  for (const RecordingSpan& r : spans) {
    if (r.lengthMs <= 0) continue;
    const std::int64_t s0 = msOfDay(r.start);
    const std::int64_t offset = scope ? daysBetween(scope->tmin, r.start) * nPerDay : 0;
    RowWalker rows(nPerDay);
    for (std::int64_t m = 0; m < static_cast<std::int64_t>(std::ceil(r.lengthMs)); ++m) {
      std::int64_t k = rows.at(s0 + m) + offset;
      if (!scope) k %= nPerDay;
      if (k >= 0 && k < static_cast<std::int64_t>(ms.size())) ++ms[static_cast<std::size_t>(k)];
    }
  }
  return ms;
}

TEST(TimeIntervals, OverlapArithmeticEqualsCountingEachMillisecond) {
  const std::vector<RecordingSpan> spans = {
      {at(kJune1, 23, 50), 1'200'000},           // across midnight
      {at(kJune1 + 1, 0, 59, 59, 500), 1500.5},  // across an odd hour's start, a fractional length
      {at(kJune1 + 1, 6, 0), 600'000},           // starts at an even hour
      {at(kJune1 + 2, 12, 0, 0, 1), 0.4},        // shorter than a millisecond
      {at(kJune1 + 2, 13, 0), 0},                // no length: nothing
      {at(kJune1 + 1, 10, 0, 3), 3000},          // 10:00:03.000, an odd second's start
      {at(kJune1 + 1, 1, 1), 60'000},            // an odd hour's and an odd minute's start
  };
  for (std::int64_t msPerN : std::vector<std::int64_t>{kHour, kMinute, 1000, 7000, 125}) {
    SCOPED_TRACE(msPerN);
    const std::int64_t n = INTERVALSPERDAY(msPerN);
    EXPECT_EQ(MSPERIVTIME(spans, n), countEachMs(spans, n, nullptr));
    const TimeScope scope = TIMESCOPE(spans, n);
    EXPECT_EQ(scope.ntotal, 3 * n);
    EXPECT_EQ(MSPERIVDATETIME(spans, n, scope), countEachMs(spans, n, &scope));
  }
  // 23:30 for an hour: half in the last hour of the day, half in the first.
  const auto ofDay = MSPERIVTIME({{at(kJune1, 23, 30), 3'600'000}}, 24);
  EXPECT_EQ(ofDay[23], 1'800'000);
  EXPECT_EQ(ofDay[0], 1'800'000);
  // 10:00:03.000 for three seconds: the seconds 10:00:03, :04 and :05.
  const auto seconds = MSPERIVTIME({{at(kJune1, 10, 0, 3), 3000}}, 86400);
  EXPECT_EQ(seconds[36002], 0);
  EXPECT_EQ(seconds[36003], 1000);
  EXPECT_EQ(seconds[36005], 1000);
  EXPECT_EQ(seconds[36006], 0);
}

TEST(TimeIntervals, RecordingsLongerThanADayStayInsideTheTables) {
  // 50 hours less a second from 22:00 on 1 June: the day table wraps twice,
  // the period is three days. Every hour holds its own 3600000 ms; the last
  // one lacks the final second.
  const std::int64_t length = 50 * kHour - 1000;
  const std::vector<RecordingSpan> spans = {{at(kJune1, 22, 0), static_cast<double>(length)}};
  const auto sum = [](const std::vector<std::int64_t>& v) {
    std::int64_t total = 0;
    for (std::int64_t x : v) total += x;
    return total;
  };
  const auto ofDay = MSPERIVTIME(spans, 24);
  ASSERT_EQ(ofDay.size(), 24u);
  EXPECT_EQ(ofDay[10], 2 * kHour);
  EXPECT_EQ(ofDay[23], 3 * kHour - 1000);
  EXPECT_EQ(sum(ofDay), length);
  const TimeScope scope = TIMESCOPE(spans, 24);
  EXPECT_EQ(scope.ntotal, 72);
  EXPECT_EQ(formatDateTime(intervalStart(scope, 0, 24)), "01/06/26 00:00:00.000");
  const auto ofPeriod = MSPERIVDATETIME(spans, 24, scope);
  EXPECT_EQ(ofPeriod[21], 0);
  EXPECT_EQ(ofPeriod[22], kHour);
  EXPECT_EQ(ofPeriod[23], kHour);
  EXPECT_EQ(ofPeriod[71], kHour - 1000);
  EXPECT_EQ(sum(ofPeriod), length);
  // A period that ends before the recording does keeps only its own rows.
  const auto cut = MSPERIVDATETIME(spans, 24, TimeScope{scope.tmin, 48});
  ASSERT_EQ(cut.size(), 48u);
  EXPECT_EQ(
      sum(cut), sum(ofPeriod) - [&] {
        std::int64_t third = 0;
        for (std::size_t i = 48; i < 72; ++i) third += ofPeriod[i];
        return third;
      }());
}

TEST(Distributions, CellsOfRanges) {
  struct Case {
    double v, min, max;
    std::int32_t expected;
  };
  const std::vector<Case> cases = {
      {10, 10, 30, 0},      {20, 10, 30, 250},   {30, 10, 30, 499},  // the maximum counts in the last cell
      {29.99, 10, 30, 499}, {30.01, 10, 30, -1}, {9, 10, 30, -1},   {5, 5, 5, 0},  // all equal: width 1, cell 0
      {20, 30, 10, -1},  // an inverted manual range holds nothing
  };
  for (const Case& c : cases) {
    ValueRange r{c.min, c.max, std::abs(c.max - c.min) == 0 ? 1 : std::abs(c.max - c.min)};
    EXPECT_EQ(valueCell(c.v, r, kHistogramCells), c.expected) << c.v << " in " << c.min << " .. " << c.max;
  }
}

TMES lengthOf(double dt, double tf = 0, std::int32_t sps = 0) {
  TMES m;
  m.DT = dt;
  m.TF = tf;
  m.SPS = sps;
  return m;
}

TEST(Distributions, HistogramLinesAndRanges) {
  Options options;
  const TMESSET mes = {lengthOf(10), lengthOf(20), lengthOf(30)};
  const auto lines = distributionLines(Quantity::Length, mes, nullptr, options);
  ASSERT_EQ(lines.size(), 501u);
  EXPECT_EQ(lines[0], "Length (ms), Item count");
  EXPECT_EQ(lines[1], "10.04000000,1.00000000");
  EXPECT_EQ(lines[250], "20.00000000,0.00000000");
  EXPECT_EQ(lines[251], "20.04000000,1.00000000");
  EXPECT_EQ(lines[500], "30.00000000,1.00000000");

  // Manual time range: ET1 .. ET2; the largest length lies outside.
  ASSERT_TRUE(options.set("RBTRFull", "FALSE"));
  ASSERT_TRUE(options.set("RBTRMan", "TRUE"));
  ASSERT_TRUE(options.set("ET1", "0"));
  ASSERT_TRUE(options.set("ET2", "25"));
  const ValueRange manual = MINMAXDELTA(Quantity::Length, mes, nullptr, options);
  EXPECT_EQ(manual.min, 0);
  EXPECT_EQ(manual.max, 25);
  // The predicate quantities take their range from the data whatever the option.
  const TPMESSET pmes = {TPMES{4, 1, 0.5, 1}, TPMES{8, 1, 2.5, 3}};
  const ValueRange items = MINMAXDELTA(Quantity::ItemsTotal, mes, &pmes, options);
  EXPECT_EQ(items.min, 4);
  EXPECT_EQ(items.max, 8);
  const auto counted = distributionLines(Quantity::ItemsTotal, mes, &pmes, options);
  EXPECT_EQ(counted[1], "4.00800000,1.00000000");
  EXPECT_EQ(counted[500], "8.00000000,1.00000000");

  // Frequencies over the full band: 0 .. half the first known rate; manual
  // bottom .. top.
  const TMESSET tops = {lengthOf(1, 1000), lengthOf(1, 5000, 16000)};
  EXPECT_EQ(MINMAXDELTA(Quantity::TopFrequency, tops, nullptr, Options{}).max, 8000);
  ASSERT_TRUE(options.set("RBFRFull", "FALSE"));
  ASSERT_TRUE(options.set("EFBOT", "500"));
  ASSERT_TRUE(options.set("EFTOP", "4500"));
  const ValueRange band = MINMAXDELTA(Quantity::TopFrequency, tops, nullptr, options);
  EXPECT_EQ(band.min, 500);
  EXPECT_EQ(band.width, 4000);
}

TEST(Distributions, TimeDistributionLines) {
  // Hour 0: two items in half an hour recorded; hour 1: an item and nothing
  // recorded (a stale time stamp).
  std::vector<std::int64_t> items(24, 0), ms(24, 0);
  items[0] = 2;
  ms[0] = 1'800'000;
  items[1] = 1;
  const auto lines = timeDistributionLines(false, items, ms, 0, kHour, 24);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0],
            "Time,Recorded time in interval (ms),Items total,Items per interval normalized,Items per minute "
            "normalized,Items per second normalized");
  EXPECT_EQ(lines[1], "00:00:00.000,1800000,2,4.00000000,0.06666667,0.00111111");
  EXPECT_EQ(lines[2], "01:00:00.000,0,1,0.00000000,0.00000000,0.00000000");
  EXPECT_EQ(lines[24], "23:00:00.000,0,0,0.00000000,0.00000000,0.00000000");
  const auto dated = timeDistributionLines(true, items, ms, kJune1, kHour, 24);
  EXPECT_EQ(dated[0].substr(0, 10), "Date Time,");
  EXPECT_EQ(dated[2].substr(0, 22), "01/06/26 01:00:00.000,");

  // Items of measured entries per hour; unmeasured entries (no time) count nowhere.
  TMESSET mes(3);
  mes[0].T0ABS = at(kJune1, 0, 10);
  mes[1].T0ABS = at(kJune1 + 1, 0, 20);
  const auto perHour = itemsPerIntervalOfDay(mes, 24);
  EXPECT_EQ(perHour[0], 2);
  const auto perPeriod = itemsPerIntervalOfPeriod(mes, 24, TimeScope{kJune1, 48});
  EXPECT_EQ(perPeriod[0], 1);
  EXPECT_EQ(perPeriod[24], 1);
}

TEST(Distributions, ScatterCountsKeepTheLargestValues) {
  Options options;
  TMESSET mes;
  for (double dt : {10.0, 10.0, 20.0, 30.0}) {
    TMES m = lengthOf(dt, 2000, 8000);
    m.DF = dt * 10;
    mes.push_back(m);
  }
  const ScatterPlot plot = scatterPlot(Quantity::Bandwidth, Quantity::TopFrequency, mes, nullptr, options);
  // Bandwidth 100 .. 4000 over the full band 0 .. 4000 Hz; top 2000 of 4000.
  EXPECT_EQ(plot.at(6, 128), 2);
  EXPECT_EQ(plot.at(13, 128), 1);
  EXPECT_EQ(plot.at(19, 128), 1);
  const ScatterPlot lengths = scatterPlot(Quantity::Length, Quantity::Bandwidth, mes, nullptr, options);
  EXPECT_EQ(lengths.at(0, 6), 2);
  EXPECT_EQ(lengths.at(255, 19), 1);  // the largest length in the last column
  std::int64_t total = 0;
  for (std::int32_t c : lengths.counts) total += c;
  EXPECT_EQ(total, 4);

  EXPECT_EQ(scatterPairs(false).size(), 12u);
  EXPECT_EQ(scatterFileName(scatterPairs(false)[0].first, scatterPairs(false)[0].second),
            "Bandwidth vs TopFrequency.bmp");
  EXPECT_EQ(scatterFileName(scatterPairs(true)[3].first, scatterPairs(true)[3].second),
            "TerminalItemsPerSec vs Length.bmp");
}

TEST(Distributions, AllResultsFollowTheSettings) {
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};
  ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
  ASSERT_TRUE(writeTextLines(st.GPR.SETDIR.str() + "GnuPlot/histogram.gp", {"plot 1"}));
  MeasurementSets sets;
  sets.mes = {lengthOf(10, 100, 1000), lengthOf(20, 200, 1000)};
  sets.pmes = TPMESSET{TPMES{2, 1, 1, 1}, TPMES{3, 1, 1, 1}};
  std::vector<std::string> painted;
  const ScatterPainter paint = [&](const ScatterPlot&, const std::string& path) {
    painted.push_back(path.substr(path.rfind('/') + 1));
    return true;
  };
  const std::string out = st.GPR.EXPORTDIR.str() + "Out/";
  const SettingsTable settings{{"Basic Measurements", "TRUE", {}},
                               {"Predicate distributions", "true", {}},
                               {"Scatter plots", "TRUE", {}},
                               {"Time distributions", "FALSE", {}}};
  ASSERT_TRUE(WRITEALLRESULTS(st, sets, settings, out, true, paint));
  ASSERT_TRUE(WRITEALLRESULTS(st, sets, settings, out, true, paint));  // again: replaced, not doubled
  EXPECT_EQ(painted.size(), 8u);
  EXPECT_EQ(painted[0], "TerminalItemsTotal vs Compression.bmp");
  EXPECT_EQ(filesBelow(out), (std::vector<std::string>{
                                 "Bandwidth (Hz) distribution.csv",
                                 "Basic properties.csv",
                                 "Center frequency (Hz) distribution.csv",
                                 "Compression rate distribution.csv",
                                 "GnuPlot/README.txt",
                                 "GnuPlot/activity.gp",
                                 "GnuPlot/histogram.gp",
                                 "GnuPlot/histograms.gp",
                                 "GnuPlot/spl.gp",
                                 "Length (ms) distribution.csv",
                                 "Terminal-items per second distribution.csv",
                                 "Terminal-items total distribution.csv",
                                 "Top frequency (Hz) distribution.csv",
                             }));
  const auto basic = readTextLines(out + "Basic properties.csv");
  ASSERT_TRUE(basic);
  EXPECT_EQ(basic->size(), 3u);
  EXPECT_EQ(basic->front().substr(0, 10), "Predicate,");
}

}  // namespace
