/*
 * Implements TempDir and two read helpers for tests: the constructor claims a new folder, write
 * puts files below it, and the destructor removes the whole tree.
 */
#include "temp_dir.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

namespace stridula::testing {

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    auto p = std::filesystem::temp_directory_path() / ("stridula-test-" + std::to_string(rd()));
    // create_directory returns false when the name already exists, so the loop draws another
    // random name.
    if (std::filesystem::create_directory(p)) {
      path_ = p;
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& rel, const std::string& bytes) const {
  auto p = path_ / rel;
  std::filesystem::create_directories(p.parent_path());
  // Replaces any existing file's contents.
  std::ofstream f(p, std::ios::binary);
  f << bytes;
  return p.string();
}

std::string readFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return {};
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> filesBelow(const std::string& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(folder)) return names;
  for (auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file()) names.push_back(std::filesystem::relative(e.path(), folder).string());
  // Sorted so results compare equal whatever order the directory lists them in.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace stridula::testing
