#include "visualization_display.h"

#include <QObject>
#include <cassert>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "analytics/measurement_readout.h"
#include "audio/wave_access.h"
#include "coords/coords.h"
#include "drawing.h"
#include "files/object_files.h"
#include "files/profiles.h"
#include "instance_drawing.h"
#include "measurement_markers.h"
#include "predicate_drawing.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "view/analysis_parameters.h"
#include "view/channel_ops.h"
#include "view/instances.h"
#include "view/navigation.h"

namespace stridula::render {

VisualizationDisplay::VisualizationDisplay(AppState& st) : st_(st) {
  INITILU(ilu_, st_.geometry);
  shown_ = VIRTUALCUE(st_.geometry);
}

VisualizationDisplay::~VisualizationDisplay() {
  worker_.reset();  // joined before the receiver goes, so no call can reach a dead receiver
  receiver_.reset();
  busy_.reset();
}

void VisualizationDisplay::INITCUE() {
  CLOSECUE();
  st_.GCUE = std::make_unique<TCUE>();
  st_.GCUE->NAME = "New Visualization.vis";
  if (openChanged) openChanged(true);
}

bool VisualizationDisplay::FORCEMCUE(const std::string& audioRel) {
  INITCUE();
  TCH ch;
  if (!INITCH(st_, ch, audioRel)) {
    CLOSECUE();
    return false;
  }
  ch.T1 = 0;
  ch.DT = ch.WH.DCSIZE;
  ch.F1 = 0;
  ch.F2 = ch.DF = ch.WH.FMAX;
  st_.GCUE->CH = ch;
  SHOWCUE();
  return true;
}

bool VisualizationDisplay::openRecording(const std::string& audioRel) {
  INITCUE();
  TCH ch;
  if (!INITCH(st_, ch, audioRel)) {
    CLOSECUE();
    return false;
  }
  st_.GCUE->CH = ch;
  SHOWCUE();
  return st_.GCUE != nullptr;
}

bool VisualizationDisplay::OPENCUEDYNA(const std::string& name) {
  if (!FILEISCUE(name)) return false;
  INITCUE();
  if (!READCUE(st_, name, *st_.GCUE)) {
    CLOSECUE();
    return false;
  }
  st_.GCUE->NAME = name;
  SHOWCUE();
  return st_.GCUE != nullptr;
}

// One matrix to compute. The matrices start as GTFA/GTEA held when it was
// asked for, since FGENA leaves a matrix it does not compute (the levels
// without a level graph) as it was.
struct VisualizationDisplay::Job {
  std::uint64_t generation = 0;
  TCH ch;
  bool withLevels = false;
  std::string path;  // the recording, native path
  double gccal = 0;
  TSINGLEAA gtfa, gtea;
};

struct VisualizationDisplay::Result {
  std::uint64_t generation = 0;
  TSINGLEAA gtfa, gtea;
  std::string error;  // the recording could not be read: the message to show
};

// The worker thread and its handoff. Only the members guarded by m_ (job_,
// result_, wanted_, quit_) are shared with the GUI thread; the worker's
// SpectralContext and mapping of the recording are its own. At most one job waits: a newer one replaces it, so
// stale requests are skipped. A result is kept only when its generation is
// still the one the GUI thread waits for; FGENA offers no point to stop
// between columns, so a superseded computation runs to its end and is
// dropped there.
class VisualizationDisplay::Worker {
 public:
  // ready runs on the worker thread after a result has been stored.
  explicit Worker(std::function<void()> ready) : ready_(std::move(ready)), thread_([this] { run(); }) {}

