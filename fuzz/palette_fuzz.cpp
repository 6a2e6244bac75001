// Colour palettes: the input is "in.colp" in the settings folder. A palette
// that reads is set up for drawing and asked for the colours of indices across
// its ramps.
#include <cstddef>
#include <cstdint>

#include "files/profiles.h"
#include "fuzz_project.h"
#include "palette/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stridula;
  fuzzing::InputScope scope;
  AppState& st = scope.state();
  scope.project().write(st.GPR.SETDIR.str(), "in.colp", data, size);
  TECP ecp;
  if (!READECP(st, "in.colp", ecp)) return 0;
  const ActivePalette palette = SETPALETTE(ecp);
  for (double x = -300; x <= 1400; x += 17) {
    CVB(palette, x);
    CV(palette, x);
  }
  return 0;
}
