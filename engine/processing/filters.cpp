/*
 * Implements the track filters and the commands that drive them. makeTrackFilter picks a
 * TrackFilter for a mode: a per-sample rule for silence and fade-in, a copy for bit depth, or else
 * the streamed short-time spectral filter. streamFrames feeds each selected channel through its
 * own filter, block by block, into a PendingRecording. FILTERWAVE streams every channel of one
 * file and commits with the input's end time, and FILTERWAVES repeats that over a batch. The five
 * command functions build a TWFP from the settings before calling FILTERWAVES, and the whole-track
 * routines run the same filters over in-memory tracks through runWhole.
 */
#include "processing/filters.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/file_times.h"
#include "audio/recording_output.h"
#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "commands/settings_table.h"
#include "coords/coords.h"
#include "processing/audio_batch.h"
#include "spectral/dft.h"
#include "spectral/windows.h"
#include "state/app_state.h"
#include "state/job.h"
#include "state/progress.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"

namespace stridula {
namespace {

constexpr int kHannWindow = 2;

// Converts a filtered float back to a sample value, clamping at the 32-bit limits before the cast
// so that out-of-range values cannot overflow it.
std::int32_t saturate(double v) {
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  // Written as !(v >= lo) so that a NaN, for which every comparison is false, also maps to the
  // minimum.
  if (!(v >= lo)) return std::numeric_limits<std::int32_t>::min();  // NaN too
  if (v >= hi) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(roundEven(v));
}

// Frames of ms milliseconds: round(SPS / 1000 * ms), clamped to 0..DCSIZE.
std::int64_t msToFrames(double ms, const TWH& wh) {
  // For example, SPS 44100 and 10 ms give 441 frames; NaN or negative times give 0.
  const double frames = wh.SPS / 1000.0 * ms;
  if (!(frames > 0)) return 0;
  if (frames >= static_cast<double>(wh.DCSIZE)) return wh.DCSIZE;
  return std::clamp<std::int64_t>(roundEven(frames), 0, wh.DCSIZE);
}

// A number of the settings table; "ws" when it is missing or not a number.
std::optional<double> settingNumber(AppState& st, const SettingsTable& vle, const std::string& key) {
  // Returns nullopt after the "ws" message, so callers only need to return false.
  auto v = vle.realValue(key);
  if (!v) EEE(st.ui(), "ws");
  return v;
}

// Every batch command starts from this record: overwrite in place only when "Overwrite files" is
// TRUE, with FALSE as the default when the setting is absent.
TWFP batchRecord(const SettingsTable& vle, const char* mode) {
  TWFP wfp;
  SETOVERWRITEFLAGS(STR2BOOL(vle.valueOr("Overwrite files", "FALSE")), wfp);
  wfp.MODE = mode;
  return wfp;
}

}  // namespace

double F2DBA(double f) {
  const double f2 = f * f;
  const double f4 = f2 * f2;
  const double ra =
      148840000.0 * f4 / ((f2 + 424.36) * (f2 + 148840000.0) * std::sqrt(f2 + 11599.29) * std::sqrt(f2 + 544496.41));
  // At f = 0 the ratio is 0, and the guard returns 0 dB instead of taking the log of zero.
  return ra > 0 ? 20.0 * std::log10(ra) + 2.0 : 0.0;
}

void INITDBAA(std::int32_t fmax, int bmax, std::vector<double>& dbaa) {
  dbaa.assign(static_cast<std::size_t>(std::max(bmax, 0)), 0.0);
  for (int i = 0; i < bmax; ++i) dbaa[static_cast<std::size_t>(i)] = F2DBA((i + 1.0) * fmax / bmax);
}

void ADDDBAA(int bmax, const std::vector<double>& dbaa, std::complex<float>* spectrum, double gccal) {
  for (int i = 0; i < bmax; ++i) {
    // Only the magnitude is reweighted; keeping the phase leaves the timing of each component
    // intact through the inverse transform.
    const float phase = std::arg(spectrum[i]);
    const double m = DB2E(E2DB(std::abs(spectrum[i]), gccal) + dbaa[static_cast<std::size_t>(i)], gccal);
    spectrum[i] = std::polar(static_cast<float>(m), phase);
  }
}

void ERASEFFTBANDS(int bmax, std::complex<float>* spectrum, const TWFP& wfp, double c0) {
  // With c0 = 4096 / 22050 ≈ 0.1858, F1 = 1000 gives bottom 186 and F2 = 5000 gives top 929, so
  // bins 0..185 and 930 onward are erased.
  const std::int64_t bottom = roundEven(c0 * wfp.F1);
  const std::int64_t top = roundEven(c0 * wfp.F2);
  for (int i = 0; i < bmax; ++i)
    if (i < bottom || i > top) spectrum[i] = std::polar(1.0f, std::arg(spectrum[i]));
}

namespace {

// Short-time spectral filter streamed over a track: blocks are transformed in
// the order of their starts, and a sample is complete once the next block
// starts after it. Holds the input from the next block's start and the
// overlap-added output from the first incomplete sample: about two blocks
// plus one pushed run, whatever the track's length.
class SpectralFilter final : public TrackFilter {
 public:
  // Requires n >= 4 (makeTrackFilter ensures it); smaller n would give a hop of 0 and a modulo by
  // zero. With L 8192, the hop is 2048, bmax 4096 and the first block starts at -6144.
  SpectralFilter(const TWFP& wfp, const TWH& inWh, std::int64_t n, double gccal)
      : n_(n),
        L_(static_cast<int>(std::min(kSpectralBlock, n))),
        hop_(L_ / 4),
        bmax_(L_ / 2),
        c0_(static_cast<double>(bmax_) / inWh.FMAX),
        dba_(wfp.MODE == "dBA"),
        gccal_(gccal),
        wfp_(wfp),
        plan_(DftPlan::forLength(L_)),
        w_(cachedWindow(kHannWindow, L_)),
        block_(static_cast<std::size_t>(L_)),
        spectrum_(static_cast<std::size_t>(plan_.bins())),
        next_(hop_ - L_),
        first_(next_),
        windowSum_(static_cast<std::size_t>(hop_), 0.0) {
    if (dba_) INITDBAA(inWh.FMAX, bmax_, dbaa_);
    // Blocks start at first + k * hop, from the first block that ends on
    // sample 0 to the last that starts at or before sample n - 1. Sample s
    // then lies at every window position j < L with j = (s - first) mod hop,
    // so the squared window it collects depends on that residue only.
    for (int j = 0; j < L_; ++j) windowSum_[static_cast<std::size_t>(j % hop_)] += double{w_[j]} * w_[j];
  }

