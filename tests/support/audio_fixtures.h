#pragma once
// Generated recordings for audio tests: tones, writing tracks as canonical WAVE
// or raw files, reading them back, and file times.
#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <numbers>
#include <string>
#include <vector>

#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "core/records.h"
#include "state/app_state.h"
#include "util/paths.h"

namespace stridula::testing {

// Sum of sines: each (frequency Hz, amplitude in common units, phase rad).
struct Tone {
  double hz, amplitude, phase = 0;
};
inline TLONGINTA tones(std::int64_t frames, int sps, const std::vector<Tone>& parts) {
  TLONGINTA t(static_cast<std::size_t>(frames));
  for (std::int64_t i = 0; i < frames; ++i) {
    double v = 0;
    for (const auto& p : parts) v += p.amplitude * std::sin(2 * std::numbers::pi * p.hz * i / sps + p.phase);
    t[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::lround(v));
  }
  return t;
}

// Writes the channels (equal lengths) as a canonical WAVE file; false on failure.
inline bool writeWave(const std::string& path, int sps, int bps, int code, const std::vector<TLONGINTA>& channels) {
  const TWH wh = canonicalWaveHeader(code, sps, static_cast<std::int32_t>(channels.size()), bps,
                                     static_cast<std::int64_t>(channels.front().size()));
  NullUI ui;
  if (!INITWAVEFILE(path, wh)) return false;
  for (std::size_t c = 0; c < channels.size(); ++c)
    if (!WRITEFULLTRACK(ui, path, channels[c], static_cast<int>(c) + 1, wh)) return false;
  return true;
}

// A whole channel of an audio-relative file, and its header in *wh.
inline TLONGINTA readTrack(AppState& st, const std::string& rel, int channel, TWH* wh = nullptr) {
  TWH h;
  if (!READWH(st, rel, h)) return {};
  TLONGINTA t(static_cast<std::size_t>(h.DCSIZE));
  if (!READFROMTRACK(st.ui(), joinPath(st.GPR.WAVEDIR.str(), rel), t, channel, h, 0, h.DCSIZE)) return {};
  if (wh) *wh = h;
  return t;
}

inline timespec localTime(int year, int month, int day, int hour, int minute, int second, long nanos = 0) {
  std::tm lt{};
  lt.tm_year = year - 1900;
  lt.tm_mon = month - 1;
  lt.tm_mday = day;
  lt.tm_hour = hour;
  lt.tm_min = minute;
  lt.tm_sec = second;
  lt.tm_isdst = -1;
  return {std::mktime(&lt), nanos};
}

inline bool setMtime(const std::string& path, const timespec& t) {
  const timespec times[2] = {t, t};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

inline timespec mtimeOf(const std::string& path) {
  struct stat sb {};
  ::stat(path.c_str(), &sb);
  return sb.st_mtim;
}

inline std::int64_t nanosOf(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

}  // namespace stridula::testing
