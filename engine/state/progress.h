#pragma once
// The progress reporter every batch command reports through. Figures are
// computed here and shown through the UI (UI::showProgress); the order of use
// is INITSP, then per file SHOWCFILE ... UPDATESP (fileDone), SHOWFEEDBACK, and at the end
// SHOWSCANRESULTS.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace stridula {

class AppState;

// Sum of the file sizes of audio-relative paths (missing files: "nf", 0).
std::int64_t WAVESSIZE(AppState& st, const std::vector<std::string>& files);

class ProgressReporter {
 public:
  explicit ProgressReporter(AppState& state) : state_(state) {}

  // Starts a run over audio-relative files: counts them and sums their sizes.
  void INITSP(const std::vector<std::string>& files, const std::string& caption);
  // One file of fileBytes bytes is done: adds it to the processed figures and
  // shows them. (UPDATESP in audio/ reads the bytes from the file's header.)
  void fileDone(const std::string& file, std::int64_t fileBytes);
  // Shows the figures and lets pending events run.
  void SHOWFEEDBACK();
  // The run finished with n items found.
  void SHOWSCANRESULTS(std::int64_t n);
  // Shows a file as the current one without counting it.
  void SHOWCFILE(const std::string& file);

  const ProgressFigures& figures() const { return figures_; }

 private:
  void refreshTexts();
  AppState& state_;
  ProgressFigures figures_;
};

}  // namespace stridula