  // Joins: a computation in flight is finished and dropped.
  ~Worker() {
    {
      std::lock_guard lock(m_);
      quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

  void post(Job job) {
    {
      std::lock_guard lock(m_);
      wanted_ = job.generation;
      result_.reset();
      job_ = std::move(job);
    }
    cv_.notify_all();
  }

  // Nothing is wanted any more: the waiting job and any result are dropped.
  void forget() {
    std::lock_guard lock(m_);
    wanted_ = 0;
    job_.reset();
    result_.reset();
  }

  // The result of that generation when it is there.
  std::optional<Result> take(std::uint64_t generation) {
    std::lock_guard lock(m_);
    if (!result_ || result_->generation != generation) return std::nullopt;
    return takeLocked();
  }

  // Blocks until the result of the generation last posted is there.
  Result wait(std::uint64_t generation) {
    std::unique_lock lock(m_);
    assert(wanted_ == generation);
    cv_.wait(lock, [&] { return result_ && result_->generation == generation; });
    return takeLocked();
  }

 private:
  Result takeLocked() {
    Result r = std::move(*result_);
    result_.reset();
    return r;
  }

  void run() {
    SpectralContext ctx;
    for (;;) {
      Job job;
      {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return quit_ || job_; });
        if (quit_) return;
        job = std::move(*job_);
        job_.reset();
      }
      Result r;
      r.generation = job.generation;
      try {
        const MappedFile audio = MappedFile::openRead(job.path);
        FGENA(job.ch, job.withLevels, SpectralSource{&audio, job.gccal}, job.gtfa, job.gtea, ctx);
        r.gtfa = std::move(job.gtfa);
        r.gtea = std::move(job.gtea);
      } catch (const std::exception& e) {
        r.error = e.what();
      }
      {
        std::lock_guard lock(m_);
        if (quit_) return;
        if (r.generation != wanted_) continue;
        result_ = std::move(r);
      }
      cv_.notify_all();
      ready_();
    }
  }

