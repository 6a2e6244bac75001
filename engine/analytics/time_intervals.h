#pragma once
// The interval arithmetic of the time statistics: a day cut into intervals of
// msPerN milliseconds, recordings placed on them by their local start time,
// and the milliseconds recorded in each interval of the day and of the whole
// period a list of recordings covers.
//
// A millisecond at ms-of-day s (counted from midnight of the recording's
// start date; beyond a day for a recording that runs past midnight) lies in
// the interval that contains it, floor(nPerDay * s / 86400000), computed
// exactly in integers: interval i holds the ms-of-day from its start
// i * 86400000 / nPerDay (the time its row shows) up to the next start, an
// exact start included, whatever the parity of i.
#include <cstdint>
#include <string>
#include <vector>

#include "util/date_time.h"

namespace stridula {

class AppState;

inline constexpr std::int64_t kMsPerDay = 86'400'000;

// INTERVALSPERDAY: 86400000 / msPerN rounded (1440 for 60000); 0 for msPerN <= 0.
std::int64_t INTERVALSPERDAY(std::int64_t msPerN);
// The interval of the millisecond at ms-of-day s (see above).
std::int64_t intervalOfMs(std::int64_t s, std::int64_t nPerDay);

// When a recording ran: its local start and its length in ms.
struct RecordingSpan {
  DateTime start = 0;
  double lengthMs = 0;
};
// GETTIMES: start FILETIME0, length FILELENGTHMS of an audio-relative file.
RecordingSpan GETTIMES(AppState& st, const std::string& wave);
std::vector<RecordingSpan> recordingSpans(AppState& st, const std::vector<std::string>& waves);

// The period covered: midnight of the earliest start's date and nPerDay
// intervals per calendar day from that date to the date of the latest end
// (start + round(length) ms). Recordings without a length or a time (an
// unreadable header) take no part; without any the period is empty (tmin 0,
// ntotal 0).
struct TimeScope {
  DateTime tmin = 0;
  std::int64_t ntotal = 0;
};
TimeScope TIMESCOPE(const std::vector<RecordingSpan>& spans, std::int64_t nPerDay);

// MSPERIVTIME: milliseconds recorded in each of the nPerDay intervals of the
// day. Every millisecond m = 0 .. ceil(length) - 1 of each recording counts
// in the interval of its time of day; a recording past midnight wraps to the
// morning (as often as it lasts days). Recordings without a length or a
// time count nothing. Computed by the overlap of each recording with the intervals, not
// millisecond by millisecond.
std::vector<std::int64_t> MSPERIVTIME(const std::vector<RecordingSpan>& spans, std::int64_t nPerDay);
// MSPERIVDATETIME: the same over the ntotal intervals of the period from
// TIMESCOPE; an interval is the day offset of the recording's start date
// from tmin's date times nPerDay plus the interval of its ms-of-day.
// Milliseconds that would land outside the period are not counted.
std::vector<std::int64_t> MSPERIVDATETIME(const std::vector<RecordingSpan>& spans, std::int64_t nPerDay,
                                          const TimeScope& scope);

// The first row of the date-time tables is midnight of tmin's date; row i
// starts at that date + i / nPerDay.
DateTime intervalStart(const TimeScope& scope, std::int64_t i, std::int64_t nPerDay);

// Whole milliseconds from midnight of the date of dt.
std::int64_t msOfDay(DateTime dt);
// Days between the dates of two date-times (b's date minus a's).
std::int64_t daysBetween(DateTime a, DateTime b);

}  // namespace stridula
