#pragma once
// Headers of the two kinds of recordings: RIFF WAVE files (".wav") and raw PCM
// files (".dat") whose format is the project's raw-audio setting.
//
// A WAVE file is read by walking its RIFF chunk list: the "fmt " chunk gives
// the format, the "data" chunk the samples. OFFSET is the byte of the first
// sample frame and DCSIZE counts whole frames inside the data chunk only, so
// LIST, id3 or any other chunk before or after the samples is never read as
// audio. Only the chunk headers are read, never the samples.
#include <string>

#include "core/records.h"

namespace stridula {

class AppState;
class UI;

inline constexpr const char* kWaveFileType = "MS PCM (.wav)";
inline constexpr const char* kRawFileType = "PCM Raw Data (.dat)";

// True when the lower-cased extension is ".wav" or ".dat".
bool FILEISWAVE(const std::string& path);

// Bytes per sample: bits div 8.
int BPS2BYPS(int bits);

// Reads the header of an audio file given relative to the project's audio
// folder (GPR.WAVEDIR; "\" or "/" separators). See readWaveHeaderFile.
bool READWH(AppState& st, const std::string& audioRel, TWH& wh);

// Reads the header of the audio file at an absolute path into wh; ".dat"
// files take NOC, BPS, FORMATCODE, SPS and OFFSET from rawSettings.
//
// Returns false and leaves wh as it was for an empty path or a missing file.
// Otherwise wh is cleared first, and the result is false
//  - without a message for another extension or an unreadable file,
//  - with "wf" for a ".wav" file that is not RIFF/WAVE, has no usable "fmt "
//    chunk, no "data" chunk or more than 10,000 chunks before them,
//  - with "Wrong file format! NAME: the header gives …" for a ".wav" with no
//    channels, more than kMaxChannels, or a sample rate of 0 or above 2^31 - 1,
//    and "Raw audio settings of the project not valid: …" for such raw
//    settings or a negative offset,
//  - with "afnls" for an encoding other than integer PCM of 16, 24 or 32 bits
//    (format code 1) or 32-bit IEEE float (3), extensible files judged by
//    their sub-format.
// On success FORMATCODE is 1 (integer) or 3 (float) for extensible files (the
// sub-format's code), the file's own format code otherwise; FMAX = SPS div 2;
// FSIZE is the file size in bytes.
bool readWaveHeaderFile(const std::string& absPath, const TPROJECT& rawSettings, TWH& wh, UI& ui);

}  // namespace stridula
