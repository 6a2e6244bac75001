// Scans of the current visualization with the current model, and manual
// annotation of the visualization's selection.
#include "terminals/scan_screen.h"
#include "coords/coords.h"
#include "state/app_state.h"
#include "state/job.h"
#include "terminals/scanning.h"
#include "terminals/terminal_lifecycle.h"
#include "terminals/terminal_model.h"
#include "ui/ui.h"
#include "util/paths.h"

namespace stridula {

// Converts the model into one shared terminal and scans only the visualization's channel over its
// shown span, from T1 to T1 + DT. TISR is cleared first, so it ends up holding just this scan's
// hits. TISA is then replaced by a one-group list that holds the same terminal object that was
// scanned.
bool SCANSCREENT(AppState& st, const TMODEL& model, DistanceCurves* curves) {
  if (!st.GCUE || model.MA.empty()) return false;
  BusyCursor busy(st.ui());
  auto t = std::make_shared<TTERMINAL>();
  MODEL2TERMINAL(model, *t);
  st.TISR.clear();
  JobContext job(st);
  const ScanEnvironment env = ScanEnvironment::from(st, job.stop());
  const TCH& ch = st.GCUE->CH;
  ScanContext ctx;
  ctx.ui = &st.ui();
  ctx.keepCurves = curves != nullptr;
  GENTISR(env, ch.ROOT.str(), ch.T1, ch.T1 + ch.DT, ch.CCH, TTIL{t}, st.TISR, ctx);
  // The curves are collected only when keepCurves was set from a non-null `curves`, and they are
  // moved out rather than copied.
  if (curves) *curves = std::move(ctx.curves);
  st.TISA = TTILA{TTIL{t}};
  return true;
}

bool ADDMANI(AppState& st, char key, const ViewSelection& sel) {
  if (st.GTMA) {
    st.ui().message("Close current Terminal first!");
    return false;
  }
  if (!st.GCUE) return false;
  std::string className;
  // Only one-character keys can match. When the same key appears twice in the table, the last
  // entry wins.
  for (const auto& [k, name] : st.manualAnnotationKeys)
    if (k.size() == 1 && k[0] == key) className = name;
  if (className.empty()) return false;
  const TCH& ch = st.GCUE->CH;
  const Geometry& g = st.geometry;
  // The selection's x includes the y-scale strip on the left, so GYSW is taken off before the
  // pixel is turned into a time.
  const std::int64_t lt1 = X2T(sel.SX1 - g.GYSW, ch);
  const std::int64_t lt2 = X2T(sel.SX2 - g.GYSW, ch);
  const std::string name = "Manual\\" + ch.ROOT.str() + "_" + std::to_string(lt1) + "_" + className + ".trm";
  TTINST inst;
  INITTINST(inst);
  inst.WAVE = ch.ROOT.str();
  inst.CCH = ch.CCH;
  inst.TRMNAME = name;
  inst.ICOO.T1 = static_cast<std::int32_t>(lt1);
  inst.ICOO.DT = static_cast<std::int32_t>(lt2 - lt1);
  inst.ICOO.FTOP = Y2F(sel.SY1, ch, g);
  // SY1 is the top of the selection, so FTOP is its frequency and DF is the span down to the
  // frequency at SY2.
  inst.ICOO.DF = inst.ICOO.FTOP - Y2F(sel.SY2, ch, g);
  inst.SIM = 1.0;
  inst.PCI.VMODE = 2;
  // The instance joins TISR only after CREATEVMOD returns true; otherwise TISR is left untouched.
  if (!CREATEVMOD(st, inst, name)) return false;
  st.TISR.push_back(inst);
  // the file is named as the project's folders show it
  const std::string file = joinPath(st.GPR.MODDIR.str(), name);
  std::string shown = relativeName(st.GPR.PRJDIR.str(), file);
  // When relativeName gives nothing, for example for a file outside the project folder, the full
  // path is shown.
  if (shown.empty()) shown = file;
  st.ui().message("Manual annotation \"" + className + "\" (key " + std::string(1, key) + ") written to " + shown);
  return true;
}

}  // namespace stridula
