// Manual-annotation keys: the input is "Manual Annotations Names.tab" in the
// settings folder, read into the keys (which the next input finds empty again).
#include <cstddef>
#include <cstdint>

#include "fuzz_project.h"
#include "project/project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stridula;
  fuzzing::InputScope scope;
  AppState& st = scope.state();
  scope.project().write(st.GPR.SETDIR.str(), kManualAnnotationsFile, data, size);
  LOADVLE(st);
  return 0;
}
