#include "sound/portaudio_session.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace stridula {

namespace {

std::mutex sessionMutex;
int sessions = 0;

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// While the host APIs are probed, the sound servers that do not run (JACK)
// print their connection attempts to stderr; those lines say nothing to the
// user, so stderr is closed for the probe's time.
PaError initializeQuietly() {
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  const PaError e = Pa_Initialize();
  if (saved >= 0) {
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
  if (null >= 0) close(null);
  return e;
}

}  // namespace

// The sound system is started once and stays up for the process's lifetime:
// terminating it unloads ALSA's plugins, whose allocations the leak checker
// of the sanitizer builds then reports as unattributable leaks, and a later
// session would probe every device again.
PortAudioSession::PortAudioSession() {
  std::lock_guard lock(sessionMutex);
  static PaError started = [] {
    snd_lib_error_set_handler(quietAlsa);
    return initializeQuietly();
  }();
  if (started != paNoError) {
    error_ = "The sound system could not be started: " + portAudioErrorText(started);
    return;
  }
  ++sessions;
  ok_ = true;
}

PortAudioSession::~PortAudioSession() {
  if (!ok_) return;
  std::lock_guard lock(sessionMutex);
  --sessions;
}

std::string portAudioErrorText(int code) { return Pa_GetErrorText(static_cast<PaError>(code)); }

}  // namespace stridula
