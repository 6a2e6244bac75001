/*
 * Builds three synthetic soundscapes, each from a Builder seeded with a fixed number, so every run
 * gives the same samples and call boxes. A Builder mixes noise, sweeps and chirps into an
 * unclipped double buffer and records each call's time and band, then quantises the buffer.
 * createDemoProject creates and opens the project, writes the waves and the settings, and copies
 * field recordings. It then saves a visualization and calls cutAndScan. cutAndScan uses st.GCUE,
 * GTFA and GTEA as scratch while it cuts a terminal from the meadow's first chirp and scans all
 * soundscapes, and clears them afterwards.
 */
#include "demo/demo_project.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>

#include "audio/wave_access.h"
#include "coords/coords.h"
#include "database/annotation_tables.h"
#include "files/object_files.h"
#include "project/default_settings.h"
#include "project/project.h"
#include "spectral/matrix.h"
#include "terminals/scanning.h"
#include "terminals/terminal_lifecycle.h"
#include "util/files.h"
#include "util/paths.h"
#include "view/channel_ops.h"
#include "view/navigation.h"

namespace stridula {
namespace {

// Sample rate of the generated buffers, also written into each wave header by writeMonoWave.
constexpr int kRate = 48000;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Raised-cosine envelope of a call of n frames with ramps of r frames.
double envelope(std::int64_t i, std::int64_t n, std::int64_t r) {
  // A ramp of zero frames, e.g. n / 8 for a call shorter than 8 frames, leaves the call unshaped.
  if (r <= 0) return 1.0;
  // Rising half-cosine: 0 at i = 0, reaching 1 as i approaches r.
  if (i < r) return 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(r));
  // Falling half-cosine on the last r frames: with n = 576 and r = 72 it is 1 at i = 504 and close
  // to 0 at i = 575.
  if (i >= n - r) return 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(n - i) / static_cast<double>(r));
  return 1.0;
}

// Accumulates a mono signal and the box of each call added, in the order the calls were added, not
// in time order.
struct Builder {
  std::vector<double> signal;
  std::vector<DemoCall> calls;
  std::mt19937 rng;

  // The buffer is sized in frames: 12 s at 48 kHz is 576000 samples, all starting at zero.
  Builder(double seconds, unsigned seed) : signal(static_cast<std::size_t>(seconds * kRate)), rng(seed) {}

  void background(double level) {
    // Brown-ish noise: integrated white noise with a leak, heard as wind.
    std::normal_distribution<double> white(0.0, 1.0);
    double state = 0;
    for (auto& s : signal) {
      // The 0.995 leak keeps the integrated noise bounded while still weighting low frequencies.
      state = 0.995 * state + 0.05 * white(rng);
      s += level * state + 0.1 * level * white(rng);
    }
  }

  // A tone sweeping linearly from f0 to f1 Hz, with an optional second harmonic.
  void sweep(double start, double length, double f0, double f1, double amp, double harmonic = 0) {
    const auto first = static_cast<std::int64_t>(start * kRate);
    const auto n = static_cast<std::int64_t>(length * kRate);
    double phase = 0;
    // Frames past the buffer's end are dropped, but the call is still recorded with its full
    // length.
    for (std::int64_t i = 0; i < n && first + i < static_cast<std::int64_t>(signal.size()); ++i) {
      // The phase accumulates the instantaneous frequency frame by frame, so the sweep has no
      // jumps between frames.
      const double f = f0 + (f1 - f0) * static_cast<double>(i) / static_cast<double>(n);
      phase += kTwoPi * f / kRate;
      const double e = envelope(i, n, n / 8);
      signal[static_cast<std::size_t>(first + i)] += amp * e * (std::sin(phase) + harmonic * std::sin(2 * phase));
    }
    // The second harmonic doubles the top of the box: a 5200 to 2600 Hz whistle with harmonic
    // spans 2600 to 10400 Hz.
    const double top = std::max(f0, f1) * (harmonic > 0 ? 2 : 1);
    calls.push_back({start, length, std::min(f0, f1), top});
  }

  // A cricket-like chirp: `pulses` pulses of a pure carrier, 12 ms each, 30 ms apart.
  void chirp(double start, double carrier, int pulses, double amp) {
    for (int p = 0; p < pulses; ++p) sweep(start + 0.03 * p, 0.012, carrier, carrier, amp);
    // Drops the per-pulse boxes that sweep just pushed, so one chirp is a single call: 4 pulses
    // last 0.09 + 0.012 = 0.102 s.
    calls.resize(calls.size() - static_cast<std::size_t>(pulses));
    calls.push_back({start, 0.03 * (pulses - 1) + 0.012, carrier, carrier});
  }

