#pragma once
// Recording lengths and times of audio files named relative to the project's
// audio folder. The last-write time of a recording is the end of its
// recording; its start is that time minus its length.
#include <string>

#include "util/date_time.h"

namespace stridula {

class AppState;
class ProgressReporter;

// Length in seconds (ms) from the header; 0 without a readable header.
double FILELENGTHSEC(AppState& st, const std::string& audioRel);
double FILELENGTHMS(AppState& st, const std::string& audioRel);
// Last-write time, local, at two-second resolution; 0 when missing.
DateTime FILEWRITETIME(AppState& st, const std::string& audioRel);
// FILEWRITETIME minus the recording length in whole ms; 0 without a header.
DateTime FILETIME0(AppState& st, const std::string& audioRel);

// One file of a run is done, whether or not it could be processed (the
// command has said why it could not): its bytes (0 when it is gone) count into
// the reporter's processed figures, as WAVESSIZE counted them into the total.
void UPDATESP(AppState& st, ProgressReporter& progress, const std::string& audioRel);

}  // namespace stridula
