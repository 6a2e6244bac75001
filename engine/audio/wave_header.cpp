#include "audio/wave_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "core/le.h"
#include "core/record_layout.h"
#include "state/app_state.h"
#include "util/messages.h"
#include "util/paths.h"

namespace stridula {
namespace {

constexpr std::uint16_t kFormatExtensible = 65534;
// Bytes of the "fmt " chunk body up to and including the first two bytes of
// the extensible sub-format GUID (which hold the sub-format's format code).
constexpr std::size_t kExtensibleFmtSize = 26;

// Read-only file descriptor closed on scope exit.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  // Size in bytes, -1 on failure.
  std::int64_t size() const {
    struct stat sb {};
    if (::fstat(fd_, &sb) != 0) return -1;
    return static_cast<std::int64_t>(sb.st_size);
  }
  // Reads exactly n bytes at pos; false on a short read or an error.
  bool readAt(std::int64_t pos, void* out, std::size_t n) const {
    auto* p = static_cast<std::uint8_t*>(out);
    while (n > 0) {
      const ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(pos));
      if (got <= 0) return false;
      p += got;
      pos += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
};

template <std::size_t N>
bool isId(const std::array<std::uint8_t, N>& buf, std::size_t off, const char* id) {
  return std::memcmp(buf.data() + off, id, 4) == 0;
}

enum class WaveResult { Ok, WrongFormat, ReadError };

// Fields of a WAVE file found by the chunk walk (raw, before validation).
struct WaveLayout {
  std::uint32_t formatCode = 0;
  std::uint32_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t bits = 0;
  std::int64_t dataOffset = 0;  // first byte of the samples
  std::int64_t dataBytes = 0;   // sample bytes present in the file
};

// Chunk headers are read through a window of the file so that a file of many
// small chunks costs one read per window, not one per chunk.
class ChunkReader {
 public:
  ChunkReader(const ReadOnlyFile& f, std::int64_t fileSize) : f_(f), size_(fileSize) {}
  // Copies n bytes at pos (pos + n <= file size); false on a read error.
  bool read(std::int64_t pos, std::uint8_t* out, std::size_t n) {
    if (pos < start_ || pos + static_cast<std::int64_t>(n) > start_ + static_cast<std::int64_t>(buf_.size())) {
      start_ = pos;
      buf_.resize(static_cast<std::size_t>(std::min<std::int64_t>(kWindow, size_ - pos)));
      if (buf_.size() < n || !f_.readAt(pos, buf_.data(), buf_.size())) return false;
    }
    std::memcpy(out, buf_.data() + (pos - start_), n);
    return true;
  }

