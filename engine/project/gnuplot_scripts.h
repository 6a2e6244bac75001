#pragma once
// The gnuplot scripts of the default Settings folder ("GnuPlot/"). Every
// analysis copies the folder into its output folder; run there, a script
// reads the CSV files of its parent folder and writes PNG pictures beside
// them:
//   gnuplot histograms.gp            one histogram per "... distribution.csv"
//   gnuplot activity.gp              activity per hour of the day and over the
//                                    survey, normalised by recorded time
//   gnuplot spl.gp                   sound pressure levels over the day and
//                                    over the survey, per channel
// Run elsewhere, the folder of the CSV files is given as
//   gnuplot -e "dir='/path/to/output'" histograms.gp
// and `out` names another folder for the pictures. The scripts need the
// pngcairo terminal.
#include <string>
#include <utility>
#include <vector>

namespace stridula {

// (file name, text) of each script, and "README.txt".
const std::vector<std::pair<std::string, std::string>>& shippedGnuplotScripts();

}  // namespace stridula
