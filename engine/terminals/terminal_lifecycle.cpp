/*
 * Keeps the terminal editor's model GTMA in step with the current visualization and writes models
 * and terminals as ".trm" files. Every write goes through SAVEMODASTIDYNA, which converts the
 * model to a terminal and refuses one the reader would reject, so SAVETIDYNACAST, CREATEVMOD and
 * SAVETMA all share that check. A model's matrix always comes from the view's GTFA through
 * DERIVETMATFA, which computes it on demand when it is empty. INITTMA starts a model and SHOWTMA
 * or SHOWTMAQ draws it. terminalModified records unsaved edits until SAVETMA or CLOSETMA clears
 * it, and MAYCLOSETMA is the gate before a close.
 */
#include "terminals/terminal_lifecycle.h"

#include "audio/wave_access.h"
#include "coords/coords.h"
#include "core/record_checks.h"
#include "files/object_files.h"
#include "spectral/matrix.h"
#include "state/app_state.h"
#include "state/dialog_presets.h"
#include "terminals/call_levels.h"
#include "terminals/scanning.h"
#include "terminals/terminal_model.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"
#include "view/channel_ops.h"
#include "view/navigation.h"

namespace stridula {

namespace {

// Computes GTFA for the open visualization, as showing it would.
void computeViewMatrix(AppState& st) {
  TCH& ch = st.GCUE->CH;
  // A missing or unusable recording is reported and GTFA stays empty, so callers see an empty
  // matrix.
  if (!CHECKWAVEFILE(st, ch, ch.ROOT.str())) {
    EEE(st.ui(), "wwf");
    return;
  }
  // The channel is corrected against the current geometry before the spectrum is generated from
  // it.
  AUTOCORRECT(ch, st.geometry);
  // Read and spectral errors are shown to the user instead of propagating, so callers go on with
  // whatever GTFA then holds.
  try {
    MappedFile audio = MappedFile::openRead(joinPath(st.GPR.WAVEDIR.str(), ch.ROOT.str()));
    SpectralContext ctx;
    FGENA(ch, false, SpectralSource{&audio, st.GCCAL}, st.GTFA, st.GTEA, ctx);
  } catch (const StridulaError& e) {
    st.ui().error(e.what());
  }
}

// The point counts a drawing of the model shows: derived from its matrix.
void refreshPointCounts(TMODEL& m) {
  // The round trip through the terminal form derives the points from the matrix; only the three
  // counts are copied back, and the model is otherwise untouched.
  TTERMINAL t;
  MODEL2TERMINAL(m, t);
  m.MH.PP = t.MH.PP;
  m.MH.NP = t.MH.NP;
  m.MH.YP = t.MH.YP;
}

}  // namespace

void DERIVETMATFA(AppState& st, TMODEL& m) {
  // An existing GTFA is reused as it is; the matrix is computed only when GTFA is empty and a
  // visualization is open.
  if (st.GTFA.empty() && st.GCUE) computeViewMatrix(st);
  m.MA = st.GTFA;
}

bool SAVEMODASTIDYNA(AppState& st, const std::string& path, const TMODEL& m) {
  TTERMINAL t;
  MODEL2TERMINAL(m, t);
  // The extension is forced to ".trm" whatever the path carried.
  const std::string name = changeExtension(path, ".trm");
  // A model the reader would refuse is not written: no command leaves behind
  // a terminal it made unreadable, and the file keeps what it held.
  if (auto problem = terminalProblem(t); !problem.empty()) {
    st.ui().message(K2S("fwe") + " " + name + ": " + problem);
    return false;
  }
  return WRITETERMINAL(st, name, t);
}

bool SAVETIDYNACAST(AppState& st, const std::string& path, const TTERMINAL& t) {
  TMODEL m;
  TERMINAL2MODEL(t, m);
  return SAVEMODASTIDYNA(st, path, m);
}

// The short form passes no header adjustment and absolute levels.
bool CREATEVMOD(AppState& st, const TTINST& inst, const std::string& name) { return CREATEVMOD(st, inst, name, {}); }

bool CREATEVMOD(AppState& st, const TTINST& inst, const std::string& name,
                const std::function<void(TMH&)>& adjustHeader, TerminalLevels levels) {
  if (!st.GCUE) return false;
  const TCH& ch = st.GCUE->CH;
  const Geometry& g = st.geometry;
  TMODEL m;
  // Order matters: INITMH defaults come first, then the call-detection settings, then the caller's
  // adjustment, so adjustHeader can override setCallDetection.
  INITMH(m.MH, ch, g);
  if (levels == TerminalLevels::FromTheCall) setCallDetection(m.MH);
  if (adjustHeader) adjustHeader(m.MH);
  m.CH = ch;
  m.NAME = name;
  TMH& mh = m.MH;
  // M borders lie outside the rectangle. With ML = 10 and MR = 20, MW = 20 - 10 - 1 = 9 columns. S
  // is one cell further out: SL = 9, SR = 21, SW = 11. Rows work the same way from MT and MB.
  mh.ML = T2X(inst.ICOO.T1, ch, g);
  // The sum is taken in 64 bits so T1 + DT cannot overflow.
  mh.MR = T2X(std::int64_t{inst.ICOO.T1} + inst.ICOO.DT, ch, g);
  mh.MT = F2B(inst.ICOO.FTOP, ch);
  mh.MB = F2B(inst.ICOO.FTOP - inst.ICOO.DF, ch);
  mh.MW = mh.MR - mh.ML - 1;
  mh.MH = mh.MT - mh.MB - 1;
  mh.SL = mh.ML - 1;
  mh.SR = mh.MR + 1;
  mh.SW = mh.MW + 2;
  mh.SB = mh.MB - 1;
  mh.ST = mh.MT + 1;
  mh.SH = mh.MH + 2;
  // The matrix replaces the zero matrix the model starts with; a view whose
  // matrix cannot be computed (the recording ends before it) writes nothing.
  DERIVETMATFA(st, m);
  if (m.MA.empty()) return false;
  // The thresholds can only be taken from the call once the matrix exists; the levels are reported
  // only when applyCallLevels succeeds.
  if (levels == TerminalLevels::FromTheCall) {
    CallLevels l;
    if (applyCallLevels(m.MA, m.MH, m.CH, &l)) st.ui().message(name + ": " + callLevelsLine(l));
  }
  if (!SAVEMODASTIDYNA(st, name, m)) return false;
  // The written model is converted again to report its points; only the second report line, when
  // present, is shown.
  TTERMINAL t;
  MODEL2TERMINAL(m, t);
  const auto report = pointReport(t, &m.MA);
  if (report.size() > 1) st.ui().message(name + ": " + report[1]);
  return true;
}

std::vector<std::string> TMAMES(const AppState& st) {
  if (!st.GTMA) return {};
  TTERMINAL t;
  MODEL2TERMINAL(*st.GTMA, t);
  TTRMES s;
  s.NOM = t.MH.NOM;
  // The counts come from the derived point arrays, not from the counts stored in the header.
  s.POS = static_cast<std::int32_t>(t.PPA.size());
  s.NEG = static_cast<std::int32_t>(t.NPA.size());
  s.NEUT = static_cast<std::int32_t>(t.YPA.size());
  std::vector<std::string> lines = SHOWTRMES(s);
  const auto report = pointReport(t, &st.GTMA->MA);
  if (report.size() > 1) {
    lines.push_back("");
    lines.push_back(report[1]);
  }
  return lines;
}

void INITTMA(AppState& st, const TerminalEditorHooks& hooks) {
  // An open model is closed first, which also resets the scan state and draws the empty picture.
  if (st.GTMA) CLOSETMA(st, hooks);
  st.GTMA = std::make_unique<TMODEL>();
  st.terminalModified = false;
  if (hooks.showInspectors) hooks.showInspectors(st.GTMA.get());
}

void CREATETMA(AppState& st, const TerminalEditorHooks& hooks) {
  if (!st.GCUE) return;
  // Scan results of the previous model are cleared before the new model replaces it.
  INITTISCAN(st);
  INITTMA(st, hooks);
  INITMH(st.GTMA->MH, st.GCUE->CH, st.geometry);
  st.GTMA->CH = st.GCUE->CH;
  st.GTMA->NAME = kNewTerminalName;
  DERIVETMATFA(st, *st.GTMA);
  // The mark is set before showing, so a new model counts as unsaved from the start.
  st.terminalModified = true;
  SHOWTMA(st, hooks);
}

void UPDATETMA(AppState& st, const TerminalEditorHooks& hooks) {
  if (!st.GCUE) return;
  if (!st.GTMA) {
    CREATETMA(st, hooks);
    return;
  }
  // Only the channel and the matrix are replaced and the header is kept. The quick draw runs no
  // Auto Scan, so the inspectors are refreshed separately.
  st.GTMA->CH = st.GCUE->CH;
  DERIVETMATFA(st, *st.GTMA);
  st.terminalModified = true;
  SHOWTMAQ(st, hooks);
  if (hooks.showInspectors) hooks.showInspectors(st.GTMA.get());
}

bool OPENTMADYNA(AppState& st, const std::string& path, const TerminalEditorHooks& hooks) {
  // The path must be a terminal file name that stays inside the Terminals folder and exists there;
  // otherwise the current model is left untouched.
  if (!FILEISTERMINAL(path) || !isContainedName(path) || !FILEEXISTS(joinPath(st.GPR.MODDIR.str(), path))) return false;
  if (st.GTMA) CLOSETMA(st, hooks);
  INITTMA(st, hooks);
  TTERMINAL t;
  // An unreadable file leaves the empty model from INITTMA, which is then handed to CONVERTMODEL
  // as it is.
  if (READTERMINAL(st, path, "FLC", t)) TERMINAL2MODEL(t, *st.GTMA);
  if (!CONVERTMODEL(*st.GTMA, st.geometry, st.ui())) {
    // A model that cannot be converted is closed again, so false always means no model is open.
    CLOSETMA(st, hooks);
    return false;
  }
  SHOWTMA(st, hooks);
  return true;
}

void SHOWTMA(AppState& st, const TerminalEditorHooks& hooks) {
  if (!st.GTMA) return;
  // The counts are refreshed before the Auto Scan and the drawing, so both see the current header.
  refreshPointCounts(*st.GTMA);
  if (hooks.autoScan) hooks.autoScan();
  if (hooks.drawModel) hooks.drawModel(*st.GTMA, false);
  if (hooks.showInspectors) hooks.showInspectors(st.GTMA.get());
  if (hooks.showStatistics) hooks.showStatistics(TMAMES(st));
}

void SHOWTMAQ(AppState& st, const TerminalEditorHooks& hooks) {
  if (!st.GTMA) return;
  refreshPointCounts(*st.GTMA);
  if (hooks.drawModel) hooks.drawModel(*st.GTMA, true);
}

void CLOSETMA(AppState& st, const TerminalEditorHooks& hooks) {
  // Unsaved changes are dropped here without a question.
  st.GTMA.reset();
  st.terminalModified = false;
  if (hooks.showInspectors) hooks.showInspectors(nullptr);
  if (hooks.showStatistics) hooks.showStatistics({});
  INITTISCAN(st);
  if (hooks.drawEmpty) hooks.drawEmpty(VIRTUALCUE(st.geometry));
}

void TMAEDITED(AppState& st) {
  if (st.GTMA) st.terminalModified = true;
}

bool SAVETMA(AppState& st, const std::string& name, const TerminalEditorHooks& hooks) {
  if (!st.GTMA) return false;
  const std::string stored = changeExtension(toStoredSeparators(name), ".trm");
  // The name and the mark change only after a successful write, so a failed save keeps the old
  // name and the unsaved state.
  if (!SAVEMODASTIDYNA(st, stored, *st.GTMA)) return false;
  st.GTMA->NAME = stored;
  st.terminalModified = false;
  if (hooks.showStatistics) hooks.showStatistics(TMAMES(st));
  if (st.hooks.refreshTree) st.hooks.refreshTree(1);
  return true;
}

bool SAVETMAQ(AppState& st, bool askName, const TerminalEditorHooks& hooks) {
  if (!st.GTMA) return false;
  std::string name = st.GTMA->NAME;
  // The dialog is used when asked for, when the model has no name, or when it still has the
  // new-terminal name.
  if (askName || name.empty() || name == kNewTerminalName) {
    auto path = st.ui().chooseFile(SETSD(st, "T", kNewTerminalName));
    if (!path) return false;
    name = relativeName(st.GPR.MODDIR.str(), *path);
    // relativeName is empty for a path outside the Terminals folder; then only EXTRACTCFN of the
    // path plus ".trm" is kept.
    if (name.empty()) name = EXTRACTCFN(*path) + ".trm";
  }
  return SAVETMA(st, name, hooks);
}

bool MAYCLOSETMA(AppState& st, const TerminalEditorHooks& hooks) {
  // Without a model or unsaved changes the model may close without asking.
  if (!st.GTMA || !st.terminalModified) return true;
  const std::string& name = st.GTMA->NAME;
  const std::string text = name.empty() || name == kNewTerminalName
                               ? "The new terminal is not saved. Save it first?"
                               : "The terminal " + name + " has unsaved changes. Save them first?";
  switch (st.ui().questionOrCancel(text)) {
    case Answer::Yes:
      return SAVETMAQ(st, false, hooks);
    case Answer::No:
      return true;
    case Answer::Cancel:
      break;
  }
  // Only Cancel reaches this point: false keeps the model open.
  return false;
}

}  // namespace stridula
