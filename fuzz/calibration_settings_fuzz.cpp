// Calibration settings: the input is "csettings.inf" in the settings folder,
// read as project opening reads it, with the calibration hook installed: when
// the file switches calibration on, the factor is computed from the named
// reference recordings. The audio folder holds two short reference tones,
// "94dB.wav" (16-bit mono) and "60dB.wav" (24-bit stereo).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>

#include "audio/wave_access.h"
#include "calibration/calibration.h"
#include "fuzz_project.h"
#include "project/project.h"
#include "util/paths.h"

namespace stridula::fuzzing {
namespace {

constexpr std::int64_t kToneFrames = 480;

// A 1 kHz tone at 48 kHz of the given amplitude (common sample units) on
// every channel.
void writeTone(AppState& st, const std::string& name, std::int32_t bits, std::int32_t channels, double amplitude) {
  const TWH wh = canonicalWaveHeader(1, 48000, channels, bits, kToneFrames);
  const std::string path = joinPath(st.GPR.WAVEDIR.str(), name);
  TLONGINTA track(kToneFrames);
  for (std::int64_t i = 0; i < kToneFrames; ++i)
    track[static_cast<std::size_t>(i)] =
        static_cast<std::int32_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * 1000.0 * i / 48000.0)));
  bool written = INITWAVEFILE(path, wh);
  for (std::int32_t c = 1; c <= channels && written; ++c) written = WRITEFULLTRACK(st.ui(), path, track, c, wh);
  if (!written) std::abort();
}

FuzzProject& setUp() {
  FuzzProject& project = FuzzProject::get();
  AppState& st = project.state();
  writeTone(st, "94dB.wav", 16, 1, 1.0e9);
  writeTone(st, "60dB.wav", 24, 2, 2.0e7);
  installCalibration(st);
  project.keepAsBaseline();
  return project;
}

}  // namespace
}  // namespace stridula::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stridula;
  static fuzzing::FuzzProject& project = fuzzing::setUp();
  fuzzing::InputScope scope;
  AppState& st = project.state();
  project.write(st.GPR.SETDIR.str(), kCalibrationSettingsFile, data, size);
  LOADCALSETTINGS(st);
  return 0;
}
