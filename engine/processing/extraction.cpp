/*
 * Copies frame ranges of recordings into new audio files, optionally FFT band-passed, for cues,
 * view selections and the batch commands. Every public entry goes through extract, which reads the
 * header, clamps the range to the recording and hands a non-empty range to writeSection;
 * writeSection streams the chosen channels through a copy or track filter into a pending recording
 * committed at the end. reportOutcome turns a failure into an I/O-error message and returns true
 * only for a written file, so an empty range is reported by extract but raises no error.
 */
#include "processing/extraction.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "audio/file_times.h"
#include "audio/recording_output.h"
#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "commands/settings_table.h"
#include "coords/coords.h"
#include "files/object_files.h"
#include "processing/audio_batch.h"
#include "processing/filters.h"
#include "state/app_state.h"
#include "state/job.h"
#include "state/progress.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"

namespace stridula {
namespace {

constexpr const char* kIoError = "File I/O-Error!";

// Empty means the clamped range held no frame; it is kept apart from Failed so that only real
// failures raise the I/O error.
enum class Outcome { Written, Empty, Failed };

// Writes frames [first, end) (already clamped, non-empty) of the channels into
// the file at outPath (absolute); band-passed when bandpass is given.
Outcome writeSection(AppState& st, const std::string& inWave, const TWH& inWh, const std::string& outPath,
                     std::int64_t first, std::int64_t end, int cch, bool all, const TWFP* bandpass) {
  UI& ui = st.ui();
  const std::string inPath = joinPath(st.GPR.WAVEDIR.str(), inWave);
  // With all, channels 1 .. NOC are copied; otherwise only cch, which must lie in 1 .. NOC or the
  // call fails with "ws" before any file is created.
  const int firstChannel = all ? 1 : cch;
  const int lastChannel = all ? inWh.NOC : cch;
  if (firstChannel < 1 || lastChannel > inWh.NOC) {
    EEE(ui, "ws");
    return Outcome::Failed;
  }
  const std::int64_t frames = end - first;
  PendingRecording out;
  // The output keeps the input's bit depth and format code, with NOC channels or one, and the
  // frame count of the range.
  const TWH outWh = outputHeader(st, outPath, inWh, all ? inWh.NOC : 1, frames, inWh.BPS, inWh.FORMATCODE);
  if (!out.create(outPath, outWh)) return Outcome::Failed;
  // The filter is handed to streamFrames as a factory; a track filter is built for the range's
  // frame count and the calibration st.GCCAL.
  const auto filterFor = [&] {
    return bandpass ? makeTrackFilter(*bandpass, inWh, frames, st.GCCAL) : makeCopyFilter();
  };
  if (!streamFrames(ui, inPath, inWh, first, end, firstChannel, lastChannel, filterFor, out)) return Outcome::Failed;
  // commit receives recordingEndTime of the input at frame end; a failed commit is a failure just
  // like a failed stream.
  return out.commit(recordingEndTime(inPath, end, inWh)) ? Outcome::Written : Outcome::Failed;
}

// outPath: the output's absolute path.
Outcome extract(AppState& st, const std::string& inWave, const std::string& outPath, std::int64_t lt1, std::int64_t lt2,
                int cch, bool all, const TWFP* bandpass) {
  TWH inWh;
  if (!READWH(st, inWave, inWh)) return Outcome::Failed;
  // Example: lt1 = -100 and lt2 = 500 on a recording of 300 frames give first 0 and end 300; an
  // lt2 below lt1 clamps end to first, and the range is empty.
  const std::int64_t first = std::clamp<std::int64_t>(lt1, 0, inWh.DCSIZE);
  const std::int64_t end = std::clamp<std::int64_t>(lt2, first, inWh.DCSIZE);
  if (end <= first) {
    st.ui().message("Nothing extracted: the range " + std::to_string(lt1) + " .. " + std::to_string(lt2) +
                    " holds no frame of " + inWave + "!");
    return Outcome::Empty;
  }
  // A StridulaError thrown while writing becomes a plain failure, reported by the caller through
  // reportOutcome.
  try {
    return writeSection(st, inWave, inWh, outPath, first, end, cch, all, bandpass);
  } catch (const StridulaError&) {
    return Outcome::Failed;
  }
}

// Output names relative to the audio folder are resolved against WAVEDIR here; the AbsoluteOutput
// overloads skip this step.
std::string inAudioFolder(const AppState& st, const std::string& outWave) {
  return joinPath(st.GPR.WAVEDIR.str(), outWave);
}

bool reportOutcome(AppState& st, Outcome o) {
  if (o == Outcome::Failed) {
    EEE(st.ui(), kIoError);
    SETSC(st.ui(), 'D');
  }
  return o == Outcome::Written;
}

}  // namespace

bool EXTRACTWAVE(AppState& st, const std::string& inWave, const std::string& outWave, const TWEF& wef) {
  // The range is T1 .. T1 + DT, always unfiltered.
  const std::int64_t first = wef.T1;
  return reportOutcome(
      st, extract(st, inWave, inAudioFolder(st, outWave), first, first + wef.DT, wef.CCH, wef.ALL, nullptr));
}

bool EXTRACTWAVEFFT(AppState& st, double f1, double f2, std::int64_t lt1, std::int64_t lt2, int cch, const TWH& wh,
                    bool all, bool filtered, const std::string& inWave, const std::string& outWave) {
  return EXTRACTWAVEFFT(st, f1, f2, lt1, lt2, cch, wh, all, filtered, inWave,
                        AbsoluteOutput{inAudioFolder(st, outWave)});
}

// The header argument is ignored because extract reads the input's header itself; f1 and f2 matter
// only when filtered is true.
bool EXTRACTWAVEFFT(AppState& st, double f1, double f2, std::int64_t lt1, std::int64_t lt2, int cch, const TWH&,
                    bool all, bool filtered, const std::string& inWave, const AbsoluteOutput& out) {
  TWFP wfp;
  wfp.F1 = f1;
  wfp.F2 = f2;
  wfp.MODE = "FFTBandpass";
  wfp.IL = true;
  return reportOutcome(st, extract(st, inWave, out.path, lt1, lt2, cch, all, filtered ? &wfp : nullptr));
}

bool CUE2WAVEBANDPASS(AppState& st, const TCH& ch, const std::string& outWave, bool filtered) {
  return CUE2WAVEBANDPASS(st, ch, AbsoluteOutput{inAudioFolder(st, outWave)}, filtered);
}

// A cue always yields its single channel CCH of its root recording, never all channels.
bool CUE2WAVEBANDPASS(AppState& st, const TCH& ch, const AbsoluteOutput& out, bool filtered) {
  return EXTRACTWAVEFFT(st, ch.F1, ch.F2, ch.T1, ch.T1 + ch.DT, ch.CCH, ch.WH, false, filtered, ch.ROOT.str(), out);
}

bool SELECTION2WAVE(AppState& st, const TCH& ch, const ViewSelection& sel, const std::string& outWave) {
  return SELECTION2WAVE(st, ch, sel, AbsoluteOutput{inAudioFolder(st, outWave)});
}

bool SELECTION2WAVE(AppState& st, const TCH& ch, const ViewSelection& sel, const AbsoluteOutput& out) {
  // An empty or reversed selection writes nothing and reports no error.
  if (sel.SX2 <= sel.SX1) return false;
  const std::int64_t t1 = X2TILU(sel.SX1, ch, st.geometry);
  const std::int64_t t2 = X2TILU(sel.SX2, ch, st.geometry);
  const double f1 = Y2F(sel.SY2, ch, st.geometry);
  const double f2 = Y2F(sel.SY1, ch, st.geometry);
  return EXTRACTWAVEFFT(st, f1, f2, t1, t2, ch.CCH, ch.WH, false, true, ch.ROOT.str(), out);
}

bool SPLITTRACKS(AppState& st, JobContext& job, const std::vector<std::string>& waves) {
  std::string folder;
  if (!OUTDIRDLG(st.ui(), "Separated Tracks", folder)) return false;
  // The folder's trailing separator is dropped before checking that the name stays inside the
  // audio folder; the outputs below are relative to it.
  if (!isContainedName(folder.substr(0, folder.size() - 1))) {
    EEE(st.ui(), "ws");
    return false;
  }
  const std::size_t processed = forEachAudioFile(st, job, waves, "Separating Tracks...", [&](const std::string& f) {
    TWH wh;
    if (!READWH(st, f, wh)) return false;
    bool written = false;
    for (int j = 1; j <= wh.NOC; ++j) {
      const std::string out = folder + EXTRACTCFN(f) + "_Channel" + std::to_string(j) + ".wav";
      // Each channel becomes its own file name_ChannelJ.wav; reportOutcome is evaluated before the
      // ||, so every channel is still tried after the first success.
      written = reportOutcome(st, extract(st, f, inAudioFolder(st, out), 0, wh.DCSIZE, j, false, nullptr)) || written;
    }
    return written;
  });
  return processedAny(processed, waves);
}

// Parses H:MM, H:MM:SS or H:MM:SS.fff, with one or two digits per field and up to three fraction
// digits, into milliseconds since midnight. Example: "12:05:07.5" gives 12*3600000 + 5*60000 +
// 7*1000 + 500 = 43507500.
std::optional<std::int64_t> timeOfDayMs(const std::string& text) {
  std::int64_t parts[3] = {0, 0, 0};
  std::int64_t ms = 0;
  std::size_t pos = 0;
  int count = 0;
  while (count < 3) {
    std::size_t end = pos;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end == pos || end - pos > 2) return std::nullopt;
    parts[count++] = std::stoll(text.substr(pos, end - pos));
    pos = end;
    // A field not followed by ':' ends the field list; any other text left over is rejected by the
    // final check.
    if (pos == text.size() || text[pos] != ':') break;
    ++pos;
  }
  if (count < 2) return std::nullopt;
  if (count == 3 && pos < text.size() && text[pos] == '.') {
    std::size_t end = ++pos;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end == pos || end - pos > 3) return std::nullopt;
    std::string digits = text.substr(pos, end - pos);
    // Padding on the right makes "5" mean 500 ms and "05" mean 50 ms.
    digits.resize(3, '0');
    ms = std::stoll(digits);
    pos = end;
  }
  if (pos != text.size() || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  return parts[0] * 3600000 + parts[1] * 60000 + parts[2] * 1000 + ms;
}

