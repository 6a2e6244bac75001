/*
 * Implements the one scratch project that each harness process shares. get() builds it on its
 * first call; the constructor makes the temporary folder, lays out the project folders and
 * snapshots GPR and the hooks as the baseline. write() records every path it creates, and reset()
 * deletes exactly those files and returns the state to the baseline. A harness that installs
 * something once must call keepAsBaseline() after installing it and before its first input, or the
 * first reset() undoes it.
 */
#include "fuzz_project.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "project/project.h"

namespace fs = std::filesystem;

namespace stridula::fuzzing {

FuzzProject& FuzzProject::get() {
  static FuzzProject project;
  return project;
}

FuzzProject::FuzzProject() {
  // mkdtemp replaces the trailing XXXXXX in place, so afterwards pattern holds the created
  // folder's path.
  std::string pattern = (fs::temp_directory_path() / "stridula-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("stridula fuzz: cannot create the project folder");
    std::abort();
  }
  root_ = pattern;
  // A small screen: pictures of 310 x 240 pixels keep the matrices of objects
  // made for it (the seeds) small and every input fast.
  state_.setScreen(800, 600, 96, 96);
  state_.GPR.PRJDIR = root_ + "/P/";
  SETPRJDIRS(state_);
  state_.GPR.PRJFILE = root_ + "/P/P.srp";
  state_.GPR.OPEN = true;
  // The baseline is taken after PRJDIR, the folders and OPEN are set, so every reset() returns to
  // an open project.
  baseline_ = state_.GPR;
  baselineHooks_ = state_.hooks;
}

FuzzProject::~FuzzProject() {
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::string FuzzProject::write(const std::string& folder, const std::string& name, const std::uint8_t* data,
                               std::size_t size) {
  const std::string path = folder + name;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!f) {
    std::fprintf(stderr, "stridula fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
  written_.push_back(path);
  return path;
}

void FuzzProject::keepAsBaseline() {
  baseline_ = state_.GPR;
  baselineHooks_ = state_.hooks;
}

void FuzzProject::reset() {
  AppState& st = state_;
  st.GPR = baseline_;
  st.GCUE.reset();
  st.GTMA.reset();
  st.GPMA.reset();
  st.GTFA.clear();
  st.GTEA.clear();
  st.TISR.clear();
  st.TISA.clear();
  st.PISR.clear();
  st.GUPDATE = false;
  st.GNEWCUEG = false;
  st.GCCAL = kDefaultCalibration;
  st.GCF1.clear();
  st.GCF2.clear();
  st.calibrationEnabled = false;
  st.manualAnnotationKeys.clear();
  st.manualAnnotationKeysStored.clear();
  st.hooks = baselineHooks_;
  std::error_code ec;
  // The error_code overload does not throw, so a path that a reader already removed or never kept
  // does not stop the loop.
  for (const std::string& path : written_) fs::remove(path, ec);
  written_.clear();
}

}  // namespace stridula::fuzzing
