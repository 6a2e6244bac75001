/*
 * Builds the shared fixtures of the matching and scanning tests: writeCalls plants chirps in
 * seeded noise, viewOf fills a view header, and cut lifts a terminal's points out of a spectral
 * matrix. callTerminalAndView ties them together by reading the written file, computing a
 * one-second matrix with FGENA and cutting around the first call. callTerminal and callModel
 * return that terminal with or without the matrix. writeCallTerminal and pairPredicate store a
 * terminal or a two-constituent predicate through the given AppState.
 */
#include "call_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "files/object_files.h"
#include "predicates/predicate_structure.h"
#include "spectral/matrix.h"
#include "terminals/scanning.h"
#include "util/numformat.h"
#include "view/analysis_parameters.h"

namespace stridula::testing {

std::string writeCalls(const TempDir& tmp, const std::string& rel, std::uint32_t seed,
                       const std::vector<double>& calls) {
  const std::int64_t frames = 10 * kSps;
  const TWH wh = canonicalWaveHeader(1, kSps, 1, 16, frames);
  const std::string path = tmp.dir() + rel;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  EXPECT_TRUE(INITWAVEFILE(path, wh));
  MappedFile out = MappedFile::openWrite(path);
  std::uint8_t* cursor = out.writableData() + wh.OFFSET;
  const FrameStep step = SETMP(wh);
  std::uint32_t lcg = seed;
  for (std::int64_t i = 0; i < frames; ++i) {
    // Linear congruential step: the same seed yields the same noise, so every run writes identical
    // bytes.
    lcg = lcg * 1664525u + 1013904223u;
    // The top 16 bits, centred on zero and divided by 100, give noise within about ±328.
    double v = (static_cast<double>(lcg >> 16) - 32768.0) / 100.0;
    const double t = static_cast<double>(i) / kSps;
    for (double c : calls) {
      const double u = t - c;
      // Each call lasts 0.06 s from its start c; calls closer together than that would add up.
      if (u >= 0 && u < 0.06) {
        // The phase's derivative is 4000 + 2000·u/0.06 Hz, rising from 4 kHz at u = 0 to 6 kHz at
        // u = 0.06, under a half-sine envelope that is zero at both ends and peaks at 8000.
        v += 8000 * std::sin(2 * std::numbers::pi * (4000 * u + 1000 * u * u / 0.06)) *
             std::sin(std::numbers::pi * u / 0.06);
      }
    }
    // The rounded value is multiplied by 65536 before WRITESMP, so a peak near 8328 becomes about
    // 5.46e8, inside the int32 range.
    WRITESMP(cursor, wh, static_cast<std::int32_t>(std::lround(v)) * 65536, step.MP2);
  }
  return rel;
}

TCH viewOf(const TWH& wh, std::int64_t t1, std::int64_t dt, int columns) {
  TCH ch;
  ch.WH = wh;
  ch.SCRX = columns;
  ch.SCRY = 256;
  ch.T1 = t1;
  ch.DT = dt;
  // Frames per screen column: 48000 frames over 1420 columns gives about 33.8.
  ch.SDT = static_cast<double>(dt) / columns;
  ch.WW = static_cast<std::int32_t>(roundEven(ch.SDT));
  ch.F1 = 0;
  ch.F2 = wh.FMAX;
  ch.DF = wh.FMAX;
  setInitialAnalysis(ch);
  // Set after setInitialAnalysis, so these values hold whatever it leaves in these fields.
  ch.HFB = 256;
  ch.DB = 256;
  ch.CCH = 1;
  return ch;
}

TTERMINAL cut(const TCH& ch, const TSINGLEAA& m, int ml, int mr, int mb, int mt, double thp, double thn,
              const std::string& name) {
  TTERMINAL t;
  t.NAME = name;
  t.CH = ch;
  TMH& h = t.MH;
  h.NOM = 1;
  h.ML = ml, h.MR = mr, h.MB = mb, h.MT = mt;
  // Model bounds are exclusive, so the widths count only the cells strictly between them: ml 700
  // and mr 805 give MW 104.
  h.MW = mr - ml - 1, h.MH = mt - mb - 1;
  // The search rectangle extends the model by 20 columns and 2 bins on each side.
  h.SL = ml - 20, h.SR = mr + 20, h.SB = mb - 2, h.ST = mt + 2;
  h.SW = h.SR - h.SL - 1, h.SH = h.ST - h.SB - 1;
  h.THP = thp, h.THN = thn;
  h.XINC = h.YINC = 1;
  h.XRADIUS = h.YRADIUS = 2;
  h.SMOOTH = 3;
  h.CORR = 0;
  h.BGND = 1;
  h.PRCCP = h.PRCCN = 1.0;
  h.PRCTH = 0.25;
  h.CSIM = 1.0;
  for (int x = ml + 1; x < mr; ++x)
    for (int y = mb + 1; y < mt; ++y) {
      const double v = m[x][y];
      if (v > thp) {
        // Columns are stored relative to ml, bins as absolute rows.
        t.PPA.push_back({x - ml, y, v});
      } else if (v < thn) {
        bool near = false;
        // The neighbourhood is clamped to the model's interior, so a loud cell outside the
        // rectangle never qualifies a negative point.
        for (int i = std::max(ml + 1, x - 2); i <= std::min(mr - 1, x + 2); ++i)
          for (int j = std::max(mb + 1, y - 2); j <= std::min(mt - 1, y + 2); ++j) near = near || m[i][j] > thp;
        if (near) t.NPA.push_back({x - ml, y, v});
      }
    }
  h.PP = static_cast<std::int32_t>(t.PPA.size());
  h.NP = static_cast<std::int32_t>(t.NPA.size());
  return t;
}

namespace {

// The one-second view around the first call, its matrix, and the call
// terminal's header cut from it.
TTERMINAL callTerminalAndView(const std::string& audioDir, const std::string& wave, const std::string& name,
                              TSINGLEAA& m) {
  const TWH wh = canonicalWaveHeader(1, kSps, 1, 16, 10 * kSps);
  MappedFile audio = MappedFile::openRead(audioDir + wave);
  TCH view = viewOf(wh, 24000, 48000, 1420);
  view.ROOT = wave;
  TSINGLEAA levels;
  SpectralContext ctx;
  FGENA(view, false, SpectralSource{&audio, 0.00005}, m, levels, ctx);
  // The first call starts at frame 48000, 24000 frames after the view's start: 24000 / 33.8 puts
  // it at column 710.
  const int callColumn = static_cast<int>((48000 - 24000) / view.SDT);
  // Bin = Hz × 256 / 24000, truncated: 4 kHz is bin 42 and 6 kHz bin 64, widened to 39 and 68 so
  // the chirp's edges stay inside.
  const int bottom = 4000 * 256 / 24000 - 3, top = 6000 * 256 / 24000 + 4;
  // The 60 ms call spans about 85 columns, so 710 − 10 to 710 + 95 encloses it.
  TTERMINAL t = cut(view, m, callColumn - 10, callColumn + 95, bottom, top, 55, 35, name);
  t.MH.PRCTH = 0.08;  // noise alone lies near 0.15: only the calls fall below
  return t;
}

}  // namespace

TTERMINAL callTerminal(const std::string& audioDir, const std::string& wave, const std::string& name) {
  TSINGLEAA m;
  return callTerminalAndView(audioDir, wave, name, m);
}

TMODEL callModel(const std::string& audioDir, const std::string& wave, const std::string& name) {
  TMODEL model;
  // The view's matrix is written straight into model.MA.
  const TTERMINAL t = callTerminalAndView(audioDir, wave, name, model.MA);
  model.NAME = name;
  model.CH = t.CH;
  model.MH = t.MH;
  return model;
}

bool writeCallTerminal(const TempDir& tmp, AppState& st, const std::string& name) {
  writeCalls(tmp, "calls.wav");
  TTERMINAL t = callTerminal(tmp.dir(), "calls.wav", name);
  return WRITETERMINAL(st, name, t);
}

bool pairPredicate(AppState& st, const std::string& terminal, std::int32_t childStart, TPREDICATE& p) {
  for (std::int32_t t1 : {std::int32_t{0}, childStart}) {
    TTINST k;
    INITTINST(k);
    k.TRMNAME = terminal;
    k.ICOO.T1 = t1;
    APPENDTINST2PRED(st, k, 0, p);
  }
  // Linked after both are appended, from the ID the first constituent holds in PISQ.
  p.PISQ[1].PCI.PARENT = p.PISQ[0].PCI.ID;
  INITPH(p.PH);
  return CREATETIL(st, p);
}

}  // namespace stridula::testing