bool EXTRACTTIMEINTERVALS(AppState& st, JobContext& job, const std::vector<std::string>& waves,
                          const SettingsTable& vle) {
  const auto startMs = timeOfDayMs(vle.valueOr("Start Time", ""));
  const auto stopMs = timeOfDayMs(vle.valueOr("Stop Time", ""));
  if (!startMs || !stopMs) {
    EEE(st.ui(), "ws");
    return false;
  }
  const std::size_t processed = forEachAudioFile(st, job, waves, "Extracting...", [&](const std::string& f) {
    TWH wh;
    if (!READWH(st, f, wh)) return false;
    const DateTime written = FILEWRITETIME(st, f);
    // The file's write time is taken as the recording's end: the fractional day part times
    // 86400000 gives the end in milliseconds since midnight, and the start lies DCSIZE frames
    // earlier.
    const std::int64_t fstop = roundEven((written - std::floor(written)) * 86400000.0);
    const double perMs = wh.SPS / 1000.0;
    const std::int64_t fstart = fstop - roundEven(static_cast<double>(wh.DCSIZE) / perMs);
    // Only recordings that overlap the interval are cut, with the interval clipped to the
    // recording and converted to frames. Example: SPS 48000 (48 per ms), fstart 1000, fstop 2000
    // and start 1500 give lt1 = 500 * 48 = 24000.
    if (*stopMs >= fstart && *startMs <= fstop) {
      const std::int64_t lt1 = *startMs <= fstart ? 0 : roundEven(static_cast<double>(*startMs - fstart) * perMs);
      const std::int64_t lt2 =
          *stopMs >= fstop ? wh.DCSIZE : wh.DCSIZE - roundEven(static_cast<double>(fstop - *stopMs) * perMs);
      const std::string stored = toStoredSeparators(f);
      // The cut goes into a Selected subfolder beside the input, named by its frame range.
      const std::string out = folderPart(stored) + "Selected\\" + EXTRACTCFN(stored) + "_" + std::to_string(lt1) + "_" +
                              std::to_string(lt2) + ".wav";
      // All channels, unfiltered, so the frequency arguments go unused; the output name is
      // relative to the audio folder.
      return EXTRACTWAVEFFT(st, 1.0, 1.0, lt1, lt2, 1, wh, true, false, f, out);
    }
    return true;  // read, and outside the interval: nothing to extract
  });
  return processedAny(processed, waves);
}

