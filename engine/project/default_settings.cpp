/*
 * Builds the default palettes and the visualization, terminal and predicate profiles, and writes
 * them into a settings folder together with the gnuplot scripts. writeDefaultSettings drives the
 * whole process. It creates the folder, then writes each palette, "Init.visp", "Default.trmp",
 * "Default.prdp" and the "GnuPlot" scripts. A file that already exists is skipped unless overwrite
 * is set. A failed write lowers the result, but the remaining files are still attempted.
 */
#include "project/default_settings.h"

#include <cmath>
#include <fstream>

#include "core/record_layout.h"
#include "files/profiles.h"
#include "project/gnuplot_scripts.h"
#include "terminals/call_levels.h"
#include "terminals/terminal_model.h"
#include "util/files.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "view/analysis_parameters.h"

namespace stridula {
namespace {

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, bool overwrite) {
  // A file kept because overwrite is off counts as success, so an already filled settings folder
  // reports true.
  if (!overwrite && FILEEXISTS(path)) return true;
  return replaceFile(path, bytes);
}

// Lets a fixed-size encoded record be passed directly; its N bytes are copied into a vector for
// the overload above.
template <std::size_t N>
bool writeBytes(const std::string& path, const std::uint8_t (&bytes)[N], bool overwrite) {
  return writeBytes(path, std::vector<std::uint8_t>(bytes, bytes + N), overwrite);
}

}  // namespace

const std::vector<std::pair<std::string, TECP>>& shippedPalettes() {
  // Each channel ramps up over the 255 indices before its start, stays at full
  // intensity for its width and ramps down over the next 255.
  static const std::vector<std::pair<std::string, TECP>> palettes = {
      {"Default", ECP_RGB3()},
      {"Black and White", ECP_BW1()},
      {"Black and White Inverted", makeECP(true, 512, 100, 512, 100, 512, 100)},
      {"Hot", makeECP(false, 300, 2000, 600, 2000, 900, 2000)},    // black, red, yellow, white
      {"Ocean", makeECP(false, 900, 2000, 600, 2000, 300, 2000)},  // black, blue, cyan, white
      {"Green", makeECP(false, 5000, 0, 500, 2000, 5000, 0)},      // black to green
  };
  return palettes;
}

TCH defaultVisualizationProfile(const Geometry& g) {
  TCH ch;
  ch.WH.FTYPE = "MS PCM (.wav)";
  ch.WH.FORMATCODE = 1;
  ch.WH.SPS = 48000;
  ch.WH.NOC = 1;
  ch.WH.BPS = 16;
  ch.WH.OFFSET = 44;
  ch.WH.FMAX = 24000;
  ch.SCRX = g.GX;
  ch.SCRY = g.GY;
  ch.T1 = 0;
  ch.DT = 2 * 48000;
  ch.F1 = 0;
  ch.F2 = 24000;
  ch.DF = 24000;
  setInitialAnalysis(ch);
  ch.LFB = 0;
  ch.HFB = 256;
  ch.DB = 256;
  // SDT spreads DT over the SCRX screen columns. With DT of 96000 and SCRX 1000, SDT is 96.0, and
  // WW takes roundEven of that, never going below 1.
  ch.SDT = static_cast<double>(ch.DT) / ch.SCRX;
  ch.WW = static_cast<std::int32_t>(std::max<std::int64_t>(1, roundEven(ch.SDT)));
  ch.ECP = ECP_RGB3();
  ch.CCH = 1;
  return ch;
}

TMH defaultTerminalProfile(const Geometry& g) {
  TMH mh;
  // The terminal header starts from a complete default visualization for the same geometry; call
  // detection is applied afterwards, on top of it.
  INITMH(mh, defaultVisualizationProfile(g), g);
  setCallDetection(mh);  // its levels come from the call
  return mh;
}

TPH defaultPredicateProfile() {
  TPH ph;
  ph.NOK = 0;
  ph.NOM = 1;
  ph.PTTOL = 0.25;
  ph.ITOL = 0;
  return ph;
}

bool writeDefaultSettings(const std::string& folder, const Geometry& g, bool overwrite) {
  if (!FORCEDIRECTORIES(folder)) return false;
  bool ok = true;
  // The form `ok = write && ok` runs the write first, so one failed palette does not stop the
  // later files from being attempted.
  for (const auto& [name, ecp] : shippedPalettes()) {
    const std::string path = joinPath(folder, name + ".colp");
    if (overwrite || !FILEEXISTS(path)) ok = writePaletteFile(path, ecp) && ok;
  }
  // Profiles are raw records; a visualization profile carries the profile
  // marker in ROOT, padded with blanks from byte 53 of the field.
  TCH visp = defaultVisualizationProfile(g);
  visp.ROOT.assign(kProfileRootText);
  std::fill(visp.ROOT.raw.begin() + 53, visp.ROOT.raw.end(), std::uint8_t{0x20});
  // The record is encoded into a buffer of exactly kTCHSize bytes, and the array overload of
  // writeBytes copies all of them.
  std::uint8_t vbytes[layout::kTCHSize];
  layout::encode(visp, vbytes);
  ok = writeBytes(joinPath(folder, "Init.visp"), vbytes, overwrite) && ok;

  // The terminal profile is encoded by encodeTerminalProfile, which also takes the level mode,
  // rather than by a plain layout encoding.
  const std::vector<std::uint8_t> tbytes =
      encodeTerminalProfile(defaultTerminalProfile(g), TerminalLevels::FromTheCall);
  ok = writeBytes(joinPath(folder, "Default.trmp"), tbytes, overwrite) && ok;

  std::uint8_t pbytes[layout::kTPHSize];
  layout::encode(defaultPredicateProfile(), pbytes);
  ok = writeBytes(joinPath(folder, "Default.prdp"), pbytes, overwrite) && ok;

  const std::string plots = joinPath(folder, "GnuPlot");
  // The scripts' subfolder is created even when earlier writes failed; a failure here is recorded,
  // and each script write is still tried.
  ok = FORCEDIRECTORIES(plots) && ok;
  for (const auto& [name, text] : shippedGnuplotScripts()) {
    const std::string path = joinPath(plots, name);
    if (overwrite || !FILEEXISTS(path))
      ok = replaceFile(path, std::vector<std::uint8_t>(text.begin(), text.end())) && ok;
  }
  return ok;
}

}  // namespace stridula
