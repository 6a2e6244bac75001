#pragma once
// Date-time as days since 1899-12-30 with the fraction of the day (local
// time), the representation the system stores and computes times in.
#include <chrono>
#include <ctime>

namespace stridula {

using DateTime = double;

// Converts between DateTime and time points.
DateTime toDateTime(std::chrono::system_clock::time_point tp);  // local time
std::chrono::system_clock::time_point fromDateTime(DateTime dt);
// DateTime of a local broken-down time plus a fraction of a second.
DateTime localDateTime(const std::tm& lt, double subSecond);

}  // namespace stridula
