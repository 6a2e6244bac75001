#include "audio/wave_access.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "audio/wave_header.h"
#include "state/app_state.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"

namespace stridula {
namespace {

constexpr double kFullScale = 2147483648.0;  // 2^31
constexpr float kFullScaleF = 2147483648.0f;
constexpr std::int32_t kMaxSample = std::numeric_limits<std::int32_t>::max();

// The sample encodings the cursor routines know; everything else reads as 0.
enum class Encoding { Int16, Int24, Int32, Float32, Silent };

Encoding encodingOf(const TWH& wh) {
  switch (wh.BPS) {
    case 16:
      return Encoding::Int16;
    case 24:
      return wh.FORMATCODE == 1 ? Encoding::Int24 : Encoding::Silent;
    case 32:
      if (wh.FORMATCODE == 1) return Encoding::Int32;
      return wh.FORMATCODE == 3 ? Encoding::Float32 : Encoding::Silent;
    default:
      return Encoding::Silent;
  }
}

// Unaligned little-endian loads and stores.
inline std::uint16_t loadU16(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
}

inline std::uint32_t loadU32(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
  }
}

inline void storeU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void storeU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::int32_t load16(const std::uint8_t* p) { return static_cast<std::int16_t>(loadU16(p)); }

// The 24-bit value sign-extended (not yet scaled to full scale).
inline std::int32_t load24(const std::uint8_t* p) {
  const std::uint32_t u = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
  return static_cast<std::int32_t>(u << 8) >> 8;
}

inline std::int32_t load32(const std::uint8_t* p) { return static_cast<std::int32_t>(loadU32(p)); }

// A float sample limited to [-1, 1]; NaN reads as silence.
inline float clampUnit(float f) {
  if (f >= -1.0f) return f > 1.0f ? 1.0f : f;
  return f < -1.0f ? -1.0f : 0.0f;
}

inline float loadUnitFloat(const std::uint8_t* p) { return clampUnit(std::bit_cast<float>(loadU32(p))); }

// x rounded to an integer, ties to even, for |x| <= 2^31 under the default
// rounding mode. Floats of magnitude 2^23 and more are integers already; below
// that, adding and removing 2^23 leaves exactly the rounded value.
inline float roundToIntegerEven(float x) {
  constexpr float kTwo23 = 8388608.0f;
  if (!(std::fabs(x) < kTwo23)) return x;
  const float m = std::copysign(kTwo23, x);
  return (x + m) - m;
}

// One channel of `count` frames from p at `step` bytes per frame. When the
// samples are contiguous (mono) the stride is a constant, which lets the
// compiler vectorise the loop.
template <int Bytes, typename Convert>
void convertRun(const std::uint8_t* p, std::int64_t step, std::int64_t count, float* out, Convert convert) {
  if (step == Bytes) {
    for (std::int64_t i = 0; i < count; ++i) out[i] = convert(p + i * Bytes);
  } else {
    for (std::int64_t i = 0; i < count; ++i) out[i] = convert(p + i * step);
  }
}

bool validChannel(const TWH& wh, int channel) {
  const int bytes = BPS2BYPS(wh.BPS);
  return (bytes == 2 || bytes == 3 || bytes == 4) && wh.NOC >= 1 && channel >= 1 && channel <= wh.NOC;
}

}  // namespace

// --- MappedFile ---

MappedFile MappedFile::openRead(const std::string& path) { return mapWhole(path, false); }
MappedFile MappedFile::openWrite(const std::string& path) { return mapWhole(path, true); }

MappedFile MappedFile::mapWhole(const std::string& path, bool writable) {
  MappedFile m;
  const int fd = ::open(toNativeSeparators(path).c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) throw StridulaError("File cannot be opened!");
  m.fd_ = fd;  // from here on m's destructor closes the file when mapping fails
  m.writable_ = writable;
  struct stat sb {};
  if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) throw StridulaError("Filemapping Error!");
  if (sb.st_size == 0) return m;
  void* p = ::mmap(nullptr, static_cast<std::size_t>(sb.st_size), writable ? PROT_READ | PROT_WRITE : PROT_READ,
                   MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) throw StridulaError("Filemapping Error!");
  m.data_ = static_cast<std::uint8_t*>(p);
  m.size_ = static_cast<std::size_t>(sb.st_size);
  if (!writable) ::madvise(p, m.size_, MADV_SEQUENTIAL);  // a hint only; failure is harmless
  return m;
}

