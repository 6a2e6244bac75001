// Audio headers and sample access. The whole input is read as "in.wav"; when
// it is at least 20 bytes long, the bytes after the first 20 are also read as
// "in.dat" with the project's raw-audio settings FORMATCODE, NOC, BPS, SPS and
// OFFSET taken from those 20 bytes (five little-endian int32, the order of the
// project file). An accepted header is followed by reads of the first and the
// last frames (at most kMaxFrames) of channel 1 and of the last channel, both
// through READFROMTRACK and through readChannelBlock on the mapped file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "fuzz_project.h"
#include "util/messages.h"
#include "util/paths.h"

namespace stridula::fuzzing {
namespace {

constexpr std::int64_t kMaxFrames = 4096;
constexpr std::size_t kRawSettingsBytes = 20;

std::int32_t int32At(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                   std::uint32_t{p[3]} << 24);
}

void readSamples(AppState& st, const std::string& name, const TWH& wh) {
  const std::string path = joinPath(st.GPR.WAVEDIR.str(), name);
  const std::int64_t count = std::clamp<std::int64_t>(wh.DCSIZE, 0, kMaxFrames);
  TLONGINTA track(static_cast<std::size_t>(count));
  std::vector<float> block(static_cast<std::size_t>(count));
  try {
    const MappedFile file = MappedFile::openRead(path);
    for (const int channel : {1, wh.NOC}) {
      for (const std::int64_t first : {std::int64_t{0}, wh.DCSIZE - count}) {
        READFROMTRACK(st.ui(), path, track, channel, wh, first, count);
        // The header promises DCSIZE whole frames of NOC channels.
        if (count > 0) readChannelBlock(file.data(), wh, channel, first, count, 1.0f, block.data());
      }
    }
  } catch (const StridulaError&) {
    // A file that cannot be mapped is reported by the callers of these routines.
  }
}

void readAudio(AppState& st, const std::string& name) {
  TWH wh;
  if (READWH(st, name, wh)) readSamples(st, name, wh);
}

}  // namespace
}  // namespace stridula::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stridula;
  fuzzing::InputScope scope;
  AppState& st = scope.state();

  scope.project().write(st.GPR.WAVEDIR.str(), "in.wav", data, size);
  fuzzing::readAudio(st, "in.wav");

  if (size >= fuzzing::kRawSettingsBytes) {
    st.GPR.FORMATCODE = fuzzing::int32At(data);
    st.GPR.NOC = fuzzing::int32At(data + 4);
    st.GPR.BPS = fuzzing::int32At(data + 8);
    st.GPR.SPS = fuzzing::int32At(data + 12);
    st.GPR.OFFSET = fuzzing::int32At(data + 16);
    scope.project().write(st.GPR.WAVEDIR.str(), "in.dat", data + fuzzing::kRawSettingsBytes,
                          size - fuzzing::kRawSettingsBytes);
    fuzzing::readAudio(st, "in.dat");
  }
  return 0;
}
