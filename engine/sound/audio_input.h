#pragma once
// The sound-card input: the default input device through PortAudio, opened
// with a capture format (signed 32-bit samples, interleaved frames) and
// delivering buffers of exactly one capture buffer to a CaptureWriter from
// the device's own thread.
#include <memory>
#include <string>

#include "sound/capture.h"
#include "sound/portaudio_session.h"

namespace stridula {

class AudioInput {
 public:
  AudioInput();
  ~AudioInput();  // stop() and close()
  AudioInput(const AudioInput&) = delete;
  AudioInput& operator=(const AudioInput&) = delete;

  // Opens the default input device for `writer`'s format (PWAVEINOPEN) and
  // starts it. False, with a plain reason in `error` (no input device, the
  // device busy, the format not supported), when it cannot; nothing runs then.
  bool start(CaptureWriter& writer, std::string& error);
  // Stops and closes the device; the writer receives no buffer afterwards.
  void stop();
  bool running() const { return stream_ != nullptr; }
  // The device's name, once started.
  const std::string& deviceName() const { return device_; }

 private:
  std::unique_ptr<PortAudioSession> session_;
  void* stream_ = nullptr;  // PaStream
  std::string device_;
};

}  // namespace stridula
