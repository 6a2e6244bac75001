#pragma once
// The current visualization of the main window from opening to closing and
// its display pipeline (SHOWCUE): check the audio file, correct the
// parameters, recompute the matrix only when a parameter that shapes it
// changed, render, draw the graph, compose the layers and the navigation
// strips. Widget-free: the window is told through the callbacks below, which
// run on the thread that created the display (the GUI thread).
//
// Threads. By default SHOWCUE computes the matrix on the calling thread. With
// `asynchronous` set, the matrix is computed on a worker thread the display
// owns: SHOWCUE returns at once, the previous picture stays on screen, and the
// new one is put there from the GUI thread's event loop once its matrix is
// ready. A newer request supersedes an older one, whose matrix is then never
// shown. The worker has its own mapping of the recording and its own
// SpectralContext; AppState (GCUE, GTFA, GTEA) is only touched on the GUI
// thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "spectral/matrix.h"
#include "state/app_state.h"
#include "ui/ui.h"
#include "view_layers.h"

class QObject;

namespace stridula {
class MappedFile;
}

namespace stridula::render {

class VisualizationDisplay {
 public:
  explicit VisualizationDisplay(AppState& st);
  // Waits for a matrix being computed (it is not shown).
  ~VisualizationDisplay();
  VisualizationDisplay(const VisualizationDisplay&) = delete;
  VisualizationDisplay& operator=(const VisualizationDisplay&) = delete;

  LayerSet& layers() { return ilu_; }
  const LayerSet& layers() const { return ilu_; }
  // The parameters the picture is composed with: GCUE's, or the placeholder.
  // While a matrix is being computed, those of the picture still on screen.
  const TCH& shownParameters() const { return shown_; }
  ViewOptions options() const { return viewOptionsFrom(st_.options()); }

  // Started with "Server": SHOWCUE never draws.
  bool server = false;
  // The main window's graph selector: 0 distances, 1 signal levels, 2 oscillogram.
  int graphSelector = 1;
  // The page's "Highlight" (CBCueHL) and "Projection" (CBCueMat) boxes: how
  // the hits of the last scans (TISR, and the predicate instances of PISR)
  // are drawn over the view.
  bool highlightHits = false;
  bool projectHits = true;
  // Matrices are computed on the display's worker thread (see above). Set it
  // before the first SHOWCUE; the display must then live on a thread with an
  // event loop.
  bool asynchronous = false;

  std::function<void(const TCH&)> parametersShown;                        // inspector fills its controls
  std::function<void(bool open)> openChanged;                             // a visualization opened / closed
  std::function<void(const std::vector<std::string>&)> measurementShown;  // memo lines
  std::function<void()> pictureChanged;                                   // repaint the image and strips

  // The distance graph of the last scan of the view with one model (DRAWSA):
  // shown in the graph strip while "Distances" is chosen; a null image
  // forgets it (also closing the view does).
  void setDistanceGraph(const QImage& graph);

  // GOTOTI: opens the instance's recording (with the settings folder's
  // "Init.visp" when there is one) centred on it, and draws it over the view
  // once the picture is there. False when the recording cannot be opened.
  bool GOTOTI(const TTINST& ti);

  // GOTOPI: opens the instance's recording from a quarter of its length
  // before it to a half after it, in the first black-and-white palette.
  bool GOTOPI(const TPINST& pi);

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
  // Drops a matrix being computed, then closes.
  void CLOSECUE();
  // Composes the empty picture with the placeholder parameters (VIRTUALCUE).
  void showEmpty();
  // Recomposes from the current bitmaps (selection, options) without recomputing.
  void ILUALL2SCREEN();
  // Puts the composed bitmap back on screen with the scales and selection.
  void ILUIBMP2SCREEN();

  // The picture area changed size: views take the geometry g from now on.
  // The layers are sized for it and the picture is recomposed at once from
  // the matrix at hand (stretched), then the matrix is computed again for
  // the new columns (SHOWCUE). False, and nothing done, when g is the
  // geometry in use. Only while no command runs: commands read the geometry.
  bool setGeometry(const Geometry& g);

  // True while the matrix of the last SHOWCUE is being computed.
  bool computing() const { return inFlight_.has_value(); }
  // Blocks until the matrix of the last SHOWCUE is ready and shows it at
  // once, without waiting for the event loop. Nothing when none is computing.
  void waitForPicture();

  // The measurement of the whole view shown last (step 8 of SHOWCUE): what
  // the memo lists and the markers show. None while no view is shown.
  const std::optional<TMES>& measurement() const { return measurement_; }

  // Number of matrices computed and taken over into GTFA so far (FGENA calls
  // whose matrix was superseded before it arrived are not counted).
  int computations() const { return computations_; }

 private:
  class Worker;
  struct Job;
  struct Result;
  // The matrix a SHOWCUE waits for: the parameters it is computed with and
  // the parameters and graph of the latest SHOWCUE it serves.
  struct InFlight {
    std::uint64_t generation = 0;
    TCH computed;
    bool withLevels = false;
    TCH shown;
    int graph = 1;
  };

  bool needsComputation(const TCH& ch) const;
  // Hands the computation of ch's matrix to the worker.
  void requestMatrix(const TCH& ch, bool withLevels);
  // Forgets the matrix being computed: it will not be shown.
  void dropInFlight();
  // Takes a finished matrix from the worker and shows it if it is still wanted.
  void takeResult();
  void takeOver(Result& r);
  // Steps 4 and 6 to 9 of the pipeline with the matrix in GTFA/GTEA.
  void showMatrix(const TCH& ch, int graph);
  // Over the composed picture: DRAWTISR, the instance of a jump and the
  // markers of the measurement (DRAWMES).
  void drawOverlays(const TCH& ch);

  AppState& st_;
  LayerSet ilu_;
  TCH shown_;
  TCH last_;
  bool haveLast_ = false;
  std::optional<TTINST> jumpedTo_;  // drawn over the view after GOTOTI
  std::optional<TMES> measurement_;
  QImage distances_;
  int computations_ = 0;
  SpectralContext ctx_;
  std::string mappedPath_;
  std::unique_ptr<MappedFile> mapped_;

  // Asynchronous computation, GUI thread side. The worker is started on the
  // first request; the receiver carries its "result ready" calls into the GUI
  // thread and is destroyed after the worker has been joined.
  std::uint64_t generation_ = 0;
  std::optional<InFlight> inFlight_;
  std::optional<BusyCursor> busy_;
  std::unique_ptr<QObject> receiver_;
  std::unique_ptr<Worker> worker_;
};

}  // namespace stridula::render