 private:
  static constexpr std::int64_t kWindow = 64 * 1024;
  const ReadOnlyFile& f_;
  std::int64_t size_;
  std::int64_t start_ = 0;
  std::vector<std::uint8_t> buf_;
};

// More chunks than any recorder writes: the walk gives up on such a file.
constexpr int kMaxChunks = 10000;

WaveResult walkRiff(const ReadOnlyFile& f, std::int64_t fileSize, WaveLayout& out) {
  std::array<std::uint8_t, 12> riff{};
  if (fileSize < 12) return WaveResult::WrongFormat;
  if (!f.readAt(0, riff.data(), riff.size())) return WaveResult::ReadError;
  if (!isId(riff, 0, "RIFF") || !isId(riff, 8, "WAVE")) return WaveResult::WrongFormat;

  ChunkReader chunks(f, fileSize);
  bool haveFmt = false;
  bool haveData = false;
  std::int64_t pos = 12;
  for (int n = 0; pos + 8 <= fileSize && !(haveFmt && haveData); ++n) {
    if (n == kMaxChunks) return WaveResult::WrongFormat;
    std::array<std::uint8_t, 8> head{};
    if (!chunks.read(pos, head.data(), head.size())) return WaveResult::ReadError;
    const std::uint32_t size = le::getU32(head, 4);
    const std::int64_t body = pos + 8;
    const std::int64_t available = fileSize - body;

    if (isId(head, 0, "fmt ") && !haveFmt) {
      if (size < 16 || available < 16) return WaveResult::WrongFormat;
      std::array<std::uint8_t, kExtensibleFmtSize> fmt{};
      const std::size_t want = std::min<std::int64_t>({size, available, std::int64_t{kExtensibleFmtSize}});
      if (!chunks.read(body, fmt.data(), want)) return WaveResult::ReadError;
      out.formatCode = le::getU16(fmt, 0);
      out.channels = le::getU16(fmt, 2);
      out.sampleRate = le::getU32(fmt, 4);
      out.bits = le::getU16(fmt, 14);
      if (out.formatCode == kFormatExtensible) {
        // cbSize, valid bits and channel mask precede the sub-format GUID.
        if (want < kExtensibleFmtSize) return WaveResult::WrongFormat;
        out.formatCode = le::getU16(fmt, 24);
      }
      haveFmt = true;
    } else if (isId(head, 0, "data") && !haveData) {
      out.dataOffset = body;
      // Streaming writers leave 0 or 0xFFFFFFFF when they never came back to
      // patch the size: the samples then run to the end of the file.
      const bool open = size == 0 || size == 0xFFFFFFFFu;
      out.dataBytes = open ? available : std::min<std::int64_t>(size, available);
      haveData = true;
      if (open || size >= available) break;  // nothing after the samples to walk to
    }
    pos = body + size + (size & 1u);  // chunks are word-aligned
  }
  return haveFmt && haveData ? WaveResult::Ok : WaveResult::WrongFormat;
}

// The chunk walks of the files read most recently: a command reads a
// recording's header many times (per channel, per terminal group, per table
// row). An entry is used for a file of the same identity (device, inode,
// size, modification and status-change times) whose bytes before the samples
// (up to 4 KB) are those the walk read; when the samples start within those
// bytes, every chunk header the walk depends on is among them, so a rewritten
// file is never read with an old layout. Shared by every thread; bounded.
class LayoutCache {
 public:
  struct Key {
    dev_t dev;
    ino_t ino;
    off_t size;
    std::int64_t mtimeNs, ctimeNs;
    bool operator==(const Key&) const = default;
  };
  static Key keyOf(const struct stat& sb) {
    const auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    return {sb.st_dev, sb.st_ino, sb.st_size, ns(sb.st_mtim), ns(sb.st_ctim)};
  }
  static constexpr std::int64_t kHeadBytes = 4096;
  static std::vector<std::uint8_t> headOf(const ReadOnlyFile& f, const WaveLayout& layout) {
    std::vector<std::uint8_t> head(
        static_cast<std::size_t>(std::clamp<std::int64_t>(layout.dataOffset, 0, kHeadBytes)));
    if (!f.readAt(0, head.data(), head.size())) head.clear();
    return head;
  }

  bool find(const Key& k, const ReadOnlyFile& f, WaveLayout& out) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (!(it->key == k)) continue;
      if (headOf(f, it->layout) != it->head) return false;
      out = it->layout;
      std::rotate(entries_.begin(), it, it + 1);  // most recent first
      return true;
    }
    return false;
  }
  void put(const Key& k, const ReadOnlyFile& f, const WaveLayout& layout) {
    std::vector<std::uint8_t> head = headOf(f, layout);
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.key == k; });
    entries_.insert(entries_.begin(), Entry{k, layout, std::move(head)});
    if (entries_.size() > kEntries) entries_.pop_back();
  }

 private:
  struct Entry {
    Key key;
    WaveLayout layout;
    std::vector<std::uint8_t> head;
  };
  static constexpr std::size_t kEntries = 64;
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

LayoutCache& layoutCache() {
  static LayoutCache cache;
  return cache;
}