  // Output can lag input by up to one block, so a push may append fewer samples than it received;
  // finish supplies the rest.
  void push(const std::int32_t* in, std::size_t count, TLONGINTA& out) override {
    input_.insert(input_.end(), in, in + count);
    received_ += static_cast<std::int64_t>(count);
    run(false, out);
  }

  void finish(TLONGINTA& out) override { run(true, out); }

 private:
  // Transforms every block whose input is all there (every remaining block
  // when `last`), then hands on the complete samples and drops what no later
  // block reads.
  void run(bool last, TLONGINTA& out) {
    // A block is transformed only once every sample it reads has arrived, the track end counting
    // as arrived. With last set, every remaining block runs, and input that never came reads as 0.
    while (next_ < n_ && (last || received_ >= std::min(n_, next_ + L_))) {
      transform(next_);
      next_ += hop_;
    }
    // Blocks are taken in order of start, so a sample before next_ gets no further contribution.
    // Dividing by windowSum undoes the analysis and synthesis windows applied to it.
    const std::int64_t complete = std::min(next_, n_);
    for (std::int64_t i = outBase_; i < complete; ++i) {
      // i >= 0 and first_ <= 0 keep the operand non-negative, so the residue lies in 0..hop-1.
      const double sum = windowSum_[static_cast<std::size_t>((i - first_) % hop_)];
      const std::size_t at = static_cast<std::size_t>(i - outBase_);
      out.push_back(saturate(at < y_.size() ? y_[at] / sum : 0.0));
    }
    drop(y_, outBase_, complete);
    // Later blocks start at next_ or after, so input before it, and before 0, is never read again.
    drop(input_, inBase_, std::max<std::int64_t>(next_, 0));
  }

  template <typename T>
  static void drop(std::vector<T>& v, std::int64_t& base, std::int64_t upTo) {
    // k is clamped to what the vector holds, and base only moves forward, so a repeated or
    // backward upTo erases nothing.
    const std::int64_t k = std::clamp<std::int64_t>(upTo - base, 0, static_cast<std::int64_t>(v.size()));
    v.erase(v.begin(), v.begin() + k);
    base = std::max(base, upTo);
  }

