#include "processing/audio_batch.h"

#include "audio/file_times.h"
#include "audio/wave_header.h"
#include "state/app_state.h"
#include "state/job.h"

namespace stridula {

std::vector<std::string> audioEntries(const std::vector<std::string>& list) {
  std::vector<std::string> audio;
  for (const auto& f : list)
    if (FILEISWAVE(f)) audio.push_back(f);
  return audio;
}

void forEachAudioFile(AppState& st, JobContext& job, const std::vector<std::string>& files, const std::string& caption,
                      const std::function<void(const std::string&)>& each) {
  const std::vector<std::string> audio = audioEntries(files);
  BusyCursor busy(job.ui());
  job.progress().INITSP(audio, caption);
  for (const auto& f : audio) {
    job.progress().SHOWCFILE(f);
    each(f);
    UPDATESP(st, job.progress(), f);
    if (job.stopRequested()) break;
  }
}

}  // namespace stridula
