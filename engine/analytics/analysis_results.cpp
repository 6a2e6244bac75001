/*
 * Writes one analysis run's result files into an output folder, choosing each writer by a
 * case-insensitive lookup of boolean settings. The measurement sets are handed to the writers of
 * distributions.h, and the project's GnuPlot folder is then copied alongside them.
 */
#include "analytics/analysis_results.h"

#include <algorithm>
#include <cctype>

#include "analytics/measurements.h"
#include "commands/settings_table.h"
#include "state/app_state.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/numformat.h"
#include "util/paths.h"

namespace stridula {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Missing keys count as off; when several rows match in any letter case, the first one decides.
bool isSet(const SettingsTable& settings, const std::string& key) {
  for (const SettingRow& row : settings.rows())
    if (lower(row.key) == lower(key)) return STR2BOOL(row.value);
  return false;
}

}  // namespace

// A linear search keeps the list free of duplicates and in first-seen order.
void MeasurementSets::addWave(const std::string& wave) {
  if (std::find(waves.begin(), waves.end(), wave) == waves.end()) waves.push_back(wave);
}

bool WRITEALLRESULTS(AppState& st, const MeasurementSets& sets, const SettingsTable& settings,
                     const std::string& folder, bool predicates, const ScatterPainter& paint) {
  if (!FORCEDIRECTORIES(folder)) {
    st.ui().message("Folder cannot be created: " + folder);
    return false;
  }
  st.lastOutputFolder = folder;
  const Options& options = st.options();
  bool ok = true;
  // Each writer runs before `&& ok` is read, so a failure never skips the writers after it.
  if (isSet(settings, "Time distributions"))
    ok = WRITETDISTRIBMES(sets.mes, recordingSpans(st, sets.waves), folder) && ok;
  if (isSet(settings, "Standard distributions")) ok = WRITEDISTRIBMES(sets.mes, nullptr, folder, options) && ok;
  if (isSet(settings, "Scatter plots") && paint)
    ok = SCATTERPLOTMES(sets.mes, sets.pmes ? &*sets.pmes : nullptr, predicates, folder, options, paint) && ok;
  if (isSet(settings, "Basic measurements"))
    ok = WRITEBASICMES(sets.mes, sets.trmes ? &*sets.trmes : nullptr, sets.pmes ? &*sets.pmes : nullptr, folder) && ok;
  if (isSet(settings, "Predicate distributions"))
    ok = WRITEDISTRIBMES(sets.mes, sets.pmes ? &*sets.pmes : nullptr, folder, options) && ok;
  const std::string plots = joinPath(st.GPR.SETDIR.str(), "GnuPlot");
  if (DIREXISTS(plots)) {
    const std::string copy = joinPath(folder, "GnuPlot");
    // The old copy is removed first, and that result is ignored, so the copy replaces the folder
    // rather than merging into it.
    DELETEDIR(st.ui(), copy);
    ok = COPYDIR(st.ui(), plots, copy) && ok;
  }
  if (!ok) st.ui().message("Cannot write the results into " + folder);
  return ok;
}

}  // namespace stridula
