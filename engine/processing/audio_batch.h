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
// `each` tells whether it processed its file (a file it could not read or had
// to refuse is not). Returns the number processed.
std::size_t forEachAudioFile(AppState& st, JobContext& job, const std::vector<std::string>& files,
                             const std::string& caption, const std::function<bool(const std::string&)>& each);

// What a batch command over audio files reports: true when it processed a file
// or had none to process. A run whose every file was refused is a failure
// (`stridula batch` ends with status 1).
bool processedAny(std::size_t processed, const std::vector<std::string>& files);

}  // namespace stridula
