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

std::int32_t saturate(double v) {
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  if (!(v >= lo)) return std::numeric_limits<std::int32_t>::min();  // NaN too
  if (v >= hi) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(roundEven(v));
}

// Frames of ms milliseconds: round(SPS / 1000 * ms), clamped to 0..DCSIZE.
std::int64_t msToFrames(double ms, const TWH& wh) {
  const double frames = wh.SPS / 1000.0 * ms;
  if (!(frames > 0)) return 0;
  if (frames >= static_cast<double>(wh.DCSIZE)) return wh.DCSIZE;
  return std::clamp<std::int64_t>(roundEven(frames), 0, wh.DCSIZE);
}

void runFilter(const AppState& st, const TLONGINTA& in, TLONGINTA& out, const TWH& inWh, TWH& outWh, const TWFP& wfp) {
  if (wfp.MODE == "Silence Intervals")
    SILENCEINTERVAL(in, out, wfp.T1MS, wfp.T2MS, inWh, outWh);
  else if (wfp.MODE == "Fade-In")
    FADEIN(in, out, wfp.T2MS, inWh, outWh);
  else if (wfp.MODE == "Bit-Depth")
    BPSFILTER(in, out, wfp, inWh, outWh);
  else
    SELECTIVEFILTER(in, out, inWh, outWh, wfp, st.GCCAL);
}

// A number of the settings table; "ws" when it is missing or not a number.
std::optional<double> settingNumber(AppState& st, const SettingsTable& vle, const std::string& key) {
  auto v = vle.realValue(key);
  if (!v) EEE(st.ui(), "ws");
  return v;
}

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
  return ra > 0 ? 20.0 * std::log10(ra) + 2.0 : 0.0;
}

void INITDBAA(std::int32_t fmax, int bmax, std::vector<double>& dbaa) {
  dbaa.assign(static_cast<std::size_t>(std::max(bmax, 0)), 0.0);
  for (int i = 0; i < bmax; ++i) dbaa[static_cast<std::size_t>(i)] = F2DBA((i + 1.0) * fmax / bmax);
}

void ADDDBAA(int bmax, const std::vector<double>& dbaa, std::complex<float>* spectrum, double gccal) {
  for (int i = 0; i < bmax; ++i) {
    const float phase = std::arg(spectrum[i]);
    const double m = DB2E(E2DB(std::abs(spectrum[i]), gccal) + dbaa[static_cast<std::size_t>(i)], gccal);
    spectrum[i] = std::polar(static_cast<float>(m), phase);
  }
}

void ERASEFFTBANDS(int bmax, std::complex<float>* spectrum, const TWFP& wfp, double c0) {
  const std::int64_t bottom = roundEven(c0 * wfp.F1);
  const std::int64_t top = roundEven(c0 * wfp.F2);
  for (int i = 0; i < bmax; ++i)
    if (i < bottom || i > top) spectrum[i] = std::polar(1.0f, std::arg(spectrum[i]));
}

