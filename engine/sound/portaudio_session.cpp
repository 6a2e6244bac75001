#include "sound/portaudio_session.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <cstdarg>
#include <mutex>

namespace stridula {

namespace {

std::mutex sessionMutex;
int sessions = 0;

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

PortAudioSession::PortAudioSession() {
  std::lock_guard lock(sessionMutex);
  if (sessions == 0) {
    snd_lib_error_set_handler(quietAlsa);
    const PaError e = Pa_Initialize();
    if (e != paNoError) {
      error_ = "The sound system could not be started: " + portAudioErrorText(e);
      return;
    }
  }
  ++sessions;
  ok_ = true;
}

PortAudioSession::~PortAudioSession() {
  if (!ok_) return;
  std::lock_guard lock(sessionMutex);
  if (--sessions == 0) Pa_Terminate();
}

std::string portAudioErrorText(int code) { return Pa_GetErrorText(static_cast<PaError>(code)); }

}  // namespace stridula
