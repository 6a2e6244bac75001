#include "visualization_display.h"

#include "audio/wave_access.h"
#include "coords/coords.h"
#include "drawing.h"
#include "files/object_files.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "view/analysis_parameters.h"
#include "view/channel_ops.h"
#include "view/navigation.h"

namespace stridula::render {

VisualizationDisplay::VisualizationDisplay(AppState& st) : st_(st) {
  INITILU(ilu_, st_.geometry);
  shown_ = VIRTUALCUE(st_.geometry);
}

VisualizationDisplay::~VisualizationDisplay() = default;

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

bool VisualizationDisplay::needsComputation(const TCH& ch) const {
  if (st_.GNEWCUEG || !haveLast_ || st_.GTFA.empty()) return true;
  return !sameMatrix(last_, ch);
}

void VisualizationDisplay::SHOWCUE() {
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
  ilu_.GTYPE = graphSelector;
  const bool withLevels = graphSelector > 0;
  RESETSELECTION(ilu_, st_.geometry);
  CLEARGBMP(ilu_.GBMP);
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
  ilu_.MBMP = SINGLEAA2BMP(st_.GTFA, ch);
  if (graphSelector == 1)
    TEA2GBMP(st_.GTEA, 0, 1, 2, CH2DU(ch), st_.geometry.GGH, ilu_.GBMP);
  else if (graphSelector == 2)
    TEA2OBMP(st_.GTEA, ch, st_.geometry.GGH, ilu_.GBMP);
  ilu_.VPALETTE = GENPALETTE(ch.ECP);
  shown_ = ch;
  ILUALL2IBMP(ilu_, ch, st_.geometry, options());
  PLOTNIMGS(ilu_, ch, st_.geometry);
  if (measurementShown && !st_.GTFA.empty()) measurementShown(measurementLines(ch));
  if (pictureChanged) pictureChanged();
}

void VisualizationDisplay::CLOSECUE() {
  const bool wasOpen = st_.GCUE != nullptr;
  st_.GCUE.reset();
  st_.TISR.clear();
  st_.PISR.clear();
  CLEARILU(ilu_, st_.geometry);
  st_.GTFA.clear();
  st_.GTEA.clear();
  haveLast_ = false;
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
  if (pictureChanged) pictureChanged();
}

void VisualizationDisplay::ILUIBMP2SCREEN() {
  render::ILUIBMP2SCREEN(ilu_, shown_, st_.geometry, options());
  if (pictureChanged) pictureChanged();
}

std::vector<std::string> VisualizationDisplay::measurementLines(const TCH& ch) const {
  const auto& wh = ch.WH;
  const bool freq = ch.MODE.str() != "TEA";
  const double lengthMs = T2MS(ch.DT, wh.SPS);
  std::string encoding = wh.FORMATCODE == 3 && wh.BPS == 32 ? "32 Bit IEEE Float"
                         : wh.BPS == 16                     ? "16 Bit PCM"
                         : wh.BPS == 24                     ? "24 Bit PCM"
                                                            : "32 bit PCM";
  std::vector<std::string> l;
  l.push_back("Item: " + (st_.GCUE ? st_.GCUE->NAME : std::string()));
  l.push_back("Audio file: " + ch.ROOT.str());
  l.push_back("Length (s): " + FORMATR2(T2S(wh.DCSIZE, wh.SPS)));
  l.push_back("Sample-rate: " + std::to_string(wh.SPS));
  l.push_back(encoding);
  l.push_back("");
  l.push_back("Center (ms): " + FORMATR2(T2MSD(static_cast<double>(ch.T1) + ch.DT / 2.0, wh.SPS)));
  if (freq) l.push_back("Center (Hz): " + FORMATR2((ch.F1 + ch.F2) / 2));
  l.push_back("");
  l.push_back("Length (ms): " + FORMATR2(lengthMs));
  l.push_back("Length (s): " + FORMATR2(lengthMs / 1000));
  l.push_back("Length (min): " + FORMATR2(lengthMs / 60000));
  l.push_back("Length (h): " + FORMATR2(lengthMs / 3600000));
  if (freq) l.push_back("Bandw. (Hz): " + FORMATR2(ch.DF));
  return l;
}

}  // namespace stridula::render
