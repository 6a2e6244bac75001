// Terminals: the input is "in.trm" in the terminal folder. A terminal that
// reads goes through the routines that work on a freshly read terminal and
// size their matrices by its header: copying and comparing, the text of its
// fields, the compact matrix of merging, the model matrix and the points
// derived from it again, and the three steps of "Normalize Terminals".
#include <cstddef>
#include <cstdint>

#include "files/object_files.h"
#include "fuzz_project.h"
#include "terminals/model_building.h"
#include "terminals/terminal_model.h"

namespace stridula::fuzzing {
namespace {

void useTerminal(AppState& st, const TTERMINAL& t) {
  TTERMINAL copy;
  COPYTERMINAL(copy, t);
  COMPATIBLET(t, copy);
  headerFields(t.MH);
  channelFields(t.CH);

  TSINGLEAA compact;
  TERMINAL2SINGLEAA(t, compact);

  TMODEL model;
  TERMINAL2MODEL(t, model);
  TTERMINAL derived;
  MODEL2TERMINAL(model, derived);

  if (MINIMIZEMODEL(model, st.ui()) && NORMALIZETIMEM(model, st.geometry, st.ui())) NORMALIZEMA(model);
}

}  // namespace
}  // namespace stridula::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stridula;
  fuzzing::InputScope scope;
  AppState& st = scope.state();
  scope.project().write(st.GPR.MODDIR.str(), "in.trm", data, size);
  TTERMINAL t;
  if (READTERMINAL(st, "in.trm", "FUZ", t)) fuzzing::useTerminal(st, t);
  return 0;
}
