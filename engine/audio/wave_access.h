#pragma once
// Random access to the samples of recordings through a memory map of the whole
// file, the cursor arithmetic over interleaved frames, and the writer of
// canonical 44-byte WAVE files.
//
// Common sample value: every sample travels as a signed 32-bit value whose full
// scale is the 32-bit range (16-bit << 16, 24-bit << 8, 32-bit as is, float
// x 2^31 clamped and rounded, +1.0 reading as 2147483647).
//
// Cursors are byte pointers into a mapping; MP1 is the frame size in bytes, MP2
// the step from the byte after one sample to the same channel in the next frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/records.h"

namespace stridula {

class AppState;
class UI;

// A whole file mapped into memory (POSIX mmap), read-only or writable; unmapped
// and closed when the object goes away (CFMAP / CFMAPW / CFUNMAP). Opening
// throws StridulaError "File cannot be opened!" when the file cannot be opened
// and "Filemapping Error!" when it cannot be mapped. An empty file maps to an
// empty view.
class MappedFile {
 public:
  static MappedFile openRead(const std::string& path);   // CFMAP
  static MappedFile openWrite(const std::string& path);  // CFMAPW
  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Drops the pages that lie wholly inside [from, to) from this process's
  // memory (they stay in the page cache and come back on the next read).
  // Long passes over a read-only mapping call it behind themselves, so their
  // memory stays flat however long the recording is. Does nothing on writable
  // mappings.
  void dropPages(std::size_t from, std::size_t to) const;

  const std::uint8_t* data() const { return data_; }
  std::uint8_t* writableData() { return writable_ ? data_ : nullptr; }
  std::size_t size() const { return size_; }

 private:
  static MappedFile mapWhole(const std::string& path, bool writable);

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  int fd_ = -1;
  bool writable_ = false;
};

struct FrameStep {
  std::int64_t MP1 = 0;  // frame size, bytes
  std::int64_t MP2 = 0;  // MP1 - bytes per sample + 1
};
FrameStep SETMP(const TWH& wh);

// Byte offset in the file of channel (1-based) at a frame.
std::int64_t SETPADO(const TWH& wh, int channel, std::int64_t firstFrame, std::int64_t MP1);
// Byte offset of column i of a visualization: OFFSET + (CCH-1)*bytes + T1*MP1
// + round(i*SDT)*MP1 (ties to even).
std::int64_t SETP(const TCH& ch, std::int64_t column, std::int64_t MP1);

// Reads one sample at the cursor as a common sample value and moves the
// cursor to the same channel of the next frame. Formats outside 16/24/32-bit
// integer and 32-bit float read as 0.
std::int32_t READSMP(const std::uint8_t*& cursor, const TWH& wh, std::int64_t MP2);
// Writes a common sample value in the file's format and advances likewise:
// 16-bit rounds sample / 65536 to nearest (ties to even) and saturates at
// 32767, 24-bit keeps the upper three bytes (sample >> 8), float stores
// sample x 2^-31; other formats only advance.
void WRITESMP(std::uint8_t*& cursor, const TWH& wh, std::int32_t sample, std::int64_t MP2);

// True when the file at the audio-relative path has the channel's FMAX and at
// least `frames` frames; a different FMAX shows "File <name> has a bandwidth
// of <FMAX> Hz!". A missing file is false without a message.
bool COMPATIBLEWFILECH(AppState& st, const std::string& audioRel, const TCH& ch, std::int64_t frames);

// Reads frames [first, first+count) of a channel (1-based) of a mapped
// recording into out as common sample values. False, with nothing read, when
// the channel or the frames lie outside the header or the mapping (a header
// older than its file never makes a read go past the end).
bool readTrackSamples(const MappedFile& file, const TWH& wh, int channel, std::int64_t first, std::int64_t count,
                      std::int32_t* out);

// Fills the track (length = frame count) with frames [first, first+count) of a
// channel; "ws" and nothing read on a length mismatch or a range outside the
// file. False when nothing was read. A file that cannot be opened or mapped
// raises the StridulaError of MappedFile.
bool READFROMTRACK(UI& ui, const std::string& path, TLONGINTA& track, int channel, const TWH& wh,
                   std::int64_t firstFrame, std::int64_t count);

// Creates a file of wh.FSIZE bytes (zeros) and writes the 44-byte header.
// Both writers refuse (false, nothing written) a header whose sizes do not fit
// their 32-bit fields: canonical files stay below 4 GiB.
bool INITWAVEFILE(const std::string& path, const TWH& wh);
// Writes the 44-byte header at the start of an existing file, leaving the rest.
bool WRITEWH(const std::string& path, const TWH& wh);
// Writes the track (length = DCSIZE) into a channel of an existing file from
// frame 0 at wh.OFFSET; "ws" and nothing written on a length mismatch or a
// file too short for the track. Mapping failures raise as in READFROMTRACK.
bool WRITEFULLTRACK(UI& ui, const std::string& path, const TLONGINTA& track, int channel, const TWH& wh);

// The 44 bytes of a canonical WAVE header; false when a size or rate does not
// fit its field (the RIFF sizes are 32-bit, which keeps a canonical file
// below 4 GiB).
inline constexpr std::size_t kCanonicalHeaderSize = 44;
bool canonicalHeaderBytes(const TWH& wh, std::array<std::uint8_t, kCanonicalHeaderSize>& bytes);

// Header of a new canonical WAVE file: FTYPE, FORMATCODE (65534 written as 1),
// SPS, NOC, BPS, DCSIZE, OFFSET 44, FSIZE = 44 + DCSIZE*NOC*BPS/8, FMAX.
TWH canonicalWaveHeader(std::int32_t formatCode, std::int32_t sps, std::int32_t noc, std::int32_t bps,
                        std::int64_t frames);

// Block reader for the spectral engine: converts `count` consecutive samples of
// one channel starting at frame `first` to float common sample values times
// `gain`, as READSMP would give them. The frames must lie inside the file.
void readChannelBlock(const std::uint8_t* view, const TWH& wh, int channel, std::int64_t first, std::int64_t count,
                      float gain, float* out);

}  // namespace stridula
