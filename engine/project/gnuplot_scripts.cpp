/*
 * Holds the text of the gnuplot scripts and the readme placed in the settings folder's "GnuPlot"
 * subfolder. Each plotting script is a shared preamble followed by its own body, joined once on
 * the first call to shippedGnuplotScripts. The preamble gives defaults for dir and out that a -e
 * assignment can override, and it sets comma-separated input and a 1000 by 600 PNG output. It also
 * defines exists_file and hours, which the bodies use to skip missing CSV files and to place times
 * of day on a 0 to 24 axis.
 */
#include "project/gnuplot_scripts.h"

namespace stridula {
namespace {

// Shared by every script: where the CSV files are, where the pictures go,
// the file format, a test for a file (gnuplot has none of its own) and the
// hours of a time of day "hh:nn:ss.zzz" (read as a time: a leading zero is
// not an octal number).
// clang-format off
constexpr const char* kPreamble = R"gp(if (!exists("dir")) dir = ".."
if (!exists("out")) out = dir
set datafile separator ","
set terminal pngcairo size 1000,600 noenhanced font ",11"
exists_file(f) = system(sprintf("test -f \"%s\" && echo 1 || echo 0", f)) eq "1"
hours(s) = strptime("%H:%M:%S", substr(s, 1, 8)) / 3600.0
)gp";

// Loops over the ten value names, and a name whose CSV is absent produces no picture. Each plot
// skips the header row and uses column 1 as x and column 2 as the bar height. unset output closes
// the PNG before the next one is opened.
constexpr const char* kHistograms = R"gp(# One histogram per value distribution of an analysis: for each
# "NAME distribution.csv" of dir, "NAME histogram.png" in out.
array names[10] = ["Center frequency (Hz)", "Pitch frequency (Hz)", "Peak frequency (Hz)", \
                   "Top frequency (Hz)", "Bandwidth (Hz)", "Length (ms)", "Peak level", \
                   "Terminal-items total", "Terminal-items per second", "Compression rate"]
set style fill solid 0.75 border lc rgb "#1f4e79"
set boxwidth 0.9 relative
set ylabel "Items"
set grid ytics
do for [i = 1:|names|] {
  f = dir."/".names[i]." distribution.csv"
  if (exists_file(f)) {
    set output out."/".names[i]." histogram.png"
    set title names[i]." distribution"
    set xlabel names[i]
    plot f skip 1 using 1:2 with boxes lc rgb "#2e6da4" notitle
    unset output
  }
}
)gp";

// Column 4 gives the normalised count. hours reads the first 8 characters, so "13:30:00.000"
// becomes 48600 seconds, which gives 13.5. Time-of-day bars sit at hours + 0.5, so the 13:00 bar
// is centred at 13.5 within its hour. The date stamp reads the first 17 characters, "dd/mm/yy
// hh:nn:ss" (8 + 1 + 8). Range, tics, time mode and format are reset after each plot so the next
// plot starts from defaults.
constexpr const char* kActivity = R"gp(# Activity of the measured items, normalised by the recorded time:
# "Activity per hour.png" from "Time distribution.csv" (items per hour of
# recording at each hour of the day) and "Activity over the survey.png" from
# "Date time distribution.csv".
set style fill solid 0.75 border lc rgb "#1f4e79"
set grid ytics
set ylabel "Items per hour of recording"
f = dir."/Time distribution.csv"
if (exists_file(f)) {
  set output out."/Activity per hour.png"
  set title "Activity per hour of the day"
  set xlabel "Hour of the day"
  set xrange [0:24]
  set xtics 0, 2, 24
  set boxwidth 0.9
  plot f skip 1 using (hours(strcol(1)) + 0.5):4 with boxes lc rgb "#2e6da4" notitle
  unset output
  set xrange [*:*]
  set xtics autofreq
}
f = dir."/Date time distribution.csv"
if (exists_file(f)) {
  set output out."/Activity over the survey.png"
  set title "Activity over the survey"
  set xlabel "Date and time"
  set xdata time
  set format x "%d/%m\n%H:%M"
  plot f skip 1 using (strptime("%d/%m/%y %H:%M:%S", substr(strcol(1), 1, 17))):4 with impulses lw 3 \
       lc rgb "#2e6da4" notitle
  unset output
  set xdata
  set format x
}
)gp";

