#include <fstream>
#include <sstream>
#include <string>

#include "util/files.h"

namespace stridula {

// MemAvailable of /proc/meminfo: what the kernel can hand out without swapping.
std::int64_t GETAVAILPHYSMEMORY() {
  std::ifstream f("/proc/meminfo");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("MemAvailable:", 0) == 0) {
      std::istringstream ss(line.substr(13));
      std::int64_t kb = 0;
      if (ss >> kb) return kb * 1024;
    }
  }
  return 0;
}

}  // namespace stridula
