#pragma once
// The progress reporter every batch command reports through. Figures are
// computed here and shown through the UI (UI::showProgress); the order of use
// is INITSP, then per file SHOWCFILE ... UPDATESP, SHOWFEEDBACK, and at the end
// SHOWSCANRESULTS.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace stridula {

class AppState;

class ProgressReporter {
 public:
  explicit ProgressReporter(AppState& state) : state_(state) {}

  // Starts a run over audio-relative files: counts them and sums their sizes.
  void INITSP(const std::vector<std::string>& files, const std::string& caption);
  // One file is done: reads its header ("fre" and no change when that fails)
  // and adds it to the processed figures.
  void UPDATESP(const std::string& file);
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
