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

// Sum of the file sizes of audio-relative paths (missing files: "nf" through
// ui, 0).
std::int64_t WAVESSIZE(const AppState& st, UI& ui, const std::vector<std::string>& files);

class ProgressReporter {
 public:
  // Reports through ui; file sizes are taken below the state's audio folder.
  ProgressReporter(AppState& state, UI& ui) : state_(state), ui_(ui) {}

  // Starts a run over audio-relative files: counts them and sums their sizes.
  void INITSP(const std::vector<std::string>& files, const std::string& caption);
  // Starts a run over objects that are not recordings (visualizations,
  // terminals, tables): counted, each an equal share of the bar; itemDone
  // ends each.
  void INITSPITEMS(const std::vector<std::string>& items, const std::string& caption);
  void itemDone(const std::string& item);
  // One file of fileBytes bytes is done: adds it to the processed figures and
  // shows them. (UPDATESP in audio/ reads the bytes from the file's header.)
  void fileDone(const std::string& file, std::int64_t fileBytes);
  // Shows the figures and lets pending events run.
  void SHOWFEEDBACK();
  // The run finished with n items found.
  void SHOWSCANRESULTS(std::int64_t n);
  // Shows a file as the current one without counting it.
  void SHOWCFILE(const std::string& file);

  // While a Range lives, the runs started inside it (INITSP ... fileDone)
  // fill the part [from, to] of the enclosing range's bar, in percent of
  // that range; ranges nest. Within a range the shown percentage never goes
  // back, whatever the runs inside it do; a run started outside every range
  // starts the bar afresh.
  class Range {
   public:
    ~Range();
    Range(const Range&) = delete;
    Range& operator=(const Range&) = delete;

   private:
    friend class ProgressReporter;
    explicit Range(ProgressReporter& owner) : owner_(owner) {}
    ProgressReporter& owner_;
  };
  [[nodiscard]] Range range(double from, double to);

  const ProgressFigures& figures() const { return figures_; }

 private:
  struct Span {
    double base = 0, width = 100;  // percent of the whole bar
  };
  void setInner(double percent);
  void refreshTexts();
  AppState& state_;
  UI& ui_;
  ProgressFigures figures_;
  std::vector<Span> ranges_;
  double inner_ = 0;  // percent of the current run
};

}  // namespace stridula