void SELECTIVEFILTER(const TLONGINTA& inTrack, TLONGINTA& outTrack, const TWH& inWh, TWH& outWh, const TWFP& wfp,
                     double gccal) {
  outWh = inWh;
  const auto n = static_cast<std::int64_t>(inTrack.size());
  if (n < 4 || inWh.FMAX <= 0) {
    outTrack = inTrack;
    return;
  }
  const int L = static_cast<int>(std::min(kSpectralBlock, n));
  const int hop = L / 4;
  const int bmax = L / 2;
  const double c0 = static_cast<double>(bmax) / inWh.FMAX;
  const bool dba = wfp.MODE == "dBA";
  std::vector<double> dbaa;
  if (dba) INITDBAA(inWh.FMAX, bmax, dbaa);

  const DftPlan& plan = DftPlan::forLength(L);
  const std::vector<float>& w = cachedWindow(kHannWindow, L);
  AlignedBuffer<float> block(static_cast<std::size_t>(L));
  AlignedBuffer<Complexf> spectrum(static_cast<std::size_t>(plan.bins()));

  // Blocks start at first + k * hop, from the first block that ends on sample
  // 0 to the last that starts at or before sample n - 1. Sample s then lies at
  // every window position j < L with j = (s - first) mod hop, so the squared
  // window it collects depends on that residue only.
  const std::int64_t first = hop - L;
  std::vector<double> windowSum(static_cast<std::size_t>(hop), 0.0);
  for (int j = 0; j < L; ++j) windowSum[static_cast<std::size_t>(j % hop)] += double{w[j]} * w[j];

  std::vector<float> y(static_cast<std::size_t>(n), 0.0f);
  for (std::int64_t s = first; s < n; s += hop) {
    const int j0 = static_cast<int>(std::max<std::int64_t>(0, -s));
    const int j1 = static_cast<int>(std::min<std::int64_t>(L, n - s));
    std::fill(block.data(), block.data() + L, 0.0f);
    for (int j = j0; j < j1; ++j) block[j] = static_cast<float>(inTrack[static_cast<std::size_t>(s + j)]) * w[j];
    plan.forwardScaled(block.data(), spectrum.data());
    if (dba)
      ADDDBAA(bmax, dbaa, spectrum.data(), gccal);
    else
      ERASEFFTBANDS(bmax, spectrum.data(), wfp, c0);
    for (int i = bmax; i < plan.bins(); ++i) spectrum[i] = 0;
    plan.inverse(spectrum.data(), block.data());
    for (int j = j0; j < j1; ++j) y[static_cast<std::size_t>(s + j)] += block[j] * w[j];
  }

  outTrack.resize(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    const double sum = windowSum[static_cast<std::size_t>((i - first) % hop)];
    outTrack[static_cast<std::size_t>(i)] = saturate(y[static_cast<std::size_t>(i)] / sum);
  }
}

void SILENCEINTERVAL(const TLONGINTA& inTrack, TLONGINTA& outTrack, double t1ms, double t2ms, const TWH& inWh,
                     TWH& outWh) {
  outWh = inWh;
  outTrack = inTrack;
  const std::int64_t t1 = msToFrames(t1ms, inWh);
  const std::int64_t t2 = msToFrames(t2ms, inWh);
  if (t2 <= t1) return;
  const std::int64_t last = std::min(t2, static_cast<std::int64_t>(outTrack.size()) - 1);
  for (std::int64_t i = t1; i <= last; ++i) outTrack[static_cast<std::size_t>(i)] = 0;
}

void FADEIN(const TLONGINTA& inTrack, TLONGINTA& outTrack, double t2ms, const TWH& inWh, TWH& outWh) {
  outWh = inWh;
  outTrack = inTrack;
  const std::int64_t t2 = std::max<std::int64_t>(1, msToFrames(t2ms, inWh));
  const std::int64_t last = std::min(t2, static_cast<std::int64_t>(outTrack.size()) - 1);
  const double scale = static_cast<double>(t2);
  for (std::int64_t i = 0; i <= last; ++i) {
    double s = outTrack[static_cast<std::size_t>(i)];
    for (int pass = 0; pass < 3; ++pass) s = std::trunc(static_cast<double>(i) * s / scale);
    outTrack[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(s);
  }
}

void BPSFILTER(const TLONGINTA& inTrack, TLONGINTA& outTrack, const TWFP& wfp, const TWH& inWh, TWH& outWh) {
  outWh = inWh;
  outTrack = inTrack;
  outWh.BPS = wfp.BPS;
  outWh.FORMATCODE = wfp.FORMATCODE;
  outWh.FSIZE = std::int64_t{BPS2BYPS(wfp.BPS)} * inWh.DCSIZE * inWh.NOC + inWh.OFFSET;
}

std::string filteredName(const std::string& wave, const TWFP& wfp) {
  const std::string stored = toStoredSeparators(wave);
  const std::string folder = folderPart(stored);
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
  const std::string outPath = wfp.IL ? inPath : joinPath(folder, outRel);
  try {
    PendingRecording out;
    for (int c = 1; c <= inWh.NOC; ++c) {
      TLONGINTA in(static_cast<std::size_t>(inWh.DCSIZE));
      TLONGINTA filtered;
      if (!READFROMTRACK(ui, inPath, in, c, inWh, 0, inWh.DCSIZE)) return false;
      TWH outWh;
      runFilter(st, in, filtered, inWh, outWh, wfp);
      in = TLONGINTA{};
      if (c == 1 &&
          !out.create(outPath, outputHeader(st, outPath, inWh, inWh.NOC, inWh.DCSIZE, outWh.BPS, outWh.FORMATCODE))) {
        EEE(ui, "wwf");
        return false;
      }
      if (!out.writeTrack(ui, filtered, c)) return false;
    }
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
