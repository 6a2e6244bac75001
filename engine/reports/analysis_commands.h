#pragma once
// The analysis commands: terminals, predicates and the instances of
// annotation tables measured and written as result tables, distributions and
// scatter plots into a sub-folder of the project's export folder; and the
// measurements of predicates and predicate instances, which need the
// predicate conversions below this folder.
#include <string>
#include <vector>

#include "analytics/analysis_results.h"
#include "core/records.h"

namespace stridula {

class AppState;
class CommandRegistry;
class JobContext;
class SettingsTable;

// PRED2MES: a predicate measured from its stored geometry (no matrix):
// WAVE = CH.ROOT, CLASSIFIER = its name, WAVEDT from the recording's header,
// SPS = CH.WH.SPS; the peak and pitch fields are -1; the four extremes from
// the constituents (PFTOP with PFTOPT, PFBOTTOM with PFBOTTOMT, PTLEFT with
// PFLEFT, PTRIGHT with PFRIGHT; frames as ms), DT = ICOO.DT as ms, DF =
// ICOO.DF, T0 = LT + DT/2, F0 = TF - DF/2, T0ABS = the recording's start +
// round(T0) ms.
TMES PRED2MES(AppState& st, const TPREDICATE& p);

// PINST2MES: a stored predicate instance measured over its box ICOO (at
// least DFTWW frames long, starting after the first frame) under the
// channel parameters of the predicate's first terminal on the instance's
// channel, bins F2B(FTOP - DF) .. F2B(FTOP). The predicate is PRDNAME, or,
// for "virtual.prd", the flat predicate of the instance's own constituents.
// A zero TMES when the header, the predicate or its terminals cannot be read
// or the box leaves the recording.
TMES PINST2MES(AppState& st, const TPINST& inst);

// The four commands. Each asks for its output sub-folder (defaults
// "Terminal-Analytics", "Predicate-Analytics",
// "Terminal-Annotations-Analytics", "Predicate-Annotations-Analytics"; Cancel
// or a name leaving the export folder ends it, false), measures every item
// (an unreadable item keeps zero records and is reported), then writes the
// results (WRITEALLRESULTS) into EXPORTDIR + answer. Scatter pictures are
// drawn by paint. Stops between items when asked (false, nothing written).
// False when no item could be used (processedAny) or a file could not be
// written.
bool ANALYZETERMINALS(AppState& st, JobContext& job, const std::vector<std::string>& terminals,
                      const SettingsTable& settings, const ScatterPainter& paint);
bool ANALYZEPREDICATES(AppState& st, JobContext& job, const std::vector<std::string>& predicates,
                       const SettingsTable& settings, const ScatterPainter& paint);
// Tables are relative to the terminal- or predicate-annotation folder; the
// rows of a table that cannot be read stay zero records.
bool ANALYZEFLANNOTATIONS(AppState& st, JobContext& job, const std::vector<std::string>& tables,
                          const SettingsTable& settings, const ScatterPainter& paint);
bool ANALYZESLANNOTATIONS(AppState& st, JobContext& job, const std::vector<std::string>& tables,
                          const SettingsTable& settings, const ScatterPainter& paint);

// Registers "Analyze Terminals", "Analyze Predicates" ("Basic Measurements",
// "Predicate distributions", "Scatter plots"), "Analyze
// Terminal-Annotations" and "Analyze Predicate-Annotations" ("Basic
// Measurements", "Time distributions", "Standard distributions", "Scatter
// plots"; terminals the same), wizard 2, every row "TRUE". The scatter
// pictures are drawn by paint, which the program that draws supplies.
void registerAnalysisCommands(CommandRegistry& registry, ScatterPainter paint);

}  // namespace stridula
