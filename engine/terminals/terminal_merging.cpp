/*
 * Merges similar terminals into classes at a series of similarity thresholds and registers the
 * "Merge Terminals" command. MERGETERMINALS checks the settings, asks for an output folder and
 * splits the paths into batches. MERGETERMINALS0 reads each batch afresh for every threshold and
 * hands it to MERGETSET. MERGETSET repeatedly takes the first remaining terminal as head, folds
 * each similar later terminal into it with MERGET and saves the head as a class file. SIMILARC is
 * MERGET's test: it compares one terminal's points against the other terminal's matrix.
 */
#include "terminals/terminal_merging.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "commands/registry.h"
#include "coords/coords.h"
#include "files/object_files.h"
#include "state/app_state.h"
#include "terminals/matching.h"
#include "terminals/terminal_lifecycle.h"
#include "terminals/terminal_model.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "util/series.h"

namespace stridula {

namespace {

float cell(const TSINGLEAA& a, std::int64_t x, std::int64_t y) {
  // Reads outside the matrix give 0, so points beyond its edges count as empty cells.
  if (x < 0 || x >= static_cast<std::int64_t>(a.size())) return 0;
  const auto column = a[static_cast<std::size_t>(x)];
  if (y < 0 || y >= static_cast<std::int64_t>(column.size())) return 0;
  return column[static_cast<std::size_t>(y)];
}

}  // namespace

bool SIMILARC(const TTERMINAL& a, const TSINGLEAA& ba, const TMH& mh, double threshold) {
  const double du = CH2DU(a.CH);
  // When CH2DU is 0, c0 is 0, both sums scale to 0 and any positive threshold passes.
  const double c0 = du != 0 ? 1.0 / du : 0.0;
  const bool pruned = mh.CORR == 1;
  auto f = [pruned](double pe, double v) { return pruned ? DELTAPRUNED(pe, v) : DELTA(pe, v); };
  double ps = 0;
  for (const TPF& p : a.PPA) ps += f(p.Z, cell(ba, p.X, p.Y));
  // max(PP, 1) prevents a division by zero for a header without positive points.
  ps = ps / std::max(mh.PP, 1) * mh.PRCCP * c0;
  double ns = 0;
  if (mh.BGND > 0) {
    // Negative points are counted only with BGND above 0; for them the matrix value is the first
    // argument of the delta.
    for (const TPF& n : a.NPA) ns += f(cell(ba, n.X, n.Y), n.Z);
    ns = ns / std::max(mh.NP, 1) * mh.PRCCN * c0;
  }
  // With any nonzero BGND the two parts are averaged, for example ps 0.2 and ns 0.1 give 0.15. A
  // negative BGND skips the negative sum, so s = |ps / 2|. With BGND 0, s = ps.
  const double s = mh.BGND != 0 ? std::fabs((ps + ns) * 0.5) : ps;
  // The comparison is strict: a score equal to the threshold is not similar.
  return s < threshold;
}

bool MERGET(const TTERMINAL& a, TTERMINAL& b, double threshold) {
  // Incompatible or dissimilar terminals return false with b unchanged.
  if (!COMPATIBLET(a, b)) return false;
  TSINGLEAA ba, aa;
  TERMINAL2SINGLEAA(b, ba);
  TERMINAL2SINGLEAA(a, aa);
  if (!SIMILARC(a, ba, a.MH, threshold)) return false;
  // The weights are the NOM counts; only when both are 0 does each weigh 1, so the merged NOM
  // becomes 2.
  const std::int32_t anom = a.MH.NOM > 0 || b.MH.NOM > 0 ? a.MH.NOM : 1;
  const std::int32_t bnom = a.MH.NOM > 0 || b.MH.NOM > 0 ? b.MH.NOM : 1;
  const float an = static_cast<float>(anom), bn = static_cast<float>(bnom);
  const TMH& mh = b.MH;
  // The new matrix is sized from b's channel and is zero outside the M interior.
  TSINGLEAA ca(static_cast<std::size_t>(std::max(b.CH.SCRX, 0)),
               TSINGLEA(static_cast<std::size_t>(std::max(b.CH.BMAX, 0)), 0.0f));
  for (std::int64_t x = 1; x <= mh.MW; ++x) {
    const std::int64_t target = std::int64_t{mh.ML} + x;
    if (target < 0 || target >= static_cast<std::int64_t>(ca.size())) continue;
    for (std::int64_t y = std::int64_t{mh.MB} + 1; y < mh.MT; ++y) {
      if (y < 0 || y >= static_cast<std::int64_t>(ca[target].size())) continue;
      const float av = cell(aa, x, y), bv = cell(ba, x, y);
      // Where a's cell is positive the result is a weighted mean: an 1, bn 3, av 0.8, bv 0.4 give
      // (0.8 + 1.2) / 4 = 0.5. Elsewhere b's value is reduced: bv 0.9 with an + bn = 4 gives 0.9 -
      // 0.1 = 0.8.
      ca[target][y] = av > 0 ? (an * av + bn * bv) / (an + bn) : bv - bv / (an + bn + 5.0f);
    }
  }
  // b takes a's header before its matrix is stored; NOM is set afterwards because the header copy
  // overwrote it.
  b.MH = a.MH;
  SINGLEAA2TERMINAL(ca, b);
  b.MH.NOM = anom + bnom;
  return true;
}

void APPENDTERMINAL2TIL(const TTERMINAL* t, TTIL& til) {
  if (!t) return;
  auto copy = std::make_shared<TTERMINAL>();
  // The list gets its own deep copy, so later merges into the original do not reach it.
  COPYTERMINAL(*copy, *t);
  til.push_back(std::move(copy));
}

int MERGETSET(AppState& st, TTIL& terminals, const std::string& outFolder, bool saveMembers, double threshold) {
  // The threshold is part of the folder name, for example 0.1 gives "sim 0.10\".
  const std::string folder = outFolder + "sim " + printfText("%3.2f", threshold) + "\\";
  int c = 0;
  while (!terminals.empty()) {
    TTERMINAL& head = *terminals[0];
    TTERMINAL master;
    // head is merged in place, while master keeps its unmerged copy for the "head" file.
    COPYTERMINAL(master, head);
    std::vector<std::size_t> members;
    TTIL rest;
    // Each merge changes head, so later comparisons use the merged matrix and the path order
    // affects the classes.
    for (std::size_t p = 1; p < terminals.size(); ++p) {
      if (MERGET(*terminals[p], head, threshold))
        members.push_back(p);
      else
        APPENDTERMINAL2TIL(terminals[p].get(), rest);
    }
    // The padded formats give names such as "nom  5 class  0".
    const std::string className = "nom" + printfText("%3lld", static_cast<long long>(head.MH.NOM)) + " class" +
                                  printfText("%3lld", static_cast<long long>(c));
    if (saveMembers) {
      for (std::size_t p : members)
        SAVETIDYNACAST(st, folder + className + "\\" + baseName(terminals[p]->NAME), *terminals[p]);
      SAVETIDYNACAST(st, folder + className + "\\head " + baseName(master.NAME), master);
    }
    // After any merge NOM is at least 1, so only an unmerged head with NOM below 1 gets no class
    // file.
    if (head.MH.NOM >= 1) SAVETIDYNACAST(st, folder + className + ".trm", head);
    // Unmerged terminals form the next round; the loop ends when every terminal belongs to a
    // class, and c counts the classes.
    terminals = std::move(rest);
    ++c;
  }
  return c;
}

std::size_t MERGETERMINALS0(AppState& st, const std::string& outFolder, const std::vector<std::string>& paths,
                            bool saveMembers, double smin, double smax, double incr) {
  // Negative limits are raised to 0, and a minimum above the maximum is lowered to it.
  smin = std::max(smin, 0.0);
  smax = std::max(smax, 0.0);
  if (smin > smax) smin = smax;
  std::size_t read = 0;
  for (const double current : thresholdSeries(smin, smax, incr)) {
    TTIL set;
    // MERGETSET empties and changes the set, so the files are read again for each threshold. The
    // returned count is that of the last pass.
    read = 0;
    for (const auto& path : paths) {
      auto t = std::make_shared<TTERMINAL>();
      if (!READTERMINAL(st, path, "FLC", *t)) continue;  // reported by the reader; merged with nothing
      ++read;
      set.push_back(std::move(t));
    }
    MERGETSET(st, set, outFolder, saveMembers, current);
  }
  return read;
}

bool MERGETERMINALS(AppState& st, std::vector<std::string>& paths, const SettingsTable& settings) {
  UI& ui = st.ui();
  if (paths.empty()) {
    EEE(ui, "Count = 0");
    return false;
  }
  const auto smin = settings.realValue("Min. Distance");
  const auto smax = settings.realValue("Max. Distance");
  const auto incr = settings.realValue("Increment");
  // The batch count must parse as an integer, not as a real number.
  const auto count = parseInteger(settings.valueOr("Max. Batch Count", ""));
  if (!smin || !smax || !incr || !count) {
    EEE(ui, "ws");
    return false;
  }
  if (*count < 1) {
    EEE(ui, "Max. Batch Count must be at least 1!");
    return false;
  }
  // A single terminal has nothing to merge: true, without asking for a folder.
  if (paths.size() < 2) return true;
  std::string folder;
  if (!OUTDIRDLG(ui, "Merged", folder)) return false;
  // The folder's final separator is dropped for the containment check.
  if (!isContainedName(folder.substr(0, folder.size() - 1))) {
    EEE(ui, "ws");
    return false;
  }
  if (*incr <= 0) EEE(ui, "Increment is not above 0: only the first threshold is used!");
  const bool saveMembers = settings.boolValue("Save Class Members");
  BusyCursor busy(ui);
  const std::size_t batch = static_cast<std::size_t>(*count);
  // For example, 2500 paths with a count of 1000 run as batches of 1000, 1000 and 500 into
  // "<folder> batch  1\" through "batch  3\".
  const bool batched = paths.size() > batch;
  const std::string base = folder.substr(0, folder.size() - 1);
  std::size_t read = 0;
  for (std::size_t first = 0, k = 1; first < paths.size(); first += batch, ++k) {
    const std::vector<std::string> part(
        paths.begin() + static_cast<std::ptrdiff_t>(first),
        paths.begin() + static_cast<std::ptrdiff_t>(std::min(first + batch, paths.size())));
    const std::string out = batched ? base + " batch " + printfText("%2lld", static_cast<long long>(k)) + "\\" : folder;
    read += MERGETERMINALS0(st, out, part, saveMembers, *smin, *smax, *incr);
  }
  // The path list is consumed: it is empty afterwards.
  paths.clear();
  return read > 0;  // false when no terminal could be read (each reader has said why)
}

void registerMergeTerminalCommands(CommandRegistry& registry) {
  registry.add({"Merge Terminals", 2, ObjectSet::Terminals, ObjectSet::None,
                [](AppState&, const CommandInput&) {
                  SettingsTable s;
                  s.addBool("Save Class Members", false);
                  s.add({"Min. Distance", "0.1", {}});
                  s.add({"Max. Distance", "0.3", {}});
                  s.add({"Increment", "0.1", {}});
                  s.add({"Max. Batch Count", "1000", {}});
                  return s;
                },
                [](AppState& st, JobContext&, const CommandInput& in) {
                  // A copy is passed because MERGETERMINALS empties its argument.
                  std::vector<std::string> paths = in.a;
                  return MERGETERMINALS(st, paths, in.settings);
                }});
}

}  // namespace stridula
