#pragma once
// The current visualization of the main window from opening to closing and
// its display pipeline (SHOWCUE): check the audio file, correct the
// parameters, recompute the matrix only when a parameter that shapes it
// changed, render, draw the graph, compose the layers and the navigation
// strips. Widget-free: the window is told through the callbacks below, which
// run on the calling thread (the GUI thread).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "spectral/matrix.h"
#include "state/app_state.h"
#include "view_layers.h"

namespace stridula {
class MappedFile;
}

namespace stridula::render {

class VisualizationDisplay {
 public:
  explicit VisualizationDisplay(AppState& st);
  ~VisualizationDisplay();

  LayerSet& layers() { return ilu_; }
  const LayerSet& layers() const { return ilu_; }
  // The parameters the picture is composed with: GCUE's, or the placeholder.
  const TCH& shownParameters() const { return shown_; }
  ViewOptions options() const { return viewOptionsFrom(st_.options()); }

  // Started with "Server": SHOWCUE never draws.
  bool server = false;
  // The main window's graph selector: 0 distances, 1 signal levels, 2 oscillogram.
  int graphSelector = 1;

  std::function<void(const TCH&)> parametersShown;                        // inspector fills its controls
  std::function<void(bool open)> openChanged;                             // a visualization opened / closed
  std::function<void(const std::vector<std::string>&)> measurementShown;  // memo lines
  std::function<void()> pictureChanged;                                   // repaint the image and strips

  // INITCUE: closes the current one, opens "New Visualization.vis".
  void INITCUE();
  // FORCEMCUE: a new visualization of the whole file and band; false (and
  // closed) when the header cannot be read.
  bool FORCEMCUE(const std::string& audioRel);
  // Opens an audio file at its initial view (INITCH: two seconds or the whole file).
  bool openRecording(const std::string& audioRel);
  // OPENCUEDYNA: opens a visualization file (relative to CUEDIR) and shows it.
  bool OPENCUEDYNA(const std::string& name);
  void SHOWCUE();
  void CLOSECUE();
  // Composes the empty picture with the placeholder parameters (VIRTUALCUE).
  void showEmpty();
  // Recomposes from the current bitmaps (selection, options) without recomputing.
  void ILUALL2SCREEN();
  // Puts the composed bitmap back on screen with the scales and selection.
  void ILUIBMP2SCREEN();

  // Number of matrix computations so far (FGENA calls).
  int computations() const { return computations_; }

 private:
  bool needsComputation(const TCH& ch) const;
  std::vector<std::string> measurementLines(const TCH& ch) const;

  AppState& st_;
  LayerSet ilu_;
  TCH shown_;
  TCH last_;
  bool haveLast_ = false;
  int computations_ = 0;
  SpectralContext ctx_;
  std::string mappedPath_;
  std::unique_ptr<MappedFile> mapped_;
};

}  // namespace stridula::render
