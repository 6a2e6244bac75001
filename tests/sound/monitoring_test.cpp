// Unattended monitoring against the real sound server: `stridula batch
// "Monitor Audio-Input"` captures the null sink's monitor while a recording
// with sound events is played into the sink, and stops cleanly on SIGINT.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "audio/wave_access.h"
#include "cli_runner.h"
#include "coords/coords.h"
#include "demo/demo_project.h"
#include "sound_server.h"
#include "state/app_state.h"
#include "temp_dir.h"
#include "ui/ui.h"

// Handed to posix_spawn so the child runs with this process's environment, including any sound
// server settings.
extern char** environ;
namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::TempDir;

namespace {

// Sample rate of the generated feed; positions and lengths in seconds are multiplied by it to get
// sample counts.
constexpr int kRate = 48000;

// Writes the samples as a mono 32-bit canonical WAVE at kRate; false if either the header or the
// track cannot be written.
bool writeWav32(const std::string& path, const std::vector<std::int32_t>& samples) {
  const TWH wh = canonicalWaveHeader(1, kRate, 1, 32, static_cast<std::int64_t>(samples.size()));
  NullUI ui;
  return INITWAVEFILE(path, wh) && WRITEFULLTRACK(ui, path, samples, 1, wh);
}

// A child process whose stderr goes to a file.
struct Child {
  pid_t pid = -1;
  // Kills and reaps a child that was never stopped, so a failed assertion does not leave the
  // monitor running; stop() sets pid to -1 so this is skipped.
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  // Only the child's stderr is redirected, truncated on each start; args[0] must be a path because
  // posix_spawn does not search PATH. True only when the spawn itself succeeded.
  bool start(const std::vector<std::string>& args, const std::string& errFile) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0;
  }
  // Returns the exit status, or -1 when the child ended by a signal, so a crash on SIGINT fails an
  // expectation of 0.
  int stop(int signal) {
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// Rereads the whole file every 100 ms, seconds × 10 times: 60 seconds means up to 600 reads.
bool waitForText(const std::string& file, const std::string& text, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (stridula::testing::readFileBytes(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Keeps only names with no slash that end in ".wav", so recordings in subfolders such as Analyzed
// are not counted.
std::vector<std::string> wavsBelow(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& f : stridula::testing::filesBelow(folder))
    if (f.find('/') == std::string::npos && f.size() > 4 && f.substr(f.size() - 4) == ".wav") out.push_back(f);
  return out;
}

}  // namespace

TEST(SoundMonitoring, RecordsScansAndKeepsTheAnnotatedEvents) {
  const std::string server = stridula::test::joinSoundServer();
  // An empty string means the server was joined; anything else is the reason and is printed.
  ASSERT_EQ(server, "") << server;
  TempDir tmp;
  ASSERT_EQ(stridula::testing::runStridula(tmp, {"demo", "create", tmp.dir()}).status, 0);
  const std::string project = tmp.dir() + "Stridula Demo/Stridula Demo.srp";
  const std::string waves = tmp.dir() + "Stridula Demo/Waves/";

  // The feed: the demo's first three cricket calls at their own level, a loud
  // tone the cricket terminal does not match, and a call that clips a moment
  // after it started; four seconds between events, so each is a recording.
  const DemoSoundscape crickets = demoSoundscapes().front();
  // Three calls are kept and the fourth is clipped.
  ASSERT_GE(crickets.calls.size(), 4u);
  const double activation = DB2E(65, kDefaultCalibration);
  // The feed opens with one second of silence.
  std::vector<std::int32_t> feed(kRate, 0);
  auto addSegment = [&](double start, double seconds) {
    // Each segment starts 50 ms before its call, clamped at zero: a call at 2.0 s gives a = 1.95 ×
    // 48000 = 93600, and b is a plus one second, cut at the end of the soundscape.
    const auto a = static_cast<std::size_t>(std::max(0.0, start - 0.05) * kRate);
    const auto b = std::min(crickets.samples.size(), a + static_cast<std::size_t>(seconds * kRate));
    double peak = 0;
    for (std::size_t i = a; i < b; ++i) peak = std::max(peak, std::fabs(double(crickets.samples[i])));
    EXPECT_GT(peak, activation) << "the call at " << start << " s is too quiet to trigger";
    feed.insert(feed.end(), crickets.samples.begin() + static_cast<std::ptrdiff_t>(a),
                crickets.samples.begin() + static_cast<std::ptrdiff_t>(b));
  };
  auto silence = [&](double seconds) { feed.insert(feed.end(), static_cast<std::size_t>(seconds * kRate), 0); };
  // Three calls, each followed by four seconds of silence.
  for (int i = 0; i < 3; ++i) {
    addSegment(crickets.calls[static_cast<std::size_t>(i)].start, 1.0);
    silence(4);
  }
  // A quarter second, 12000 samples, at a tenth of full scale.
  for (int i = 0; i < kRate / 4; ++i)  // 1 kHz at -20 dBFS
    feed.push_back(static_cast<std::int32_t>(0.1 * 2147483647.0 * std::sin(2 * M_PI * 1000.0 * i / kRate)));
  silence(4);
  const std::size_t clipStart = feed.size();
  addSegment(crickets.calls[3].start, 1.0);
  // 200 samples starting 24000 samples into the fourth call alternate between full positive and
  // full negative scale.
  for (std::size_t i = clipStart + kRate / 2; i < clipStart + kRate / 2 + 200; ++i)
    feed[i] = (i % 2) ? 2147483647 : -2147483647;  // full scale half a second in
  silence(4);
  const std::string feedWav = tmp.dir() + "feed.wav";
  ASSERT_TRUE(writeWav32(feedWav, feed));

  const std::string log = tmp.dir() + "monitor.txt";
  Child monitor;
  ASSERT_TRUE(monitor.start({STRIDULA_CLI_PATH, "batch", "Monitor Audio-Input", "--project", project, "--a",
                             "Crickets/Chirp.trm", "--set", "Save Mode=Annotated Recordings Only"},
                            log));
  // Playing starts only after the monitor reports it is running, so the first call is not missed.
  ASSERT_TRUE(waitForText(log, "Monitoring ", 60)) << stridula::testing::readFileBytes(log);
  ASSERT_TRUE(stridula::test::playIntoSink(feedWav));
  // every event analysed: three kept, the tone's recording deleted
  ASSERT_TRUE(waitForText(log, "recording deleted", 60)) << stridula::testing::readFileBytes(log);
  // Allows up to 10 seconds, in 100 ms steps, for the three kept recordings to appear in Analyzed.
  for (int i = 0; i < 100 && wavsBelow(waves + "Monitoring/Analyzed").size() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // SIGINT must end the monitor with exit status 0.
  EXPECT_EQ(monitor.stop(SIGINT), 0);
  const std::string text = stridula::testing::readFileBytes(log);

  const auto kept = wavsBelow(waves + "Monitoring/Analyzed");
  EXPECT_EQ(kept.size(), 3u) << text;
  for (const auto& name : kept) EXPECT_EQ(fs::file_size(waves + "Monitoring/Analyzed/" + name), 384044u) << name;
  EXPECT_TRUE(wavsBelow(waves + "Monitoring").empty());  // nothing left unanalysed
  // one table per kept recording, and the run's record beside them
  auto tables = stridula::testing::filesBelow(tmp.dir() + "Stridula Demo/Annotations/Terminal-Annotations/Monitoring");
  // Exactly one run-settings file must be present; removing it leaves only the tables.
  EXPECT_EQ(std::erase(tables, "Run settings.txt"), 1u);
  EXPECT_EQ(tables.size(), 3u) << text;
  EXPECT_NE(text.find("Monitoring stopped: 4 recordings analysed"), std::string::npos) << text;
  EXPECT_NE(text.find("1 chunks rejected, 0 overruns"), std::string::npos) << text;
  // no temporary file anywhere below the audio folder
  for (const auto& f : stridula::testing::filesBelow(waves))
    EXPECT_NE(fs::path(f).filename().string().front(), '.') << f;
}

TEST(SoundMonitoring, AnInputThatCannotBeOpenedIsSaidPlainly) {
  const std::string server = stridula::test::joinSoundServer();
  ASSERT_EQ(server, "") << server;
  TempDir tmp;
  ASSERT_EQ(stridula::testing::runStridula(tmp, {"demo", "create", tmp.dir()}).status, 0);
  // Saves the current server address so it can be restored after the run.
  const std::string saved = std::getenv("PULSE_SERVER");
  // Points the server address at a socket path inside the temporary folder that no server listens
  // on.
  setenv("PULSE_SERVER", ("unix:" + tmp.dir() + "no-server").c_str(), 1);
  const auto r =
      stridula::testing::runStridula(tmp, {"batch", "Monitor Audio-Input", "--project",
                                           tmp.dir() + "Stridula Demo/Stridula Demo.srp", "--a", "Crickets/Chirp.trm"});
  setenv("PULSE_SERVER", saved.c_str(), 1);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Monitoring does not run."), std::string::npos) << r.err;
  // The absence of the stop summary shows that monitoring never started.
  EXPECT_EQ(r.err.find("Monitoring stopped"), std::string::npos) << r.err;
}
