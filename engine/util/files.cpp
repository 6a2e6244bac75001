#include "util/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "ui/ui.h"
#include "util/messages.h"
#include "util/paths.h"
#include "util/wildcard.h"
#include "util/written_files.h"

namespace fs = std::filesystem;

namespace stridula {

namespace {

// Permissions of a new file: read and write for all, less the process umask.
// The mask is read from /proc (setting it to read it would race with threads
// creating files); 022 when it cannot be read.
mode_t newFileMode() {
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return static_cast<mode_t>(022);
  }();
  return 0666 & ~mask;
}

}  // namespace

bool DIREXISTS(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(toNativeSeparators(path), ec);
}

bool FILEEXISTS(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(toNativeSeparators(path), ec);
}

bool FORCEDIRECTORIES(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  const fs::path p(toNativeSeparators(folder));
  fs::create_directories(p, ec);
  return fs::is_directory(p, ec);
}

std::int64_t MYFILESIZE(UI& ui, const std::string& path) {
  if (path.empty()) return 0;
  std::error_code ec;
  const auto size = fs::file_size(toNativeSeparators(path), ec);
  if (ec) {
    EEE(ui, "nf");
    return 0;
  }
  return static_cast<std::int64_t>(size);
}

// --- listings -----------------------------------------------------------------
//
// Names within a folder are ordered by their upper-cased form (ties by the
// name as written), so that listings do not depend on the directory order of
// the file system and case differences do not split neighbours apart.
// Links to files are listed like the files; links to folders are not entered,
// so a listing stays inside its tree, and a folder reached twice in one walk
// (a bind mount of an ancestor) is entered only once.

