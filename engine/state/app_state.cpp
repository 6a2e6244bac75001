#include "state/app_state.h"

#include "state/progress.h"
#include "util/files.h"
#include "util/numformat.h"
#include "util/paths.h"

namespace stridula {
namespace {

// Reduces a size by one at least once and until it is a multiple of 10.
std::int32_t downToTen(std::int32_t v) {
  do {
    --v;
  } while (v % 10 != 0);
  return v;
}

std::int32_t scaled(double px, double factor) { return static_cast<std::int32_t>(roundEven(px * factor)); }

}  // namespace

Geometry computeGeometry(int screenWidth, int screenHeight, int ppiX, int ppiY) {
  Geometry g;
  g.GPPIX = ppiX;
  g.GPPIY = ppiY;
  g.GPPIXSF = ppiX / 96.0;
  g.GPPIYSF = ppiY / 96.0;
  g.GX = downToTen(screenWidth - scaled(490, g.GPPIXSF));
  g.GY = downToTen(screenHeight - scaled(360, g.GPPIYSF));
  g.GXSW = g.GX;
  g.GXSH = scaled(25, g.GPPIYSF);
  g.GYSW = scaled(100, g.GPPIXSF);
  g.GYSH = g.GY;
  g.GX0 = g.GYSW;
  g.GGH = scaled(200, g.GPPIYSF);
  return g;
}

AppState::AppState(UI& ui) : ui_(&ui), progress_(std::make_unique<ProgressReporter>(*this)) {
  geometry = computeGeometry(kHeadlessScreenWidth, kHeadlessScreenHeight, kHeadlessPpi, kHeadlessPpi);
  GMAXMLOAD = roundEven(0.25 * static_cast<double>(GETAVAILPHYSMEMORY()));
  GXDB = static_cast<std::int32_t>(parseInteger(options_.text("EXDB")).value_or(3));
}

AppState::~AppState() = default;

void AppState::setAppPath(const std::string& folder) {
  GAPPPATH = withTrailingSeparator(folder);
  GSETDIR = GAPPPATH + "Settings/";
}

void AppState::stopAll() {
  GCFSCAN = false;
  GFGEN = false;
  GFLTR = false;
  GCFBATCHSCAN = false;
}

void AppState::setScreen(int width, int height, int ppiX, int ppiY) {
  geometry = computeGeometry(width, height, ppiX, ppiY);
}

}  // namespace stridula
