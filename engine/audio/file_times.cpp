// Recording lengths and times of audio files, and the DateTime representation
// (days since 1899-12-30 plus the fraction of the day, in local time).
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include "audio/wave_header.h"
#include "state/app_state.h"
#include "util/files.h"
#include "util/numformat.h"
#include "util/paths.h"

namespace stridula {
namespace {

using namespace std::chrono;

// Days from 1899-12-30 (DateTime 0) to 1970-01-01.
constexpr std::int64_t kUnixEpochDays = 25569;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kMsPerDay = 86400000.0;

// DateTime of a local broken-down time plus a fraction of a second.
DateTime localDateTime(const std::tm& lt, double subSecond) {
  const year_month_day ymd{year{lt.tm_year + 1900}, month{static_cast<unsigned>(lt.tm_mon + 1)},
                           day{static_cast<unsigned>(lt.tm_mday)}};
  const std::int64_t days = sys_days{ymd}.time_since_epoch().count() + kUnixEpochDays;
  const double seconds = lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec + subSecond;
  return static_cast<double>(days) + seconds / kSecondsPerDay;
}

}  // namespace

DateTime toDateTime(system_clock::time_point tp) {
  const auto whole = floor<seconds>(tp);
  const std::time_t t = system_clock::to_time_t(whole);
  std::tm lt{};
  if (localtime_r(&t, &lt) == nullptr) return 0;
  return localDateTime(lt, duration<double>(tp - whole).count());
}

system_clock::time_point fromDateTime(DateTime dt) {
  const double dayPart = std::floor(dt);
  auto days = static_cast<std::int64_t>(dayPart);
  constexpr std::int64_t kMicrosPerDay = 86'400'000'000;
  std::int64_t micros = std::llround((dt - dayPart) * kMicrosPerDay);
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
  const std::time_t t = std::mktime(&lt);
  return system_clock::from_time_t(t) + microseconds(micros % 1'000'000);
}

double FILELENGTHSEC(AppState& st, const std::string& audioRel) {
  TWH wh;
  if (!READWH(st, audioRel, wh)) return 0;
  return static_cast<double>(wh.DCSIZE) / wh.SPS;
}

double FILELENGTHMS(AppState& st, const std::string& audioRel) { return FILELENGTHSEC(st, audioRel) * 1000.0; }

DateTime FILEWRITETIME(AppState& st, const std::string& audioRel) {
  if (audioRel.empty()) return 0;
  struct stat sb {};
  const std::string path = joinPath(st.GPR.WAVEDIR.str(), audioRel);
  if (::stat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) return 0;
  std::tm lt{};
  if (localtime_r(&sb.st_mtim.tv_sec, &lt) == nullptr) return 0;
  lt.tm_sec -= lt.tm_sec % 2;  // two-second resolution of the stored file times
  return localDateTime(lt, 0);
}

DateTime FILETIME0(AppState& st, const std::string& audioRel) {
  TWH wh;
  if (!READWH(st, audioRel, wh)) return 0;
  const std::int64_t lengthMs = roundEven(static_cast<double>(wh.DCSIZE) / (wh.SPS / 1000.0));
  return FILEWRITETIME(st, audioRel) - static_cast<double>(lengthMs) / kMsPerDay;
}

}  // namespace stridula
