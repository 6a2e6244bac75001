#pragma once
// The process's use of the sound system (PortAudio over ALSA, which reaches
// PulseAudio through its pulse plugin). PortAudio is initialised when the
// first session is created and stays up until the process ends; sessions may
// be created on any thread. ALSA's own diagnostics (printed while devices
// are probed) are silenced: failures reach the caller as PortAudio errors.
#include <string>

namespace stridula {

class PortAudioSession {
 public:
  PortAudioSession();
  ~PortAudioSession();
  PortAudioSession(const PortAudioSession&) = delete;
  PortAudioSession& operator=(const PortAudioSession&) = delete;

  // False when the sound system could not be initialised; error() says why.
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  bool ok_ = false;
  std::string error_;
};

// PortAudio's text for an error code.
std::string portAudioErrorText(int code);

}  // namespace stridula
