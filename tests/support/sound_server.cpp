/*
 * Drives the PulseAudio command-line tools as child processes and measures what they recorded.
 * joinSoundServer comes first: it sets the environment that spawn passes on to pactl, parecord and
 * paplay. A test starts a MonitorRecorder, plays with playIntoSink, then calls stop, which ends
 * parecord and reads back its raw file. toneFrequency, loudSpan and hearTone measure those
 * samples, hearTone using loudSpan to find the tone before splitting it at silent gaps.
 */
#include "sound_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace stridula::test {

namespace {

int spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // posix_spawnp takes non-const pointers; the strings in args outlive the call, and the trailing
  // nullptr ends argv.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The program is looked up on PATH; any spawn failure is reported as -1.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int waitFor(int pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // Exit code of a normal exit; -1 when waitpid fails or the child ended by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string joinSoundServer() {
  const char* dir = std::getenv("STRIDULA_SOUND_SERVER_DIR");
  if (!dir || !*dir)
    return "STRIDULA_SOUND_SERVER_DIR is not set: run the sound tests through ctest, whose fixture "
           "'sound_server' starts the server (scripts/sound-server.sh)";
  const std::string d = dir;
  if (!std::filesystem::exists(d + "/env"))
    return "the sound server did not start (no " + d + "/env; see the test 'sound_server_start')";
  // Overwrites any existing values so the child processes reach only the test server.
  setenv("PULSE_SERVER", ("unix:" + d + "/run/native").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (d + "/run").c_str(), 1);
  setenv("ALSA_CONFIG_PATH", (d + "/alsa.conf").c_str(), 1);
  // A non-zero exit of pactl info is taken as the server not answering.
  const int pid = spawn({"pactl", "info"});
  if (pid < 0) return "pactl could not be started (package pulseaudio-utils)";
  if (waitFor(pid) != 0) return "the sound server at unix:" + d + "/run/native does not answer";
  return "";
}

MonitorRecorder::~MonitorRecorder() {
  // A recorder that was never stopped is ended here so no parecord outlives the test.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitFor(pid_);
  }
}

bool MonitorRecorder::start() {
  pid_ = spawn({"parecord", "--raw", "--format=s32le", "--rate=48000", "--channels=1", "--latency-msec=20",
                "--device=stridula_null.monitor", path_});
  if (pid_ < 0) return false;
  usleep(300 * 1000);  // the stream is connected before anything plays
  return true;
}

std::vector<std::int32_t> MonitorRecorder::stop() {
  if (pid_ > 0) {
    // Waits before SIGTERM so the last of the played sound reaches the file.
    usleep(300 * 1000);
    kill(pid_, SIGTERM);
    waitFor(pid_);
    pid_ = -1;
  }
  std::ifstream in(path_, std::ios::binary);
  std::vector<std::int32_t> samples;
  std::int32_t v = 0;
  while (in.read(reinterpret_cast<char*>(&v), sizeof v)) samples.push_back(v);
  return samples;
}

bool playIntoSink(const std::string& wavPath) {
  const int pid = spawn({"paplay", "--device=stridula_null", wavPath});
  return pid > 0 && waitFor(pid) == 0;
}

double toneFrequency(const std::vector<std::int32_t>& samples, std::size_t from, std::size_t to, double rate) {
  std::size_t first = 0, last = 0, crossings = 0;
  for (std::size_t i = from + 1; i < to && i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  // Example: a 1000 Hz tone at 48000 Hz crosses every 48 samples, so 11 crossings 480 samples
  // apart give 48000 × 10 / 480 = 1000.
  return rate * static_cast<double>(crossings - 1) / static_cast<double>(last - first);
}

std::pair<std::size_t, std::size_t> loudSpan(const std::vector<std::int32_t>& samples, double fraction) {
  double peak = 0;
  for (auto s : samples) peak = std::max(peak, std::fabs(static_cast<double>(s)));
  if (peak == 0) return {0, 0};
  const double level = fraction * peak;
  // a starts past the end and b at 0, so a < b only when some sample reached the level.
  std::size_t a = samples.size(), b = 0;
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (std::fabs(static_cast<double>(samples[i])) >= level) {
      a = std::min(a, i);
      b = i + 1;
    }
  return a < b ? std::pair{a, b} : std::pair<std::size_t, std::size_t>{0, 0};
}

HeardTone hearTone(const std::vector<std::int32_t>& samples, double rate) {
  HeardTone heard;
  const auto [a, b] = loudSpan(samples, 0.3);
  if (a >= b) return heard;
  double peak = 0;
  for (std::size_t i = a; i < b; ++i) peak = std::max(peak, std::fabs(static_cast<double>(samples[i])));
  const double quiet = 0.05 * peak;
  // One millisecond of samples: 48 at 48000 Hz.
  const auto shortestGap = static_cast<std::size_t>(rate / 1000);
  // The stretches of [a, b) between silent runs of at least shortestGap.
  std::vector<std::pair<std::size_t, std::size_t>> stretches;
  std::size_t start = a, run = 0;
  for (std::size_t i = a; i < b; ++i) {
    if (std::fabs(static_cast<double>(samples[i])) < quiet) {
      ++run;
      continue;
    }
    // A loud sample after a long enough silent run closes the stretch at the run's first silent
    // sample and opens a new one; shorter runs stay inside the stretch.
    if (run >= shortestGap && i - run > start) {
      stretches.emplace_back(start, i - run);
      start = i;
    } else if (run >= shortestGap) {
      start = i;
    }
    run = 0;
  }
  // Sample b − 1 is at least 30% of the peak, above the 5% quiet level, so the last stretch ends
  // at b.
  stretches.emplace_back(start, b);
  heard.gaps = static_cast<int>(stretches.size()) - 1;
  // The tone's first and last twentieth are left out of the frequency (its
  // edges may ring).
  const std::size_t margin = (b - a) / 20;
  // Periods between rising zero crossings inside each stretch. A stretch of
  // the tone the server dropped leaves a period of the wrong length where
  // the rest was joined on: such periods (a quarter off the median) are
  // counted as drops and left out of the frequency.
  std::vector<std::size_t> periods;
  std::size_t length = 0;
  for (auto [from, to] : stretches) {
    // The length takes each stretch whole, before the margins are cut.
    length += to - from;
    from = std::max(from, a + margin);
    to = std::min(to, b - margin);
    // Reset per stretch, so no period spans a gap.
    std::size_t previous = 0;
    for (std::size_t i = from + 1; i < to; ++i)
      if (samples[i - 1] < 0 && samples[i] >= 0) {
        if (previous != 0) periods.push_back(i - previous);
        previous = i;
      }
  }
  std::size_t counted = 0, span = 0;
  if (!periods.empty()) {
    std::vector<std::size_t> sorted = periods;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double median = static_cast<double>(sorted[sorted.size() / 2]);
    for (std::size_t p : periods) {
      // The tolerance is a quarter of the median plus one sample: a median of 48 accepts periods
      // of 35 to 61.
      if (std::fabs(static_cast<double>(p) - median) > 0.25 * median + 1) {
        ++heard.drops;
        continue;
      }
      ++counted;
      span += p;
    }
  }
  // Mean frequency over the accepted periods only; 0 when none remain.
  heard.hz = span > 0 ? rate * static_cast<double>(counted) / static_cast<double>(span) : 0;
  heard.seconds = static_cast<double>(length) / rate;
  heard.spanSeconds = static_cast<double>(b - a) / rate;
  return heard;
}

}  // namespace stridula::test