// Tries channels 1 to 8 and plots only the files it finds; columns 2 and 3 are the peak and the
// average. level turns a 0 into NaN, which gnuplot leaves out of a line, so an unrecorded interval
// shows as a gap. stamp parses the same 17-character date and time as activity.gp, and the axis
// settings are reset after each plot as there.
constexpr const char* kSpl = R"gp(# Sound pressure levels of "Sound Pressure Levels": for each channel N with
# "Channel N SPL vs time.csv", "Channel N SPL over the day.png", and with
# "Channel N SPL vs date time.csv", "Channel N SPL over the survey.png".
# Intervals without a recording (both levels 0) are left out.
set grid
set ylabel "SPL (dB)"
level(v) = v == 0 ? NaN : v
stamp(s) = strptime("%d/%m/%y %H:%M:%S", substr(s, 1, 17))
do for [n = 1:8] {
  f = sprintf("%s/Channel %d SPL vs time.csv", dir, n)
  if (exists_file(f)) {
    set output sprintf("%s/Channel %d SPL over the day.png", out, n)
    set title sprintf("Channel %d: sound pressure level over the day", n)
    set xlabel "Hour of the day"
    set xrange [0:24]
    set xtics 0, 2, 24
    plot f skip 1 using (hours(strcol(1))):(level($2)) with linespoints lc rgb "#c0392b" title "Peak", \
         f skip 1 using (hours(strcol(1))):(level($3)) with linespoints lc rgb "#2e6da4" title "Average"
    unset output
    set xrange [*:*]
    set xtics autofreq
  }
  f = sprintf("%s/Channel %d SPL vs date time.csv", dir, n)
  if (exists_file(f)) {
    set output sprintf("%s/Channel %d SPL over the survey.png", out, n)
    set title sprintf("Channel %d: sound pressure level over the survey", n)
    set xlabel "Date and time"
    set xdata time
    set format x "%d/%m\n%H:%M"
    plot f skip 1 using (stamp(strcol(1))):(level($2)) with linespoints lc rgb "#c0392b" title "Peak", \
         f skip 1 using (stamp(strcol(1))):(level($3)) with linespoints lc rgb "#2e6da4" title "Average"
    unset output
    set xdata
    set format x
  }
}
)gp";

// The readme is plain text and is shipped without the preamble.
constexpr const char* kReadme = R"gp(Plots of the analysis results with gnuplot (http://www.gnuplot.info/).

Every analysis copies this folder into its output folder. Run a script from
this folder and it reads the CSV files of the folder above and writes PNG
pictures beside them:

  gnuplot histograms.gp   one histogram per "... distribution.csv"
  gnuplot activity.gp     activity per hour of the day and over the survey,
                          from "Time distribution.csv" and
                          "Date time distribution.csv"
  gnuplot spl.gp          sound pressure levels over the day and the survey,
                          from "Channel N SPL vs time.csv" and
                          "Channel N SPL vs date time.csv"

Elsewhere, name the folder of the CSV files (and, if wanted, another folder
for the pictures):

  gnuplot -e "dir='/path/to/results'; out='/path/to/pictures'" spl.gp

The scripts use gnuplot's pngcairo terminal.
)gp";
// clang-format on

std::string script(const char* body) { return std::string(kPreamble) + body; }

}  // namespace

// script prepends the preamble to each plotting body. The vector is built once, on the first call,
// and every later call returns the same entries in this order, with the readme last.
const std::vector<std::pair<std::string, std::string>>& shippedGnuplotScripts() {
  static const std::vector<std::pair<std::string, std::string>> scripts = {
      {"histograms.gp", script(kHistograms)},
      {"activity.gp", script(kActivity)},
      {"spl.gp", script(kSpl)},
      {"README.txt", kReadme},
  };
  return scripts;
}

}  // namespace stridula
