// Canonical 44-byte WAVE files: the header and whole channels written through a
// writable mapping of a file that already has its final size.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "core/le.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"

namespace stridula {
namespace {

// The WAVE_FORMAT_EXTENSIBLE tag: a canonical 16-byte "fmt " body has no room for a sub-format, so
// such a header is written with code 1.
constexpr std::int32_t kFormatExtensible = 65534;

}  // namespace

// Fills the 44 header bytes from wh. It returns false, writing nothing into b, when a field does
// not fit its 16- or 32-bit slot.
bool canonicalHeaderBytes(const TWH& wh, std::array<std::uint8_t, kCanonicalHeaderSize>& b) {
  constexpr std::int64_t kU32 = std::numeric_limits<std::uint32_t>::max();
  constexpr std::int64_t kU16 = std::numeric_limits<std::uint16_t>::max();
  const std::int64_t bytes = BPS2BYPS(wh.BPS);
  const std::int64_t align = bytes * wh.NOC;
  const std::int64_t byteRate = std::int64_t{wh.SPS} * align;
  // The frame bound keeps dataBytes + 36 within 32 bits. With 16-bit stereo (align 4), at most
  // (4294967295 - 36) / 4 = 1073741814 frames fit.
  if (wh.NOC < 0 || wh.SPS < 0 || wh.DCSIZE < 0 || bytes < 0 || align > kU16 || wh.BPS > kU16 || byteRate > kU32 ||
      (align > 0 && wh.DCSIZE > (kU32 - 36) / align))
    return false;
  const std::int64_t dataBytes = wh.DCSIZE * align;
  const std::int32_t code = wh.FORMATCODE == kFormatExtensible ? 1 : wh.FORMATCODE;

  std::memcpy(b.data() + 0, "RIFF", 4);
  // The RIFF size counts everything after its first 8 bytes: "WAVE" (4), the fmt chunk (8 + 16)
  // and the data chunk header (8), hence 36 plus the samples.
  le::putU32(b, 4, static_cast<std::uint32_t>(dataBytes + 36));
  std::memcpy(b.data() + 8, "WAVEfmt ", 8);
  le::putU32(b, 16, 16);
  le::putU16(b, 20, static_cast<std::uint16_t>(code));
  le::putU16(b, 22, static_cast<std::uint16_t>(wh.NOC));
  le::putU32(b, 24, static_cast<std::uint32_t>(wh.SPS));
  le::putU32(b, 28, static_cast<std::uint32_t>(byteRate));
  le::putU16(b, 32, static_cast<std::uint16_t>(align));
  le::putU16(b, 34, static_cast<std::uint16_t>(wh.BPS));
  std::memcpy(b.data() + 36, "data", 4);
  le::putU32(b, 40, static_cast<std::uint32_t>(dataBytes));
  return true;
}

// Header of a new canonical file. FSIZE is the 44-byte header plus the samples, e.g. 1000 stereo
// 16-bit frames give 44 + 1000 * 2 * 2 = 4044.
TWH canonicalWaveHeader(std::int32_t formatCode, std::int32_t sps, std::int32_t noc, std::int32_t bps,
                        std::int64_t frames) {
  TWH wh;
  wh.FTYPE = kWaveFileType;
  wh.FORMATCODE = formatCode == kFormatExtensible ? 1 : formatCode;
  wh.SPS = sps;
  wh.NOC = noc;
  wh.BPS = bps;
  wh.DCSIZE = frames;
  wh.OFFSET = static_cast<std::int32_t>(kCanonicalHeaderSize);
  wh.FSIZE = std::int64_t{kCanonicalHeaderSize} + frames * noc * BPS2BYPS(bps);
  wh.FMAX = sps / 2;
  return wh;
}

bool INITWAVEFILE(const std::string& path, const TWH& wh) {
  std::array<std::uint8_t, kCanonicalHeaderSize> header{};
  // Checked before INITEMPTYFILE, so nothing is created for a header that cannot be encoded.
  if (!canonicalHeaderBytes(wh, header)) return false;
  return INITEMPTYFILE(path, wh.FSIZE) && WRITEWH(path, wh);
}

bool WRITEWH(const std::string& path, const TWH& wh) {
  std::array<std::uint8_t, kCanonicalHeaderSize> header{};
  if (!canonicalHeaderBytes(wh, header)) return false;
  // Without O_CREAT or O_TRUNC the file must already exist, and the bytes after the header are
  // left as they are. pwrite loops until all 44 bytes are written or a call fails.
  const int fd = ::open(toNativeSeparators(path).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < header.size()) {
    const ssize_t n = ::pwrite(fd, header.data() + done, header.size() - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  return closed && done == header.size();
}

bool WRITEFULLTRACK(UI& ui, const std::string& path, const TLONGINTA& track, int channel, const TWH& wh) {
  const int bytes = BPS2BYPS(wh.BPS);
  const bool validFormat = (bytes == 2 || bytes == 3 || bytes == 4) && wh.NOC >= 1;
  if (!validFormat || channel < 1 || channel > wh.NOC || static_cast<std::int64_t>(track.size()) != wh.DCSIZE) {
    EEE(ui, "ws");
    return false;
  }
  // An empty track (DCSIZE 0) succeeds without opening the file.
  if (track.empty()) return true;
  const FrameStep mp = SETMP(wh);
  MappedFile file = MappedFile::openWrite(path);
  // The last sample of the channel starts (DCSIZE - 1) * MP1 bytes after start, so the check below
  // covers that sample and its bytes.
  const std::int64_t start = SETPADO(wh, channel, 0, mp.MP1);
  // The file must already have its final size: never write past the mapping.
  if (start + (wh.DCSIZE - 1) * mp.MP1 + bytes > static_cast<std::int64_t>(file.size())) {
    EEE(ui, "ws");
    return false;
  }
  std::uint8_t* cursor = file.writableData() + start;
  for (const std::int32_t s : track) WRITESMP(cursor, wh, s, mp.MP2);
  return true;
}

}  // namespace stridula