void MappedFile::dropPages(std::size_t from, std::size_t to) const {
  if (writable_ || !data_) return;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  to = std::min(to, size_);
  const std::size_t first = (from + page - 1) / page * page;
  const std::size_t last = to / page * page;
  if (last > first) ::madvise(data_ + first, last - first, MADV_DONTNEED);  // a hint; failure is harmless
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      fd_(std::exchange(other.fd_, -1)),
      writable_(std::exchange(other.writable_, false)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    MappedFile gone(std::move(*this));
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    fd_ = std::exchange(other.fd_, -1);
    writable_ = std::exchange(other.writable_, false);
  }
  return *this;
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(data_, size_);
  if (fd_ >= 0) ::close(fd_);
}

// --- cursors ---

FrameStep SETMP(const TWH& wh) {
  const std::int64_t bytes = BPS2BYPS(wh.BPS);
  FrameStep s;
  s.MP1 = std::int64_t{wh.NOC} * bytes;
  s.MP2 = s.MP1 - bytes + 1;
  return s;
}

std::int64_t SETPADO(const TWH& wh, int channel, std::int64_t firstFrame, std::int64_t MP1) {
  return std::int64_t{wh.OFFSET} + std::int64_t{channel - 1} * BPS2BYPS(wh.BPS) + firstFrame * MP1;
}

std::int64_t SETP(const TCH& ch, std::int64_t column, std::int64_t MP1) {
  const std::int64_t hop = roundEven(static_cast<double>(column) * ch.SDT);
  return std::int64_t{ch.WH.OFFSET} + std::int64_t{ch.CCH - 1} * BPS2BYPS(ch.WH.BPS) + ch.T1 * MP1 + hop * MP1;
}

// --- one sample at a time ---

std::int32_t READSMP(const std::uint8_t*& cursor, const TWH& wh, std::int64_t MP2) {
  const std::uint8_t* p = cursor;
  cursor += BPS2BYPS(wh.BPS) - 1 + MP2;
  switch (encodingOf(wh)) {
    case Encoding::Int16:
      return load16(p) * 65536;
    case Encoding::Int24:
      return load24(p) * 256;
    case Encoding::Int32:
      return load32(p);
    case Encoding::Float32: {
      const double r = std::nearbyint(static_cast<double>(loadUnitFloat(p)) * kFullScale);
      // +1.0 scales to 2^31, one past the largest sample.
      return r >= kFullScale ? kMaxSample : static_cast<std::int32_t>(r);
    }
    case Encoding::Silent:
      break;
  }
  return 0;
}

