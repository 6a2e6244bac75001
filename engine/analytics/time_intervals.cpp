/*
 * Maps DateTime values, which are days held in a double, to whole milliseconds and to intervals of
 * the day and of the whole period. Each recording becomes a RecordingSpan; TIMESCOPE turns the
 * spans into a range of whole days, and MSPERIVTIME and MSPERIVDATETIME spread each recording's
 * milliseconds over the intervals with overlap. Interval boundaries come from integer division, so
 * interval lengths need not be equal.
 */
#include "analytics/time_intervals.h"

#include <algorithm>
#include <cmath>

#include "audio/file_times.h"
#include "util/numformat.h"

namespace stridula {
namespace {

// a / b rounded down and up, b > 0; 128-bit, so that the products of long
// spans and many intervals per day cannot overflow.
__extension__ typedef __int128 Wide;
std::int64_t divFloor(Wide a, Wide b) {
  // Division truncates toward zero, so a negative quotient with a remainder is moved down: -7 / 2
  // gives -4.
  Wide q = a / b;
  if (a % b != 0 && a < 0) --q;
  return static_cast<std::int64_t>(q);
}
// Ceiling through floor of the negation: 7 / 2 gives -(-4) = 4.
std::int64_t divCeil(Wide a, Wide b) { return -divFloor(-a, b); }

// A recording with a length and a time (an unreadable one has neither).
bool recorded(const RecordingSpan& r) { return r.lengthMs > 0 && r.start > 0; }

// Rounds days to the nearest millisecond.
std::int64_t totalMs(DateTime dt) { return std::llround(dt * static_cast<double>(kMsPerDay)); }

// The first ms-of-day of interval k: the smallest s with k * 86400000 <= s * nPerDay.
std::int64_t firstMsOfInterval(std::int64_t k, std::int64_t nPerDay) {
  // For example, with 1440 intervals per day, interval 1 starts at 60000 ms.
  return divCeil(static_cast<Wide>(k) * kMsPerDay, nPerDay);
}

// Calls add(interval, ms) for the milliseconds s0 .. s0 + count - 1 of a day,
// one call per interval they touch.
template <typename Add>
void overlap(std::int64_t s0, std::int64_t count, std::int64_t nPerDay, Add add) {
  // Each step runs to the next interval boundary. For example, s0 59000, count 2000 and 1440
  // intervals give add(0, 1000) and add(1, 1000); k passes nPerDay - 1 after midnight.
  const std::int64_t end = s0 + count;
  std::int64_t s = s0;
  while (s < end) {
    const std::int64_t k = intervalOfMs(s, nPerDay);
    const std::int64_t next = std::min(firstMsOfInterval(k + 1, nPerDay), end);
    add(k, next - s);
    s = next;
  }
}

}  // namespace

std::int64_t INTERVALSPERDAY(std::int64_t msPerN) {
  if (msPerN <= 0) return 0;
  // 86400000 / msPerN rounded; 7000 ms gives 12342.857, which rounds to 12343 intervals.
  return roundEven(1000.0 / static_cast<double>(msPerN) * 3600 * 24);
}

std::int64_t intervalOfMs(std::int64_t s, std::int64_t nPerDay) {
  // floor(s * nPerDay / 86400000); for example, 59999 ms with 1440 intervals falls in interval 0.
  return divFloor(static_cast<Wide>(s) * nPerDay, kMsPerDay);
}

std::int64_t msOfDay(DateTime dt) {
  const std::int64_t ms = totalMs(dt);
  // Modulo a day with floor, so a negative time still gives 0 .. 86399999.
  return ms - divFloor(ms, kMsPerDay) * kMsPerDay;
}

std::int64_t daysBetween(DateTime a, DateTime b) {
  // Counts calendar days, not elapsed time: 23:59 to 00:01 the next day is 1.
  return divFloor(totalMs(b), kMsPerDay) - divFloor(totalMs(a), kMsPerDay);
}

RecordingSpan GETTIMES(AppState& st, const std::string& wave) { return {FILETIME0(st, wave), FILELENGTHMS(st, wave)}; }

std::vector<RecordingSpan> recordingSpans(AppState& st, const std::vector<std::string>& waves) {
  std::vector<RecordingSpan> spans;
  spans.reserve(waves.size());
  for (const std::string& w : waves) spans.push_back(GETTIMES(st, w));
  return spans;
}

TimeScope TIMESCOPE(const std::vector<RecordingSpan>& spans, std::int64_t nPerDay) {
  bool any = false;
  DateTime first = 0, last = 0;
  for (const RecordingSpan& r : spans) {
    if (!recorded(r)) continue;
    const DateTime end = r.start + static_cast<double>(roundEven(r.lengthMs)) / kMsPerDay;
    first = any ? std::min(first, r.start) : r.start;
    last = any ? std::max(last, end) : end;
    any = true;
  }
  if (!any) return {};
  TimeScope scope;
  // tmin is the day number of the earliest start, a whole day.
  scope.tmin = static_cast<double>(divFloor(totalMs(first), kMsPerDay));
  // Covers every day from the first start to the day of the last end, inclusive.
  scope.ntotal = nPerDay * (daysBetween(first, last) + 1);
  return scope;
}

std::vector<std::int64_t> MSPERIVTIME(const std::vector<RecordingSpan>& spans, std::int64_t nPerDay) {
  std::vector<std::int64_t> ms(static_cast<std::size_t>(std::max<std::int64_t>(nPerDay, 0)), 0);
  if (nPerDay <= 0) return ms;
  for (const RecordingSpan& r : spans) {
    if (!recorded(r)) continue;
    // Partial milliseconds round up, so 10.2 ms counts as 11.
    const auto count = static_cast<std::int64_t>(std::ceil(r.lengthMs));
    overlap(msOfDay(r.start), count, nPerDay, [&](std::int64_t k, std::int64_t n) {
      // Wraps k into the day, so time past midnight folds into the first rows.
      const std::int64_t row = k - divFloor(k, nPerDay) * nPerDay;
      ms[static_cast<std::size_t>(row)] += n;
    });
  }
  return ms;
}

std::vector<std::int64_t> MSPERIVDATETIME(const std::vector<RecordingSpan>& spans, std::int64_t nPerDay,
                                          const TimeScope& scope) {
  std::vector<std::int64_t> ms(static_cast<std::size_t>(std::max<std::int64_t>(scope.ntotal, 0)), 0);
  if (nPerDay <= 0) return ms;
  for (const RecordingSpan& r : spans) {
    if (!recorded(r)) continue;
    const auto count = static_cast<std::int64_t>(std::ceil(r.lengthMs));
    // Intervals past midnight carry on into the next day's rows from iv0.
    const std::int64_t iv0 = daysBetween(scope.tmin, r.start) * nPerDay;
    overlap(msOfDay(r.start), count, nPerDay, [&](std::int64_t k, std::int64_t n) {
      const std::int64_t row = iv0 + k;
      if (row >= 0 && row < scope.ntotal) ms[static_cast<std::size_t>(row)] += n;
    });
  }
  return ms;
}

DateTime intervalStart(const TimeScope& scope, std::int64_t i, std::int64_t nPerDay) {
  // Interval i starts i / nPerDay days after the first day.
  return std::floor(scope.tmin) + static_cast<double>(i) / static_cast<double>(nPerDay);
}

}  // namespace stridula
