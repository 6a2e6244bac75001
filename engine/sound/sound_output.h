#pragma once
// The sound output: plays a buffer of samples held in memory on the default
// output device, asynchronously. A new play replaces what plays; stop ends it
// at once. When the device does not take the sound's rate, the sound is
// resampled (sound/resampler.h) to a rate it does take, so it plays at its
// own speed and pitch; the resampling runs as the device asks for frames, so
// play returns at once whatever the length of the sound.
//
// Threads: the methods are called from one thread (the one that drives
// playback); the device reads the buffer on PortAudio's thread, sharing only
// an atomic read position with it. The buffer lives until the stream is
// closed (stop, the next play, destruction). PortAudio, once initialised
// here, stays so until the process ends.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sound/portaudio_session.h"
#include "sound/resampler.h"

namespace stridula {

class SoundOutput {
 public:
  SoundOutput();
  ~SoundOutput();  // stops and closes the device
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Starts playing `samples` (interleaved frames of `channels` channels,
  // full scale ±1) at `rate` Hz and returns at once. "" when it plays;
  // otherwise why not, as a text for the user ("No sound output device is
  // available.", PortAudio's reason), and nothing plays.
  std::string play(std::vector<float> samples, int channels, double rate);
  // Stops at once (nothing when nothing plays).
  void stop();
  // Waits until the buffer has been played to its end, then closes the
  // stream (stop() when nothing plays).
  void finish();
  // True from play until the buffer has been played or stop. The device
  // gets silence for its latency after the sound, so a stream that has
  // ended has been heard to the end, and closing it cuts nothing off.
  bool playing() const;

  // The rate the default device plays a sound of `rate` Hz at: `rate` itself
  // when the device takes it, else the first of 48000 Hz, 44100 Hz and the
  // device's own default rate that it takes; nullopt without a device or when
  // it takes none of them.
  std::optional<double> deviceRate(double rate, int channels) const;
  // The rate the last play started the device at (0 before).
  double lastDeviceRate() const { return lastRate_; }

  // Shared with the device's thread: the sound and how far it has been read.
  struct Buffer {
    std::vector<float> samples;  // at the device's rate
    std::size_t channels = 1;
    std::int64_t frames = 0;             // at the device's rate
    std::int64_t tail = 0;               // frames of silence after them, the device's latency
    std::atomic<std::int64_t> frame{0};  // the next one the device gets
  };

 private:
  PortAudioSession session_;
  void* stream_ = nullptr;  // PaStream
  std::unique_ptr<Buffer> buffer_;
  double lastRate_ = 0;
};

}  // namespace stridula
