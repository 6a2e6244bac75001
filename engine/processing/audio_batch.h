#pragma once
// The loop every audio batch command runs: the ".wav"/".dat" entries of a
// file list, one after the other, with the job's progress and the busy
// cursor, ending after the file at hand when the job's stop is requested.
#include <functional>
#include <string>
#include <vector>

namespace stridula {

class AppState;
class JobContext;

// The entries of the list that name audio files (".wav", ".dat").
std::vector<std::string> audioEntries(const std::vector<std::string>& list);

// Runs `each` on every audio entry of `files` (relative to the audio folder)
// under the progress caption; each file counts into the progress once done.
void forEachAudioFile(AppState& st, JobContext& job, const std::vector<std::string>& files, const std::string& caption,
                      const std::function<void(const std::string&)>& each);

}  // namespace stridula
