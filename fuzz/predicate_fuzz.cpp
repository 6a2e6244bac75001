// Predicates: the input is "in.prd" in the predicate folder. A predicate that
// reads goes through the checks and walks of its constituent tree and the
// measures of its box, the edits on copies.
#include <cstddef>
#include <cstdint>

#include "analytics/predicate_measures.h"
#include "files/object_files.h"
#include "fuzz_project.h"
#include "predicates/predicate_editing.h"
#include "predicates/predicate_structure.h"

namespace stridula::fuzzing {
namespace {

void usePredicate(AppState& st, const TPREDICATE& p) {
  CONSISTENCYCHECK(st.ui(), &p);
  BADP(p);
  PTLEFT(p);
  PTRIGHT(p);
  PFTOP(p);
  PFBOTTOM(p);
  PFLEFT(p);
  PFRIGHT(p);
  PFTOPT(p);
  PFBOTTOMT(p);
  PRED2PMES(p);
  PREDICATETREE(p);
  for (const TTINST& k : p.PISQ) {
    KHBYID(k.PCI.PARENT.str(), p);
    CHILDSBYID(k.PCI.ID.str(), p);
    ALLINDICESBYPATH(k.TRMNAME, p);
    DUPLICATE(k, p, p.CH.T1);
    POSITIONID(k);
  }

  TPREDICATE bounded;
  COPYPREDICATE(bounded, p);
  SETTBOUNDARIES(bounded);
  SETFBOUNDARIES(bounded);

  TPREDICATE normalized;
  COPYPREDICATE(normalized, p);
  NORMALIZETIMEP(normalized);

  TPREDICATE refined;
  COPYPREDICATE(refined, p);
  REFINEPREDICATE0(refined);
}

}  // namespace
}  // namespace stridula::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stridula;
  fuzzing::InputScope scope;
  AppState& st = scope.state();
  scope.project().write(st.GPR.PREDDIR.str(), "in.prd", data, size);
  TPREDICATE p;
  if (READPREDICATE(st, "in.prd", p)) fuzzing::usePredicate(st, p);
  return 0;
}
