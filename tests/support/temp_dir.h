#pragma once
// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away.
#include <filesystem>
#include <string>
#include <vector>

namespace stridula::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Native path with a trailing "/".
  std::string dir() const { return path_.string() + "/"; }
  // Writes bytes to a file below the folder (folders created); returns its path.
  std::string write(const std::string& rel, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// Whole contents of a file as bytes ("" when missing).
std::string readFileBytes(const std::string& path);

// Paths of the files below folder, relative to it ("/"-separated), sorted;
// empty when the folder does not exist.
std::vector<std::string> filesBelow(const std::string& folder);

}  // namespace stridula::testing
