/*
 * Converts DateTime values (days since 1899-12-30, with the time of day as the fraction) to and
 * from system_clock time points by way of local broken-down time, and writes them as fixed text.
 * The formatters round once to whole milliseconds in breakDown and share that split, so the date
 * text and the time text agree on the day.
 */
#include "util/date_time.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace stridula {

using namespace std::chrono;

namespace {

// Days from 1899-12-30 (DateTime 0) to 1970-01-01.
constexpr std::int64_t kUnixEpochDays = 25569;
constexpr double kSecondsPerDay = 86400.0;

constexpr std::int64_t kMsPerDay = 86'400'000;

struct Broken {
  year_month_day ymd;
  std::int64_t msOfDay = 0;
};

// Rounds to the nearest millisecond, then splits into days and milliseconds of the day, keeping
// the remainder in 0..kMsPerDay-1. Truncating division alone would put times before DateTime 0 on
// the wrong day. Example: -0.25 gives ms -21,600,000, so days 0 and rest -21,600,000, corrected to
// day -1 at 18:00.
Broken breakDown(DateTime dt) {
  const std::int64_t ms = std::llround(dt * static_cast<double>(kMsPerDay));
  std::int64_t days = ms / kMsPerDay;
  std::int64_t rest = ms % kMsPerDay;
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  return {year_month_day{sys_days{sys_days::duration{days - kUnixEpochDays}}}, rest};
}

// Keeps only the last two digits, so the year 2024 prints as 24.
std::string twoDigits(long v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02ld", v % 100);
  return buf;
}

std::string dateText(const year_month_day& ymd) {
  const long y = static_cast<int>(ymd.year());
  return twoDigits(static_cast<unsigned>(ymd.day())) + "/" + twoDigits(static_cast<unsigned>(ymd.month())) + "/" +
         twoDigits(y < 0 ? -y : y);
}

std::string timeText(std::int64_t ms) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3'600'000),
                static_cast<long long>(ms / 60'000 % 60), static_cast<long long>(ms / 1000 % 60),
                static_cast<long long>(ms % 1000));
  return buf;
}

}  // namespace

double dateOf(DateTime dt) { return std::floor(dt); }

std::string formatDate(DateTime dt) { return dateText(breakDown(dt).ymd); }

std::string formatTime(DateTime dt) { return timeText(breakDown(dt).msOfDay); }

std::string formatDateTime(DateTime dt) {
  const Broken b = breakDown(dt);
  return dateText(b.ymd) + " " + timeText(b.msOfDay);
}

DateTime localDateTime(const std::tm& lt, double subSecond) {
  const year_month_day ymd{year{lt.tm_year + 1900}, month{static_cast<unsigned>(lt.tm_mon + 1)},
                           day{static_cast<unsigned>(lt.tm_mday)}};
  // Counts days from 1970-01-01 through chrono and shifts them by kUnixEpochDays; 1970-01-01
  // 12:00:00 gives 25569 + 43200/86400 = 25569.5.
  const std::int64_t days = sys_days{ymd}.time_since_epoch().count() + kUnixEpochDays;
  const double seconds = lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec + subSecond;
  return static_cast<double>(days) + seconds / kSecondsPerDay;
}

DateTime toDateTime(system_clock::time_point tp) {
  const auto whole = floor<seconds>(tp);
  const std::time_t t = system_clock::to_time_t(whole);
  std::tm lt{};
  // Returns 0, midnight of DateTime 0, when the local time cannot be computed.
  if (localtime_r(&t, &lt) == nullptr) return 0;
  return localDateTime(lt, duration<double>(tp - whole).count());
}

system_clock::time_point fromDateTime(DateTime dt) {
  const double dayPart = std::floor(dt);
  auto days = static_cast<std::int64_t>(dayPart);
  constexpr std::int64_t kMicrosPerDay = 86'400'000'000;
  std::int64_t micros = std::llround((dt - dayPart) * kMicrosPerDay);
  // Rounding can reach a whole day: a fraction of 1 - 1e-12 rounds to 86,400,000,000 µs, which
  // becomes midnight of the next day.
  if (micros >= kMicrosPerDay) {
    ++days;
    micros -= kMicrosPerDay;
  }
  const year_month_day ymd{sys_days{sys_days::duration{days - kUnixEpochDays}}};
  const std::int64_t secondOfDay = micros / 1'000'000;
  std::tm lt{};
  lt.tm_year = static_cast<int>(ymd.year()) - 1900;
  lt.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
  lt.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
  lt.tm_hour = static_cast<int>(secondOfDay / 3600);
  lt.tm_min = static_cast<int>(secondOfDay / 60 % 60);
  lt.tm_sec = static_cast<int>(secondOfDay % 60);
  lt.tm_isdst = -1;  // let the time zone rules decide whether DST applies
  // mktime reads the fields as local time, the inverse of localtime_r in toDateTime; only whole
  // seconds pass through it, and the microseconds are added afterwards.
  const std::time_t t = std::mktime(&lt);
  return system_clock::from_time_t(t) + microseconds(micros % 1'000'000);
}

}  // namespace stridula
