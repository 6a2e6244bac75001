/*
 * Builds each new recording under a hidden temporary name and puts it in place with one rename,
 * and works out the end times given to recordings cut from others. A caller sets up an output with
 * outputHeader, calls PendingRecording::create, writes its frames block by block with writeFrames,
 * then calls commit with the time from recordingEndTime. An object dropped before a successful
 * commit deletes its temporary file, so a failed run leaves the final path as it was.
 */
#include "audio/recording_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "state/app_state.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"
#include "util/written_files.h"

namespace stridula {

namespace fs = std::filesystem;

TWH outputHeader(const AppState& st, const std::string& outPath, const TWH& source, std::int32_t noc,
                 std::int64_t frames, std::int32_t bps, std::int32_t formatCode) {
  if (lowerExtension(outPath) != ".dat") return canonicalWaveHeader(formatCode, source.SPS, noc, bps, frames);
  TWH wh;
  wh.FTYPE = kRawFileType;
  wh.FORMATCODE = formatCode;
  wh.SPS = source.SPS;
  wh.NOC = noc;
  wh.BPS = bps;
  wh.DCSIZE = frames;
  // A negative project OFFSET counts as 0.
  wh.OFFSET = std::max(0, st.GPR.OFFSET);
  // E.g. OFFSET 0, 1000 frames, 2 channels at 16 bits give 0 + 1000 * 2 * 2 = 4000 bytes.
  wh.FSIZE = wh.OFFSET + frames * noc * BPS2BYPS(bps);
  wh.FMAX = source.SPS / 2;
  return wh;
}

PendingRecording::PendingRecording() = default;

PendingRecording::~PendingRecording() {
  if (committed_ || temp_.empty()) return;
  // The lock goes before the file it guards is removed.
  lock_.reset();
  std::error_code ec;
  fs::remove(temp_, ec);
}

bool PendingRecording::create(const std::string& finalPath, const TWH& wh) {
  final_ = toNativeSeparators(finalPath);
  wh_ = wh;
  const std::string folder = folderPart(final_);
  if (!folder.empty() && !FORCEDIRECTORIES(folder)) return false;
  temp_ = folder + "." + baseName(final_) + ".part";
  std::error_code ec;
  // The old file is removed before the lock is taken, so the new temporary file starts empty.
  fs::remove(temp_, ec);  // a leftover of an interrupted run
  lock_ = std::make_unique<RecordingWriteLock>(temp_);
  if (!lock_->locked()) return false;
  // Resizing an empty file fills it with zeros up to FSIZE; a negative FSIZE gives an empty file.
  fs::resize_file(temp_, static_cast<std::uintmax_t>(std::max<std::int64_t>(wh.FSIZE, 0)), ec);
  if (ec) return false;
  if (lowerExtension(final_) == ".dat") return true;
  return WRITEWH(temp_, wh);
}

bool PendingRecording::writeFrames(UI& ui, std::int64_t first, std::int64_t count,
                                   const std::vector<const std::int32_t*>& channels) {
  const int bytes = BPS2BYPS(wh_.BPS);
  // Written as first > DCSIZE - count rather than first + count > DCSIZE, so large values cannot
  // overflow the sum.
  if (static_cast<std::int64_t>(channels.size()) != wh_.NOC || (bytes != 2 && bytes != 3 && bytes != 4) || first < 0 ||
      count < 0 || first > wh_.DCSIZE - count) {
    EEE(ui, "ws");
    return false;
  }
  if (count == 0) return true;
  const FrameStep mp = SETMP(wh_);
  bytes_.resize(static_cast<std::size_t>(count * mp.MP1));
  for (int c = 0; c < wh_.NOC; ++c) {
    // Channel c starts c sample widths into the first frame. WRITESMP then advances by bytes - 1 +
    // MP2, which is one whole frame; e.g. 2 channels at 16 bits give MP1 4, MP2 3, so each step is
    // 2 - 1 + 3 = 4 bytes.
    std::uint8_t* cursor = bytes_.data() + std::int64_t{c} * bytes;
    const std::int32_t* samples = channels[static_cast<std::size_t>(c)];
    for (std::int64_t i = 0; i < count; ++i) WRITESMP(cursor, wh_, samples[i], mp.MP2);
  }
  const int fd = ::open(temp_.c_str(), O_WRONLY | O_CLOEXEC);
  bool written = fd >= 0;
  // Channel 1 at frame `first` is where the interleaved block begins.
  off_t at = static_cast<off_t>(SETPADO(wh_, 1, first, mp.MP1));
  for (std::size_t done = 0; written && done < bytes_.size();) {
    const ssize_t n = ::pwrite(fd, bytes_.data() + done, bytes_.size() - done, at);
    // A short write carries on from where it stopped; 0 or an error ends the loop as failed.
    if (n <= 0) written = false;
    done += static_cast<std::size_t>(std::max<ssize_t>(n, 0));
    at += std::max<ssize_t>(n, 0);
  }
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written) EEE(ui, "wwf");
  return written;
}

bool PendingRecording::commit(const std::optional<timespec>& mtime, const std::string& target) {
  // The time is set on the temporary file, so the file appears under its final name already
  // carrying it.
  if (mtime) setFileModificationTime(temp_, *mtime);
  std::error_code ec;
  const std::string name = target.empty() ? final_ : toNativeSeparators(target);
  fs::rename(temp_, name, ec);
  if (ec) return false;
  noteWrittenFile(name);
  // Once committed, the destructor leaves the file alone.
  committed_ = true;
  lock_.reset();
  return true;
}

std::optional<timespec> fileModificationTime(const std::string& path) {
  struct stat sb {};
  if (::stat(toNativeSeparators(path).c_str(), &sb) != 0) return std::nullopt;
  return sb.st_mtim;
}

bool setFileModificationTime(const std::string& path, const timespec& t) {
  // The first entry (access time) is set to now; the second sets the modification time.
  const timespec times[2] = {{0, UTIME_NOW}, t};
  return ::utimensat(AT_FDCWD, toNativeSeparators(path).c_str(), times, 0) == 0;
}

std::optional<timespec> recordingEndTime(const std::string& sourcePath, std::int64_t lt, const TWH& wh) {
  auto t = fileModificationTime(sourcePath);
  if (!t) return std::nullopt;
  // E.g. DCSIZE 480000, lt 240000 at 48000 Hz shift the time back by 240000 * 1000 / 48000 = 5000
  // ms. An lt past DCSIZE shifts nothing.
  const std::int64_t after = std::max<std::int64_t>(0, wh.DCSIZE - lt);
  const std::int64_t shiftMs = wh.SPS > 0 ? after * 1000 / wh.SPS : 0;
  constexpr std::int64_t kNanos = 1'000'000'000;
  const std::int64_t total = static_cast<std::int64_t>(t->tv_sec) * kNanos + t->tv_nsec - shiftMs * 1'000'000;
  std::int64_t sec = total / kNanos;
  std::int64_t nsec = total % kNanos;
  // Division truncates toward zero, so a negative remainder moves one second into the nanoseconds
  // to keep them in [0, 1e9).
  if (nsec < 0) nsec += kNanos, --sec;
  return timespec{static_cast<time_t>(sec), static_cast<long>(nsec)};
}

bool SETWAVETIME(AppState& st, const std::string& wave1, const std::string& wave2, std::int64_t lt, const TWH& wh) {
  const std::string folder = st.GPR.WAVEDIR.str();
  const auto t = recordingEndTime(joinPath(folder, wave1), lt, wh);
  return t && setFileModificationTime(joinPath(folder, wave2), *t);
}

}  // namespace stridula