  void transform(std::int64_t s) {
    // j0 and j1 skip window positions before sample 0 and past n - 1; the zero fill leaves them as
    // zero padding.
    const int j0 = static_cast<int>(std::max<std::int64_t>(0, -s));
    const int j1 = static_cast<int>(std::min<std::int64_t>(L_, n_ - s));
    std::fill(block_.data(), block_.data() + L_, 0.0f);
    for (int j = j0; j < j1; ++j) {
      const std::int64_t at = s + j - inBase_;
      const std::int32_t v = at < static_cast<std::int64_t>(input_.size()) ? input_[static_cast<std::size_t>(at)] : 0;
      block_[j] = static_cast<float>(v) * w_[j];
    }
    plan_.forwardScaled(block_.data(), spectrum_.data());
    if (dba_)
      ADDDBAA(bmax_, dbaa_, spectrum_.data(), gccal_);
    else
      ERASEFFTBANDS(bmax_, spectrum_.data(), wfp_, c0_);
    // Bins from bmax up are cleared before the inverse transform, which drops the Nyquist
    // coefficient.
    for (int i = bmax_; i < plan_.bins(); ++i) spectrum_[i] = 0;
    plan_.inverse(spectrum_.data(), block_.data());
    const std::int64_t need = s + j1 - outBase_;
    if (need > static_cast<std::int64_t>(y_.size())) y_.resize(static_cast<std::size_t>(need), 0.0f);
    // Applying the window again on synthesis makes every sample collect the squared window, which
    // is the quantity windowSum_ holds per residue.
    for (int j = j0; j < j1; ++j) y_[static_cast<std::size_t>(s + j - outBase_)] += block_[j] * w_[j];
  }

  const std::int64_t n_;
  const int L_, hop_, bmax_;
  const double c0_;
  const bool dba_;
  const double gccal_;
  const TWFP wfp_;
  const DftPlan& plan_;
  const std::vector<float>& w_;
  AlignedBuffer<float> block_;
  AlignedBuffer<Complexf> spectrum_;
  std::int64_t next_;         // start of the next block to transform
  const std::int64_t first_;  // start of the first block (hop - L)
  // Sum of w[j]² over the positions j with the same residue modulo hop, indexed by that residue.
  std::vector<double> windowSum_;
  // Filled only in dBA mode.
  std::vector<double> dbaa_;
  std::vector<std::int32_t> input_;  // samples inBase_ .. received_ - 1
  std::int64_t inBase_ = 0, received_ = 0;
  // Grows in transform to the furthest sample a block has reached, and is trimmed in run once
  // samples are complete.
  std::vector<float> y_;  // overlap-added output from sample outBase_
  std::int64_t outBase_ = 0;
};

// A filter that changes each sample by its index alone.
class SampleFilter final : public TrackFilter {
 public:
  using Rule = std::function<std::int32_t(std::int64_t, std::int32_t)>;
  explicit SampleFilter(Rule rule) : rule_(std::move(rule)) {}
  void push(const std::int32_t* in, std::size_t count, TLONGINTA& out) override {
    // at_ carries across pushes, so the rule sees each sample's position in the whole track, not
    // its position in the block. An empty rule copies.
    for (std::size_t i = 0; i < count; ++i) out.push_back(rule_ ? rule_(at_++, in[i]) : in[i]);
  }
  void finish(TLONGINTA&) override {}

