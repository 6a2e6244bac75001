#pragma once
// The files a batch run writes: while a collector lives, every file the
// engine writes (an atomic save, a recording, a copy) is noted in it, from
// any thread. A run's record of what produced its results is made from them.
// Collectors are process-wide: each one alive gets every file written
// meanwhile, whichever thread writes it.
#include <mutex>
#include <set>
#include <string>

namespace stridula {

class WrittenFiles {
 public:
  WrittenFiles();
  ~WrittenFiles();
  WrittenFiles(const WrittenFiles&) = delete;
  WrittenFiles& operator=(const WrittenFiles&) = delete;

  // The native paths written since this collector was made, sorted.
  std::set<std::string> paths() const;

 private:
  friend void noteWrittenFile(const std::string& path);
  mutable std::mutex mutex_;
  std::set<std::string> paths_;
};

// Called by the writers with the final native path of a file they wrote.
void noteWrittenFile(const std::string& path);

}  // namespace stridula