  const std::function<void()> ready_;
  std::mutex m_;
  std::condition_variable cv_;
  std::optional<Job> job_;
  std::optional<Result> result_;
  std::uint64_t wanted_ = 0;  // generation of the request in flight, 0 none
  bool quit_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

bool VisualizationDisplay::needsComputation(const TCH& ch) const {
  return st_.GNEWCUEG || !haveLast_ || st_.GTFA.empty() || !sameMatrix(last_, ch);
}

void VisualizationDisplay::SHOWCUE() {
  jumpedTo_.reset();
  if (!st_.GCUE || server) return;
  TCH& ch = st_.GCUE->CH;
  if (!CHECKWAVEFILE(st_, ch, ch.ROOT.str())) {
    EEE(st_.ui(), "wwf");
    CLOSECUE();
    return;
  }
  BusyCursor busy(st_.ui());
  AUTOCORRECT(ch, st_.geometry);
  if (parametersShown) parametersShown(ch);
  const int graph = graphSelector;
  const bool withLevels = graph > 0;
  if (asynchronous) {
    if (inFlight_ && !st_.GNEWCUEG && inFlight_->withLevels == withLevels && sameMatrix(inFlight_->computed, ch)) {
      // the matrix on its way serves these parameters too
      inFlight_->shown = ch;
      inFlight_->graph = graph;
    } else if (needsComputation(ch)) {
      requestMatrix(ch, withLevels);
    } else {
      dropInFlight();
      showMatrix(ch, graph);
    }
    return;
  }
  ilu_.GTYPE = graph;
  if (needsComputation(ch)) {
    const std::string path = joinPath(st_.GPR.WAVEDIR.str(), ch.ROOT.str());
    try {
      if (!mapped_ || mappedPath_ != path) {
        mapped_ = std::make_unique<MappedFile>(MappedFile::openRead(path));
        mappedPath_ = path;
      }
    } catch (const std::exception& e) {
      st_.ui().error(e.what());
      CLOSECUE();
      return;
    }
    SpectralSource src{mapped_.get(), st_.GCCAL};
    FGENA(ch, withLevels, src, st_.GTFA, st_.GTEA, ctx_);
    ++computations_;
    last_ = ch;
    haveLast_ = true;
  }
  showMatrix(ch, graph);
}

void VisualizationDisplay::requestMatrix(const TCH& ch, bool withLevels) {
  if (!worker_) {
    receiver_ = std::make_unique<QObject>();
    QObject* receiver = receiver_.get();
    worker_ = std::make_unique<Worker>([this, receiver] {
      QMetaObject::invokeMethod(
          receiver, [this] { takeResult(); }, Qt::QueuedConnection);
    });
  }
  Job job;
  job.generation = ++generation_;
  job.ch = ch;
  job.withLevels = withLevels;
  job.path = joinPath(st_.GPR.WAVEDIR.str(), ch.ROOT.str());
  job.gccal = st_.GCCAL;
  job.gtfa = st_.GTFA;
  job.gtea = st_.GTEA;
  worker_->post(std::move(job));
  inFlight_ = InFlight{generation_, ch, withLevels, ch, graphSelector};
  if (!busy_) busy_.emplace(st_.ui());
}

void VisualizationDisplay::dropInFlight() {
  if (!inFlight_) return;
  worker_->forget();
  inFlight_.reset();
  busy_.reset();
}

void VisualizationDisplay::takeResult() {
  if (!inFlight_) return;
  if (auto r = worker_->take(inFlight_->generation)) takeOver(*r);
}

void VisualizationDisplay::waitForPicture() {
  if (!inFlight_) return;
  Result r = worker_->wait(inFlight_->generation);
  takeOver(r);
}

void VisualizationDisplay::takeOver(Result& r) {
  const InFlight f = std::move(*inFlight_);
  inFlight_.reset();
  busy_.reset();
  if (!r.error.empty()) {
    st_.ui().error(r.error);
    CLOSECUE();
    return;
  }
  st_.GTFA = std::move(r.gtfa);
  st_.GTEA = std::move(r.gtea);
  ++computations_;
  last_ = f.computed;
  haveLast_ = true;
  showMatrix(f.shown, f.graph);
}

void VisualizationDisplay::showMatrix(const TCH& ch, int graph) {
  ilu_.GTYPE = graph;
  RESETSELECTION(ilu_, st_.geometry);
  CLEARGBMP(ilu_.GBMP);
  ilu_.MBMP = SINGLEAA2BMP(st_.GTFA, ch);
  if (graph == 0 && distances_.size() == ilu_.GBMP.size())
    ilu_.GBMP = distances_;
  else if (graph == 1)
    TEA2GBMP(st_.GTEA, 0, 1, 2, CH2DU(ch), st_.geometry.GGH, ilu_.GBMP);
  else if (graph == 2)
    TEA2OBMP(st_.GTEA, ch, st_.geometry.GGH, ilu_.GBMP);
  ilu_.VPALETTE = GENPALETTE(ch.ECP);
  shown_ = ch;
  ILUALL2IBMP(ilu_, ch, st_.geometry, options());
  measurement_.reset();
  if (!st_.GTFA.empty()) measurement_ = measureView(st_, ch, st_.GTFA, st_.GCUE ? st_.GCUE->NAME : std::string());
  drawOverlays(ch);
  PLOTNIMGS(ilu_, ch, st_.geometry);
  if (measurementShown && measurement_) measurementShown(SHOWMES(*measurement_, ch));
  if (pictureChanged) pictureChanged();
}

bool VisualizationDisplay::setGeometry(const Geometry& g) {
  if (g == st_.geometry) return false;
  st_.geometry = g;
  INITILU(ilu_, g);
  if (!st_.GCUE || server) {
    showEmpty();
    return true;
  }
  if (haveLast_ && !st_.GTFA.empty()) showMatrix(shown_, ilu_.GTYPE);
  SHOWCUE();
  return true;
}

void VisualizationDisplay::drawOverlays(const TCH& ch) {
  const MarkerSwitches markers = markerSwitchesFrom(st_.options());
  const bool withMarkers = measurement_ && markers.shown;
  if (st_.TISR.empty() && st_.PISR.empty() && !jumpedTo_ && !withMarkers) return;
  if (!st_.PISR.empty())
    DRAWPISR(st_, st_.PISR, ilu_.IBMP, ch, st_.geometry,
             predicateSwitchesFrom(st_.options(), highlightHits, projectHits));
  const InstanceSwitches sw = instanceSwitchesFrom(st_.options(), highlightHits, projectHits);
  TerminalCache terminals = TerminalCache::fromFiles(st_);
  terminals.add(st_.TISA);
  if (!st_.TISR.empty()) DRAWTISR(st_.TISR, ilu_.IBMP, ch, st_.geometry, sw, terminals, st_.ui());
  if (jumpedTo_) {
    TerminalInstanceStyle style;
    style.highlight = sw.highlight;
    style.matrix = sw.matrix;
    style.reticule = sw.reticule;
    style.c1 = qRgb(0, 255, 0);
    style.c2 = style.c3 = qRgb(0, 0, 0);
    style.reticuleColour = sw.reticuleColour;
    style.lists = sw.lists;
    DRAWTINSTANCE(*jumpedTo_, terminals.get(jumpedTo_->TRMNAME), ilu_.IBMP, ch, st_.geometry, style, st_.ui());
  }
  if (withMarkers) DRAWMES(*measurement_, ilu_.IBMP, ch, st_.geometry, markers);
  render::ILUIBMP2SCREEN(ilu_, ch, st_.geometry, options());
}

void VisualizationDisplay::setDistanceGraph(const QImage& graph) {
  distances_ = graph;
  if (st_.GCUE && haveLast_ && ilu_.GTYPE == 0 && !computing()) showMatrix(shown_, 0);
}

bool VisualizationDisplay::GOTOTI(const TTINST& ti) {
  INITCUE();
  TCH ch;
  if (!INITCH(st_, ch, ti.WAVE)) {
    CLOSECUE();
    return false;
  }
  if (FILEEXISTS(st_.GPR.SETDIR.str() + "Init.visp")) {
    TCH profile;
    if (READCUEP(st_, "Init.visp", profile) == ProfileRead::Read) CUEP2CH(profile, ch, false, st_.geometry, st_.ui());
  }
  viewForTerminalInstance(ch, ti);
  st_.GCUE->CH = ch;
  SHOWCUE();
  jumpedTo_ = ti;  // SHOWCUE forgets an earlier jump; this one is drawn with the picture
  if (!asynchronous || !computing()) ILUALL2SCREEN();
  return st_.GCUE != nullptr;
}

bool VisualizationDisplay::GOTOPI(const TPINST& pi) {
  INITCUE();
  TCH ch;
  if (!INITCH(st_, ch, pi.WAVE)) {
    CLOSECUE();
    return false;
  }
  viewForPredicateInstance(ch, pi);
  st_.GCUE->CH = ch;
  SHOWCUE();
  return st_.GCUE != nullptr;
}

void VisualizationDisplay::CLOSECUE() {
  dropInFlight();
  const bool wasOpen = st_.GCUE != nullptr;
  st_.GCUE.reset();
  distances_ = QImage();
  st_.TISR.clear();
  st_.PISR.clear();
  CLEARILU(ilu_, st_.geometry);
  st_.GTFA.clear();
  st_.GTEA.clear();
  haveLast_ = false;
  measurement_.reset();
  mapped_.reset();
  mappedPath_.clear();
  if (wasOpen && openChanged) openChanged(false);
  if (measurementShown) measurementShown({});
  showEmpty();
}

void VisualizationDisplay::showEmpty() {
  shown_ = VIRTUALCUE(st_.geometry);
  ilu_.VPALETTE = GENPALETTE(shown_.ECP);
  ILUALL2IBMP(ilu_, shown_, st_.geometry, options());
  if (pictureChanged) pictureChanged();
}

void VisualizationDisplay::ILUALL2SCREEN() {
  ILUALL2IBMP(ilu_, shown_, st_.geometry, options());
  if (st_.GCUE) drawOverlays(shown_);
  if (pictureChanged) pictureChanged();
}

void VisualizationDisplay::ILUIBMP2SCREEN() {
  render::ILUIBMP2SCREEN(ilu_, shown_, st_.geometry, options());
  if (pictureChanged) pictureChanged();
}

}  // namespace stridula::render
