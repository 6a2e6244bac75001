/*
 * Captures sound into triggered fixed-length recordings. The device thread calls
 * CaptureWriter::push, which copies each buffer into a single-producer ring of slots. A worker
 * thread started by startThread drains the ring in run and feeds ChunkCollector. It writes each
 * accepted chunk as a canonical WAV file named after the time stamp of its last buffer. The
 * counters record buffers, overruns, rejected chunks, failures and writes; onError and onRecording
 * are called on the worker thread.
 */
#include "sound/capture.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/wave_access.h"
#include "coords/coords.h"
#include "core/le.h"
#include "state/options.h"
#include "util/files.h"
#include "util/numformat.h"

namespace stridula {

namespace {

// Unparsable or non-positive text falls back; other values are rounded by roundEven.
std::int32_t optionInteger(const Options& options, const char* name, std::int32_t fallback) {
  const auto v = parseReal(options.text(name));
  return v && *v > 0 ? static_cast<std::int32_t>(roundEven(*v)) : fallback;
}

double optionReal(const Options& options, const char* name, double fallback) {
  const auto v = parseReal(options.text(name));
  return v ? *v : fallback;
}

}  // namespace

CaptureFormat captureFormatFromOptions(const Options& options, double calibration) {
  CaptureFormat f;
  // Any channel count other than 2 becomes 1.
  f.channels = optionInteger(options, "CBMNOC", 1) == 2 ? 2 : 1;
  f.sampleRate = optionInteger(options, "CBMSPS", 48000);
  f.chunkMs = optionInteger(options, "CBMCL", 2000);
  const double bytes = f.chunkMs / 1000.0 * f.channels * 4.0 * f.sampleRate / CaptureFormat::kBuffersPerChunk;
  // whole frames, so that interleaved channels never split across buffers
  const std::int64_t frameBytes = 4LL * f.channels;
  // bytes is rounded, then floored to whole frames, with at least one frame: with 2 channels, 1003
  // bytes give 1000.
  f.bufferBytes =
      static_cast<std::int32_t>(std::max<std::int64_t>(frameBytes, roundEven(bytes) / frameBytes * frameBytes));
  // Both levels are converted by DB2E with the calibration, defaulting to 65 and 95.
  f.activationLevel = DB2E(optionReal(options, "CBActLvl", 65), calibration);
  f.maximumLevel = DB2E(optionReal(options, "CBMaxLvl", 95), calibration);
  return f;
}

bool triggersCapture(const std::int32_t* samples, std::int64_t count, double activation, double maximum) {
  bool active = false;
  for (std::int64_t i = 0; i < count; ++i) {
    const double v = samples[i];
    // Any sample at or above maximum in magnitude rejects the buffer at once, even after an
    // activating sample; activation is tested on positive values only, and an empty buffer never
    // triggers.
    if (std::fabs(v) >= maximum) return false;
    if (v >= activation) active = true;
  }
  return active;
}

bool OVERDRIVEMON32(const std::int32_t* data, std::int64_t n, double maxlvl) {
  // The first and last 96 samples are not checked, so fewer than 192 samples always pass.
  for (std::int64_t i = 96; i <= n - 96; ++i)
    if (std::fabs(static_cast<double>(data[i])) >= maxlvl) return false;
  return true;
}

ChunkCollector::ChunkCollector(const CaptureFormat& format) : format_(format) {
  // Room for one chunk plus one buffer, since the last buffer may overshoot the chunk size.
  stream_.reserve(static_cast<std::size_t>(format.chunkBytes() / 4 + format.bufferSamples()));
}

ChunkCollector::Outcome ChunkCollector::add(const std::int32_t* samples, std::int64_t count) {
  // chunk() holds the last completed chunk only until the next add clears it.
  completed_.clear();
  if (added_ > 0) {
    stream_.insert(stream_.end(), samples, samples + count);
    ++added_;
  } else if (triggersCapture(samples, count, format_.activationLevel, format_.maximumLevel)) {
    stream_.insert(stream_.end(), samples, samples + count);
    added_ = 1;
  } else {
    stream_.assign(samples, samples + count);  // the latest quiet buffer: the next chunk's pre-trigger part
    return Outcome::Waiting;
  }
  // Compared in bytes at 4 per sample; a chunk ends with the buffer that reaches chunkBytes and
  // may exceed it by less than one buffer.
  if (static_cast<std::int64_t>(stream_.size()) * 4 < format_.chunkBytes()) return Outcome::Collecting;
  const bool accepted = OVERDRIVEMON32(stream_.data(), static_cast<std::int64_t>(stream_.size()), format_.maximumLevel);
  // Whether accepted or not, the collector then starts over, waiting for a new trigger.
  if (accepted) completed_.swap(stream_);
  stream_.clear();
  added_ = 0;
  return accepted ? Outcome::Completed : Outcome::Rejected;
}

std::vector<std::uint8_t> recordingImage(const CaptureFormat& format, const std::vector<std::int32_t>& chunk) {
  const TWH wh = canonicalWaveHeader(1, format.sampleRate, format.channels, 32,
                                     static_cast<std::int64_t>(chunk.size()) / format.channels);
  std::array<std::uint8_t, kCanonicalHeaderSize> header{};
  canonicalHeaderBytes(wh, header);  // a chunk is far below the 4 GiB of a canonical file
  std::vector<std::uint8_t> image(header.begin(), header.end());
  image.resize(kCanonicalHeaderSize + chunk.size() * 4);
  const std::span<std::uint8_t> p(image);
  for (std::size_t i = 0; i < chunk.size(); ++i) le::put<std::int32_t>(p, kCanonicalHeaderSize + 4 * i, chunk[i]);
  return image;
}

std::string recordingFileName(const timespec& when) {
  std::tm t{};
  // Local time, with milliseconds taken from tv_nsec; the name's date and time fields are
  // separated by spaces.
  localtime_r(&when.tv_sec, &t);
  char text[64];
  std::snprintf(text, sizeof text, "%04d %02d %02d - %02d %02d %02d.%03d.wav", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(when.tv_nsec / 1000000));
  return text;
}

CaptureWriter::CaptureWriter(const CaptureFormat& format, std::string folder, std::size_t ringBuffers)
    : format_(format), folder_(std::move(folder)), ring_(std::max<std::size_t>(ringBuffers, 2)), collector_(format) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  for (auto& slot : ring_) slot.samples.resize(static_cast<std::size_t>(format.bufferSamples()));
}

