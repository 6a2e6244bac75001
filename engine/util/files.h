#pragma once
// File and folder helpers. Folder arguments are absolute native paths (a
// missing trailing separator is added where a helper lists a folder); names in
// lists returned relative to a folder use the stored "\" separator.
//
// Attribute rules on Linux: "hidden" means a dot-name; "system" files are
// anything that is not a regular file (devices, sockets, fifos); symbolic links
// are followed like the files they point to.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "util/date_time.h"

namespace stridula {

class UI;

// Every regular file below the folder, depth first; files of a folder (sorted
// by name) come before those of its sub-folders; dot-folders are not entered.
void GETALLFILES0(const std::string& folder, std::vector<std::string>& list);
// GETALLFILES0 of root + sub, each entry then made relative to root ("\").
void GETALLFILES(const std::string& root, const std::string& sub, std::vector<std::string>& list);
// Bare file names matching a mask "folder/*.wav" (no recursion).
void GETALLFILESFLAT(const std::string& mask, std::vector<std::string>& list);
void GETALLFILESFLATCFN(const std::string& mask, std::vector<std::string>& list);

std::string EXTRACTCFN(const std::string& path);
std::string EXTRACTLASTSUBDIR(const std::string& path);
bool DIREXISTS(const std::string& path);
bool FILEEXISTS(const std::string& path);

// Size in bytes; 0 for an empty path; "nf" and 0 for a missing file.
std::int64_t MYFILESIZE(UI& ui, const std::string& path);

// True when another process holds the advisory write lock of a recording that
// is being written (see RecordingWriteLock); false for a missing file.
bool FILEINUSE(const std::string& path);

// Holds an exclusive advisory lock on a file while a recording is written.
class RecordingWriteLock {
 public:
  explicit RecordingWriteLock(const std::string& path);
  ~RecordingWriteLock();
  RecordingWriteLock(const RecordingWriteLock&) = delete;
  RecordingWriteLock& operator=(const RecordingWriteLock&) = delete;
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Creates the folder when needed, replaces the file by a zero-filled one of size bytes.
bool INITEMPTYFILE(const std::string& path, std::int64_t size);
bool MYCOPYFILE(const std::string& source, const std::string& destination);
// Copies a folder tree; on a name collision the copy gets a new name
// ("Name (2)") instead of overwriting.
bool COPYDIR(UI& ui, const std::string& source, const std::string& destination);
// Deletes a folder tree when it exists; "Delete-Directory-Error!" as an error box on failure.
void DELETEDIR(UI& ui, const std::string& folder);
// Whole contents of a file in one read; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);
// Creates the folder of an absolute path (parents included) and replaces the
// file by the bytes, atomically: the bytes are written and synced to a
// temporary file in the same folder, which is then renamed over the name (an
// existing file keeps its permissions; a symbolic link is replaced, never
// written through). False when that fails, the old file then unchanged.
// *existedBefore, when given, tells whether the file was there before.
bool replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool* existedBefore = nullptr);

// Creates a folder with its parents; true when it exists afterwards.
bool FORCEDIRECTORIES(const std::string& folder);

// Asks for an output sub-folder name ("Output Directory " / "Directory Name");
// on OK the answer with a "\" appended.
bool OUTDIRDLG(UI& ui, const std::string& defaultName, std::string& folderName);
// OUTDIRDLG for commands that write below a project folder: an answer that
// would leave that folder (absolute, "..") is "ws" and false, as is Cancel.
bool askOutputFolder(UI& ui, const std::string& defaultName, std::string& folderName);

// XDG desktop folder (or home); XDG data home for the application's settings.
std::string GETDEFPATH();
std::string GETLAPPPATH();
// Bytes of physical memory available now (MemAvailable); 0 when unknown.
std::int64_t GETAVAILPHYSMEMORY();

}  // namespace stridula
