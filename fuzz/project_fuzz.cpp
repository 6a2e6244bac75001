// Project files: the input is "in.srp" in the project folder, read into GPR
// (which the next input finds restored); a project that reads has the text of
// its fields made.
#include <cstddef>
#include <cstdint>

#include "files/profiles.h"
#include "fuzz_project.h"
#include "project/project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stridula;
  fuzzing::InputScope scope;
  AppState& st = scope.state();
  const std::string path = scope.project().write(st.GPR.PRJDIR.str(), "in.srp", data, size);
  if (READPROJECT(st, path)) projectFields(st.GPR);
  return 0;
}