CaptureWriter::~CaptureWriter() { stop(); }

void CaptureWriter::startThread() {
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void CaptureWriter::push(const std::int32_t* samples, std::int64_t count) {
  counters_.buffers.fetch_add(1, std::memory_order_relaxed);
  const std::size_t head = head_.load(std::memory_order_relaxed);
  const std::size_t next = (head + 1) % ring_.size();
  // Single producer, single consumer: head_ is written only here and tail_ only by run; when the
  // ring is full the buffer is dropped and counted as an overrun.
  if (next == tail_.load(std::memory_order_acquire)) {  // full: the writer is behind
    counters_.overruns.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  Slot& slot = ring_[head];
  // A longer delivery is cut to the slot size.
  slot.count = std::min<std::int64_t>(count, static_cast<std::int64_t>(slot.samples.size()));
  std::memcpy(slot.samples.data(), samples, static_cast<std::size_t>(slot.count) * 4);
  clock_gettime(CLOCK_REALTIME, &slot.stamp);
  // head_ is published with release after the copy so run sees the filled slot; filled_ then wakes
  // run once per buffer.
  head_.store(next, std::memory_order_release);
  filled_.release();
}

void CaptureWriter::stop() {
  if (!thread_.joinable()) return;
  // The extra release wakes run, which returns only once the ring is empty, so buffers already
  // queued are still processed.
  stopping_.store(true);
  filled_.release();
  thread_.join();
}

void CaptureWriter::run() {
  for (;;) {
    filled_.acquire();
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) {
      if (stopping_.load()) return;
      continue;
    }
    const Slot& slot = ring_[tail];
    const auto outcome = collector_.add(slot.samples.data(), slot.count);
    // The stamp is copied before tail_ advances, since push may reuse the slot right after.
    const timespec stamp = slot.stamp;
    tail_.store((tail + 1) % ring_.size(), std::memory_order_release);
    if (outcome == ChunkCollector::Outcome::Completed)
      write(collector_.chunk(), stamp);
    else if (outcome == ChunkCollector::Outcome::Rejected)
      counters_.rejected.fetch_add(1);
  }
}

void CaptureWriter::write(const std::vector<std::int32_t>& chunk, const timespec& stamp) {
  // replaceFile writes ".NAME.wav.XXXXXX", syncs it and renames it into place
  const std::string name = recordingFileName(stamp);
  // On failure the chunk is dropped; the callbacks receive only the file name, without the folder.
  if (!replaceFile(folder_ + name, recordingImage(format_, chunk))) {
    counters_.failed.fetch_add(1);
    if (onError) onError("Error saving captured data.");
    return;
  }
  counters_.written.fetch_add(1);
  if (onRecording) onRecording(name);
}

}  // namespace stridula
