/*
 * Turns the open visualization into sound. A band-passed extract is written into a scratch folder.
 * STRETCHMONOWAVE turns its first channel into a mono file SF times as long. playFile reads that
 * file back as interleaved floats and hands them to SoundOutput. Each play runs through beginPlay
 * and playExtract, and once beginPlay has started, every failure calls STOPSOUNDPLAY, which ends
 * the playing state and deletes the scratch files. The Playback class holds the lazily opened
 * output and the folder path that its methods share.
 */
#include "sound/playback.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "coords/coords.h"
#include "processing/extraction.h"
#include "sound/sound_output.h"
#include "state/app_state.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"

namespace stridula {
namespace {

constexpr const char* kIoError = "File I/O-Error!";
constexpr const char* kExtract = "xtmp0.wav";
constexpr const char* kPlayed = "xtmp.wav";
constexpr double kFullScale = 2147483648.0;  // common sample values are 32-bit

TWH monoHeader(const TWH& inWh, std::int64_t frames) {
  return canonicalWaveHeader(inWh.FORMATCODE, inWh.SPS, 1, inWh.BPS, frames);
}

// The product is formed in single precision, as SF is, then rounded half to even: 1000 frames at
// SF 3 give 3000, and 5 frames at SF 0.5 give 2 (2.5 rounds to even).
std::int64_t scaledLength(std::size_t n, float sf) {
  return roundEven(static_cast<double>(static_cast<float>(n) * sf));
}

// Every channel of the recording at path as interleaved floats (full scale
// ±1); false when it cannot be read.
bool readInterleaved(AppState& st, UI& ui, const std::string& path, std::vector<float>& out, TWH& wh) {
  // Channels are read one at a time into the same track and scattered to every noc-th float, so
  // two channels give L0 R0 L1 R1 …; dividing by 2^31 maps -2147483648 to exactly -1.
  if (!readWaveHeaderFile(path, st.GPR, wh, ui) || wh.NOC < 1) return false;
  const auto frames = static_cast<std::size_t>(wh.DCSIZE);
  const auto noc = static_cast<std::size_t>(wh.NOC);
  out.assign(frames * noc, 0.0f);
  TLONGINTA track(frames);
  // A StridulaError from the track reader becomes a false result, like any other read failure.
  try {
    for (std::size_t c = 0; c < noc; ++c) {
      if (frames > 0 && !READFROMTRACK(ui, path, track, static_cast<int>(c) + 1, wh, 0, wh.DCSIZE)) return false;
      for (std::size_t i = 0; i < frames; ++i) out[i * noc + c] = static_cast<float>(track[i] / kFullScale);
    }
  } catch (const StridulaError&) {
    return false;
  }
  return true;
}

}  // namespace

std::optional<float> stretchFactor(std::string_view speedText) {
  const auto speed = parseReal(speedText);
  if (!speed || !(*speed > 0) || !std::isfinite(*speed)) return std::nullopt;
  const auto sf = static_cast<float>(1.0 / *speed);
  // A speed so small that 1 / speed exceeds the float range turns infinite here, and one so large
  // that the quotient underflows turns 0; both are refused.
  if (!(sf > 0) || !std::isfinite(sf)) return std::nullopt;
  return sf > 1 ? static_cast<float>(roundEven(sf)) : sf;
}

void STRCSECTION(const TLONGINTA& inTrack, TLONGINTA& outTrack, float sf, const TWH& inWh, TWH& outWh) {
  const std::size_t n = inTrack.size();
  const std::int64_t length = scaledLength(n, sf);
  outWh = monoHeader(inWh, length);
  outTrack.assign(static_cast<std::size_t>(length), 0);
  if (n == 0) return;
  // stretchFactor already makes SF whole above 1, so there K equals SF and each input frame
  // spreads over exactly K outputs: in = {0, 300} at SF 3 gives {0, 100, 200, 300, 300, 300}.
  const std::int64_t k = std::max<std::int64_t>(1, roundEven(sf));
  for (std::int64_t j = 0; j < length; ++j) {
    // For a fractional SF that rounds down (2.4 gives K = 2 but 2.4 N frames), frames past N K all
    // map to the last input, where d2 equals d1, so they hold its value.
    const auto i = std::min<std::size_t>(static_cast<std::size_t>(j / k), n - 1);
    const double d1 = inTrack[i];
    const double d2 = i + 1 < n ? inTrack[i + 1] : d1;
    const double step = static_cast<double>(j - static_cast<std::int64_t>(i) * k);
    const double v = d1 + (d2 - d1) * step / static_cast<double>(sf);
    // The clamp keeps the conversion to int32 within its range whatever v is.
    outTrack[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(
        std::clamp<double>(static_cast<double>(roundEven(v)), std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max()));
  }
}

void CUTCSECTION(const TLONGINTA& inTrack, TLONGINTA& outTrack, float sf, const TWH& inWh, TWH& outWh) {
  const std::size_t n = inTrack.size();
  const std::int64_t length = scaledLength(n, sf);
  outWh = monoHeader(inWh, length);
  outTrack.assign(static_cast<std::size_t>(length), 0);
  // Frames past N / step stay 0: at SF 0.6 the step is round(1.67) = 2, so 1000 input frames fill
  // only 500 of the 600 outputs.
  const auto step = static_cast<std::size_t>(std::max<std::int64_t>(1, roundEven(1.0 / static_cast<double>(sf))));
  for (std::size_t j = 0; j < outTrack.size() && j * step < n; ++j) outTrack[j] = inTrack[j * step];
}

bool STRETCHMONOWAVE(AppState& st, const std::string& inPath, const std::string& outPath, float sf) {
  UI& ui = st.ui();
  const auto fail = [&] {
    EEE(ui, kIoError);
    return false;
  };
  TWH inWh;
  // The header is read first, so an unreadable input fails even when SF is 1.
  if (!readWaveHeaderFile(inPath, st.GPR, inWh, ui)) return fail();
  // SF 1 copies the file as it is, without reading its samples.
  if (sf == 1.0f) return MYCOPYFILE(inPath, outPath) || fail();
  TLONGINTA in(static_cast<std::size_t>(inWh.DCSIZE)), out;
  try {
    // Only channel 1 is read. With DCSIZE 0 nothing is read or written beyond the header.
    if (inWh.DCSIZE > 0 && !READFROMTRACK(ui, inPath, in, 1, inWh, 0, inWh.DCSIZE)) return fail();
    TWH outWh;
    if (sf > 1) {
      STRCSECTION(in, out, sf, inWh, outWh);
    } else {
      CUTCSECTION(in, out, sf, inWh, outWh);
    }
    if (!INITWAVEFILE(outPath, outWh)) return fail();
    if (outWh.DCSIZE > 0 && !WRITEFULLTRACK(ui, outPath, out, 1, outWh)) return fail();
  } catch (const StridulaError&) {
    return fail();
  }
  return true;
}

std::int32_t playCursorX(const PlayCursor& c, std::int64_t elapsed) {
  if (c.ms <= 0 || elapsed >= c.ms) return c.x2;
  // x1 100, x2 300, ms 2000, elapsed 500: 200 / 2000 × 500 = 50, so x = 150; this also works when
  // x2 < x1.
  const double dx = static_cast<double>(c.x2 - c.x1) / static_cast<double>(c.ms) * static_cast<double>(elapsed);
  return static_cast<std::int32_t>(roundEven(dx)) + c.x1;
}

Playback::Playback(AppState& st) : st_(st) {}

Playback::~Playback() {
  // The output is released before the folder is removed. Removal errors go into ec, so the
  // destructor does not throw.
  output_.reset();
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

SoundOutput& Playback::output() {
  // Created at the first play or start-up sound; the queries below never create it.
  if (!output_) output_ = std::make_unique<SoundOutput>();
  return *output_;
}

bool Playback::makeFolder() {
  // The folder is reused while it exists; one removed from outside is made again under a new name.
  if (!folder_.empty() && std::filesystem::is_directory(folder_)) return true;
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "stridula-playback-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in the string's own buffer, so pattern names the created
  // folder afterwards.
  if (ec || !mkdtemp(pattern.data())) {
    st_.ui().message("No scratch folder for playback could be made in the temporary folder.");
    return false;
  }
  // The trailing slash lets the scratch file names be appended directly.
  folder_ = pattern + "/";
  return true;
}

void Playback::INITSOUNDPLAY() {
  st_.GPLY = true;
  if (playingChanged) playingChanged(true);
}

void Playback::STOPSOUNDPLAY() {
  if (output_) output_->stop();
  if (!folder_.empty()) {
    std::error_code ec;
    // Missing files are ignored through ec, so stopping before anything was written reports
    // nothing.
    std::filesystem::remove(folder_ + kExtract, ec);
    std::filesystem::remove(folder_ + kPlayed, ec);
  }
  st_.GPLY = false;
  if (playingChanged) playingChanged(false);
}

bool Playback::playFile(const std::string& path) {
  std::vector<float> samples;
  TWH wh;
  if (!readInterleaved(st_, st_.ui(), path, samples, wh)) {
    EEE(st_.ui(), kIoError);
    return false;
  }
  // A non-empty text from play is taken as the failure reason: it is shown and the result is
  // false.
  const std::string why = output().play(std::move(samples), wh.NOC, wh.SPS);
  if (!why.empty()) st_.ui().message(why);
  return why.empty();
}

std::optional<PlayCursor> Playback::playExtract(float sf, std::int64_t frames, std::int32_t sps,
                                                const PlayCursor& line) {
  PlayCursor c = line;
  // frames × SF is the stretched length, which T2MSD turns into milliseconds at the extract's
  // rate.
  c.ms = roundEven(T2MSD(static_cast<double>(frames) * sf, sps));
  // The checks short-circuit in order, so a 0 ms cursor never writes the played file.
  if (c.ms <= 0 || !STRETCHMONOWAVE(st_, folder_ + kExtract, folder_ + kPlayed, sf) || !playFile(folder_ + kPlayed)) {
    STOPSOUNDPLAY();
    return std::nullopt;
  }
  return c;
}

std::optional<float> Playback::beginPlay(std::string_view speedText) {
  // Stopping first clears the previous sound and GPLY, so a bad speed leaves the playing state
  // ended; INITSOUNDPLAY runs only once the factor is valid.
  STOPSOUNDPLAY();
  const auto sf = stretchFactor(speedText);
  if (!sf) {
    EEE(st_.ui(), "ws");
    return std::nullopt;
  }
  INITSOUNDPLAY();
  return sf;
}

std::optional<PlayCursor> Playback::PLAYSCREEN(std::string_view speedText) {
  if (!st_.GCUE) return std::nullopt;
  const auto sf = beginPlay(speedText);
  if (!sf) return std::nullopt;
  const TCH& ch = st_.GCUE->CH;
  if (!makeFolder() || !CUE2WAVEBANDPASS(st_, ch, AbsoluteOutput{folder_ + kExtract}, true)) {
    STOPSOUNDPLAY();
    return std::nullopt;
  }
  const Geometry& g = st_.geometry;
  // The view's DT frames play while the cursor crosses the whole picture width, from y 0 to GY.
  return playExtract(*sf, ch.DT, ch.WH.SPS, PlayCursor{g.GX0, g.GX0 + g.GX, 0, g.GY, 0});
}

ViewSelection selectionOfView(double t1Ms, double t2Ms, double f1Hz, double f2Hz, const TCH& ch, const Geometry& g) {
  const double first = T2MSD(static_cast<double>(ch.T1), ch.WH.SPS);
  const double last = T2MSD(static_cast<double>(ch.T1) + static_cast<double>(ch.DT), ch.WH.SPS);
  // NaN is tested first because clamp's comparisons are all false for it and would pass it
  // through.
  const auto inView = [&](double ms) { return std::isnan(ms) ? first : std::clamp(ms, first, last); };
  ViewSelection sel;
  sel.SX1 = g.GX0 + T2XD(inView(t1Ms), ch, g);
  sel.SX2 = g.GX0 + T2XD(inView(t2Ms), ch, g);
  sel.SY1 = F2Y(f2Hz, ch, g);
  sel.SY2 = F2Y(f1Hz, ch, g);
  return sel;
}

std::optional<PlayCursor> Playback::PLAYSELECTION(std::string_view speedText, const ViewSelection& sel) {
  if (!st_.GCUE) return std::nullopt;
  const auto sf = beginPlay(speedText);
  if (!sf) return std::nullopt;
  const TCH& ch = st_.GCUE->CH;
  // only the part of the selection inside the picture plays
  const Geometry& g = st_.geometry;
  ViewSelection in = sel;
  // Columns outside the picture are pulled to its edges before they become sample positions.
  in.SX1 = std::clamp(sel.SX1, g.GX0, g.GX0 + g.GX);
  in.SX2 = std::clamp(sel.SX2, g.GX0, g.GX0 + g.GX);
  const std::int64_t lt1 = X2TILU(in.SX1, ch, g);
  const std::int64_t lt2 = X2TILU(in.SX2, ch, g);
  // lt1 >= lt2 covers a zero-width selection, one drawn right to left, and one wholly outside the
  // picture, which clamps both edges to the same column.
  if (lt1 >= lt2 || !makeFolder() || !SELECTION2WAVE(st_, ch, in, AbsoluteOutput{folder_ + kExtract})) {
    STOPSOUNDPLAY();
    return std::nullopt;
  }
  return playExtract(*sf, lt2 - lt1, ch.WH.SPS, PlayCursor{in.SX1, in.SX2, in.SY1, in.SY2, 0});
}

void Playback::PLAYINITWAVE() {
  const std::string path = st_.GSETDIR + "init.wav";
  // An empty GSETDIR would leave the relative "init.wav", so it is refused before the existence
  // check.
  if (st_.GSETDIR.empty() || !FILEEXISTS(path)) return;
  std::vector<float> samples;
  TWH wh;
  // NullUI keeps read failures silent, and play's returned text is ignored.
  NullUI quiet;
  if (!readInterleaved(st_, quiet, path, samples, wh) || samples.empty()) return;
  output().play(std::move(samples), wh.NOC, wh.SPS);
}

bool Playback::soundPlaying() const { return output_ && output_->playing(); }

void Playback::waitUntilPlayed() {
  if (output_) output_->finish();
}

// 0 while no output has been created.
double Playback::deviceRate() const { return output_ ? output_->lastDeviceRate() : 0; }

}  // namespace stridula
