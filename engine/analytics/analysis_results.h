#pragma once
// The result writer of the analysis commands: the measurement sets of one
// run and the files written from them into the run's output folder.
#include <optional>
#include <string>
#include <vector>

#include "analytics/distributions.h"
#include "core/records.h"

namespace stridula {

class AppState;
class SettingsTable;

// The sets of one analysis run, index-aligned: entry i of each belongs to the
// same item (an item that could not be measured keeps zero records). waves:
// the distinct audio files of the items in first-seen order.
struct MeasurementSets {
  TMESSET mes;
  std::optional<TTRMESSET> trmes;
  std::optional<TPMESSET> pmes;
  std::vector<std::string> waves;

  // Appends a wave to the list unless it is there already.
  void addWave(const std::string& wave);
};

// WRITEALLRESULTS: creates the folder (absolute, native) and, for each
// setting that is TRUE (keys in any letter case), in this order: "Time
// distributions" (WRITETDISTRIBMES over the waves), "Standard distributions"
// (WRITEDISTRIBMES of mes alone), "Scatter plots" (SCATTERPLOTMES with
// predicates = `predicates`, drawn by paint; left out when there is no
// painter), "Basic measurements" (WRITEBASICMES), "Predicate distributions"
// (WRITEDISTRIBMES with pmes). Then the project's Settings folder's
// "GnuPlot" folder, when there is one, replaces folder + "GnuPlot". False
// when the folder cannot be created or a file cannot be written (said
// through the UI).
bool WRITEALLRESULTS(AppState& st, const MeasurementSets& sets, const SettingsTable& settings,
                     const std::string& folder, bool predicates, const ScatterPainter& paint);

}  // namespace stridula
