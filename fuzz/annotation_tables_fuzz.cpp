// Annotation tables: the input is both "in.csv" among the terminal annotations
// and "in.csv" among the predicate annotations; both readers read it, and the
// rows of the two are counted.
#include <cstddef>
#include <cstdint>

#include "database/annotation_tables.h"
#include "fuzz_project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stridula;
  fuzzing::InputScope scope;
  AppState& st = scope.state();
  scope.project().write(st.GPR.TISRDIR.str(), "in.csv", data, size);
  TISQ terminalRows;
  EXTRACTTISRBYNAME(st, "in.csv", terminalRows);
  // Counted while only the terminal table exists, then again with the
  // predicate table found first.
  DATASETSCOUNT(st, {"in.csv"});
  scope.project().write(st.GPR.PISRDIR.str(), "in.csv", data, size);
  TPISET predicateRows;
  EXTRACTPISRBYNAME(st, "in.csv", predicateRows);
  DATASETSCOUNT(st, {"in.csv", "missing.csv"});
  return 0;
}
