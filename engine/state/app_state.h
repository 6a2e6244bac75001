#pragma once
// The process-wide application state: the open project, the objects open in
// the editors and what the views draw of them, the running commands' stop
// tokens, the picture geometry, the memory budget and the calibration
// constant. One object, created at start-up and handed to the engine; it is
// read and written on the thread that drives commands, except the running
// jobs and the playback and monitoring switches, which a Stop from another
// thread (the progress window, a signal handler) may reach.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "coords/geometry.h"
#include "core/records.h"
#include "state/job.h"
#include "state/options.h"
#include "ui/ui.h"

namespace stridula {

inline constexpr double kDefaultCalibration = 0.00005;

// Calls into parts of the system that may not exist in every program (the
// desktop app's trees and editors, later subsystems). Each does nothing until
// someone sets it; all run on the thread that drives commands.
struct Hooks {
  std::function<void(int kind)> refreshTree;  // 0 visualizations, 1 terminals, 2 predicates, 3 annotations
  std::function<void()> refreshAllTrees;
  std::function<void()> closeEditors;                     // close the visualization, terminal and predicate
  std::function<void()> applyCalibration;                 // recompute GCCAL from GCF1/GCF2
  std::function<void(const std::string&)> projectOpened;  // project file path
  std::function<void()> projectClosed;
  // The selection on the open visualization; unset: the whole view. Called
  // from the thread that runs a command.
  std::function<ViewSelection()> visualizationSelection;
  // Monitoring with "Show Visual Feedback": an analysed recording (audio-
  // relative) and whether it had hits; "" when the run ends. Called from the
  // thread of the run.
  std::function<void(const std::string& wave, bool hits)> monitoredRecording;
};

class AppState {
 public:
  explicit AppState(UI& ui);
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // The UI commands report through; a batch run puts its log here for its
  // duration (from the thread that runs it, while others may read it).
  UI& ui() { return *ui_.load(std::memory_order_acquire); }
  void setUI(UI& ui) { ui_.store(&ui, std::memory_order_release); }
  Options& options() { return options_; }
  const Options& options() const { return options_; }
  // Takes the values that follow the options (GXDB from "EXDB") after the
  // options were set (a settings file read, the command line's options).
  void optionsChanged();

  // Sets GAPPPATH (with trailing separator) and GSETDIR from it.
  void setAppPath(const std::string& folder);

  // --- the named globals ---
  std::string GAPPPATH;     // folder of the executable, trailing "/"
  std::string GSETDIR;      // GAPPPATH + "Settings/": default settings folder
  std::string GAPPSETPATH;  // per-user settings file

  TPROJECT GPR;
  std::unique_ptr<TCUE> GCUE;
  std::unique_ptr<TMODEL> GTMA;
  std::unique_ptr<TPREDICATE> GPMA;
  // The open terminal and predicate differ from their files (edited, or new
  // and never saved): closing or replacing them asks first. Set by the edits,
  // cleared when they are saved, opened or closed.
  bool terminalModified = false;
  bool predicateModified = false;

  // The matrices of the visualization on view (spectral matrix and signal
  // levels); scans work on matrices of their own.
  TSINGLEAA GTFA;
  TSINGLEAA GTEA;

  // Results of the last scan: terminal hits in the order found, the terminals
  // of the scan in their groups, and predicate hits.
  TISQ TISR;
  TTILA TISA;
  TPISET PISR;

  // The stop tokens of the commands running now (see JobContext).
  RunningJobs runningJobs;
  // Switches of playback and monitoring, which the user turns off themselves
  // (the play and monitoring buttons); a Stop of the running commands leaves them.
  std::atomic<bool> GPLY{false};
  std::atomic<bool> GMON{false};

  // The folder the last command wrote its results into (the analyses; absolute,
  // native), for the application's offer to open it; empty when none.
  std::string lastOutputFolder;

  bool GUPDATE = false;  // object trees need a refresh
  bool GNEWCUEG = false;

  std::int64_t GMAXMLOAD = 0;  // memory budget, bytes
  Geometry geometry;           // GX, GY, ...
  std::int32_t GMONICON = 0;
  std::int32_t GXDB = 3;
  double GCCAL = kDefaultCalibration;
  std::string GCF1, GCF2;  // calibration files, audio-relative
  bool calibrationEnabled = false;

  // Manual-annotation keys of the open project: (key, terminal name) in order.
  std::vector<std::pair<std::string, std::string>> manualAnnotationKeys;
  // The keys as "Manual Annotations Names.tab" holds them (after reading or
  // writing it): closing the project rewrites the file only when they differ.
  std::vector<std::pair<std::string, std::string>> manualAnnotationKeysStored;

  Hooks hooks;

  // Workers for batch work over many files; 0 means one per core.
  unsigned jobs = 0;

  // Stop: requests a stop of every running command (after the caller has
  // confirmed with "abrt"); any thread.
  void stopAll() { runningJobs.stopAll(); }

  // Recomputes the geometry for a screen (start-up).
  void setScreen(int width, int height, int ppiX, int ppiY);

 private:
  std::atomic<UI*> ui_;
  Options options_;
};

}  // namespace stridula
