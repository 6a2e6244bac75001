#pragma once
// Date-time as days since 1899-12-30 with the fraction of the day (local
// time), the representation the system stores and computes times in.
#include <chrono>
#include <ctime>
#include <string>

namespace stridula {

using DateTime = double;

// Converts between DateTime and time points.
DateTime toDateTime(std::chrono::system_clock::time_point tp);  // local time
std::chrono::system_clock::time_point fromDateTime(DateTime dt);
// DateTime of a local broken-down time plus a fraction of a second.
DateTime localDateTime(const std::tm& lt, double subSecond);

// The date of a DateTime: its whole days (midnight), for dates after 1899.
double dateOf(DateTime dt);
// Text of a DateTime in the fixed patterns the system writes, whatever the
// locale: "dd/mm/yy" (two-digit year), "hh:nn:ss.zzz" and both with a blank
// between. The value is rounded to the nearest millisecond first, so
// 23:59:59.9996 is 00:00:00.000 of the next day.
std::string formatDate(DateTime dt);
std::string formatTime(DateTime dt);
std::string formatDateTime(DateTime dt);

}  // namespace stridula
