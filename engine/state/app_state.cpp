/*
 * Sets up the application state: screen geometry, a memory budget, folder paths and the EXDB
 * option.
 */
#include "state/app_state.h"

#include "util/files.h"
#include "util/numformat.h"
#include "util/paths.h"

namespace stridula {

AppState::AppState(UI& ui) : ui_(&ui) {
  geometry = computeGeometry(kHeadlessScreenWidth, kHeadlessScreenHeight, kHeadlessPpi, kHeadlessPpi);
  // GMAXMLOAD is a quarter of physical memory, passed through roundEven.
  GMAXMLOAD = roundEven(0.25 * static_cast<double>(GETAVAILPHYSMEMORY()));
  optionsChanged();
}

// When EXDB does not parse as an integer, GXDB falls back to 3.
void AppState::optionsChanged() { GXDB = static_cast<std::int32_t>(parseInteger(options_.text("EXDB")).value_or(3)); }

AppState::~AppState() = default;

void AppState::setAppPath(const std::string& folder) {
  GAPPPATH = withTrailingSeparator(folder);
  // GSETDIR is built from GAPPPATH, so it is set after it.
  GSETDIR = GAPPPATH + "Settings/";
}

void AppState::setScreen(int width, int height, int ppiX, int ppiY) {
  geometry = computeGeometry(width, height, ppiX, ppiY);
}

}  // namespace stridula
