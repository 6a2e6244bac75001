#pragma once
// The sound server of the test run: a private PulseAudio with the null sink
// "stridula_null" (scripts/sound-server.sh, started by the ctest fixture
// "sound_server", whose folder comes in STRIDULA_SOUND_SERVER_DIR). What is
// played into the sink is heard on its monitor, the default input.
#include <cstdint>
#include <string>
#include <vector>

namespace stridula::test {

// Points this process (and the programs it starts) at the server: sets
// PULSE_SERVER, XDG_RUNTIME_DIR and ALSA_CONFIG_PATH. Returns "" when the
// server answers, else why not (the caller fails the test with it).
std::string joinSoundServer();

// Records the sink's monitor with parecord (signed 32-bit, mono, 48000 Hz)
// from start() to stop().
class MonitorRecorder {
 public:
  explicit MonitorRecorder(std::string rawPath) : path_(std::move(rawPath)) {}
  ~MonitorRecorder();
  bool start();
  std::vector<std::int32_t> stop();

 private:
  std::string path_;
  int pid_ = -1;
};

// Plays a WAV file into the sink with paplay and waits until it has played.
bool playIntoSink(const std::string& wavPath);

// Frequency in Hz of the dominant tone in samples [from, to) at `rate`:
// the mean period between rising zero crossings (for a clean tone).
double toneFrequency(const std::vector<std::int32_t>& samples, std::size_t from, std::size_t to, double rate);

// A tone heard on the monitor of a machine that may be busy: the sound
// server fills a late buffer with silence (an underrun), which delays the rest
// of the tone, and drops what a late reader did not take, which joins the
// tone where it was cut. So the tone is taken as the loud stretches between
// silent gaps: its frequency from the whole periods inside them (the joints
// left out), its length the stretches' total.
struct HeardTone {
  double hz = 0, seconds = 0;
  double spanSeconds = 0;  // first to last loud sample, silences included
  int gaps = 0;            // underruns inside the tone (silences of 1 ms or more)
  int drops = 0;           // joints where part of the tone was dropped
};
HeardTone hearTone(const std::vector<std::int32_t>& samples, double rate);

// Index range of the samples louder than `fraction` of the loudest one
// (first and one past the last); {0, 0} when all are silent.
std::pair<std::size_t, std::size_t> loudSpan(const std::vector<std::int32_t>& samples, double fraction);

}  // namespace stridula::test
