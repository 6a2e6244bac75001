/*
 * Synthesizes the benchmark's call-train recording and the matching group of ten terminals.
 * writeCallTrain writes raw 16-bit samples behind the header. callTrainTerminals reads that file
 * back, computes a two-second spectral matrix around the first call of each kind, and sets each
 * terminal's model rectangle over the call before SINGLEAA2TERMINAL is given the matrix.
 */
#include "call_train.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "audio/wave_access.h"
#include "spectral/matrix.h"
#include "terminals/terminal_model.h"
#include "util/numformat.h"
#include "view/analysis_parameters.h"

namespace stridula::testing {

void writeCallTrain(const std::string& path, double seconds) {
  const std::int64_t frames = static_cast<std::int64_t>(seconds * kTrainSps);
  const TWH wh = canonicalWaveHeader(1, kTrainSps, 1, 16, frames);
  INITWAVEFILE(path, wh);
  MappedFile out = MappedFile::openWrite(path);
  // Samples are stored directly as int16, one per mono frame.
  auto* p = reinterpret_cast<std::int16_t*>(out.writableData() + wh.OFFSET);
  std::uint32_t lcg = 3;
  for (std::int64_t i = 0; i < frames; ++i) {
    lcg = lcg * 1664525u + 1013904223u;
    double v = (static_cast<double>(lcg >> 16) - 32768.0) / 100.0;
    const double t = static_cast<double>(i) / kTrainSps;
    const double u = std::fmod(t, 1.5);
    // The kind cycles every 15 s: t = 4.55 s is u = 0.05 s into kind 3, a call of 80 ms at 4100
    // Hz.
    const int kind = static_cast<int>(t / 1.5) % 10;
    const double len = 0.05 + 0.01 * kind, f = 2000 + 700 * kind;
    if (u < len) v += 8000 * std::sin(2 * std::numbers::pi * f * u) * std::sin(std::numbers::pi * u / len);
    p[i] = static_cast<std::int16_t>(std::lround(v));
  }
}

TTIL callTrainTerminals(const std::string& dir, const std::string& wave, const Geometry& g) {
  const TWH wh = canonicalWaveHeader(1, kTrainSps, 1, 16, 60 * kTrainSps);
  MappedFile audio = MappedFile::openRead(dir + wave);
  TTIL group;
  for (int kind = 0; kind < 10; ++kind) {
    const double start = 1.5 * kind, len = 0.05 + 0.01 * kind, f = 2000 + 700 * kind;
    TCH ch;
    ch.WH = wh;
    ch.ROOT = wave;
    // Centres the 2 s view on the call; for kind 0 this is −0.975 s, so it is clamped to frame 0.
    ch.T1 = static_cast<std::int64_t>((start + len / 2 - 1.0) * kTrainSps);
    ch.T1 = std::max<std::int64_t>(ch.T1, 0);
    ch.DT = 2 * kTrainSps;
    ch.SCRX = g.GX;
    ch.SCRY = g.GY;
    ch.SDT = static_cast<double>(ch.DT) / g.GX;
    ch.WW = static_cast<std::int32_t>(roundEven(ch.SDT));
    ch.F2 = ch.DF = wh.FMAX;
    setInitialAnalysis(ch);
    ch.HFB = ch.DB = ch.BMAX;
    ch.CCH = 1;
    TSINGLEAA m, levels;
    SpectralContext ctx;
    FGENA(ch, false, SpectralSource{&audio, 0.00005}, m, levels, ctx);
    auto t = std::make_shared<TTERMINAL>();
    t->NAME = "call" + std::to_string(kind) + ".trm";
    t->CH = ch;
    INITMH(t->MH, ch, g);
    TMH& h = t->MH;
    // With GX 1920 (SDT 50), kind 3's view starts at frame 169920 and its call covers frames
    // 216000 to 219840, giving ML 918 and MR 1001.
    h.ML = static_cast<std::int32_t>((start * kTrainSps - ch.T1) / ch.SDT) - 3;
    h.MR = static_cast<std::int32_t>(((start + len) * kTrainSps - ch.T1) / ch.SDT) + 3;
    // The bins span 1500 Hz either side of f: kind 3 gives MB 27 and MT 59.
    h.MB = static_cast<std::int32_t>((f - 1500) * 256 / 24000);
    h.MT = static_cast<std::int32_t>((f + 1500) * 256 / 24000);
    h.MW = h.MR - h.ML - 1;
    h.MH = h.MT - h.MB - 1;
    h.SL = h.ML - 10, h.SR = h.MR + 10, h.SW = h.SR - h.SL - 1;
    h.THP = 38;  // the call's cells and the quiet cells around them: a few thousand points
    h.THN = 36;
    h.XRADIUS = 4;
    h.YRADIUS = 8;
    // Called last, once every header field is set.
    SINGLEAA2TERMINAL(m, *t);
    group.push_back(t);
  }
  return group;
}

}  // namespace stridula::testing
