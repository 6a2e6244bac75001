/*
 * Filters a file list down to its audio entries and runs the per-file loop and the success report
 * that audio batch commands share, so every such command walks, counts and judges its files the
 * same way.
 */
#include "processing/audio_batch.h"

#include "audio/file_times.h"
#include "audio/wave_header.h"
#include "commands/registry.h"
#include "state/app_state.h"
#include "state/job.h"

namespace stridula {

std::vector<std::string> audioEntries(const std::vector<std::string>& list) {
  std::vector<std::string> audio;
  for (const auto& f : list)
    if (FILEISWAVE(f)) audio.push_back(f);
  return audio;
}

std::size_t forEachAudioFile(AppState& st, JobContext& job, const std::vector<std::string>& files,
                             const std::string& caption, const std::function<bool(const std::string&)>& each) {
  const std::vector<std::string> audio = audioEntries(files);
  BusyCursor busy(job.ui());
  job.progress().INITSP(audio, caption);
  std::size_t processed = 0;
  for (const auto& f : audio) {
    job.progress().SHOWCFILE(f);
    if (each(f)) ++processed;
    UPDATESP(st, job.progress(), f);
    // The stop check follows the progress update, so the file at hand is finished and counted
    // before the loop ends.
    if (job.stopRequested()) break;
  }
  return processed;
}

// Judges processed against the audio entries only, the same ones forEachAudioFile visits.
bool processedAny(std::size_t processed, const std::vector<std::string>& files) {
  return processedAny(processed, audioEntries(files).size());
}

}  // namespace stridula
