#include "util/files.h"

#include <filesystem>
#include <system_error>

#include "state/app_state.h"
#include "ui/ui.h"
#include "util/messages.h"
#include "util/paths.h"

namespace fs = std::filesystem;

namespace stridula {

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

std::int64_t WAVESSIZE(AppState& st, const std::vector<std::string>& files) {
  std::int64_t sum = 0;
  for (const auto& f : files) sum += MYFILESIZE(st.ui(), joinPath(st.GPR.WAVEDIR.str(), f));
  return sum;
}

}  // namespace stridula