 private:
  Rule rule_;
  std::int64_t at_ = 0;
};

// Both ends are inclusive. At 1000 SPS, 100..200 ms silences samples 100 to 200, which is 101
// samples.
std::unique_ptr<TrackFilter> silenceFilter(const TWH& wh, double t1ms, double t2ms) {
  const std::int64_t t1 = msToFrames(t1ms, wh);
  const std::int64_t t2 = msToFrames(t2ms, wh);
  if (t2 <= t1) return makeCopyFilter();
  return std::make_unique<SampleFilter>(
      [t1, t2](std::int64_t i, std::int32_t s) { return i >= t1 && i <= t2 ? 0 : s; });
}

std::unique_ptr<TrackFilter> fadeInFilter(const TWH& wh, double t2ms) {
  // The lower bound of 1 keeps the division defined for a zero or negative time.
  const std::int64_t t2 = std::max<std::int64_t>(1, msToFrames(t2ms, wh));
  return std::make_unique<SampleFilter>([t2](std::int64_t i, std::int32_t sample) {
    if (i > t2) return sample;
    double s = sample;
    // With t2 = 4, i = 2 and sample 1000, the passes give 500, 250 and 125. At i = t2 the sample
    // passes unchanged.
    for (int pass = 0; pass < 3; ++pass) s = std::trunc(static_cast<double>(i) * s / static_cast<double>(t2));
    return static_cast<std::int32_t>(s);
  });
}

// Push then finish yields one output per input, which is the same result as streaming the track in
// blocks.
TLONGINTA runWhole(TrackFilter& f, const TLONGINTA& in) {
  TLONGINTA out;
  out.reserve(in.size());
  f.push(in.data(), in.size(), out);
  f.finish(out);
  return out;
}

}  // namespace

std::unique_ptr<TrackFilter> makeCopyFilter() { return std::make_unique<SampleFilter>(SampleFilter::Rule{}); }

std::unique_ptr<TrackFilter> makeTrackFilter(const TWFP& wfp, const TWH& inWh, std::int64_t n, double gccal) {
  // Tests run in order. Only a mode that passes all three and has enough samples and a positive
  // FMAX reaches the spectral filter.
  if (wfp.MODE == "Silence Intervals") return silenceFilter(inWh, wfp.T1MS, wfp.T2MS);
  if (wfp.MODE == "Fade-In") return fadeInFilter(inWh, wfp.T2MS);
  if (wfp.MODE == "Bit-Depth" || n < 4 || inWh.FMAX <= 0) return makeCopyFilter();
  return std::make_unique<SpectralFilter>(wfp, inWh, n, gccal);
}

void SELECTIVEFILTER(const TLONGINTA& inTrack, TLONGINTA& outTrack, const TWH& inWh, TWH& outWh, const TWFP& wfp,
                     double gccal) {
  outWh = inWh;
  TWFP spectral = wfp;
  // Every mode but dBA becomes FFTBandpass, so this routine never yields silence, fade-in or copy
  // behaviour from wfp.MODE.
  if (spectral.MODE != "dBA") spectral.MODE = "FFTBandpass";
  outTrack = runWhole(*makeTrackFilter(spectral, inWh, static_cast<std::int64_t>(inTrack.size()), gccal), inTrack);
}

void SILENCEINTERVAL(const TLONGINTA& inTrack, TLONGINTA& outTrack, double t1ms, double t2ms, const TWH& inWh,
                     TWH& outWh) {
  outWh = inWh;
  outTrack = runWhole(*silenceFilter(inWh, t1ms, t2ms), inTrack);
}

void FADEIN(const TLONGINTA& inTrack, TLONGINTA& outTrack, double t2ms, const TWH& inWh, TWH& outWh) {
  outWh = inWh;
  outTrack = runWhole(*fadeInFilter(inWh, t2ms), inTrack);
}

TWH filteredHeader(const TWFP& wfp, const TWH& inWh) {
  TWH outWh = inWh;
  if (wfp.MODE != "Bit-Depth") return outWh;
  outWh.BPS = wfp.BPS;
  outWh.FORMATCODE = wfp.FORMATCODE;
  // For example, 24-bit (3 bytes per sample), 1000 frames, 2 channels and offset 44 give 6044.
  outWh.FSIZE = std::int64_t{BPS2BYPS(wfp.BPS)} * inWh.DCSIZE * inWh.NOC + inWh.OFFSET;
  return outWh;
}

void BPSFILTER(const TLONGINTA& inTrack, TLONGINTA& outTrack, const TWFP& wfp, const TWH& inWh, TWH& outWh) {
  TWFP depth = wfp;
  depth.MODE = "Bit-Depth";
  outWh = filteredHeader(depth, inWh);
  // The samples stay unchanged; only the header carries the new encoding, which the writer
  // applies.
  outTrack = inTrack;
}

bool streamFrames(UI& ui, const std::string& inPath, const TWH& inWh, std::int64_t first, std::int64_t end,
                  int firstChannel, int lastChannel, const std::function<std::unique_ptr<TrackFilter>()>& filterFor,
                  PendingRecording& out, std::int64_t blockFrames) {
  // Checks channels and range before opening anything, so a bad request writes nothing.
  if (firstChannel < 1 || lastChannel < firstChannel || lastChannel > inWh.NOC || first < 0 || end < first ||
      end > inWh.DCSIZE || blockFrames < 1) {
    EEE(ui, "ws");
    return false;
  }
  const std::size_t channels = static_cast<std::size_t>(lastChannel - firstChannel + 1);
  const MappedFile input = MappedFile::openRead(inPath);
  std::vector<std::unique_ptr<TrackFilter>> filters;
  for (std::size_t c = 0; c < channels; ++c) filters.push_back(filterFor());
  std::vector<TLONGINTA> pending(channels);  // filtered samples not yet written
  std::vector<std::int32_t> block(
      static_cast<std::size_t>(std::min(blockFrames, std::max<std::int64_t>(end - first, 1))));
  std::int64_t written = 0;

  // Writes the frames every channel has complete (the filters of all channels
  // are alike, so they hold the same number).
  auto writeComplete = [&] {
    // Filters can lag by different amounts within a block, so only the shortest pending run is
    // written to keep channels aligned frame by frame.
    std::size_t ready = pending[0].size();
    for (const auto& p : pending) ready = std::min(ready, p.size());
    if (ready == 0) return true;
    std::vector<const std::int32_t*> rows;
    for (const auto& p : pending) rows.push_back(p.data());
    if (!out.writeFrames(ui, written, static_cast<std::int64_t>(ready), rows)) return false;
    written += static_cast<std::int64_t>(ready);
    for (auto& p : pending) p.erase(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(ready));
    return true;
  };

  const FrameStep mp = SETMP(inWh);
  for (std::int64_t at = first; at < end; at += blockFrames) {
    const std::int64_t count = std::min(blockFrames, end - at);
    for (std::size_t c = 0; c < channels; ++c) {
      if (!readTrackSamples(input, inWh, firstChannel + static_cast<int>(c), at, count, block.data())) {
        EEE(ui, "ws");
        return false;
      }
      filters[c]->push(block.data(), static_cast<std::size_t>(count), pending[c]);
    }
    if (!writeComplete()) return false;
    // Releases the mapped input bytes from the range start up to the end of this block, based on
    // the frame offsets of channel 1.
    input.dropPages(static_cast<std::size_t>(SETPADO(inWh, 1, first, mp.MP1)),
                    static_cast<std::size_t>(SETPADO(inWh, 1, at + count, mp.MP1)));
  }
  for (std::size_t c = 0; c < channels; ++c) filters[c]->finish(pending[c]);
  if (!writeComplete()) return false;
  // A filter that produced too few or too many samples is reported instead of leaving a short
  // recording. An empty range writes 0 frames and succeeds.
  if (written != end - first) {
    EEE(ui, "ws");
    return false;
  }
  return true;
}

std::string filteredName(const std::string& wave, const TWFP& wfp) {
  const std::string stored = toStoredSeparators(wave);
  const std::string folder = folderPart(stored);
  // For example, with MODE FFTBandpass, "a\b.wav" becomes "a\" + clean name + "_FFTBandpass.wav"
  // under IL, and "a\FFTBandpass-filtered\b.wav" without it.
  if (wfp.IL) return folder + EXTRACTCFN(stored) + "_" + wfp.MODE + extension(stored);
  return folder + wfp.MODE + "-filtered\\" + baseName(stored);
}

bool FILTERWAVE(AppState& st, const std::string& wave, const TWFP& wfp) {
  UI& ui = st.ui();
  TWH inWh;
  if (!READWH(st, wave, inWh) || inWh.NOC < 1) return false;
  const std::string folder = st.GPR.WAVEDIR.str();
  const std::string inPath = joinPath(folder, wave);
  const std::string outRel = filteredName(wave, wfp);
  // With IL the output targets the input path itself; PendingRecording keeps it under a temporary
  // name until the commit.
  const std::string outPath = wfp.IL ? inPath : joinPath(folder, outRel);
  try {
    PendingRecording out;
    const TWH outWh = filteredHeader(wfp, inWh);
    if (!out.create(outPath, outputHeader(st, outPath, inWh, inWh.NOC, inWh.DCSIZE, outWh.BPS, outWh.FORMATCODE))) {
      EEE(ui, "wwf");
      return false;
    }
    const auto filterFor = [&] { return makeTrackFilter(wfp, inWh, inWh.DCSIZE, st.GCCAL); };
    // Every channel 1..NOC is filtered, each by its own filter from filterFor, over all DCSIZE
    // frames.
    if (!streamFrames(ui, inPath, inWh, 0, inWh.DCSIZE, 1, inWh.NOC, filterFor, out)) return false;
    const auto endTime = recordingEndTime(inPath, inWh.DCSIZE, inWh);
    if (out.commit(endTime)) return true;
    // The input could not be replaced: keep the output beside it.
    if (wfp.IL && out.commit(endTime, joinPath(folder, outRel))) return true;
    EEE(ui, "wwf");
    return false;
  } catch (const StridulaError& e) {
    ui.error(e.what());
    return false;
  }
}

bool FILTERWAVES(AppState& st, JobContext& job, const std::vector<std::string>& waves, const TWFP& wfp) {
  // The user is asked before any in-place overwrite; a No aborts the batch.
  if (wfp.IL && !QQQ(job.ui(), "fwcfc")) return false;
  return processedAny(
      forEachAudioFile(st, job, waves, "Filtering...", [&](const std::string& f) { return FILTERWAVE(st, f, wfp); }),
      waves);
}

void SETOVERWRITEFLAGS(bool overwrite, TWFP& wfp) {
  wfp.IL = overwrite;
  wfp.RENAME = true;
}

bool FILTERWAVESFFT(AppState& st, JobContext& job, const std::vector<std::string>& waves, const SettingsTable& vle) {
  TWFP wfp = batchRecord(vle, "FFTBandpass");
  // Both numbers are read before anything is assigned, so a missing or non-numeric value stops the
  // command before any file is touched.
  const auto f1 = settingNumber(st, vle, "Bottom Frequency Hz");
  if (!f1) return false;
  const auto f2 = settingNumber(st, vle, "Top Frequency Hz");
  if (!f2) return false;
  wfp.F1 = *f1;
  wfp.F2 = *f2;
  return FILTERWAVES(st, job, waves, wfp);
}

bool FILTERWAVESDBA(AppState& st, JobContext& job, const std::vector<std::string>& waves, const SettingsTable& vle) {
  return FILTERWAVES(st, job, waves, batchRecord(vle, "dBA"));
}

bool SILENCEINTERVALS(AppState& st, JobContext& job, const std::vector<std::string>& waves, const SettingsTable& vle) {
  TWFP wfp = batchRecord(vle, "Silence Intervals");
  const auto t1 = settingNumber(st, vle, "Start (ms)");
  if (!t1) return false;
  const auto t2 = settingNumber(st, vle, "Stop (ms)");
  if (!t2) return false;
  wfp.T1MS = *t1;
  wfp.T2MS = *t2;
  return FILTERWAVES(st, job, waves, wfp);
}

bool FADEINWAVES(AppState& st, JobContext& job, const std::vector<std::string>& waves, const SettingsTable& vle) {
  TWFP wfp = batchRecord(vle, "Fade-In");
  const auto t2 = settingNumber(st, vle, "Stop (ms)");
  if (!t2) return false;
  wfp.T2MS = *t2;
  return FILTERWAVES(st, job, waves, wfp);
}

bool CHANGEBITDEPTH(AppState& st, JobContext& job, const std::vector<std::string>& waves, const SettingsTable& vle) {
  TWFP wfp = batchRecord(vle, "Bit-Depth");
  const std::string depth = vle.valueOr("New Bit-Depth", "");
  // Format code 1 is integer PCM and 3 is IEEE float, matching the labels; any other label stops
  // the command.
  if (depth == "16 Bit PCM") {
    wfp.BPS = 16, wfp.FORMATCODE = 1;
  } else if (depth == "24 Bit PCM") {
    wfp.BPS = 24, wfp.FORMATCODE = 1;
  } else if (depth == "32 Bit PCM") {
    wfp.BPS = 32, wfp.FORMATCODE = 1;
  } else if (depth == "32 Bit IEEE Float") {
    wfp.BPS = 32, wfp.FORMATCODE = 3;
  } else {
    st.ui().error(K2S("afnls"));
    return false;
  }
  return FILTERWAVES(st, job, waves, wfp);
}

}  // namespace stridula
