// Recording lengths and last-write times of audio files.
#include "audio/file_times.h"

#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <filesystem>

#include "audio/wave_header.h"
#include "state/app_state.h"
#include "state/progress.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"

namespace stridula {
namespace {

constexpr double kMsPerDay = 86400000.0;

}  // namespace

// Frames of sample data divided by frames per second, e.g. 441000 frames at 44100 Hz give 10 s.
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
  // E.g. 37 s becomes 36 s; an even second stays.
  lt.tm_sec -= lt.tm_sec % 2;  // two-second resolution of the stored file times
  return localDateTime(lt, 0);
}

DateTime FILETIME0(AppState& st, const std::string& audioRel) {
  TWH wh;
  if (!READWH(st, audioRel, wh)) return 0;
  // Whole milliseconds, ties to even, e.g. 1000 frames at 48000 Hz are 20.83 ms and round to 21
  // ms.
  const std::int64_t lengthMs = roundEven(static_cast<double>(wh.DCSIZE) / (wh.SPS / 1000.0));
  // The length is turned into a fraction of kMsPerDay before it is subtracted from the write time.
  return FILEWRITETIME(st, audioRel) - static_cast<double>(lengthMs) / kMsPerDay;
}

void UPDATESP(AppState& st, ProgressReporter& progress, const std::string& audioRel) {
  std::error_code ec;
  // Any error, such as a file that is already gone, leaves ec set, so 0 bytes are reported and no
  // exception is thrown.
  const auto size = std::filesystem::file_size(toNativeSeparators(joinPath(st.GPR.WAVEDIR.str(), audioRel)), ec);
  progress.fileDone(audioRel, ec ? 0 : static_cast<std::int64_t>(size));
}

}  // namespace stridula