  std::vector<std::int32_t> samples() const {
    std::vector<std::int32_t> out(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
      // Example: 0.5 gives 16383.5, which rounds to 16384 and is stored as 1073741824.
      const double v = std::clamp(signal[i], -1.0, 1.0) * 32767.0;
      out[i] = static_cast<std::int32_t>(std::lround(v)) * 65536;  // 16-bit value at full 32-bit scale
    }
    return out;
  }
};

DemoSoundscape meadow() {
  Builder b(12.0, 7);
  b.background(0.01);
  // The chirp at 0.25 s is pushed first, so it is calls.front(), the one cutAndScan cuts.
  for (double t = 0.25; t < 11.5; t += 0.55) b.chirp(t, 4700, 4, 0.25);
  // A katydid-like buzz high above the crickets.
  b.sweep(3.0, 1.2, 9400, 9400, 0.08);
  b.sweep(8.0, 1.2, 9400, 9400, 0.08);
  return {"Meadow Crickets.wav", b.samples(), b.calls};
}

DemoSoundscape dawn() {
  Builder b(12.0, 11);
  b.background(0.015);
  // The jitter draws from the builder's own generator after the background, so it also stays fixed
  // by seed 11.
  std::uniform_real_distribution<double> jitter(0.0, 0.3);
  for (double t = 0.5; t < 11.0; t += 1.4) {
    const double s = t + jitter(b.rng);
    b.sweep(s, 0.18, 5200, 2600, 0.3, 0.3);  // a descending whistle
    b.sweep(s + 0.3, 0.08, 3000, 3600, 0.2);
    b.sweep(s + 0.42, 0.08, 3000, 3600, 0.2);
  }
  return {"Dawn Chorus.wav", b.samples(), b.calls};
}

DemoSoundscape pond() {
  Builder b(12.0, 23);
  b.background(0.02);
  for (double t = 0.4; t < 11.5; t += 0.9) b.sweep(t, 0.12, 700, 620, 0.35, 0.5);  // frog-like croak
  for (double t = 0.1; t < 11.5; t += 0.8) b.chirp(t, 6300, 3, 0.12);
  return {"Night Pond.wav", b.samples(), b.calls};
}

bool writeMonoWave(UI& ui, const std::string& path, const std::vector<std::int32_t>& samples) {
  // The header is built for exactly samples.size() frames, and the file is initialised before the
  // whole track is written. Either step failing returns false.
  const TWH wh = canonicalWaveHeader(1, kRate, 1, 16, static_cast<std::int64_t>(samples.size()));
  return INITWAVEFILE(path, wh) && WRITEFULLTRACK(ui, path, samples, 1, wh);
}