namespace {

bool nameLess(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = std::toupper(static_cast<unsigned char>(a[i]));
    const int y = std::toupper(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

struct FolderEntries {
  std::vector<std::string> files;    // regular files, dot-files included
  std::vector<std::string> folders;  // sub-folders that may be entered (no dot-names)
};

FolderEntries readFolder(const fs::path& dir) {
  FolderEntries e;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code sec;
    const fs::file_status st = it->status(sec);
    if (sec) continue;
    if (fs::is_regular_file(st))
      e.files.push_back(name);
    else if (fs::is_directory(st) && name.front() != '.' && !it->is_symlink(sec))
      e.folders.push_back(name);
  }
  std::sort(e.files.begin(), e.files.end(), nameLess);
  std::sort(e.folders.begin(), e.folders.end(), nameLess);
  return e;
}

using FolderIds = std::set<std::pair<dev_t, ino_t>>;

// True the first time a folder is met in one walk.
bool firstVisit(const std::string& folder, FolderIds& seen) {
  struct stat sb {};
  if (::stat(folder.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) return false;
  return seen.insert({sb.st_dev, sb.st_ino}).second;
}

// folder: native, with trailing "/".
void listTree(const std::string& folder, std::vector<std::string>& list, FolderIds& seen) {
  if (!firstVisit(folder, seen)) return;
  const FolderEntries e = readFolder(folder);
  for (const auto& f : e.files) list.push_back(folder + f);
  for (const auto& d : e.folders) listTree(folder + d + "/", list, seen);
}

}  // namespace

void GETALLFILES0(const std::string& folder, std::vector<std::string>& list) {
  if (folder.empty()) return;
  FolderIds seen;
  listTree(withTrailingSeparator(folder), list, seen);
}

void GETALLFILES(const std::string& root, const std::string& sub, std::vector<std::string>& list) {
  const std::size_t first = list.size();
  GETALLFILES0(joinPath(root, sub), list);
  for (std::size_t i = first; i < list.size(); ++i) list[i] = relativeName(root, list[i]);
}

void GETALLFILESFLAT(const std::string& mask, std::vector<std::string>& list) {
  const std::string folder = folderPart(mask);
  const std::string pattern = baseName(mask);
  const FolderEntries e = readFolder(folder.empty() ? fs::path(".") : fs::path(toNativeSeparators(folder)));
  for (const auto& f : e.files)
    if (COMPAREWILDSTRING(pattern, f)) list.push_back(f);
}

void GETALLFILESFLATCFN(const std::string& mask, std::vector<std::string>& list) {
  std::vector<std::string> names;
  GETALLFILESFLAT(mask, names);
  for (const auto& n : names) list.push_back(EXTRACTCFN(n));
}

std::string EXTRACTCFN(const std::string& path) {
  const std::string name = baseName(path);
  const auto dot = name.find_last_of('.');
  if (name.size() < 3 || dot == std::string::npos || name.size() - dot < 2) return {};
  return name.substr(0, dot);
}

std::string EXTRACTLASTSUBDIR(const std::string& path) {
  std::string folder = folderPart(path);
  if (folder.size() <= 3) return {};
  folder.pop_back();
  return baseName(folder);
}

// --- recordings being written -------------------------------------------------
//
// Linux has no share modes. A writer of a recording holds an exclusive flock
// on it for as long as it writes (RecordingWriteLock); FILEINUSE asks for the
// same lock without waiting. flock locks belong to the open file description,
// so the test works within one process as well as between processes.

RecordingWriteLock::RecordingWriteLock(const std::string& path) {
  const int fd = ::open(toNativeSeparators(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

RecordingWriteLock::~RecordingWriteLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

bool FILEINUSE(const std::string& path) {
  if (!FILEEXISTS(path)) return false;
  const int fd = ::open(toNativeSeparators(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool inUse = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    inUse = (errno == EWOULDBLOCK);
  else
    ::flock(fd, LOCK_UN);
  ::close(fd);
  return inUse;
}

// --- copies -------------------------------------------------------------------

bool INITEMPTYFILE(const std::string& path, std::int64_t size) {
  if (path.empty() || size < 0) return false;
  const std::string p = toNativeSeparators(path);
  const std::string dir = folderPart(p);
  if (!dir.empty() && !FORCEDIRECTORIES(dir)) return false;
  std::error_code ec;
  fs::remove(p, ec);
  {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    if (!f) return false;
  }
  fs::resize_file(p, static_cast<std::uintmax_t>(size), ec);
  if (!ec) noteWrittenFile(p);
  return !ec;
}

bool MYCOPYFILE(const std::string& source, const std::string& destination) {
  std::ifstream in(toNativeSeparators(source), std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  std::ofstream out(toNativeSeparators(destination), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out) noteWrittenFile(toNativeSeparators(destination));
  return static_cast<bool>(out);
}

namespace {

// First free name in dir for a copy of `name`: the name itself, else
// "Name (2)", "Name (3)", ... (before the extension of a file: "a (2).txt").
fs::path freeName(const fs::path& dir, const std::string& name, bool isFile) {
  std::error_code ec;
  fs::path target = dir / name;
  if (!fs::exists(fs::symlink_status(target, ec))) return target;
  const std::string ext = isFile ? extension(name) : std::string();
  const std::string stem = name.substr(0, name.size() - ext.size());
  for (int i = 2;; ++i) {
    target = dir / (stem + " (" + std::to_string(i) + ")" + ext);
    if (!fs::exists(fs::symlink_status(target, ec))) return target;
  }
}

// Copies src (a file or folder) into the existing folder dir. Folders merge
// with a folder of the same name; anything else in the way makes the copy take
// a new name. Links are copied as what they point to; a folder is copied at
// most once per call. Returns false when something could not be copied.
bool copyInto(const fs::path& src, const fs::path& dir, FolderIds& seen) {
  std::error_code ec;
  const fs::file_status st = fs::status(src, ec);
  if (ec) return false;
  const std::string name = src.filename().string();
  if (fs::is_regular_file(st)) {
    const fs::path target = freeName(dir, name, true);
    fs::copy_file(src, target, ec);
    if (!ec) noteWrittenFile(target.string());
    return !ec;
  }
  if (!fs::is_directory(st)) return true;  // devices, sockets, fifos are not copied
  if (!firstVisit(src.string(), seen)) return true;
  fs::path target = dir / name;
  if (!fs::is_directory(target, ec)) {
    target = freeName(dir, name, false);
    if (!fs::create_directory(target, ec)) return false;
  }
  bool ok = true;
  fs::directory_iterator it(src, ec);
  if (ec) return false;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) ok = copyInto(it->path(), target, seen) && ok;
  return ok && !ec;
}

std::string withoutTrailingSeparators(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

// A destination that does not exist becomes the copy of the source; into an
// existing destination folder the source is copied under its own name.
bool COPYDIR(UI&, const std::string& source, const std::string& destination) {
  const fs::path src(withoutTrailingSeparators(toNativeSeparators(source)));
  const fs::path dst(withoutTrailingSeparators(toNativeSeparators(destination)));
  std::error_code ec;
  if (source.empty() || destination.empty() || !fs::is_directory(src, ec)) return false;
  FolderIds seen;
  if (!fs::exists(dst, ec)) {
    if (!fs::create_directories(dst, ec)) return false;
    firstVisit(src.string(), seen);
    bool ok = true;
    fs::directory_iterator it(src, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) ok = copyInto(it->path(), dst, seen) && ok;
    return ok && !ec;
  }
  if (!fs::is_directory(dst, ec)) return false;
  return copyInto(src, dst, seen);
}

void DELETEDIR(UI& ui, const std::string& folder) {
  if (!DIREXISTS(folder)) return;
  std::error_code ec;
  fs::remove_all(withoutTrailingSeparators(toNativeSeparators(folder)), ec);
  if (ec) ui.error("Delete-Directory-Error!");
}

bool OUTDIRDLG(UI& ui, const std::string& defaultName, std::string& folderName) {
  const auto answer = ui.inputText("Output Directory ", "Directory Name", defaultName);
  if (!answer) return false;
  folderName = *answer + "\\";
  return true;
}

bool askOutputFolder(UI& ui, const std::string& defaultName, std::string& folderName) {
  std::string answer;
  if (!OUTDIRDLG(ui, defaultName, answer)) return false;
  if (!isContainedName(answer.substr(0, answer.size() - 1))) {
    EEE(ui, "ws");
    return false;
  }
  folderName = answer;
  return true;
}

// --- special folders ----------------------------------------------------------
//
// Both return a folder without trailing separator. The user's home is $HOME,
// else the passwd entry; without either there is no special folder at all.

namespace {

std::string homeFolder() {
  if (const char* h = std::getenv("HOME"); h && *h) return withoutTrailingSeparators(h);
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
    return withoutTrailingSeparators(pw->pw_dir);
  throw StridulaError("SHGetPathFromIDList failed : invalid pidl");
}

std::string absoluteEnv(const char* var) {
  const char* v = std::getenv(var);
  return (v && *v == '/') ? withoutTrailingSeparators(v) : std::string();
}

// XDG_DESKTOP_DIR of user-dirs.dirs: a line XDG_DESKTOP_DIR="$HOME/Desktop"
// or with an absolute path; empty when there is none.
std::string desktopFromUserDirs(const std::string& home) {
  std::string config = absoluteEnv("XDG_CONFIG_HOME");
  if (config.empty()) config = home + "/.config";
  std::ifstream f(config + "/user-dirs.dirs");
  const std::string key = "XDG_DESKTOP_DIR=";
  std::string line;
  while (std::getline(f, line)) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    if (!value.empty() && value.front() == '/') return withoutTrailingSeparators(value);
  }
  return {};
}

}  // namespace

// The desktop folder when it exists, else the home folder.
std::string GETDEFPATH() {
  const std::string home = homeFolder();
  for (const std::string& candidate : {absoluteEnv("XDG_DESKTOP_DIR"), desktopFromUserDirs(home)})
    if (!candidate.empty() && DIREXISTS(candidate)) return candidate;
  return home;
}

std::string GETLAPPPATH() {
  const std::string data = absoluteEnv("XDG_DATA_HOME");
  return data.empty() ? homeFolder() + "/.local/share" : data;
}

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  const auto size = fs::file_size(toNativeSeparators(path), ec);
  if (ec) return false;
  std::ifstream f(toNativeSeparators(path), std::ios::binary);
  if (!f) return false;
  bytes.resize(static_cast<std::size_t>(size));
  if (size > 0 && !f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return false;
  return true;
}

bool replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool* existedBefore) {
  const std::string native = toNativeSeparators(path);
  if (existedBefore) *existedBefore = FILEEXISTS(native);
  const std::string folder = folderPart(native);
  if (!folder.empty() && !FORCEDIRECTORIES(folder)) return false;

  // The new contents go to a temporary file beside the old one, reach the
  // disk, and then take the name in one rename: a reader (or a crash) sees the
  // old file or the new one, never a mix. The rename replaces the name itself,
  // so a symbolic link of that name is replaced, not written through.
  std::string temp = (folder.empty() ? std::string("./") : folder) + "." + baseName(native) + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  struct stat old {};
  const mode_t mode =
      ::lstat(native.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : newFileMode();
  bool ok = ::fchmod(fd, mode) == 0;
  for (std::size_t at = 0; ok && at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) at += static_cast<std::size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), native.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  if (ok) noteWrittenFile(native);
  return ok;
}

}  // namespace stridula