int CUES2WAVES(AppState& st, JobContext& job, const std::vector<std::string>& cues, bool filtered) {
  std::string folder;
  // -1 tells a cancelled dialog apart from a run that wrote nothing.
  if (!askOutputFolder(job.ui(), "Sounds", folder)) return -1;
  auto& progress = job.progress();
  progress.INITSPITEMS(cues, "Extracting Audio Files...");
  int written = 0;
  for (const std::string& name : cues) {
    // Checked before each cue, so a cue once started is always finished.
    if (job.stopRequested()) break;
    progress.SHOWCFILE(name);
    TCUE cue;
    if (!FILEISCUE(name) || !READCUE(st, name, cue)) {
      job.ui().message(K2S("fre") + " " + name);
    } else if (!FILEEXISTS(joinPath(st.GPR.WAVEDIR.str(), cue.CH.ROOT.str()))) {
      job.ui().message(K2S("nf") + " " + cue.CH.ROOT.str() + " (" + name + ")");
    } else {
      // The output mirrors the cue's relative folder under the chosen folder and is named by the
      // cue file's stem plus ".wav".
      const std::string out = folder + folderPart(toStoredSeparators(name)) + fileStem(name) + ".wav";
      written += CUE2WAVEBANDPASS(st, cue.CH, out, filtered) ? 1 : 0;
    }
    // Every cue counts into the progress, including those reported as unreadable or whose
    // recording is missing.
    progress.itemDone(name);
  }
  progress.SHOWSCANRESULTS(written);
  return written;
}

}  // namespace stridula
