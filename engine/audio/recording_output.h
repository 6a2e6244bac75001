#pragma once
// Writing new recordings safely, and the modification-time convention of the
// audio files the system writes.
//
// Every recording the batch commands write is built completely under a
// temporary name beside its final path (".<name>.part", not an audio name, so
// no scan or batch list picks it up), locked with RecordingWriteLock while it is
// written, given its modification time and then renamed over the final path in
// one step. A reader therefore sees either the old file or the complete new
// one, never a half-written file, and an input replaced in place is never
// missing.
//
// Modification time: the last-write time of a recording is the moment its
// recording ended.
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula {

class AppState;
class UI;
class RecordingWriteLock;

// Header of an output recording at outPath derived from a source header with
// new channel count, frame count and encoding. A ".dat" output is raw: no
// header, samples from the project's raw OFFSET. Any other name gets a
// canonical WAVE header (OFFSET 44) whatever the source was, so a ".wav" cut
// from a ".dat" source is a valid WAVE file. FSIZE = OFFSET + frames * NOC *
// bytes per sample.
TWH outputHeader(const AppState& st, const std::string& outPath, const TWH& source, std::int32_t noc,
                 std::int64_t frames, std::int32_t bps, std::int32_t formatCode);

class PendingRecording {
 public:
  PendingRecording();
  ~PendingRecording();  // removes the temporary file unless committed
  PendingRecording(const PendingRecording&) = delete;
  PendingRecording& operator=(const PendingRecording&) = delete;

  // Creates the locked, zero-filled temporary file of wh.FSIZE bytes for the
  // absolute path finalPath (folders created), with the 44-byte header unless
  // the output is raw. False when that fails.
  bool create(const std::string& finalPath, const TWH& wh);
  // Writes frames [first, first + count) of every channel: channels[c] holds
  // count common sample values of channel c + 1. One write per call, so a
  // recording of any length is written block by block in constant memory.
  // "ws" and nothing written when there is not one block per channel or the
  // frames lie outside DCSIZE; "wwf" (Audio IO error!) when the write fails.
  bool writeFrames(UI& ui, std::int64_t first, std::int64_t count, const std::vector<const std::int32_t*>& channels);
  // Sets the modification time (when given) and renames the file over
  // finalPath, or over `target` when given. False when the rename fails; the
  // temporary file then stays until the object goes away, so a second commit
  // to another name can still keep it.
  bool commit(const std::optional<timespec>& mtime, const std::string& target = {});

  const std::string& temporaryPath() const { return temp_; }
  const TWH& header() const { return wh_; }

 private:
  std::string final_, temp_;
  TWH wh_;
  std::unique_ptr<RecordingWriteLock> lock_;
  std::vector<std::uint8_t> bytes_;  // the block being encoded
  bool committed_ = false;
};

// Modification time of a file (exact); nullopt when it cannot be read.
std::optional<timespec> fileModificationTime(const std::string& path);
bool setFileModificationTime(const std::string& path, const timespec& t);

// The end time of a piece of a recording: the source's modification time moved
// back by the duration of the source frames after frame lt, i.e. by
// (wh.DCSIZE - lt) * 1000 / wh.SPS whole milliseconds (truncated). Computed on
// absolute time, so a shift across midnight or a date change is plain
// arithmetic; a rate of 0 shifts nothing. nullopt when the source's time
// cannot be read.
std::optional<timespec> recordingEndTime(const std::string& sourcePath, std::int64_t lt, const TWH& wh);

// Gives wave2 the end time of the part of wave1 up to frame lt (both relative
// to the audio folder; wh is wave1's header). False when either file's time
// cannot be read or set.
bool SETWAVETIME(AppState& st, const std::string& wave1, const std::string& wave2, std::int64_t lt, const TWH& wh);

}  // namespace stridula
