// Visualizations: the input is "in.vis" in the visualization folder; a
// visualization that reads has the text of its channel fields made.
#include <cstddef>
#include <cstdint>

#include "files/object_files.h"
#include "fuzz_project.h"
#include "terminals/terminal_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stridula;
  fuzzing::InputScope scope;
  AppState& st = scope.state();
  scope.project().write(st.GPR.CUEDIR.str(), "in.vis", data, size);
  TCUE cue;
  if (READCUE(st, "in.vis", cue)) channelFields(cue.CH);
  return 0;
}
