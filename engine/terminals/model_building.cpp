/*
 * Builds terminal files out of other terminals and annotation hits: frequency-shifted clone
 * ladders, normalized models, terminals cut from the audio at each hit, models averaged over all
 * hits of a terminal, and WAV snippets of hits. Each batch command reads its settings, asks for an
 * output folder, then walks its list: it reads a terminal or loads a table's instances into the
 * shared st.TISR, converts to a TMODEL, edits borders (MH) and matrix (MA), and saves. Audio
 * windows come from computeWindow, which maps the recording and runs FGENA on a channel copy. TISR
 * is cleared after each table, so every table starts from its own instances.
 */
#include "terminals/model_building.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "commands/registry.h"
#include "coords/coords.h"
#include "database/annotation_tables.h"
#include "files/object_files.h"
#include "processing/extraction.h"
#include "spectral/matrix.h"
#include "terminals/terminal_lifecycle.h"
#include "terminals/terminal_model.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"

namespace stridula {

namespace {

// All three point lists move by the same number of rows, and so do the vertical borders of M and
// S, so points and borders keep their placement relative to each other; ML, MR, SL and SR are not
// touched.
void shiftPoints(TTERMINAL& t, int bins) {
  for (TPA* list : {&t.PPA, &t.NPA, &t.YPA})
    for (TPF& p : *list) p.Y += bins;
  SETTENVIRONMENT(t, bins, 0);
}

void recomputeSizes(TMH& mh) {
  // Sizes count interior cells only: SL = 2, SR = 10 gives SW = 7.
  mh.SW = mh.SR - mh.SL - 1;
  mh.SH = mh.ST - mh.SB - 1;
  mh.MW = mh.MR - mh.ML - 1;
  mh.MH = mh.MT - mh.MB - 1;
}

// M becomes the interior of S.
void widenToEnvironment(TMH& mh) {
  mh.ML = mh.SL + 1;
  mh.MR = mh.SR - 1;
  mh.MT = mh.ST - 1;
  mh.MB = mh.SB + 1;
  // Without this the widths and heights would still describe the old M.
  recomputeSizes(mh);
}

// The window of the environment around an instance: LDT0 frames starting at
// LT1, the start of the environment's first interior column.
struct CutWindow {
  std::int64_t LDT0 = 0, LDT1 = 0, LT1 = 0;
};

CutWindow cutWindow(const TMODEL& m, const TTINST& inst) {
  CutWindow w;
  // LDT0 spans the SW interior columns plus both border columns, and never less than one DFT
  // window. Example: SW = 10, SDT = 256 gives 12 * 256 = 3072 frames.
  w.LDT0 = std::max<std::int64_t>(roundEven((m.MH.SW + 2) * m.CH.SDT), m.CH.DFTWW);
  // With ML - SL = 3 and SDT = 256, LDT1 = 768, and LT1 lies 768 frames before the instance's T1.
  w.LDT1 = roundEven((m.MH.ML - m.MH.SL) * m.CH.SDT);
  w.LT1 = std::int64_t{inst.ICOO.T1} - w.LDT1;
  return w;
}

// The matrix of frames LT1 .. LT1 + LDT0 of channel cch of the recording wave
// under m's channel parameters; empty when the recording cannot be mapped.
TSINGLEAA computeWindow(AppState& st, const TCH& modelCh, const std::string& wave, const TWH& wh, std::int64_t lt1,
                        std::int64_t ldt0, std::int32_t cch) {
  // The channel copy keeps the model's spectral parameters and takes the recording, start, length,
  // channel and header from the arguments, so FGENA computes exactly this window.
  TCH ch = modelCh;
  ch.ROOT = wave;
  ch.T1 = lt1;
  ch.DT = ldt0;
  ch.CCH = cch;
  ch.WH = wh;
  TSINGLEAA a, levels;
  try {
    MappedFile audio = MappedFile::openRead(joinPath(st.GPR.WAVEDIR.str(), wave));
    SpectralContext ctx;
    // The levels matrix is computed alongside but is not returned.
    FGENA(ch, false, SpectralSource{&audio, st.GCCAL}, a, levels, ctx);
  } catch (const StridulaError& e) {
    // A failure to open the audio or compute the spectrum is shown and turned into an empty
    // result; callers skip the instance when they see it.
    st.ui().error(e.what());
    a.clear();
  }
  return a;
}

bool readInstanceTerminal(AppState& st, const TTINST& inst, TTERMINAL& t) {
  // An instance without a terminal name is refused before any read is tried.
  return !inst.TRMNAME.empty() && READTERMINAL(st, inst.TRMNAME, "FLC", t);
}

}  // namespace

// --- cloning -----------------------------------------------------------------

void SETTENVIRONMENT(TTERMINAL& t, int binShift, double /*frequencyShift*/) {
  // Only the vertical borders move; both ends of each border move together, so SH and MH stay
  // unchanged.
  t.MH.MB += binShift;
  t.MH.MT += binShift;
  t.MH.SB += binShift;
  t.MH.ST += binShift;
}

int CLONETERMINAL(AppState& st, const TTERMINAL& t, const std::string& outFolder, double fmax, double fmin,
                  double ovlp) {
  // Without a bandwidth or a positive BMAX nothing is written and 0 is returned.
  if (t.CH.BMAX <= 0 || t.CH.WH.FMAX <= 0) return 0;
  fmax = std::min(fmax, static_cast<double>(t.CH.WH.FMAX));
  fmin = std::max(fmin, 0.0);
  // Overlap 80 gives d = 20; with SH = 30 the step is round(6) = 6 bins. Overlap 100 gives d = 0
  // and the step falls back to 1; a negative overlap is held at d = 99.
  const double d = std::clamp(100.0 - ovlp, 0.0, 99.0);
  const int step = static_cast<int>(std::max<std::int64_t>(roundEven(t.MH.SH * d / 100.0), 1));

  TTERMINAL copy;
  COPYTERMINAL(copy, t);
  // g is the bin count of the distance from fmin to the frequency of SB; shifting down by g - 1
  // bins brings the environment's bottom down to fmin.
  const int g = F2B(B2F(copy.MH.SB, copy.CH) - fmin, copy.CH);
  shiftPoints(copy, -(g - 1));

  // The copies are counted first: a terminal whose steps are tiny against its
  // band is refused instead of filling the disk.
  std::int64_t copies = 0;
  // This loop steps a top border exactly as the writing loop below moves the copy, so it counts
  // the same iterations, and it stops at kMaxClones + 1, so its run is bounded.
  for (std::int64_t top = copy.MH.ST; B2F(static_cast<double>(top), copy.CH) <= fmax && copies <= kMaxClones;
       top += step)
    ++copies;
  // Each point is charged 16 bytes on top of the fixed file header.
  const std::int64_t bytesPerCopy =
      static_cast<std::int64_t>(kTerminalFileHeader + 16 * (t.PPA.size() + t.NPA.size() + t.YPA.size()));
  // The MB figure in the message is the byte limit shifted down by 20 bits, that is 256.
  if (copies > kMaxClones || copies * bytesPerCopy > kMaxCloneBytes) {
    st.ui().message("Too many copies of " + t.NAME + ": more than " + std::to_string(kMaxClones) + " files or " +
                    std::to_string(kMaxCloneBytes >> 20) +
                    " MB would be written. Choose a smaller overlap or a narrower band.");
    return 0;
  }

  // When the channel band lies outside 0 .. FMAX the ladder is still walked but nothing is
  // written, so the call returns 0.
  const bool bandInside = t.CH.F1 >= 0 && t.CH.F2 <= t.CH.WH.FMAX;
  const std::string prefix = outFolder + folderPart(t.NAME) + fileStem(t.NAME);
  int written = 0;
  while (B2F(copy.MH.ST, copy.CH) <= fmax) {
    if (bandInside) {
      // The name carries the frequency of SB rounded to whole hertz and right-aligned in six
      // characters, so every rung of the ladder gets its own file.
      copy.NAME = prefix + rightAligned(roundEven(B2F(copy.MH.SB, copy.CH)), 6) + "Hz.trm";
      // Only successful writes are counted.
      if (WRITETERMINAL(st, copy.NAME, copy)) ++written;
    }
    shiftPoints(copy, step);
  }
  return written;
}

bool CLONETERMINALS(AppState& st, const std::vector<std::string>& terminals, const SettingsTable& settings) {
  const auto fmax = settings.realValue("Top Frequency Hz");
  const auto fmin = settings.realValue("Bottom Frequency Hz");
  const auto ovlp = settings.realValue("% Overlap");
  // A missing value, or a bottom at or above the top, stops the run before the folder dialog.
  if (!fmax || !fmin || !ovlp || *fmin >= *fmax) {
    EEE(st.ui(), "ws");
    return false;
  }
  std::string folder;
  if (!askOutputFolder(st.ui(), "Cloned", folder)) return false;
  BusyCursor busy(st.ui());
  std::size_t processed = 0;
  for (const auto& path : terminals) {
    TTERMINAL t;
    // A terminal counts as processed only when at least one copy of it was written.
    if (!READTERMINAL(st, path, "FLC", t)) continue;
    if (CLONETERMINAL(st, t, folder, *fmax, *fmin, *ovlp) > 0) ++processed;
  }
  return processedAny(processed, terminals.size());
}

// --- normalizing ---------------------------------------------------------------

bool MINIMIZEMODEL(TMODEL& m, UI& ui) {
  TTERMINAL t;
  MODEL2TERMINAL(m, t);
  // Neutral points (YPA) are not consulted, so a terminal holding only those is refused.
  if (t.PPA.empty() && t.NPA.empty()) {
    EEE(ui, "No data points in Terminal!");
    return false;
  }
  // The minimum starts at the largest int32 value and the maximum at the smallest, so the first
  // point sets all four.
  std::int32_t xmin = std::numeric_limits<std::int32_t>::max(), ymin = xmin;
  std::int32_t xmax = std::numeric_limits<std::int32_t>::min(), ymax = xmax;
  for (const TPA* list : {&t.PPA, &t.NPA})
    for (const TPF& p : *list) {
      xmin = std::min(xmin, p.X);
      xmax = std::max(xmax, p.X);
      ymin = std::min(ymin, p.Y);
      ymax = std::max(ymax, p.Y);
    }
  TMH& mh = m.MH;
  // ML is saved because it is overwritten before MR, which is also measured from the old ML.
  const std::int32_t ml = mh.ML;
  // X offsets count from ML, Y values are bins. Example: ML = 10, X in 2 .. 8, Y in 20 .. 30 gives
  // ML = 11, MR = 19, MB = 19, MT = 31, so the interior rows are 20 .. 30 and MH = 11.
  mh.ML = ml + xmin - 1;
  mh.MR = ml + xmax + 1;
  mh.MB = ymin - 1;
  mh.MT = ymax + 1;
  // S lies one cell outside M on every side.
  mh.SL = mh.ML - 1;
  mh.SR = mh.MR + 1;
  mh.SB = mh.MB - 1;
  mh.ST = mh.MT + 1;
  recomputeSizes(mh);
  return true;
}

bool NORMALIZETIMEM(TMODEL& m, const Geometry& g, UI& ui) {
  if (!CONVERTMODEL(m, g, ui)) return false;
  // The whole terminal moves left by SL columns: borders, points and the
  // matrix behind them keep their places relative to each other, so the
  // sizes still match the borders and a scan finds the same hits.
  TMH& mh = m.MH;
  // Only the horizontal borders move; MB, MT, SB and ST stay as they were.
  const std::int64_t shift = mh.SL;
  mh.SL = 0;
  mh.SR = static_cast<std::int32_t>(mh.SR - shift);
  mh.ML = static_cast<std::int32_t>(mh.ML - shift);
  mh.MR = static_cast<std::int32_t>(mh.MR - shift);
  recomputeSizes(mh);
  // Columns are contiguous: one move of the kept cells, zeros where the
  // matrix has no column to bring in.
  const std::int64_t columns = static_cast<std::int64_t>(m.MA.size());
  const std::int64_t rows = static_cast<std::int64_t>(m.MA.rows());
  // Example: 100 columns and SL = 5 move columns 5 .. 99 to 0 .. 94 and zero 95 .. 99; SL = -5
  // moves 0 .. 94 to 5 .. 99 and zeros 0 .. 4. memmove is used because source and target overlap.
  const std::int64_t kept = std::max<std::int64_t>(columns - std::abs(shift), 0);
  float* a = m.MA.data();
  if (kept > 0) {
    const std::int64_t from = std::max<std::int64_t>(shift, 0), to = std::max<std::int64_t>(-shift, 0);
    std::memmove(a + to * rows, a + from * rows, static_cast<std::size_t>(kept * rows) * sizeof(float));
  }
  if (shift > 0) std::fill(a + kept * rows, a + columns * rows, 0.0f);
  if (shift < 0) std::fill(a, a + std::min(-shift, columns) * rows, 0.0f);
  return true;
}

bool NORMALIZEMA(TMODEL& m) {
  const TMH& mh = m.MH;
  // Visits columns ML .. MR-1 and bins MB .. MT-1, with negative starts raised to 0 and both
  // ranges clipped to the matrix.
  auto forRange = [&](auto&& visit) {
    for (std::int64_t c = std::max(mh.ML, 0); c < mh.MR && c < static_cast<std::int64_t>(m.MA.size()); ++c) {
      const auto column = m.MA[static_cast<std::size_t>(c)];
      for (std::int64_t b = std::max(mh.MB, 0); b < mh.MT && b < static_cast<std::int64_t>(column.size()); ++b)
        visit(column[static_cast<std::size_t>(b)]);
    }
  };
  // Starting at 0 means only values above 0 can set the maximum.
  float largest = 0;
  forRange([&](float& v) { largest = std::max(largest, v); });
  // When nothing there is above 0 the matrix and both thresholds stay unchanged.
  if (largest <= 0) return false;
  // Example: largest 4 and a data unit of 100 give factor 25, so 4 becomes 100 and 1 becomes 25.
  const double factor = CH2DU(m.CH) / largest;
  forRange([&](float& v) { v = static_cast<float>(v * factor); });
  // The thresholds are set only when scaling took place.
  m.MH.THP = 2.0;
  m.MH.THN = 1.0;
  return true;
}

bool NORMALIZEFLCS(AppState& st, const std::vector<std::string>& terminals, const SettingsTable& settings) {
  const bool minimize = settings.boolValue("Minimize Terminals");
  const bool timeBasis = settings.boolValue("Set Time-Basis to Zero");
  const bool energy = settings.boolValue("Normalize Energy");
  BusyCursor busy(st.ui());
  std::size_t processed = 0;
  for (const auto& path : terminals) {
    TTERMINAL t;
    // Unreadable terminals and terminals without a name are skipped.
    if (!READTERMINAL(st, path, "FLC", t) || t.NAME.empty()) continue;
    TMODEL m;
    TERMINAL2MODEL(t, m);
    // The steps run in this order and their results are ignored: a refused step leaves the model
    // as it was, the later steps still run, and the model is saved.
    if (minimize) MINIMIZEMODEL(m, st.ui());
    if (timeBasis) NORMALIZETIMEM(m, st.geometry, st.ui());
    if (energy) NORMALIZEMA(m);
    if (SAVEMODASTIDYNA(st, path, m)) ++processed;
  }
  return processedAny(processed, terminals.size());
}

// --- terminals from annotations -------------------------------------------------

int TISR2TERMINALS(AppState& st, const std::string& outFolder, bool expanded) {
  int written = 0;
  // Walks the instances currently loaded into st.TISR.
  for (const TTINST& inst : st.TISR) {
    TTERMINAL t;
    if (!readInstanceTerminal(st, inst, t)) continue;
    TMODEL m;
    TERMINAL2MODEL(t, m);
    // The cut terminal counts as made of one hit.
    m.MH.NOM = 1;
    TWH wh;
    if (!READWH(st, inst.WAVE, wh)) continue;
    // The window is taken from the borders as read; it is computed again only when MR has to be
    // clipped below.
    CutWindow w = cutWindow(m, inst);
    TMH& mh = m.MH;
    if (expanded) widenToEnvironment(mh);
    // Example: SCRX = 500 and MR = 499 give MR = 497 and SR = 498, and the window is recomputed
    // because SW has changed.
    if (mh.MR > m.CH.SCRX - 2) {
      mh.MR = m.CH.SCRX - 3;
      mh.SR = mh.MR + 1;
      recomputeSizes(mh);
      w = cutWindow(m, inst);
    }
    // The window must start after frame 0 and end at or before the last frame of the file.
    if (!(w.LT1 > 0 && w.LT1 + w.LDT0 <= wh.DCSIZE)) continue;
    const TSINGLEAA a = computeWindow(st, m.CH, inst.WAVE, wh, w.LT1, w.LDT0, inst.CCH);
    if (a.empty()) continue;
    m.CH.ROOT = inst.WAVE;
    // T1 lies half the environment width before the window start; SW / 2 is an integer division,
    // so SW = 11 with SDT = 256 gives 5 * 256 = 1280 frames.
    m.CH.T1 = w.LT1 - roundEven((mh.SW / 2) * m.CH.SDT);
    m.CH.WH.DCSIZE = wh.DCSIZE;
    m.CH.WH.NOC = wh.NOC;
    m.CH.CCH = inst.CCH;
    // Computed column j goes into model column SL + 1 + j, covering S's interior bins SB+1 .. ST-1
    // at the same bin index, clipped to both matrices.
    for (std::size_t j = 0; j < a.size(); ++j) {
      const std::int64_t c = std::int64_t{mh.SL} + 1 + static_cast<std::int64_t>(j);
      if (c < 0 || c >= static_cast<std::int64_t>(m.MA.size())) continue;
      const auto column = m.MA[static_cast<std::size_t>(c)];
      for (std::int64_t b = std::max(mh.SB + 1, 0); b < mh.ST; ++b)
        if (b < static_cast<std::int64_t>(column.size()) && b < static_cast<std::int64_t>(a[j].size()))
          column[static_cast<std::size_t>(b)] = a[j][static_cast<std::size_t>(b)];
    }
    // The window start is right-aligned in eight characters, so instances of one terminal on one
    // channel differ by name.
    const std::string name =
        fileStem(t.NAME) + " ch" + std::to_string(inst.CCH) + " " + rightAligned(w.LT1, 8) + extension(inst.TRMNAME);
    m.NAME = name;
    if (SAVEMODASTIDYNA(st, outFolder + name, m)) ++written;
  }
  return written;
}

bool EXTRACTTERMINALS(AppState& st, const std::vector<std::string>& tables, const SettingsTable& settings) {
  std::string folder;
  if (!askOutputFolder(st.ui(), "Found", folder)) return false;
  const bool expanded = settings.boolValue("Expanded");
  BusyCursor busy(st.ui());
  std::size_t processed = 0;
  for (const auto& table : tables) {
    // A table counts when it was read and a terminal came of it, or it had no rows.
    if (EXTRACTTISRBYNAME(st, table, st.TISR)) {
      // A non-empty subfolder gets its backslash here, so an empty one adds no extra separator.
      std::string sub = EXTRACTLASTSUBDIR(table);
      if (!sub.empty()) sub += "\\";
      // A table that loads but has no instances still counts as processed.
      if (st.TISR.empty() || TISR2TERMINALS(st, folder + sub + fileStem(table) + "\\", expanded) > 0) ++processed;
    }
    // TISR is cleared whether or not the table could be read.
    st.TISR.clear();
  }
  return processedAny(processed, tables.size());
}

// --- averaged terminals -----------------------------------------------------------

void REFINEMODEL0A(TMODEL& m, const TSINGLEAA& computed) {
  // N is the count before this hit; the caller raises NOM afterwards.
  const double n = m.MH.NOM;
  // The last computed column is left out; an empty matrix changes nothing.
  for (std::size_t j = 0; j + 1 < computed.size(); ++j) {
    const std::int64_t c = std::int64_t{m.MH.SL} + 1 + static_cast<std::int64_t>(j);
    if (c < 0 || c >= static_cast<std::int64_t>(m.MA.size())) continue;
    const auto column = m.MA[static_cast<std::size_t>(c)];
    for (std::int64_t b = std::max(m.MH.SB + 1, 0); b < m.MH.ST; ++b) {
      // A bin past the end of either column ends that column.
      if (b >= static_cast<std::int64_t>(column.size()) || b >= static_cast<std::int64_t>(computed[j].size())) break;
      float& v = column[static_cast<std::size_t>(b)];
      // Example: N = 3, old value 2, new value 6 gives 6/4 + 3*2/4 = 3, the mean of four hits.
      v = static_cast<float>(computed[j][static_cast<std::size_t>(b)] / (n + 1) + n * v / (n + 1));
    }
  }
}

void REFINEMODEL0(AppState& st, TMODEL& m) {
  for (const TTINST& inst : st.TISR) {
    // The match is on the whole name; EXTRACTMERGEDTERMINALS sets m.NAME to the terminal's path so
    // that it matches the hits.
    if (inst.TRMNAME != m.NAME) continue;
    TWH wh;
    if (!READWH(st, inst.WAVE, wh)) continue;
    // The header is stored before the window test, so an instance that is then skipped still
    // leaves its header in m.CH.
    m.CH.WH = wh;
    const CutWindow w = cutWindow(m, inst);
    // Here a start at frame 0 is accepted and the end must lie before DCSIZE.
    if (!(w.LT1 >= 0 && w.LT1 + w.LDT0 < wh.DCSIZE)) continue;
    m.CH.ROOT = inst.WAVE;
    m.CH.DT = w.LDT0;
    m.CH.T1 = w.LT1;
    m.CH.CCH = inst.CCH;
    const TSINGLEAA a = computeWindow(st, m.CH, inst.WAVE, wh, w.LT1, w.LDT0, inst.CCH);
    if (a.empty()) continue;
    REFINEMODEL0A(m, a);
    // NOM grows only after a successful blend.
    m.MH.NOM += 1;
  }
}

bool EXTRACTMERGEDTERMINALS(AppState& st, const std::vector<std::string>& terminals,
                            const std::vector<std::string>& tables) {
  // Empty lists return false before any dialog opens.
  if (terminals.empty() || tables.empty()) return false;
  std::string folder;
  if (!askOutputFolder(st.ui(), "Merged Instances", folder)) return false;
  BusyCursor busy(st.ui());
  std::size_t processed = 0;
  for (const auto& path : terminals) {
    TTERMINAL t;
    if (!READTERMINAL(st, path, "FLC", t)) continue;
    TMODEL m;
    TERMINAL2MODEL(t, m);
    m.NAME = path;  // hits name their terminal by its path
    for (const auto& table : tables) {
      // The read's result is ignored; TISR is cleared only after all terminals are done.
      EXTRACTTISRBYNAME(st, table, st.TISR);
      if (!st.TISR.empty()) REFINEMODEL0(st, m);
    }
    // Example: NOM = 12 and path "a\\song.trm" give "nom 12 song.trm".
    const std::string name = "nom" + rightAligned(m.MH.NOM, 3) + " " + fileStem(path) + ".trm";
    widenToEnvironment(m.MH);
    m.NAME = name;
    if (SAVEMODASTIDYNA(st, folder + name, m)) ++processed;
  }
  st.TISR.clear();
  return reportProcessed(st.ui(), processed, terminals.size());
}

// --- audio snippets -----------------------------------------------------------------

int TISR2WAVES(AppState& st, const std::string& outFolder, bool filtered, bool expanded) {
  int written = 0;
  for (std::size_t i = 0; i < st.TISR.size(); ++i) {
    // A copy of the instance; i is its index in the table and goes into the file name.
    const TTINST inst = st.TISR[i];
    TTERMINAL t;
    TWH wh;
    if (!readInstanceTerminal(st, inst, t) || !READWH(st, inst.WAVE, wh)) continue;
    std::int64_t lt1 = inst.ICOO.T1, length = inst.ICOO.DT;
    // The box's rows run from the bin of FTOP down to the bin of FTOP - DF.
    std::int32_t mt = F2B(inst.ICOO.FTOP, t.CH), mb = F2B(inst.ICOO.FTOP - inst.ICOO.DF, t.CH);
    if (expanded) {
      // Expanded: the snippet starts (ML - SL) columns earlier, is SW columns longer, and uses the
      // rows inside S.
      lt1 -= roundEven((t.MH.ML - t.MH.SL) * t.CH.SDT);
      length += roundEven(t.MH.SW * t.CH.SDT);
      mt = t.MH.ST - 1;
      mb = t.MH.SB + 1;
    }
    // A snippet is never shorter than one DFT window.
    length = std::max<std::int64_t>(length, t.CH.DFTWW);
    if (!(lt1 >= 0 && lt1 + length < wh.DCSIZE)) continue;
    // The band is clamped to 0 .. FMAX of the recording.
    const double f1 = std::max(B2F(mb, t.CH), 0.0);
    const double f2 = std::min(B2F(mt, t.CH), static_cast<double>(wh.FMAX));
    // A band that covers the whole range is written unfiltered even when filtering is asked for.
    const bool wholeBand = f1 <= 0 && f2 >= wh.FMAX;
    const std::string name =
        outFolder + fileStem(t.NAME.empty() ? inst.TRMNAME : t.NAME) + "_F" + std::to_string(i) + ".wav";
    if (EXTRACTWAVEFFT(st, f1, f2, lt1, lt1 + length, inst.CCH, wh, false, filtered && !wholeBand, inst.WAVE, name))
      ++written;
  }
  return written;
}

bool EXTRACTWAVES(AppState& st, const std::vector<std::string>& tables, const SettingsTable& settings) {
  std::string folder;
  if (!askOutputFolder(st.ui(), "Found", folder)) return false;
  const bool filtered = settings.boolValue("Filtered");
  const bool expanded = settings.boolValue("Expanded");
  BusyCursor busy(st.ui());
  std::size_t processed = 0;
  for (const auto& table : tables) {
    // A table counts when it was read and was either empty or gave at least one file.
    if (EXTRACTTISRBYNAME(st, table, st.TISR) &&
        (st.TISR.empty() || TISR2WAVES(st, folder + fileStem(table) + "\\", filtered, expanded) > 0))
      ++processed;
    st.TISR.clear();
  }
  return processedAny(processed, tables.size());
}

// --- registration ---------------------------------------------------------------------

void registerModelBuildingCommands(CommandRegistry& registry) {
  registry.add(
      {"Clone Terminals", 2, ObjectSet::Terminals, ObjectSet::None,
       [](AppState& st, const CommandInput& in) {
         // The top defaults to the bandwidth of the first terminal (0 when
         // it cannot be read: the run then refuses the settings).
         SettingsTable s;
         TTERMINAL first;
         // The first terminal is read only when the list is not empty.
         const bool read = !in.a.empty() && READTERMINAL(st, in.a.front(), "FLC", first);
         s.add({"% Overlap", "80", {}});
         s.add({"Bottom Frequency Hz", "0", {}});
         s.add({"Top Frequency Hz", read ? std::to_string(first.CH.WH.FMAX) : "0", {}});
         return s;
       },
       [](AppState& st, JobContext&, const CommandInput& in) { return CLONETERMINALS(st, in.a, in.settings); }});
  registry.add(
      {"Normalize Terminals", 2, ObjectSet::Terminals, ObjectSet::None,
       [](AppState&, const CommandInput&) {
         SettingsTable s;
         s.addBool("Normalize Energy", false);
         s.addBool("Set Time-Basis to Zero", false);
         s.addBool("Minimize Terminals", false);
         return s;
       },
       [](AppState& st, JobContext&, const CommandInput& in) { return NORMALIZEFLCS(st, in.a, in.settings); }});
  registry.add(
      {"Extract Terminals", 2, ObjectSet::Datasets, ObjectSet::None,
       [](AppState&, const CommandInput&) {
         SettingsTable s;
         s.addBool("Expanded", false);
         return s;
       },
       [](AppState& st, JobContext&, const CommandInput& in) { return EXTRACTTERMINALS(st, in.a, in.settings); }});
  // This command has no settings; terminals come in the first list and tables in the second.
  registry.add(
      {"Extract Merged Terminals",
       3,
       ObjectSet::Terminals,
       ObjectSet::Datasets,
       {},
       [](AppState& st, JobContext&, const CommandInput& in) { return EXTRACTMERGEDTERMINALS(st, in.a, in.b); }});
  registry.add({"Extract Audio Files (T)", 2, ObjectSet::Datasets, ObjectSet::None,
                [](AppState&, const CommandInput&) {
                  SettingsTable s;
                  s.addBool("Filtered", false);
                  s.addBool("Expanded", false);
                  return s;
                },
                [](AppState& st, JobContext&, const CommandInput& in) { return EXTRACTWAVES(st, in.a, in.settings); }});
}

}  // namespace stridula
