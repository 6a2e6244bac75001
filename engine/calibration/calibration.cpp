/*
 * Computes the level-calibration factor GCCAL from reference recordings whose file names state
 * their level, and keeps it in step with the settings. FILENAME2DB reads the level from a name.
 * CCAL measures one file's RMS and turns the level into a factor. GETCCAL averages the factors,
 * and SETCALMAN picks the existing files. The setters store the choice, recompute GCCAL when
 * calibration is on, and save the settings.
 */
#include "calibration/calibration.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "project/project.h"
#include "spectral/matrix.h"
#include "state/app_state.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "view/channel_ops.h"

namespace stridula {

double FILENAME2DB(const std::string& path) {
  std::string clean = EXTRACTCFN(toStoredSeparators(path));
  std::transform(clean.begin(), clean.end(), clean.begin(), [](unsigned char c) { return std::tolower(c); });
  // Only exact names match: "94DB" lowercases to "94db" and matches, but "094db" and "94 db" do
  // not.
  for (int i = 1; i <= 220; ++i)
    if (clean == std::to_string(i) + "db") return i;
  return -1;
}

double CCAL(AppState& st, const std::string& audioRel) {
  const double level = FILENAME2DB(audioRel);
  if (level <= 0) return 1;
  TCH ch;
  if (!INITCH(st, ch, audioRel)) return 1;
  ch.LILO = 4;
  ch.T1 = 0;
  ch.DT = ch.WH.DCSIZE;
  ch.WW = static_cast<std::int32_t>(roundEven(static_cast<double>(ch.WH.DCSIZE) / 10.0));
  ch.SDT = static_cast<double>(ch.WH.DCSIZE) / 10.0;
  ch.CCH = 1;
  TSINGLEAA levels;
  try {
    const MappedFile file = MappedFile::openRead(joinPath(st.GPR.WAVEDIR.str(), audioRel));
    FGENTEACAL(ch, SpectralSource{&file, st.GCCAL}, levels);
  } catch (const StridulaError&) {
    return 1;
  }
  if (levels.empty()) return 1;
  double sum = 0;
  // Each column's third value is squared and averaged, so R is the root mean square of those
  // per-part values.
  for (const auto& column : levels) sum += double{column[2]} * column[2];
  const double rms = std::sqrt(sum / static_cast<double>(levels.size()));
  // Example: a 94dB file with R = 1000 gives 10^4.7 / 1000, about 50.12. R = 0 makes the factor
  // infinite, so isfinite rejects it and 1 is returned.
  const double factor = std::pow(10.0, level / 20.0) / rms;
  return std::isfinite(factor) && rms > 0 ? factor : 1;
}

double GETCCAL(AppState& st, const std::vector<std::string>& files) {
  if (files.empty()) return 1;
  double sum = 0;
  for (const auto& f : files) {
    TWH wh;
    // One unusable file makes the whole result 1, not a mean over the rest. Factors 50 and 52 give
    // 51.
    if (FILENAME2DB(f) <= 0 || !READWH(st, f, wh)) return 1;
    sum += CCAL(st, f);
  }
  return sum / static_cast<double>(files.size());
}

void SETCALMAN(AppState& st, const std::string& file1, const std::string& file2) {
  std::vector<std::string> files;
  for (const auto* f : {&file1, &file2})
    if (!f->empty() && FILEEXISTS(joinPath(st.GPR.WAVEDIR.str(), *f))) files.push_back(*f);
  st.GCCAL = GETCCAL(st, files);
}

void installCalibration(AppState& st) {
  // The hook captures st by reference, so st must outlive it.
  st.hooks.applyCalibration = [&st] { SETCALMAN(st, st.GCF1, st.GCF2); };
}

void setCalibrationEnabled(AppState& st, bool enabled) {
  st.calibrationEnabled = enabled;
  if (enabled)
    SETCALMAN(st, st.GCF1, st.GCF2);
  else
    st.GCCAL = kDefaultCalibration;
  SAVECALSETTINGS(st);
  // Dropped after saving so the visualization is computed again with the new factor.
  st.GCUE.reset();
}

void setCalibrationFile(AppState& st, int which, const std::string& audioRel) {
  (which == 2 ? st.GCF2 : st.GCF1) = audioRel;
  if (!audioRel.empty() && FILENAME2DB(audioRel) <= 0)
    st.ui().message("Warning: No calibration file or file-naming error!");
  if (st.calibrationEnabled) SETCALMAN(st, st.GCF1, st.GCF2);
  SAVECALSETTINGS(st);
}

}  // namespace stridula