// Integer PCM of 16, 24 or 32 bits and 32-bit IEEE float are decoded.
bool supportedEncoding(std::int64_t formatCode, std::int64_t bits) {
  if (formatCode == 1) return bits == 16 || bits == 24 || bits == 32;
  if (formatCode == 3) return bits == 32;
  return false;
}

}  // namespace

bool FILEISWAVE(const std::string& path) {
  const std::string ext = lowerExtension(path);
  return ext == ".wav" || ext == ".dat";
}

int BPS2BYPS(int bits) { return bits / 8; }

bool READWH(AppState& st, const std::string& audioRel, TWH& wh) {
  if (audioRel.empty()) return false;
  return readWaveHeaderFile(joinPath(st.GPR.WAVEDIR.str(), audioRel), st.GPR, wh, st.ui());
}

bool readWaveHeaderFile(const std::string& absPath, const TPROJECT& rawSettings, TWH& wh, UI& ui) {
  if (absPath.empty()) return false;
  struct stat sb {};
  if (::stat(absPath.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) return false;

  wh = TWH{};
  const std::string ext = lowerExtension(absPath);
  const bool isWav = ext == ".wav";
  if (!isWav && ext != ".dat") return false;

  ReadOnlyFile f(absPath);
  if (!f.isOpen()) return false;
  const std::int64_t fileSize = f.size();
  if (fileSize < 0) return false;

  std::int64_t formatCode = 0, channels = 0, sampleRate = 0, bits = 0, offset = 0, sampleBytes = 0;
  if (isWav) {
    WaveLayout layout;
    struct stat opened {};
    const bool known = ::fstat(f.descriptor(), &opened) == 0;
    if (!known || !layoutCache().find(LayoutCache::keyOf(opened), f, layout)) {
      switch (walkRiff(f, fileSize, layout)) {
        case WaveResult::Ok:
          if (known) layoutCache().put(LayoutCache::keyOf(opened), f, layout);
          break;
        case WaveResult::WrongFormat:
          EEE(ui, "wf");
          return false;
        case WaveResult::ReadError:
          return false;
      }
    }
    formatCode = layout.formatCode;
    channels = layout.channels;
    sampleRate = layout.sampleRate;
    bits = layout.bits;
    offset = layout.dataOffset;
    sampleBytes = layout.dataBytes;
  } else {
    formatCode = rawSettings.FORMATCODE;
    channels = rawSettings.NOC;
    sampleRate = rawSettings.SPS;
    bits = rawSettings.BPS;
    offset = rawSettings.OFFSET;
    sampleBytes = std::max<std::int64_t>(0, fileSize - offset);
  }

  constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
  std::string problem;
  if (channels <= 0 || channels > layout::kMaxChannels)
    problem = std::to_string(channels) + " channels";
  else if (sampleRate <= 0 || sampleRate > kMax32)
    problem = "a sample rate of " + std::to_string(sampleRate);
  else if (offset < 0 || offset > kMax32)
    problem = "a data offset of " + std::to_string(offset);
  if (!problem.empty()) {
    if (isWav)
      ui.message(K2S("wf") + " " + baseName(absPath) + ": the header gives " + problem);
    else
      ui.message("Raw audio settings of the project not valid: " + problem);
    return false;
  }
  if (!supportedEncoding(formatCode, bits)) {
    EEE(ui, "afnls");
    return false;
  }

  wh.FTYPE = isWav ? kWaveFileType : kRawFileType;
  wh.FSIZE = fileSize;
  wh.FORMATCODE = static_cast<std::int32_t>(formatCode);
  wh.NOC = static_cast<std::int32_t>(channels);
  wh.SPS = static_cast<std::int32_t>(sampleRate);
  wh.BPS = static_cast<std::int32_t>(bits);
  wh.OFFSET = static_cast<std::int32_t>(offset);
  wh.DCSIZE = sampleBytes / (channels * (bits / 8));
  wh.FMAX = wh.SPS / 2;
  return true;
}

}  // namespace stridula
