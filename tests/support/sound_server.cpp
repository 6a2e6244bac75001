#include "sound_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace stridula::test {

namespace {

int spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int waitFor(int pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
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
  setenv("PULSE_SERVER", ("unix:" + d + "/run/native").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (d + "/run").c_str(), 1);
  setenv("ALSA_CONFIG_PATH", (d + "/alsa.conf").c_str(), 1);
  const int pid = spawn({"pactl", "info"});
  if (pid < 0) return "pactl could not be started (package pulseaudio-utils)";
  if (waitFor(pid) != 0) return "the sound server at unix:" + d + "/run/native does not answer";
  return "";
}

MonitorRecorder::~MonitorRecorder() {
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
  return rate * static_cast<double>(crossings - 1) / static_cast<double>(last - first);
}

std::pair<std::size_t, std::size_t> loudSpan(const std::vector<std::int32_t>& samples, double fraction) {
  double peak = 0;
  for (auto s : samples) peak = std::max(peak, std::fabs(static_cast<double>(s)));
  if (peak == 0) return {0, 0};
  const double level = fraction * peak;
  std::size_t a = samples.size(), b = 0;
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (std::fabs(static_cast<double>(samples[i])) >= level) {
      a = std::min(a, i);
      b = i + 1;
    }
  return a < b ? std::pair{a, b} : std::pair<std::size_t, std::size_t>{0, 0};
}

}  // namespace stridula::test
