/*
 * Tracks written files for every live collector: construction and destruction add and remove a
 * collector in a process-wide list under one mutex, and noteWrittenFile makes the path absolute
 * and lexically normal, then inserts it into each collector's own set under that collector's
 * mutex.
 */
#include "util/written_files.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace stridula {
namespace {

std::mutex collectorsMutex;
std::vector<WrittenFiles*>& collectors() {
  static std::vector<WrittenFiles*> list;
  return list;
}

}  // namespace

WrittenFiles::WrittenFiles() {
  std::lock_guard lock(collectorsMutex);
  collectors().push_back(this);
}

WrittenFiles::~WrittenFiles() {
  std::lock_guard lock(collectorsMutex);
  std::erase(collectors(), this);
}

std::set<std::string> WrittenFiles::paths() const {
  std::lock_guard lock(mutex_);
  return paths_;
}

void noteWrittenFile(const std::string& path) {
  std::lock_guard lock(collectorsMutex);
  if (collectors().empty()) return;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  // If absolute() reports an error, the path is stored as given, without normalising.
  const std::string normal = ec ? path : p.lexically_normal().string();
  for (WrittenFiles* c : collectors()) {
    std::lock_guard own(c->mutex_);
    c->paths_.insert(normal);
  }
}

}  // namespace stridula