void WRITESMP(std::uint8_t*& cursor, const TWH& wh, std::int32_t sample, std::int64_t MP2) {
  std::uint8_t* p = cursor;
  cursor += BPS2BYPS(wh.BPS) - 1 + MP2;
  switch (encodingOf(wh)) {
    case Encoding::Int16: {
      // sample / 65536 lies in [-32768, 32768): only the top can round out of range.
      const std::int64_t v = std::min<std::int64_t>(roundEven(sample / 65536.0), 32767);
      storeU16(p, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
      break;
    }
    case Encoding::Int24: {
      const std::uint32_t v = static_cast<std::uint32_t>(sample >> 8);  // the upper three bytes
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(v >> 8);
      p[2] = static_cast<std::uint8_t>(v >> 16);
      break;
    }
    case Encoding::Int32:
      storeU32(p, static_cast<std::uint32_t>(sample));
      break;
    case Encoding::Float32: {
      const float f = static_cast<float>(static_cast<double>(sample) / kFullScale);
      storeU32(p, std::bit_cast<std::uint32_t>(f));
      break;
    }
    case Encoding::Silent:
      break;
  }
}

// --- block reader ---

void readChannelBlock(const std::uint8_t* view, const TWH& wh, int channel, std::int64_t first, std::int64_t count,
                      float gain, float* out) {
  if (count <= 0) return;
  const std::int64_t step = SETMP(wh).MP1;
  const std::uint8_t* p = view + SETPADO(wh, channel, first, step);
  // Each conversion gives exactly float(READSMP) * gain: 16- and 24-bit values
  // and their power-of-two scales are exact in float, so the scale folds into
  // the gain without changing the one rounding of the product.
  switch (encodingOf(wh)) {
    case Encoding::Int16: {
      const float mul = 65536.0f * gain;
      convertRun<2>(p, step, count, out, [mul](const std::uint8_t* q) { return static_cast<float>(load16(q)) * mul; });
      break;
    }
    case Encoding::Int24: {
      const float mul = 256.0f * gain;
      convertRun<3>(p, step, count, out, [mul](const std::uint8_t* q) { return static_cast<float>(load24(q)) * mul; });
      break;
    }
    case Encoding::Int32:
      convertRun<4>(p, step, count, out,
                    [gain](const std::uint8_t* q) { return static_cast<float>(load32(q)) * gain; });
      break;
    case Encoding::Float32:
      // The clamped value times 2^31 is exact; rounding it to an integer
      // matches READSMP, and float(2147483647) is 2^31 again.
      convertRun<4>(p, step, count, out, [gain](const std::uint8_t* q) {
        return roundToIntegerEven(loadUnitFloat(q) * kFullScaleF) * gain;
      });
      break;
    case Encoding::Silent:
      for (std::int64_t i = 0; i < count; ++i) out[i] = 0.0f * gain;
      break;
  }
}

// --- whole tracks and compatibility ---

bool COMPATIBLEWFILECH(AppState& st, const std::string& audioRel, const TCH& ch, std::int64_t frames) {
  // A missing file is simply not compatible; nothing is shown (the header
  // reader would leave the record as it was).
  if (audioRel.empty() || !FILEEXISTS(joinPath(st.GPR.WAVEDIR.str(), audioRel))) return false;
  TWH wh;  // an existing file whose header cannot be read counts with FMAX 0, DCSIZE 0
  READWH(st, audioRel, wh);
  if (wh.FMAX != ch.WH.FMAX) {
    EEE(st.ui(), "File " + audioRel + " has a bandwidth of " + std::to_string(wh.FMAX) + " Hz!");
    return false;
  }
  return wh.DCSIZE >= frames;
}

bool readTrackSamples(const MappedFile& file, const TWH& wh, int channel, std::int64_t first, std::int64_t count,
                      std::int32_t* out) {
  if (!validChannel(wh, channel) || count < 0 || first < 0 || first > wh.DCSIZE - count) return false;
  if (count == 0) return true;
  const FrameStep mp = SETMP(wh);
  const std::int64_t start = SETPADO(wh, channel, first, mp.MP1);
  if (start + (count - 1) * mp.MP1 + BPS2BYPS(wh.BPS) > static_cast<std::int64_t>(file.size())) return false;
  const std::uint8_t* cursor = file.data() + start;
  for (std::int64_t i = 0; i < count; ++i) out[i] = READSMP(cursor, wh, mp.MP2);
  return true;
}

bool READFROMTRACK(UI& ui, const std::string& path, TLONGINTA& track, int channel, const TWH& wh,
                   std::int64_t firstFrame, std::int64_t count) {
  if (!validChannel(wh, channel) || count < 0 || firstFrame < 0 || static_cast<std::int64_t>(track.size()) != count ||
      firstFrame > wh.DCSIZE - count) {
    EEE(ui, "ws");
    return false;
  }
  if (count == 0) return true;
  const MappedFile file = MappedFile::openRead(path);
  if (!readTrackSamples(file, wh, channel, firstFrame, count, track.data())) {
    EEE(ui, "ws");
    return false;
  }
  return true;
}

}  // namespace stridula
