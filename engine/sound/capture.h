#pragma once
// Capture of sound events: the sound-card input arrives in buffers of a
// tenth of a chunk; a buffer with a sample at or above the activation level
// (taken as a signed value: a buffer loud only in its negative half does not
// trigger) and none whose magnitude reaches the maximum level starts a chunk,
// which holds the quiet buffer before it and buffers from the trigger on up to
// ten buffers; a chunk that reaches the maximum level away from its edges is
// rejected, every other one is written as a time-stamped WAVE file (signed
// 32-bit) into the monitoring folder.
//
// Threads: the device's callback only copies its buffer into a free slot of a
// preallocated ring (CaptureWriter::push: no allocation, no lock, no file
// access); the writer thread runs the chunk logic and writes the files. When
// the ring is full the buffer is counted as an overrun — never dropped
// silently. Each file is written under a temporary name (".NAME.wav.XXXXXX")
// and renamed when complete, so whoever lists "*.wav" in the folder never sees a
// half-written recording.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace stridula {

class Options;

// The capture format and levels, from the Options "Number of channels",
// "Sampling rate", "Chunk length (ms)", "Activation level (dB)" and "Maximum
// level (dB)" (read when capture starts) and the calibration constant.
struct CaptureFormat {
  std::int32_t channels = 1;
  std::int32_t sampleRate = 48000;
  std::int32_t chunkMs = 2000;
  std::int32_t bufferBytes = 38400;  // SIZEOFBUFFERS: a tenth of a chunk
  double activationLevel = 0;        // ACTLVL, on the 32-bit sample scale
  double maximumLevel = 0;           // MAXLVL
  static constexpr std::int32_t kBuffersPerChunk = 10;

  std::int64_t bufferSamples() const { return bufferBytes / 4; }  // every channel's samples
  std::int64_t bufferFrames() const { return bufferSamples() / channels; }
  std::int64_t chunkBytes() const { return std::int64_t{kBuffersPerChunk} * bufferBytes; }
};

// SETWFORMAT and INITBUFFERS: the format from the options; SIZEOFBUFFERS =
// chunk ms / 1000 * channels * 4 * rate / 10, rounded half to even.
CaptureFormat captureFormatFromOptions(const Options& options, double calibration);

// True when the buffer starts a chunk: some sample >= activation (signed) and
// no sample with magnitude >= maximum.
bool triggersCapture(const std::int32_t* samples, std::int64_t count, double activation, double maximum);

// True unless a sample with index 96 .. n - 96 (inclusive) has a magnitude >=
// maxlvl; always true for n < 192.
bool OVERDRIVEMON32(const std::int32_t* data, std::int64_t n, double maxlvl);

// DODATAAVAIL32's chunk logic without a device.
class ChunkCollector {
 public:
  enum class Outcome { Waiting, Collecting, Completed, Rejected };
  explicit ChunkCollector(const CaptureFormat& format);

  // Adds one buffer of `count` samples (a whole buffer; a shorter last one is
  // taken as it is). After Completed, chunk() holds the chunk's samples until
  // the next add().
  Outcome add(const std::int32_t* samples, std::int64_t count);
  const std::vector<std::int32_t>& chunk() const { return completed_; }
  // Buffers added since the trigger; 0 while waiting.
  std::int32_t buffersAdded() const { return added_; }
  // Samples held now: the latest quiet buffer while waiting.
  std::int64_t heldSamples() const { return static_cast<std::int64_t>(stream_.size()); }

 private:
  CaptureFormat format_;
  std::vector<std::int32_t> stream_;  // RECSTREAM
  std::vector<std::int32_t> completed_;
  std::int32_t added_ = 0;  // NBUFFERSADDED
};

// The recording's bytes: the 44-byte WAVE header (PCM, 32 bits) and the samples.
std::vector<std::uint8_t> recordingImage(const CaptureFormat& format, const std::vector<std::int32_t>& chunk);

// "yyyy mm dd - hh nn ss.zzz.wav" of a moment, in local time.
std::string recordingFileName(const timespec& when);

// What capture has done so far; read from any thread.
struct CaptureCounters {
  std::atomic<std::int64_t> buffers{0};   // buffers taken from the device
  std::atomic<std::int64_t> overruns{0};  // buffers lost: the writer was behind, or the device overflowed
  std::atomic<std::int64_t> written{0};   // recordings written
  std::atomic<std::int64_t> rejected{0};  // chunks rejected by OVERDRIVEMON32
  std::atomic<std::int64_t> failed{0};    // recordings that could not be written
};

// The writer side of capture: a ring of buffers filled by push() (the device's
// thread), emptied by its own thread, which runs a ChunkCollector and writes
// the recordings into `folder` (absolute, native).
class CaptureWriter {
 public:
  // ringBuffers: slots of the ring (the device may run that many buffers ahead).
  CaptureWriter(const CaptureFormat& format, std::string folder, std::size_t ringBuffers = 64);
  ~CaptureWriter();  // stop()
  CaptureWriter(const CaptureWriter&) = delete;
  CaptureWriter& operator=(const CaptureWriter&) = delete;

  // Called after each recording is renamed into place, on the writer thread,
  // with its file name; and with the error text when one could not be written.
  std::function<void(const std::string& name)> onRecording;
  std::function<void(const std::string& error)> onError;

  void startThread();
  // From the device's thread: copies `count` samples (at most one buffer) and
  // stamps them with the current time. Never blocks.
  void push(const std::int32_t* samples, std::int64_t count);
  // Counts buffers the device itself lost.
  void countDeviceOverflow() { counters_.overruns.fetch_add(1, std::memory_order_relaxed); }
  // Stops the thread after the buffers already pushed are handled (a recording
  // being written is finished; a chunk still being collected is dropped).
  void stop();

  const CaptureCounters& counters() const { return counters_; }
  const CaptureFormat& format() const { return format_; }

 private:
  struct Slot {
    std::vector<std::int32_t> samples;
    std::int64_t count = 0;
    timespec stamp{};
  };
  void run();
  void write(const std::vector<std::int32_t>& chunk, const timespec& stamp);

  CaptureFormat format_;
  std::string folder_;
  std::vector<Slot> ring_;
  std::atomic<std::size_t> head_{0};  // next slot push() fills (device thread)
  std::atomic<std::size_t> tail_{0};  // next slot the writer takes (writer thread)
  std::counting_semaphore<> filled_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  ChunkCollector collector_;
  CaptureCounters counters_;
};

}  // namespace stridula
