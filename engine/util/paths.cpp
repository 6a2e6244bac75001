/*
 * Converts between the "\"-separated names kept in stored data and "/"-separated native paths,
 * checks that a relative name cannot climb out of its folder, and splits names into folder, base
 * name, stem and extension. joinPath and relativeName cross the file-system boundary in opposite
 * directions, and both go through withTrailingSeparator so that folder prefixes join and compare
 * alike.
 */
#include "util/paths.h"

#include <algorithm>
#include <cctype>

namespace stridula {
namespace {
bool isSep(char c) { return c == '/' || c == '\\'; }
}  // namespace

std::string toNativeSeparators(std::string_view name) {
  std::string s(name);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::string toStoredSeparators(std::string_view name) {
  std::string s(name);
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

std::string withTrailingSeparator(std::string_view folder) {
  std::string f = toNativeSeparators(folder);
  if (f.empty() || f.back() != '/') f.push_back('/');
  return f;
}

std::string joinPath(std::string_view folder, std::string_view relName) {
  std::string rel = toNativeSeparators(relName);
  while (!rel.empty() && rel.front() == '/') rel.erase(rel.begin());
  return withTrailingSeparator(folder) + rel;
}

bool isContainedName(std::string_view relName) {
  if (relName.empty()) return false;
  if (isSep(relName.front())) return false;
  if (relName.size() >= 2 && relName[1] == ':' && std::isalpha(static_cast<unsigned char>(relName[0]))) return false;
  std::size_t start = 0;
  // The loop runs on to start == size so that the segment after a trailing separator is checked
  // too; "a\.." is rejected while "a\..b" is accepted.
  while (start <= relName.size()) {
    std::size_t end = start;
    while (end < relName.size() && !isSep(relName[end])) ++end;
    if (relName.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool leavesFolder(std::string_view storedName) { return !storedName.empty() && !isContainedName(storedName); }

std::string relativeName(std::string_view folder, std::string_view absPath) {
  const std::string f = withTrailingSeparator(folder);
  const std::string p = toNativeSeparators(absPath);
  // A byte-exact prefix test, where the folder itself gives empty because it is no longer than the
  // prefix; with folder "/data", "/data/x/y.wav" gives "x\y.wav".
  if (p.size() <= f.size() || p.compare(0, f.size(), f) != 0) return {};
  std::string rel = toStoredSeparators(std::string_view(p).substr(f.size()));
  return isContainedName(rel) ? rel : std::string();
}

std::string baseName(std::string_view name) {
  auto pos = name.find_last_of("/\\");
  return std::string(pos == std::string_view::npos ? name : name.substr(pos + 1));
}

std::string folderPart(std::string_view name) {
  auto pos = name.find_last_of("/\\");
  return pos == std::string_view::npos ? std::string() : std::string(name.substr(0, pos + 1));
}

std::string extension(std::string_view name) {
  const std::string base = baseName(name);
  auto pos = base.find_last_of('.');
  return pos == std::string::npos ? std::string() : base.substr(pos);
}

std::string lowerExtension(std::string_view name) {
  std::string e = extension(name);
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e;
}

// The extension comes from the base name only, so "v1.2/file" has none and ".wav" is simply
// appended, giving "v1.2/file.wav".
std::string changeExtension(std::string_view name, std::string_view ext) {
  const std::string e = extension(name);
  std::string s(name.substr(0, name.size() - e.size()));
  s += ext;
  return s;
}

std::string fileStem(std::string_view name) { return changeExtension(baseName(name), ""); }

}  // namespace stridula
