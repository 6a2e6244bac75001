/*
 * Runs unattended monitoring on the command thread. MONCREATESR creates the folders and reads the
 * settings once. It then starts a CaptureWriter thread and the audio input, and calls monitorPass
 * repeatedly until GMON is cleared or the job stops. Each pass takes the newest finished
 * recording, optionally band-passes it, moves it to the analysed folder and scans it;
 * applyRetention then trims the analysed folder to the byte limit. The writer's callbacks share a
 * mutex-guarded flag and error text with the loop, which waits on a condition variable for at most
 * 250 ms. After the stop, a last round of passes handles the recordings already finished.
 */
#include "monitoring/monitor_cycle.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "audio/wave_header.h"
#include "commands/registry.h"
#include "commands/settings_table.h"
#include "predicates/predicate_scanning.h"
#include "processing/filters.h"
#include "sound/audio_input.h"
#include "sound/capture.h"
#include "state/app_state.h"
#include "state/job.h"
#include "terminals/scanning.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"

namespace stridula {

namespace fs = std::filesystem;

namespace {

std::string waveFolder(const AppState& st, const char* sub) { return joinPath(st.GPR.WAVEDIR.str(), sub); }

// Recordings of a folder: "*.wav" only, so capture's ".NAME.wav.XXXXXX" files are
// never seen; sorted by name, which is the end time.
std::vector<std::string> recordingsIn(const std::string& folder) {
  std::vector<std::string> names;
  GETALLFILESFLAT(joinPath(folder, "*.wav"), names);
  // Ascending name order puts the newest recording last, which monitorPass takes with back(), and
  // gives applyRetention its oldest-first order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

MonitorSettings monitorSettings(const AppState& st, const std::vector<std::string>& terminals,
                                const std::vector<std::string>& predicates, const SettingsTable& vle) {
  MonitorSettings s;
  s.terminals = terminals;
  s.predicates = predicates;
  // A missing "Save Mode" counts as "All Recordings"; any other value, such as "Annotated
  // Recordings Only", clears keepAll.
  s.keepAll = vle.value("Save Mode").value_or("All Recordings") == "All Recordings";
  const Options& o = st.options();
  s.bandpass = o.boolValue("RBMEBP");
  // A band limit that does not parse as an integer leaves its default (150 or 96000 Hz).
  if (auto v = parseInteger(o.text("EMBPB"))) s.bottomHz = static_cast<double>(*v);
  if (auto v = parseInteger(o.text("EMBPT"))) s.topHz = static_cast<double>(*v);
  s.showIt = o.boolValue("CBSilentMode");
  // For example, 2.5 GB gives 2.5 * 1024^3 = 2684354560 bytes; a zero, negative or unparsable
  // value keeps 0, which applyRetention treats as no limit.
  if (auto gb = parseReal(o.text("EMonKeepGB")); gb && *gb > 0)
    s.retentionBytes = static_cast<std::int64_t>(*gb * 1024.0 * 1024.0 * 1024.0);
  return s;
}

bool createMonitoringFolders(AppState& st) {
  bool ok = true;
  for (const char* sub : {kMonitoringFolder, kMonitoringInputFolder, kMonitoringAnalyzedFolder})
    ok = FORCEDIRECTORIES(waveFolder(st, sub)) && ok;
  return ok;
}

bool hasMonitoringTables(const AppState& st, const std::string& name) {
  // A recording counts as having hits when either its terminal table folder or its predicate table
  // folder exists.
  return DIREXISTS(joinPath(st.GPR.TISRDIR.str(), monitoringTerminalTableFolder(st, name))) ||
         DIREXISTS(joinPath(st.GPR.PISRDIR.str(), monitoringPredicateTableFolder(st, name)));
}

std::string monitorPass(AppState& st, JobContext& job, const MonitorSettings& settings, std::int64_t* hits) {
  const auto waiting = recordingsIn(waveFolder(st, kMonitoringFolder));
  if (waiting.empty()) return {};
  const std::string name = waiting.back();  // the newest
  const std::string wave = kMonitoringFolder + name;
  const std::string path = joinPath(st.GPR.WAVEDIR.str(), wave);
  // A newest recording that is still in use ends this round of passes with "", so older finished
  // ones wait until the next wakeup.
  if (!FILEISWAVE(wave) || FILEINUSE(path)) return {};
  if (settings.bandpass) {
    TWFP bp;
    bp.F1 = settings.bottomHz;
    bp.F2 = settings.topHz;
    bp.MODE = "FFTBandpass";
    bp.IL = true;
    bp.RENAME = true;
    FILTERWAVE(st, wave, bp);
  }
  const std::string analyzed = kMonitoringAnalyzedFolder + name;
  const std::string target = joinPath(st.GPR.WAVEDIR.str(), analyzed);
  std::error_code ec;
  // If the move fails, the recording stays in the monitoring folder and the error is logged;
  // returning "" ends the round, so the move is retried on a later wakeup.
  fs::rename((path), (target), ec);
  if (ec) {
    job.ui().logLine(name + ": " + ec.message());
    return {};
  }
  // keep starts from the save mode and any hit forces it on, so "Annotated Recordings Only"
  // deletes only recordings with neither terminal nor predicate hits.
  bool keep = settings.keepAll;
  std::int64_t found = 0;
  if (!settings.terminals.empty()) {
    const TISQ t = SCANFILETIL(st, job, settings.terminals, analyzed);
    if (!t.empty()) {
      MONADDTISR2DB(st, name, t);
      keep = true;
      // found adds both kinds, e.g. 3 terminal hits and 2 predicate hits give 5.
      found += static_cast<std::int64_t>(t.size());
    }
  }
  if (!settings.predicates.empty()) {
    const TPISET p = SCANFILEPIL(st, job, settings.predicates, analyzed);
    if (!p.empty()) {
      MONADDPISR2DB(st, name, p);
      keep = true;
      found += static_cast<std::int64_t>(p.size());
    }
  }
  // The hook receives the analysed path and whether anything was found; MONCREATESR sends "" and
  // false once monitoring ends.
  if (settings.showIt && st.hooks.monitoredRecording) st.hooks.monitoredRecording(analyzed, found > 0);
  if (!keep) fs::remove((target), ec);
  job.ui().logLine(name + ": " + std::to_string(found) + " items found" + (keep ? "" : ", recording deleted"));
  // hits may be null; otherwise the count is added, so the caller's total accumulates across
  // passes.
  if (hits) *hits += found;
  return name;
}

std::vector<std::string> applyRetention(AppState& st, std::int64_t limitBytes) {
  std::vector<std::string> deleted;
  if (limitBytes <= 0) return deleted;
  const std::string folder = waveFolder(st, kMonitoringAnalyzedFolder);
  struct Entry {
    std::string name;
    std::int64_t bytes;
    bool hits;
  };
  std::vector<Entry> entries;
  std::int64_t total = 0;
  for (const auto& name : recordingsIn(folder)) {
    std::error_code ec;
    // A file whose size cannot be read is neither counted in the total nor considered for
    // deletion.
    const auto bytes = static_cast<std::int64_t>(fs::file_size((joinPath(folder, name)), ec));
    if (ec) continue;
    entries.push_back({name, bytes, hasMonitoringTables(st, name)});
    total += bytes;
  }
  // without hits first, each kind oldest (smallest name) first
  std::stable_partition(entries.begin(), entries.end(), [](const Entry& e) { return !e.hits; });
  // Example: limit 10 bytes, A (no hits, 3), B (no hits, 2), C (hits, 5), total 10+... i.e. 10 <
  // 14 → A goes (11), then B (9), and the loop stops with C kept. A failed remove leaves the total
  // unchanged and moves on to the next entry.
  for (const auto& e : entries) {
    if (total <= limitBytes) break;
    std::error_code ec;
    if (fs::remove((joinPath(folder, e.name)), ec)) {
      total -= e.bytes;
      deleted.push_back(e.name);
    }
  }
  return deleted;
}

void STOPMON(AppState& st) { st.GMON.store(false); }

bool MONCREATESR(AppState& st, JobContext& job, const std::vector<std::string>& terminals,
                 const std::vector<std::string>& predicates, const SettingsTable& vle) {
  UI& ui = job.ui();
  if (terminals.empty() && predicates.empty()) {
    EEE(ui, "ws");
    return false;
  }
  ui.setCursor('d');
  if (!createMonitoringFolders(st)) {
    ui.error("The monitoring folders could not be created in " + waveFolder(st, kMonitoringFolder));
    return false;
  }
  const MonitorSettings settings = monitorSettings(st, terminals, predicates, vle);
  const CaptureFormat format = captureFormatFromOptions(st.options(), st.GCCAL);

  // These locals are shared with the writer thread through the callbacks below; every return after
  // startThread stops the writer first.
  std::mutex mutex;
  std::condition_variable signal;
  bool arrived = false;
  std::string writeError;
  // the ring holds about 8 s of input (at least 4 buffers): slack for the
  // writer's file system, in bounded memory whatever the chunk length
  const double bufferSeconds = format.chunkMs / 1000.0 / CaptureFormat::kBuffersPerChunk;
  // Example: with 0.25 s buffers, ceil(8 / 0.25) = 32 slots; 0.05 s buffers would need 160 slots
  // and are clamped to 64.
  const auto slots = static_cast<std::size_t>(std::clamp(std::ceil(8.0 / bufferSeconds), 4.0, 64.0));
  CaptureWriter writer(format, waveFolder(st, kMonitoringFolder), slots);
  writer.onRecording = [&](const std::string&) {
    std::lock_guard lock(mutex);
    arrived = true;
    signal.notify_one();
  };
  writer.onError = [&](const std::string& text) {
    std::lock_guard lock(mutex);
    writeError = text;
    signal.notify_one();
  };
  writer.startThread();

  // GMON is set before the input starts. If the start fails, GMON is cleared and the writer thread
  // is stopped, so nothing keeps running.
  st.GMON.store(true);
  AudioInput input;
  std::string error;
  if (!input.start(writer, error)) {
    st.GMON.store(false);
    writer.stop();
    ui.error(error + " Monitoring does not run.");
    return false;
  }
  ui.logLine("Monitoring " + input.deviceName() + ": " + std::to_string(format.channels) + " channel(s), " +
             std::to_string(format.sampleRate) + " Hz, chunks of " + std::to_string(format.chunkMs) + " ms");

  // overrunsShown lets report log the overrun count only when it has changed since the last
  // report.
  std::int64_t handled = 0, hits = 0, overrunsShown = 0;
  auto report = [&] {
    const std::int64_t overruns = writer.counters().overruns.load();
    if (overruns != overrunsShown) {
      ui.logLine("Capture overruns: " + std::to_string(overruns) +
                 " buffers lost (the recordings could not be written fast enough)");
      overrunsShown = overruns;
    }
    {
      // writeError is read under the lock because onError sets it from the writer thread.
      std::lock_guard lock(mutex);
      if (!writeError.empty()) {
        ui.logLine(writeError);
        writeError.clear();
      }
    }
    ProgressFigures f;
    f.caption = "Monitoring";
    f.processedFiles = handled;
    f.itemsFound = hits;
    f.processedText = std::to_string(handled) + " recordings, " + std::to_string(writer.counters().rejected.load()) +
                      " rejected, " + std::to_string(overruns) + " overruns";
    ui.showProgress(f);
  };
  // Drains all finished recordings, newest first, applying retention and reporting after each one;
  // it ends early when a stop is requested.
  auto passes = [&] {
    for (;;) {
      const std::string name = monitorPass(st, job, settings, &hits);
      if (name.empty()) return;
      ++handled;
      for (const auto& gone : applyRetention(st, settings.retentionBytes))
        ui.logLine(gone + ": deleted to keep the recordings within the limit");
      report();
      if (!st.GMON.load() || job.stopRequested()) return;
    }
  };
  while (st.GMON.load() && !job.stopRequested()) {
    passes();
    report();
    ui.processEvents();  // a Stop or an interrupt arrives here
    std::unique_lock lock(mutex);
    // A recording that arrived while the passes ran leaves arrived set, so this wait returns at
    // once; arrived is reset while the lock is still held.
    signal.wait_for(lock, std::chrono::milliseconds(250), [&] { return arrived || !writeError.empty(); });
    arrived = false;
  }
  // The input stops before the writer, so the writer has its last buffers before it finishes.
  st.GMON.store(false);
  input.stop();
  writer.stop();
  // recordings finished before the stop are analysed too: no lost event
  passes();
  report();
  if (settings.showIt && st.hooks.monitoredRecording) st.hooks.monitoredRecording("", false);
  ui.logLine("Monitoring stopped: " + std::to_string(handled) + " recordings analysed, " + std::to_string(hits) +
             " items found, " + std::to_string(writer.counters().rejected.load()) + " chunks rejected, " +
             std::to_string(writer.counters().overruns.load()) + " overruns");
  return true;
}

void registerMonitoringCommands(CommandRegistry& registry) {
  registry.add({"Monitor Audio-Input", 3, ObjectSet::Terminals, ObjectSet::Predicates,
                [](AppState&, const CommandInput&) {
                  SettingsTable t;
                  // This "Save Mode" entry is what monitorSettings reads into keepAll.
                  t.add({"Save Mode", "All Recordings", {"All Recordings", "Annotated Recordings Only"}});
                  return t;
                },
                [](AppState& st, JobContext& job, const CommandInput& in) {
                  // in.a carries the terminal list and in.b the predicate list.
                  return MONCREATESR(st, job, in.a, in.b, in.settings);
                }});
}

}  // namespace stridula
