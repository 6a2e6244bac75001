#pragma once
// Listening to the open visualization: its visible range (PLAYSCREEN) or its
// selected rectangle (PLAYSELECTION), band-passed to the frequencies shown or
// selected and slowed down or sped up by the "Audio Speed" factor, while the
// front end moves a cursor line across the picture (PlayCursor); and the
// start-up sound of the welcome window (PLAYINITWAVE).
//
// The band-passed extract "xtmp0.wav" and the speed-adjusted mono file
// "xtmp.wav" that plays are written into a private scratch folder (created
// under the system's temporary folder at the first play, never in the
// project), deleted whenever playback stops and the folder itself when the
// Playback goes away. The sound plays asynchronously from memory
// (SoundOutput); everything else runs on the calling thread, the one that
// drives commands.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "coords/geometry.h"
#include "core/records.h"

namespace stridula {

class AppState;
class SoundOutput;

// Stretch factor SF of a speed text in the fixed number format: 1 / speed in
// single precision; above 1 rounded to the nearest whole number, half to even
// (speed 0.3 plays 3 times slower, speed 0.4 twice), below 1 as computed.
// nullopt when the text is not a number greater than 0.
std::optional<float> stretchFactor(std::string_view speedText);

// Stretching (SF > 1) of a track by linear interpolation: outWh is inWh with
// one channel, DCSIZE = round(N * SF) (N = inTrack's frames) and FSIZE to
// match; with K = round(SF) steps per input frame, output frame j = i * K + k
// (k < K) is in[i] + (in[i+1] - in[i]) * k / SF, rounded half to even, where
// in[N] counts as in[N-1]: every output frame is set up to the last, which
// holds the last input value (N = 1 gives K copies; N = 0 nothing).
void STRCSECTION(const TLONGINTA& inTrack, TLONGINTA& outTrack, float sf, const TWH& inWh, TWH& outWh);
// Shortening (SF < 1) by decimation without filtering: DCSIZE = round(N * SF),
// step = round(1 / SF); out[j] = in[j * step] while j * step < N (any output
// frame beyond stays 0).
void CUTCSECTION(const TLONGINTA& inTrack, TLONGINTA& outTrack, float sf, const TWH& inWh, TWH& outWh);
// Writes the mono file outPath, the first channel of the recording at inPath
// (both absolute) with its length times SF at the same sample rate (so lower
// or higher in pitch by the same factor): a copy for SF = 1, STRCSECTION
// above 1, CUTCSECTION below. False after "File I/O-Error!" when the input
// cannot be read or the output written.
bool STRETCHMONOWAVE(AppState& st, const std::string& inPath, const std::string& outPath, float sf);

// The selection PLAYSELECTION plays, from milliseconds since the file start
// and Hz: the times are clamped to the view (T1 .. T1 + DT) before they become
// columns of the picture (GX0 .. GX0 + GX; NaN is the view's start), the top
// edge is at f2Hz and the bottom edge at f1Hz.
ViewSelection selectionOfView(double t1Ms, double t2Ms, double f1Hz, double f2Hz, const TCH& ch, const Geometry& g);

// The cursor line MOVELINE draws while a sound plays: a vertical line from
// (x, y1) to (x, y2) moving from x1 to x2 (image pixels) in ms milliseconds.
struct PlayCursor {
  std::int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  std::int64_t ms = 0;
};
// x after `elapsed` ms: round((x2 - x1) / ms * elapsed) + x1 (half to even),
// x2 from ms on.
std::int32_t playCursorX(const PlayCursor& c, std::int64_t elapsed);

class Playback {
 public:
  explicit Playback(AppState& st);
  ~Playback();  // stops, deletes the scratch files and folder
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // Called by INITSOUNDPLAY (true) and STOPSOUNDPLAY (false): the front end
  // disables the item manager, the inspector and the picture while a sound
  // plays, and enables them again.
  std::function<void(bool playing)> playingChanged;

  // Each returns at once without an open visualization (nullopt). Otherwise
  // the current sound is stopped first and the playing state entered; when
  // the sound plays, the cursor to move over the playing time; when there is
  // nothing to play (a selection of no width, a duration of 0 ms) or the
  // sound cannot be made or played (after a message), the playing state has
  // ended again and the result is nullopt. The front end calls STOPSOUNDPLAY
  // when the cursor arrives or the user stops.
  std::optional<PlayCursor> PLAYSCREEN(std::string_view speedText);
  std::optional<PlayCursor> PLAYSELECTION(std::string_view speedText, const ViewSelection& sel);
  // Enters the playing state: GPLY set, playingChanged(true).
  void INITSOUNDPLAY();
  // Stops the sound, deletes the scratch files and ends the playing state
  // (GPLY cleared, playingChanged(false)).
  void STOPSOUNDPLAY();
  // Plays GSETDIR + "init.wav" when it exists and can be read; nothing (no
  // message) otherwise. Leaves GPLY alone.
  void PLAYINITWAVE();

  // True while the device still plays the sound.
  bool soundPlaying() const;
  // Waits until the sound has been played to its end (headless runs).
  void waitUntilPlayed();
  // The scratch folder (absolute, trailing "/"); empty before the first play.
  const std::string& scratchFolder() const { return folder_; }
  // The rate the device was started at by the last play (0 before).
  double deviceRate() const;

 private:
  // Stops what plays, reads the speed ("ws" when it is no number) and enters
  // the playing state; the stretch factor, or nullopt.
  std::optional<float> beginPlay(std::string_view speedText);
  std::optional<PlayCursor> playExtract(float sf, std::int64_t frames, std::int32_t sps, const PlayCursor& line);
  bool playFile(const std::string& path);
  bool makeFolder();
  SoundOutput& output();

  AppState& st_;
  std::unique_ptr<SoundOutput> output_;  // opened at the first play
  std::string folder_;
};

}  // namespace stridula
