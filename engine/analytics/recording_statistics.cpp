/*
 * Writes statistics files about a list of recordings. RECORDINGTIMES2CSV takes each file's start
 * and length from time_intervals and spreads recorded milliseconds over the intervals of the day
 * and of the period. DBPERIVDATETIME cuts each file of one channel into interval windows and folds
 * their peak and RMS levels into day and period tables plus a histogram; ACTIVITYSTATISTICS2CSV
 * writes those tables. The command functions ask for the output folder, parse the interval
 * setting, run per channel where needed, and remember the folder only on success.
 */
#include "analytics/recording_statistics.h"

#include <algorithm>
#include <cmath>

#include "audio/file_times.h"
#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "commands/registry.h"
#include "spectral/matrix.h"
#include "state/app_state.h"
#include "state/job.h"
#include "state/progress.h"
#include "ui/ui.h"
#include "util/date_time.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "util/text_file.h"
#include "view/channel_ops.h"

namespace stridula {
namespace {

// Seconds are ms / 1000, so 90500 ms is written as 90.5 and 90500.
std::string durationRow(DateTime start, bool withDate, std::int64_t ms) {
  return (withDate ? formatDateTime(start) : formatTime(start)) + "," + FORMATR8(static_cast<double>(ms) / 1000) + "," +
         std::to_string(ms);
}

std::string levelRow(const std::string& start, const LevelRow& r) {
  return start + "," + FORMATR8(r.peak) + "," + FORMATR8(r.average);
}

// The interval setting: a whole number of ms above 0.
std::optional<std::int64_t> intervalSetting(const SettingsTable& settings) {
  // Returns nullopt for any value that is not a whole number or is not above 0.
  const auto v = parseInteger(settings.valueOr("Interval length (ms)", ""));
  if (!v || *v <= 0) return std::nullopt;
  return v;
}

}  // namespace

bool RECORDINGTIMES2CSV(AppState& st, std::int64_t msPerN, const std::vector<std::string>& waves,
                        const std::string& folder) {
  // The busy cursor is held until every file is written.
  BusyCursor busy(st.ui());
  std::vector<std::string> lines{"Audio File,Start,Stop,Length (sec)"};
  double seconds = 0;
  std::int64_t bytes = 0;
  for (const std::string& w : waves) {
    const double length = FILELENGTHSEC(st, w);
    lines.push_back(toStoredSeparators(w) + "," + formatDateTime(FILETIME0(st, w)) + "," +
                    formatDateTime(FILEWRITETIME(st, w)) + "," + FORMATR8(length));
    seconds += length;
    // File sizes are read from the full path under the audio folder.
    bytes += MYFILESIZE(st.ui(), joinPath(st.GPR.WAVEDIR.str(), w));
  }
  // Each write is evaluated before "&& ok", so a failure does not skip the files after it.
  bool ok = FORCEDIRECTORIES(folder) && writeTextLines(joinPath(folder, "Recording times.csv"), lines);
  ok = writeTextLines(
           joinPath(folder, "Audio files overview.csv"),
           {"Number of audio files," + std::to_string(waves.size()), "Total size (Bytes)," + std::to_string(bytes),
            "Total recording time (sec)," + FORMATR4(seconds)}) &&
       ok;
  // For example, 60000 ms per interval gives 1440 intervals per day.
  const std::int64_t nPerDay = INTERVALSPERDAY(msPerN);
  const std::vector<RecordingSpan> spans = recordingSpans(st, waves);
  const auto dayMs = MSPERIVTIME(spans, nPerDay);
  ok = writeTextLines(joinPath(folder, "Recording duration vs time.csv"), "Time,Duration (sec),Duration (ms)", nPerDay,
                      [&](std::int64_t i) {
                        // i / nPerDay is a fraction of a day; i = 90 of 1440 gives 0.0625, which
                        // is 01:30.
                        return durationRow(static_cast<double>(i) / static_cast<double>(nPerDay), false,
                                           dayMs[static_cast<std::size_t>(i)]);
                      }) &&
       ok;
  // The scope covers whole days from the first start to the last end.
  const TimeScope scope = TIMESCOPE(spans, nPerDay);
  const auto periodMs = MSPERIVDATETIME(spans, nPerDay, scope);
  ok = writeTextLines(joinPath(folder, "Recording duration vs date time.csv"), "Date Time,Duration (sec),Duration (ms)",
                      scope.ntotal,
                      [&](std::int64_t i) {
                        return durationRow(intervalStart(scope, i, nPerDay), true,
                                           periodMs[static_cast<std::size_t>(i)]);
                      }) &&
       ok;
  return ok;
}

bool DBPERIVDATETIME(AppState& st, const std::vector<std::string>& waves, std::int64_t msPerN, std::int32_t channel,
                     LevelTables& out, JobContext* job) {
  // Resets out so that nothing from an earlier call remains.
  out = LevelTables{};
  out.nPerDay = INTERVALSPERDAY(msPerN);
  const std::vector<RecordingSpan> spans = recordingSpans(st, waves);
  out.scope = TIMESCOPE(spans, out.nPerDay);
  out.ofDay.assign(static_cast<std::size_t>(out.nPerDay), {});
  out.ofPeriod.assign(static_cast<std::size_t>(out.scope.ntotal), {});
  if (job) job->progress().INITSP(waves, "Sound Pressure Levels (Channel " + std::to_string(channel) + ")...");
  for (std::size_t f = 0; f < waves.size(); ++f) {
    if (job) {
      if (job->stopRequested()) return false;
      job->progress().SHOWCFILE(waves[f]);
    }
    const RecordingSpan& span = spans[f];
    // For example, a 3600000 ms file at 60000 ms per interval gives 60 windows; a very short file
    // still gets 1.
    const std::int64_t nWave = std::max<std::int64_t>(1, roundEven(span.lengthMs / static_cast<double>(msPerN)));
    // iv0 is the first period row of the file's start day.
    const std::int64_t iv0 = out.nPerDay * daysBetween(out.scope.tmin, span.start);
    TCH ch;
    if (!INITCH(st, ch, waves[f])) {
      EEE(st.ui(), "ws");
      return false;
    }
    ch.CCH = channel;
    ch.LILO = 3;
    ch.T1 = 0;
    ch.GAIN = 1.0;
    // For example, 60 s at 48000 frames per second gives 2880000 frames; with 60 windows, WW and
    // SDT are 48000.
    ch.DT = roundEven(span.lengthMs / 1000 * ch.WH.SPS);
    ch.WW = static_cast<std::int32_t>(roundEven(static_cast<double>(ch.DT) / static_cast<double>(nWave)));
    ch.SDT = static_cast<double>(ch.DT) / static_cast<double>(nWave);
    TSINGLEAA gtea;
    try {
      MappedFile audio = MappedFile::openRead(joinPath(st.GPR.WAVEDIR.str(), waves[f]));
      // Rows of gtea are read below with column 1 as the peak level and column 2 as the average
      // level.
      FGENTEA(ch, SpectralSource{&audio, st.GCCAL}, gtea);
    } catch (const StridulaError& e) {
      st.ui().error(e.what());
      EEE(st.ui(), "ws");
      return false;
    }
    const std::int64_t n0 = intervalOfMs(msOfDay(span.start), out.nPerDay);
    // Uses only as many windows as FGENTEA produced rows, at most nWave.
    const std::int64_t windows = std::min<std::int64_t>(nWave, static_cast<std::int64_t>(gtea.size()));
    // A run past midnight is moved back to end in the last interval of the day.
    const std::int64_t n0t = n0 + windows - 1 >= out.nPerDay ? std::max<std::int64_t>(out.nPerDay - windows, 0) : n0;
    std::int64_t maxPeak = 0, maxAverage = 0;
    for (std::int64_t j = 0; j < windows; ++j) {
      const float p = gtea[static_cast<std::size_t>(j)][1], a = gtea[static_cast<std::size_t>(j)][2];
      // Both maxima start at 0, so a file with only negative levels counts at 0 dB.
      maxPeak = std::max(maxPeak, roundEven(p));
      maxAverage = std::max(maxAverage, roundEven(a));
      if (n0t + j < out.nPerDay) {
        LevelRow& r = out.ofDay[static_cast<std::size_t>(n0t + j)];
        r.peak = std::max(r.peak, p);
        // A zero average is treated as empty; otherwise values are averaged pairwise, so later
        // files weigh more. For example, 40, then 60, then 70 gives 50 and then 60.
        r.average = r.average == 0 ? a : (r.average + a) / 2;
      }
      // Period rows use the unshifted start row n0, are dropped outside the scope, and keep the
      // highest average.
      const std::int64_t row = iv0 + n0 + j;
      if (row >= 0 && row < out.scope.ntotal) {
        LevelRow& r = out.ofPeriod[static_cast<std::size_t>(row)];
        r.peak = std::max(r.peak, p);
        r.average = std::max(r.average, a);
      }
    }
    // Levels outside 0 .. 199 dB are not counted.
    const auto count = [&](std::int64_t db, int which) {
      if (db >= 0 && db < static_cast<std::int64_t>(out.histogram.size()))
        ++out.histogram[static_cast<std::size_t>(db)][static_cast<std::size_t>(which)];
    };
    count(maxPeak, 0);
    count(maxAverage, 1);
    if (job) UPDATESP(st, job->progress(), waves[f]);
  }
  return true;
}

std::vector<std::string> histogramLines(const LevelTables& t) {
  std::vector<std::string> lines{"dB,Files with Peak-Level (dB),Files with Maximum-Interval-Level (dB)"};
  for (std::size_t i = 0; i < t.histogram.size(); ++i)
    lines.push_back(std::to_string(i) + "," + std::to_string(t.histogram[i][0]) + "," +
                    std::to_string(t.histogram[i][1]));
  return lines;
}

bool ACTIVITYSTATISTICS2CSV(AppState& st, std::int64_t msPerN, std::int32_t channel,
                            const std::vector<std::string>& waves, const std::string& folder, JobContext* job) {
  BusyCursor busy(st.ui());
  const std::string prefix = "Channel " + std::to_string(channel) + " ";
  // The folder is created first; if that fails, nothing is computed.
  if (!FORCEDIRECTORIES(folder)) return false;
  LevelTables t;
  // ok is kept, but the files are still written from the files read before a failure.
  bool ok = DBPERIVDATETIME(st, waves, msPerN, channel, t, job);
  // A stopped job writes nothing.
  if (job && job->stopRequested()) return false;
  std::int64_t rows = 0;
  // The divisor counts only rows with a nonzero peak, and empty rows add 0. For example, peaks 0,
  // 60 and 80 give a peak of 70.
  for (const LevelRow& r : t.ofPeriod)
    if (r.peak != 0) ++rows;
  double average = 0, peak = 0;
  if (rows > 0)
    for (const LevelRow& r : t.ofPeriod) {
      average += r.average / static_cast<double>(rows);
      peak += r.peak / static_cast<double>(rows);
    }
  // File names are appended directly to the "Channel N " prefix.
  const std::string base = joinPath(folder, prefix);
  ok = writeTextLines(base + "summary.txt",
                      {"Channel number: " + std::to_string(channel), "Files analyzed: " + std::to_string(waves.size()),
                       "SPL Average (dB): " + FORMATR8(average), "SPL Peak (dB): " + FORMATR8(peak)}) &&
       ok;
  ok = writeTextLines(base + "SPL vs date time.csv", "Date Time,SPL Peak (dB),SPL Average (dB)", t.scope.ntotal,
                      [&](std::int64_t i) {
                        return levelRow(formatDateTime(intervalStart(t.scope, i, t.nPerDay)),
                                        t.ofPeriod[static_cast<std::size_t>(i)]);
                      }) &&
       ok;
  ok = writeTextLines(base + "SPL vs time.csv", "Time,SPL Peak (dB),SPL Average (dB)", t.nPerDay,
                      [&](std::int64_t i) {
                        return levelRow(formatTime(static_cast<double>(i) / static_cast<double>(t.nPerDay)),
                                        t.ofDay[static_cast<std::size_t>(i)]);
                      }) &&
       ok;
  ok = writeTextLines(base + "SPL (dB) Distribution in Files.csv", histogramLines(t)) && ok;
  return ok;
}

bool RECORDINGTIMES(AppState& st, JobContext& job, const std::vector<std::string>& waves,
                    const SettingsTable& settings) {
  std::string answer;
  if (!askOutputFolder(job.ui(), "Recording times", answer)) return false;
  const auto msPerN = intervalSetting(settings);
  // An invalid interval and a failed write are both reported with "ws".
  if (!msPerN || !RECORDINGTIMES2CSV(st, *msPerN, waves, joinPath(st.GPR.EXPORTDIR.str(), answer))) {
    EEE(job.ui(), "ws");
    return false;
  }
  st.lastOutputFolder = joinPath(st.GPR.EXPORTDIR.str(), answer);
  return true;
}

bool ACTIVITYSTATISTICS(AppState& st, JobContext& job, const std::vector<std::string>& waves,
                        const SettingsTable& settings) {
  std::string answer;
  if (!askOutputFolder(job.ui(), "Sound Pressure Levels", answer)) return false;
  const auto msPerN = intervalSetting(settings);
  if (!msPerN) {
    EEE(job.ui(), "ws");
    return false;
  }
  // An unreadable header is recorded as -1 and neither raises the channel count nor fails the
  // check.
  std::int32_t channels = 1;
  std::vector<std::int32_t> counts;
  for (const std::string& w : waves) {
    TWH wh;
    counts.push_back(READWH(st, w, wh) ? wh.NOC : -1);
    channels = std::max(channels, counts.back());
  }
  // Any readable file with fewer channels than the most is refused. For example, counts 2, 2, 1
  // are refused.
  for (std::int32_t n : counts)
    if (n >= 0 && n < channels) {
      job.ui().message("Error: Inconsistent number of channels!");
      return false;
    }
  const std::string folder = joinPath(st.GPR.EXPORTDIR.str(), answer);
  bool ok = true;
  for (std::int32_t c = 1; c <= channels; ++c) {
    if (job.stopRequested()) return false;
    // Each channel gets an equal share of the progress range; channel 2 of 2 gets 50 to 100.
    const auto share = job.progress().range(100.0 * (c - 1) / channels, 100.0 * c / channels);
    ok = ACTIVITYSTATISTICS2CSV(st, *msPerN, c, waves, folder, &job) && ok;
  }
  // The folder is remembered only when every channel succeeded.
  if (ok) st.lastOutputFolder = folder;
  return ok;
}

void registerRecordingStatisticsCommands(CommandRegistry& registry) {
  // Returns a settings factory with the default value and the picks captured by copy.
  const auto interval = [](const char* value, std::vector<std::string> picks) {
    return [value, picks](AppState&, const CommandInput&) {
      return SettingsTable{{"Interval length (ms)", value, picks}};
    };
  };
  registry.add({"Recording Times", 2, ObjectSet::Waves, ObjectSet::None, interval("60000", {"1000", "60000", "600000"}),
                [](AppState& st, JobContext& job, const CommandInput& in) {
                  // in.a is the list of recordings the command was given.
                  return RECORDINGTIMES(st, job, in.a, in.settings);
                }});
  registry.add({"Sound Pressure Levels", 2, ObjectSet::Waves, ObjectSet::None,
                interval("1000", {"100", "125", "1000", "60000", "600000"}),
                [](AppState& st, JobContext& job, const CommandInput& in) {
                  return ACTIVITYSTATISTICS(st, job, in.a, in.settings);
                }});
}

}  // namespace stridula
