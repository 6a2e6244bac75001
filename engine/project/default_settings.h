#pragma once
// The application's default Settings folder: the palettes, "Init.visp", a
// default terminal and predicate profile, and the gnuplot scripts ("GnuPlot/",
// project/gnuplot_scripts.h) that every analysis copies beside its results. It ships beside the executables and is
// copied into every new project.
#include <string>
#include <utility>
#include <vector>

#include "core/records.h"
#include "palette/palette.h"
#include "state/app_state.h"

namespace stridula {

// The palettes shipped as ".colp" files: (name without extension, palette).
const std::vector<std::pair<std::string, TECP>>& shippedPalettes();

// Channel parameters stored as "Init.visp": a two-second "DFT" view of a 48 kHz
// recording over the whole band, with the default window, scale and palette,
// sized for the picture geometry g.
TCH defaultVisualizationProfile(const Geometry& g);
// Header stored as "Default.trmp" (with its levels from the call): the
// defaults of a new terminal cut from the default visualization, with the
// detection settings that go with levels from the call.
TMH defaultTerminalProfile(const Geometry& g);
// Header stored as "Default.prdp".
TPH defaultPredicateProfile();

// Writes every default settings file into folder (created when missing);
// existing files are replaced when overwrite is set and kept otherwise.
// False when a file could not be written.
bool writeDefaultSettings(const std::string& folder, const Geometry& g, bool overwrite);

}  // namespace stridula
