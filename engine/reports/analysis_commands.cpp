/*
 * Turns lists of terminals, predicates or annotation tables into measurement records and hands
 * them to WRITEALLRESULTS. Each of the four ANALYZE functions fills a fresh MeasurementSets
 * through the shared analyze loop. It passes a lambda that appends the records for one item, while
 * the loop handles the folder prompt, progress, stop checks and the final write. PRED2MES turns a
 * predicate into a TMES from its stored geometry. PINST2MES does so for one stored predicate
 * instance by measuring the recording's matrix over the instance's box. registerAnalysisCommands
 * binds the four functions, with their settings rows and the painter, to commands.
 */
#include "reports/analysis_commands.h"

#include <algorithm>

#include "analytics/measurements.h"
#include "analytics/predicate_measures.h"
#include "audio/file_times.h"
#include "audio/wave_header.h"
#include "commands/registry.h"
#include "coords/coords.h"
#include "database/annotation_tables.h"
#include "files/object_files.h"
#include "predicates/predicate_conversions.h"
#include "predicates/predicate_structure.h"
#include "state/job.h"
#include "state/progress.h"
#include "terminals/terminal_model.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"

namespace stridula {
namespace {

// Milliseconds per day: T0ABS adds T0 to FILETIME0 as a fraction of a day, so 1500 ms adds 1500 /
// 86400000 ≈ 0.0000174.
constexpr double kMsPerDayD = 86400000.0;

// The loop shared by the commands: output folder, items with progress and
// stop, the results. measure(name) measures one item into sets and says
// whether it could be used.
template <typename Measure>
bool analyze(AppState& st, JobContext& job, const std::vector<std::string>& items, const SettingsTable& settings,
             const char* defaultFolder, const char* caption, bool predicates, MeasurementSets& sets,
             const ScatterPainter& paint, Measure measure) {
  // answer receives the sub-folder name; it is joined to EXPORTDIR only at the write step.
  std::string answer;
  if (!askOutputFolder(job.ui(), defaultFolder, answer)) return false;
  BusyCursor busy(job.ui());
  auto& progress = job.progress();
  progress.INITSPITEMS(items, caption);
  std::size_t used = 0;
  for (const std::string& item : items) {
    // A stop request ends the loop before the next item and returns false, so nothing is written
    // and no result summary is shown.
    if (job.stopRequested()) return false;
    progress.SHOWCFILE(item);
    // measure receives the name with stored separators, while progress and the message keep the
    // name as given; used counts items, not records, so an annotation table with many rows counts
    // once.
    if (measure(toStoredSeparators(item)))
      ++used;
    else
      job.ui().message(K2S("fre") + " " + item);
    progress.itemDone(item);
  }
  // The count shown is of records in sets.mes, which for annotation tables is the number of rows,
  // not of items.
  progress.SHOWSCANRESULTS(static_cast<std::int64_t>(sets.mes.size()));
  if (!processedAny(used, items.size())) return false;
  // Results are written even when some items failed; their zero records are part of sets.
  const bool written = WRITEALLRESULTS(st, sets, settings, joinPath(st.GPR.EXPORTDIR.str(), answer), predicates, paint);
  // reportProcessed runs before written is tested, so the summary appears even when writing
  // failed; both must succeed for true.
  return reportProcessed(job.ui(), used, items.size()) && written;
}

}  // namespace

TMES PRED2MES(AppState& st, const TPREDICATE& p) {
  TMES m;
  const std::int32_t sps = p.CH.WH.SPS;
  m.WAVE = p.CH.ROOT.str();
  m.CLASSIFIER = p.NAME;
  m.WAVEDT = FILELENGTHSEC(st, m.WAVE);
  m.SPS = sps;
  // No matrix is measured here, so the peak and pitch fields carry -1.
  m.PITCHSUME = m.PITCHAVE = m.PITCHFQ = m.PEAKE = m.PEAKT = m.PEAKFQ = -1;
  // With no constituents the extremes keep the values a fresh TMES has, and T0 and F0 below are
  // derived from those.
  if (!p.PISQ.empty()) {
    m.TF = PFTOP(p);
    // Times are frames converted by T2MS at the predicate's own rate; frequencies are used as
    // stored.
    m.TT = T2MS(PFTOPT(p), sps);
    m.BF = PFBOTTOM(p);
    m.BT = T2MS(PFBOTTOMT(p), sps);
    m.LT = T2MS(PTLEFT(p), sps);
    m.LF = PFLEFT(p);
    m.RT = T2MS(PTRIGHT(p), sps);
    m.RF = PFRIGHT(p);
  }
  m.DT = T2MS(p.ICOO.DT, sps);
  m.DF = p.ICOO.DF;
  // Example: LT 200 ms and DT 100 ms give T0 250 ms; TF 8000 and DF 2000 give F0 7000.
  m.T0 = m.LT + m.DT / 2;
  m.F0 = m.TF - m.DF / 2;
  m.T0ABS = FILETIME0(st, m.WAVE) + static_cast<double>(roundEven(m.T0)) / kMsPerDayD;
  return m;
}

TMES PINST2MES(AppState& st, const TPINST& inst) {
  TWH wh;
  // Every early return gives a value-initialised TMES; the header read also supplies DCSIZE and
  // SPS for the bounds check and the record.
  if (!READWH(st, inst.WAVE, wh)) return {};
  TPREDICATE p;
  if (inst.PRDNAME == kVirtualPredicate) {
    // The virtual predicate is built from the instance's own constituent sequence; the TMFS {0, 0,
    // 0.1} argument is passed as written.
    p = ISQ2PREDICATE(st, inst.PISQ, TMFS{0, 0, 0.1});
  } else if (!READPREDICATE(st, inst.PRDNAME, p)) {
    return {};
  }
  TMES m;
  // Measurement needs at least one terminal with a non-null first entry in TIL, because that
  // terminal's channel parameters are the template for the measured channel.
  if (!p.PISQ.empty() && CREATETIL(st, p) && !p.TIL.empty() && p.TIL.front()) {
    // The window is never shorter than the terminal's DFTWW: an instance DT of 100 with DFTWW 256
    // is measured over 256 frames.
    const std::int64_t ldt = std::max<std::int64_t>(inst.ICOO.DT, p.CH.DFTWW);
    const std::int64_t lt1 = inst.ICOO.T1;
    // The box must start after frame 0 and end within wh.DCSIZE; otherwise m stays a zero record.
    if (lt1 > 0 && lt1 + ldt <= wh.DCSIZE) {
      // Only the header, recording, position, length and channel are replaced; every other
      // parameter comes from the terminal.
      TCH ch = p.TIL.front()->CH;
      ch.WH = wh;
      ch.ROOT = inst.WAVE;
      ch.T1 = lt1;
      ch.DT = ldt;
      ch.CCH = inst.CCH;
      const TSINGLEAA a = measureMatrix(st, ch);
      if (!a.empty()) {
        // The frequency range becomes bins via F2B of FTOP and FTOP - DF under the measured
        // channel; the box spans all columns of the matrix.
        const std::int32_t top = F2B(inst.ICOO.FTOP, ch), bottom = F2B(inst.ICOO.FTOP - inst.ICOO.DF, ch);
        m = GENMES(st, {0, static_cast<std::int32_t>(a.size()), bottom, top}, 0, wh.SPS, inst.WAVE, inst.PRDNAME, a,
                   ch);
      }
    }
  }
  // Reached after READPREDICATE or ISQ2PREDICATE has filled p, whether or not measuring succeeded.
  FREEPREDICATE(p);
  return m;
}

bool ANALYZETERMINALS(AppState& st, JobContext& job, const std::vector<std::string>& terminals,
                      const SettingsTable& settings, const ScatterPainter& paint) {
  // mes is reserved to one record per terminal; sets.trmes is engaged only by this command.
  MeasurementSets sets;
  sets.mes.reserve(terminals.size());
  sets.trmes.emplace();
  return analyze(st, job, terminals, settings, "Terminal-Analytics", "Analyzing Terminals...", false, sets, paint,
                 [&](const std::string& name) {
                   // Both records are appended before reading, so an unreadable terminal still
                   // occupies one zero entry in each list and the two lists stay index-aligned.
                   sets.mes.emplace_back();
                   sets.trmes->emplace_back();
                   TTERMINAL t;
                   if (!READTERMINAL(st, name, "FLC", t)) return false;
                   sets.addWave(t.CH.ROOT.str());
                   TMODEL model;
                   TERMINAL2MODEL(t, model);
                   const TMH& mh = model.MH;
                   // The box passed to GENMES uses MH's left and bottom as stored and its right
                   // and top one lower.
                   sets.mes.back() = GENMES(st, {mh.ML, mh.MR - 1, mh.MB, mh.MT - 1}, 0, t.CH.WH.SPS, t.CH.ROOT.str(),
                                            name, model.MA, model.CH);
                   sets.trmes->back() = TERMINAL2TRMES(t);
                   return true;
                 });
}

bool ANALYZEPREDICATES(AppState& st, JobContext& job, const std::vector<std::string>& predicates,
                       const SettingsTable& settings, const ScatterPainter& paint) {
  MeasurementSets sets;
  // Only this command engages pmes and passes true for predicates to analyze.
  sets.pmes.emplace();
  return analyze(st, job, predicates, settings, "Predicate-Analytics", "Analyzing Predicates...", true, sets, paint,
                 [&](const std::string& name) {
                   sets.mes.emplace_back();
                   sets.pmes->emplace_back();
                   TPREDICATE p;
                   if (!READPREDICATE(st, name, p)) return false;
                   // NAME is set from the item name after reading, so PRED2MES records it as
                   // CLASSIFIER.
                   p.NAME = name;
                   sets.addWave(p.CH.ROOT.str());
                   sets.mes.back() = PRED2MES(st, p);
                   sets.pmes->back() = PRED2PMES(p);
                   // Released after both conversions have read p.
                   FREEPREDICATE(p);
                   return true;
                 });
}

bool ANALYZEFLANNOTATIONS(AppState& st, JobContext& job, const std::vector<std::string>& tables,
                          const SettingsTable& settings, const ScatterPainter& paint) {
  MeasurementSets sets;
  return analyze(st, job, tables, settings, "Terminal-Annotations-Analytics", "Analyzing Terminal-Annotations...",
                 false, sets, paint, [&](const std::string& name) {
                   TISQ rows;
                   if (!EXTRACTTISRBYNAME(st, name, rows)) {
                     // For an unreadable table, as many zero records are appended as DATASETSCOUNT
                     // reports, clamped at 0 for a negative count, so the records stay one per
                     // row.
                     sets.mes.resize(sets.mes.size() +
                                     static_cast<std::size_t>(std::max<std::int64_t>(DATASETSCOUNT(st, {name}), 0)));
                     return false;
                   }
                   for (const TTINST& inst : rows) {
                     sets.addWave(inst.WAVE);
                     // Each row's recording is added to sets before its record is appended, in
                     // table order.
                     sets.mes.push_back(TINST2MES(st, inst));
                   }
                   return true;
                 });
}

bool ANALYZESLANNOTATIONS(AppState& st, JobContext& job, const std::vector<std::string>& tables,
                          const SettingsTable& settings, const ScatterPainter& paint) {
  MeasurementSets sets;
  return analyze(st, job, tables, settings, "Predicate-Annotations-Analytics", "Analyzing Predicate-Annotations...",
                 false, sets, paint, [&](const std::string& name) {
                   TPISET rows;
                   if (!EXTRACTPISRBYNAME(st, name, rows)) {
                     // Same zero-record padding as for terminal-annotation tables.
                     sets.mes.resize(sets.mes.size() +
                                     static_cast<std::size_t>(std::max<std::int64_t>(DATASETSCOUNT(st, {name}), 0)));
                     return false;
                   }
                   for (const TPINST& inst : rows) {
                     sets.addWave(inst.WAVE);
                     // PINST2MES returns a zero record for a row it cannot measure, and the table
                     // still counts as used.
                     sets.mes.push_back(PINST2MES(st, inst));
                   }
                   return true;
                 });
}

void registerAnalysisCommands(CommandRegistry& registry, ScatterPainter paint) {
  // rows builds a settings factory that ignores its arguments and returns a table with every key
  // set to true.
  const auto rows = [](std::vector<std::string> keys) {
    return [keys](AppState&, const CommandInput&) {
      SettingsTable t;
      for (const std::string& k : keys) t.addBool(k, true);
      return t;
    };
  };
  const std::vector<std::string> instanceRows{"Basic Measurements", "Time distributions", "Standard distributions",
                                              "Scatter plots"};
  using Routine =
      bool (*)(AppState&, JobContext&, const std::vector<std::string>&, const SettingsTable&, const ScatterPainter&);
  // Each command copies routine and paint into its action; the 2 and ObjectSet::None are passed as
  // written, and the command's items in.a become the item list.
  const auto add = [&](const char* name, ObjectSet set, std::vector<std::string> keys, Routine routine) {
    registry.add({name, 2, set, ObjectSet::None, rows(std::move(keys)),
                  [routine, paint](AppState& st, JobContext& job, const CommandInput& in) {
                    return routine(st, job, in.a, in.settings, paint);
                  }});
  };
  // Terminals and both annotation kinds share instanceRows; predicates get their own three rows.
  add("Analyze Terminals", ObjectSet::Terminals, instanceRows, ANALYZETERMINALS);
  add("Analyze Predicates", ObjectSet::Predicates, {"Basic Measurements", "Predicate distributions", "Scatter plots"},
      ANALYZEPREDICATES);
  add("Analyze Terminal-Annotations", ObjectSet::Datasets, instanceRows, ANALYZEFLANNOTATIONS);
  add("Analyze Predicate-Annotations", ObjectSet::SLDatasets, instanceRows, ANALYZESLANNOTATIONS);
}

}  // namespace stridula
