#pragma once
// What every reader harness shares: the engine's NullUI (nobody answers), and one private
// project per harness process in which each input is written as a file before
// a reader opens it.
//
// The project lives in $TMPDIR (or /tmp) as stridula-fuzz-XXXXXX/P/ with the
// folders of SETPRJDIRS; it is created on first use and removed when the
// process exits normally. Its paths have the same length in every run, so a
// given input takes the same paths through the readers' string handling. The
// picture geometry is that of an 800 x 600 screen.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "ui/ui.h"

namespace stridula::fuzzing {

class FuzzProject {
 public:
  // The project of this process, created on the first call.
  static FuzzProject& get();

  AppState& state() { return state_; }

  // Writes size bytes to folder + name (folder with trailing separator, as the
  // GPR folder fields are) and returns the path; the file is removed by reset().
  std::string write(const std::string& folder, const std::string& name, const std::uint8_t* data, std::size_t size);

  // Takes the current GPR and hooks as the state reset() returns to (for a
  // harness that installs something once, e.g. the calibration hook).
  void keepAsBaseline();

  // The state as it was after set-up: GPR, the open objects, the scan results,
  // the calibration and the manual-annotation keys, the hooks; the files
  // written since the last reset are removed.
  void reset();

 private:
  FuzzProject();
  ~FuzzProject();

  std::string root_;  // the stridula-fuzz-XXXXXX folder
  NullUI ui_;         // drops messages, answers No, cancels every box and dialog
  AppState state_{ui_};
  TPROJECT baseline_;
  Hooks baselineHooks_;
  std::vector<std::string> written_;
};

// Calls FuzzProject::get().reset() when an input is done, however it leaves.
class InputScope {
 public:
  InputScope() : project_(FuzzProject::get()) {}
  ~InputScope() { project_.reset(); }
  InputScope(const InputScope&) = delete;
  InputScope& operator=(const InputScope&) = delete;

  FuzzProject& project() { return project_; }
  AppState& state() { return project_.state(); }

 private:
  FuzzProject& project_;
};

}  // namespace stridula::fuzzing