// Cuts "Crickets\Chirp.trm" from the first chirp of the meadow soundscape,
// with thresholds set from the chirp's own loudness, and writes the table of
// its scan over every soundscape as "Soundscapes.csv".
void cutAndScan(AppState& st, const DemoSoundscape& meadow, const std::vector<std::string>& waves) {
  const std::string wave = "Soundscapes\\" + meadow.name;
  const DemoCall& call = meadow.calls.front();
  TCH view;
  if (!INITCH(st, view, wave)) return;
  // In frames, the first meadow chirp starts at 12000 and lasts 4896.
  const std::int64_t t1 = static_cast<std::int64_t>(call.start * kRate);
  const std::int64_t dt = static_cast<std::int64_t>(call.length * kRate);
  // The view spans four call lengths but never less than one DFT window: 4 * 4896 = 19584 frames.
  view.DT = std::max<std::int64_t>(4 * dt, view.DFTWW);
  // Centres the call in the view: 12000 + 2448 - 9792 = 4656, clamped at 0 for calls near the
  // start.
  view.T1 = std::max<std::int64_t>(t1 + dt / 2 - view.DT / 2, 0);
  AUTOCORRECT(view, st.geometry);
  // The view is held as the current visualization only while the terminal is made; it is reset at
  // the end of the cut.
  st.GCUE = std::make_unique<TCUE>();
  st.GCUE->CH = view;

  // The loudest cell of the chirp's box sets the thresholds.
  MappedFile audio = MappedFile::openRead(joinPath(st.GPR.WAVEDIR.str(), wave));
  SpectralContext ctx;
  // Fills st.GTFA, which the search below reads column by column.
  FGENA(view, false, SpectralSource{&audio, st.GCCAL}, st.GTFA, st.GTEA, ctx);
  float loudest = 0;
  // The search box is widened by 200 Hz on each side, e.g. 4500 to 4900 Hz for the 4700 Hz
  // carrier.
  const std::int32_t lo = F2B(call.lowHz - 200, view), hi = F2B(call.highHz + 200, view);
  const std::int64_t x0 = T2X(t1, view, st.geometry), x1 = T2X(t1 + dt, view, st.geometry);
  // Both loops are clipped to the computed spectrogram. If the box lies wholly outside it, loudest
  // stays 0.
  for (std::int64_t x = std::max<std::int64_t>(x0, 0); x < std::min<std::int64_t>(x1, st.GTFA.size()); ++x)
    for (std::int32_t b = std::max(lo, 0); b < std::min<std::int32_t>(hi, st.GTFA[x].size()); ++b)
      loudest = std::max(loudest, st.GTFA[x][b]);

  TTINST inst;
  INITTINST(inst);
  inst.WAVE = wave;
  inst.CCH = 1;
  inst.ICOO.T1 = static_cast<std::int32_t>(t1);
  inst.ICOO.DT = static_cast<std::int32_t>(dt);
  // The terminal box matches the search band: top 4900 Hz, height 0 + 400 = 400 Hz.
  inst.ICOO.FTOP = call.highHz + 200;
  inst.ICOO.DF = call.highHz - call.lowHz + 400;
  const bool made = CREATEVMOD(st, inst, "Crickets\\Chirp.trm", [&](TMH& mh) {
    // Thresholds sit below the chirp's loudest cell: a loudest of 60 gives THP 45 and THN 20.
    mh.THP = std::round(loudest - 15.0);
    mh.THN = std::round(loudest - 40.0);
    mh.BGND = 0;  // the chirp's box is a few bins high: compare its shape only
    mh.SMOOTH = 5;
    mh.PRCTH = 0.1;  // one hit per chirp
  });
  // The scratch state is cleared whether or not the terminal was written.
  st.GCUE.reset();
  st.GTFA.clear();
  st.GTEA.clear();
  if (!made) return;
  JobContext job(st);
  // The scan covers every soundscape in waves, including the meadow the terminal came from.
  ADDTISR2DB(st, "Soundscapes.csv", SCANFILESTIL(st, job, {"Crickets\\Chirp.trm"}, waves));
}

}  // namespace

// Meadow must stay first: createDemoProject passes front() to cutAndScan.
std::vector<DemoSoundscape> demoSoundscapes() { return {meadow(), dawn(), pond()}; }

std::optional<std::string> createDemoProject(AppState& st, const std::string& parentDir,
                                             const std::string& recordingsDir) {
  NewProject request;
  request.parentDir = withTrailingSeparator(parentDir);
  request.name = kDemoProjectName;
  // On failure CREATEPROJECT has already reported, and nothing else is created.
  if (!CREATEPROJECT(st, request)) return std::nullopt;
  writeDefaultSettings(st.GPR.SETDIR.str(), st.geometry, false);

  const std::string waves = st.GPR.WAVEDIR.str();
  const std::string soundscapes = joinPath(waves, "Soundscapes");
  FORCEDIRECTORIES(soundscapes);
  const std::vector<DemoSoundscape> generated = demoSoundscapes();
  std::vector<std::string> names;
  for (const auto& s : generated) {
    // A wave that fails to write is not reported here; its name is still passed to the scan.
    writeMonoWave(st.ui(), joinPath(soundscapes, s.name), s.samples);
    names.push_back("Soundscapes\\" + s.name);
  }

  namespace fs = std::filesystem;
  std::error_code ec;
  // The error_code overloads keep a missing folder, an unreadable entry or a failed copy from
  // throwing. Such files are skipped silently.
  if (!recordingsDir.empty() && fs::is_directory(recordingsDir, ec)) {
    const std::string field = joinPath(waves, "Field Recordings");
    FORCEDIRECTORIES(field);
    for (const auto& e : fs::directory_iterator(recordingsDir, ec))
      if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(field) / e.path().filename(), ec);
  }

  TCH ch;
  // The visualization is saved only when the meadow wave can be opened as a channel.
  if (INITCH(st, ch, "Soundscapes\\Meadow Crickets.wav")) WRITECUE(st, "Meadow Crickets.vis", ch);
  cutAndScan(st, generated.front(), names);
  // The project file is returned even when cutting or scanning made nothing.
  return st.GPR.PRJFILE.str();
}

}  // namespace stridula
