#pragma once
// Audio batch processing: the spectral band-pass and dB(A) filter, silence,
// fade-in and bit-depth change of tracks, the single-file driver and the batch
// loop with its five commands.
//
// Samples travel as common sample values (signed 32-bit full scale, see
// audio/wave_access.h). Every filter is a TrackFilter that takes a track block
// by block and gives its output as soon as it is complete, so recordings of
// any length are filtered in constant memory (streamFrames); the whole-track
// routines below run the same filters over a track held in memory and give
// the same samples. Audio names are relative to the project's audio folder
// GPR.WAVEDIR. Each whole-track filter sets outWh := inWh first (changing only
// what it says) and fills the output with as many samples as its input.
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula {

class AppState;
class JobContext;
class PendingRecording;
class SettingsTable;
class UI;

// Block length of the spectral filter for a track of n samples: min(8192, n).
inline constexpr std::int64_t kSpectralBlock = 8192;

// One channel's filter over a track of a length known in advance. push() takes
// the next samples in order and appends to `out` the output samples that are
// complete; finish(), after the last sample, appends the rest. Together they
// give exactly one output sample per input sample, in order.
class TrackFilter {
 public:
  virtual ~TrackFilter() = default;
  virtual void push(const std::int32_t* in, std::size_t count, TLONGINTA& out) = 0;
  virtual void finish(TLONGINTA& out) = 0;
};

// The filter of wfp.MODE for a track of n samples of a recording with header
// inWh: "Silence Intervals", "Fade-In", "Bit-Depth" (a copy: the new encoding
// is the output header's), anything else the spectral filter
// ("FFTBandpass" or "dBA"). gccal as in SELECTIVEFILTER.
std::unique_ptr<TrackFilter> makeTrackFilter(const TWFP& wfp, const TWH& inWh, std::int64_t n, double gccal);
// A filter that passes samples through unchanged.
std::unique_ptr<TrackFilter> makeCopyFilter();

// Frames per block of streamFrames.
inline constexpr std::int64_t kStreamBlockFrames = 65536;

// Streams frames [first, end) of the input channels firstChannel..lastChannel
// through one filter each (made by `filterFor` for a track of end - first
// samples) into channels 1.. of `out`, from its frame 0, reading and writing
// blockFrames frames at a time; the input's pages are released behind the
// read position. False after a message ("ws" for frames or channels outside
// the input, "wwf" for a failed write) when the output is incomplete.
// Opening the input may raise the StridulaError of MappedFile.
bool streamFrames(UI& ui, const std::string& inPath, const TWH& inWh, std::int64_t first, std::int64_t end,
                  int firstChannel, int lastChannel, const std::function<std::unique_ptr<TrackFilter>()>& filterFor,
                  PendingRecording& out, std::int64_t blockFrames = kStreamBlockFrames);

// Short-time spectral filter, MODE "FFTBandpass" (ERASEFFTBANDS) or "dBA"
// (ADDDBAA), with Hann-windowed blocks of L = min(8192, N) samples at a hop of
// L div 4, BMAX = L div 2 bins of BMAX / FMAX bins per Hz. The track is padded
// with zeros on both sides so that every sample lies under blocks at every
// window position of its residue, and the overlap-added output is divided per
// sample by the overlap-added squared window it received: a pass band that
// keeps every bin below BMAX returns the input up to float rounding and the
// dropped Nyquist coefficient. Output samples round half to even and saturate
// at the 32-bit range. Tracks shorter than 4 samples, and headers without a
// bandwidth, are copied unchanged. gccal is the calibration factor of the dB
// scale the dB(A) weights are added on.
void SELECTIVEFILTER(const TLONGINTA& inTrack, TLONGINTA& outTrack, const TWH& inWh, TWH& outWh, const TWFP& wfp,
                     double gccal);

// Erased bins (below round(c0*F1) or above round(c0*F2), half to even) get
// magnitude 1.0 and keep their phase; c0 in bins per Hz. Spectrum of bmax bins.
void ERASEFFTBANDS(int bmax, std::complex<float>* spectrum, const TWFP& wfp, double c0);
// A-weighting in dB of a frequency in Hz (IEC curve + 2.0 dB); 0 for F <= 0.
double F2DBA(double f);
// dbaa[i] = F2DBA((i + 1) * fmax / bmax): each bin weighted by the curve one
// bin above its centre.
void INITDBAA(std::int32_t fmax, int bmax, std::vector<double>& dbaa);
// Magnitudes := DB2E(E2DB(m) + dbaa[i]) under gccal, phases kept; a weighted
// level at or below 0 dB gives magnitude 1.
void ADDDBAA(int bmax, const std::vector<double>& dbaa, std::complex<float>* spectrum, double gccal);

// Sets samples T1..T2 (inclusive, at most DCSIZE-1) to 0 where T = round(SPS /
// 1000 * ms) clamped to 0..DCSIZE; a copy when T2 <= T1.
void SILENCEINTERVAL(const TLONGINTA& inTrack, TLONGINTA& outTrack, double t1ms, double t2ms, const TWH& inWh,
                     TWH& outWh);
// Cubic fade-in over T2 = max(1, round(SPS / 1000 * ms) clamped to DCSIZE)
// samples: sample i (i <= T2) becomes trunc(i*s/T2) three times over, so
// sample 0 is 0 and samples from T2 on are unchanged.
void FADEIN(const TLONGINTA& inTrack, TLONGINTA& outTrack, double t2ms, const TWH& inWh, TWH& outWh);
// Copy with BPS and FORMATCODE from wfp and FSIZE = bytes * DCSIZE * NOC +
// OFFSET; the writer converts the common values to the new encoding.
void BPSFILTER(const TLONGINTA& inTrack, TLONGINTA& outTrack, const TWFP& wfp, const TWH& inWh, TWH& outWh);
// The output header of a filter: inWh, with the new encoding for "Bit-Depth".
TWH filteredHeader(const TWFP& wfp, const TWH& inWh);

// Relative output name of FILTERWAVE: without IL, folder + MODE + "-filtered\"
// + file name; with IL (the name the output keeps if it cannot replace the
// input), folder + clean name + "_" + MODE + extension.
std::string filteredName(const std::string& wave, const TWFP& wfp);

// Filters every channel of one audio file into a new recording (see
// audio/recording_output.h) with the input's modification time, block by
// block (streamFrames). With IL the
// complete output is renamed over the input; when that fails it stays under
// the "_" + MODE name. False (after a message) when nothing was written.
bool FILTERWAVE(AppState& st, const std::string& wave, const TWFP& wfp);
// The batch loop: asks "fwcfc" first when IL is set (No: nothing happens, false),
// runs FILTERWAVE on every ".wav"/".dat" entry with the job's progress under
// "Filtering..." and stops after a file when the job's stop was requested.
// False as well when there were audio files and none could be filtered.
bool FILTERWAVES(AppState& st, JobContext& job, const std::vector<std::string>& waves, const TWFP& wfp);

// IL := overwrite, RENAME := true.
void SETOVERWRITEFLAGS(bool overwrite, TWFP& wfp);

// The five batch commands; numbers that do not parse report "ws", an unknown
// "New Bit-Depth" reports "afnls"; nothing is processed then.
bool FILTERWAVESFFT(AppState& st, JobContext& job, const std::vector<std::string>& waves, const SettingsTable& vle);
bool FILTERWAVESDBA(AppState& st, JobContext& job, const std::vector<std::string>& waves, const SettingsTable& vle);
bool SILENCEINTERVALS(AppState& st, JobContext& job, const std::vector<std::string>& waves, const SettingsTable& vle);
bool FADEINWAVES(AppState& st, JobContext& job, const std::vector<std::string>& waves, const SettingsTable& vle);
bool CHANGEBITDEPTH(AppState& st, JobContext& job, const std::vector<std::string>& waves, const SettingsTable& vle);

}  // namespace stridula
