#pragma once
// The demo project: a project with a few generated soundscapes (insect- and
// bird-like calls over a quiet background, with known call times), copies of
// the bundled field recordings and their notices, and a visualization of the
// first soundscape. Used by `stridula demo create` and by the desktop app's
// first start.
#include <optional>
#include <string>
#include <vector>

#include "state/app_state.h"

namespace stridula {

inline constexpr const char* kDemoProjectName = "Stridula Demo";

// A generated call: start and length in seconds, band in Hz.
struct DemoCall {
  double start = 0, length = 0;
  double lowHz = 0, highHz = 0;
};

// One generated soundscape: 48 kHz, 16-bit mono samples and the calls in it.
struct DemoSoundscape {
  std::string name;  // file name, ".wav"
  std::vector<std::int32_t> samples;
  std::vector<DemoCall> calls;
};

// The soundscapes of the demo, generated deterministically.
std::vector<DemoSoundscape> demoSoundscapes();

// Creates parentDir/"Stridula Demo"/ and opens it in st: the soundscapes in
// Waves/Soundscapes/, every file of recordingsDir (when it exists) in
// Waves/Field Recordings/, "Meadow Crickets.vis", the terminal
// "Crickets\Chirp.trm" cut from the first chirp, and the table of its scan
// over the soundscapes, "Soundscapes.csv" among the terminal annotations. Returns the project file;
// nullopt when the project cannot be created (CREATEPROJECT reports).
std::optional<std::string> createDemoProject(AppState& st, const std::string& parentDir,
                                             const std::string& recordingsDir);

}  // namespace stridula
