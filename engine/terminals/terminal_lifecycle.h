#pragma once
// The terminal open in the terminal editor (GTMA) and the terminals made from
// the current visualization: cutting a terminal around an instance, saving
// models and terminals as ".trm" files, and the lifecycle of GTMA.
//
// Everything the editor page shows (the model picture, the inspectors, the
// statistics memo, the Auto Scan box) is reached through TerminalEditorHooks;
// a hook that is not set does nothing, so the engine and the command line run
// the same lifecycle without a window. All calls come from the thread that
// drives commands.
#include <functional>
#include <string>
#include <vector>

#include "core/records.h"
#include "files/profiles.h"

namespace stridula {

class AppState;

// The name of a terminal made in the editor and not yet saved.
inline constexpr const char* kNewTerminalName = "New Terminal.trm";

struct TerminalEditorHooks {
  // Draws the model layers, composes and shows the picture. quick: only the
  // layers and the picture (SHOWTMAQ); otherwise also the overlay and the
  // rectangle editor are reset.
  std::function<void(const TMODEL& model, bool quick)> drawModel;
  // Scans the current visualization with the model when the editor's
  // "Auto Scan" box is ticked.
  std::function<void()> autoScan;
  // Shows CH and MH of the model in the channel and model inspectors and
  // enables them; nullptr clears and disables both.
  std::function<void(const TMODEL* model)> showInspectors;
  // Replaces the lines of the editor's statistics memo (empty: cleared).
  std::function<void(const std::vector<std::string>& lines)> showStatistics;
  // Draws the empty editor picture from placeholder channel parameters.
  std::function<void(const TCH& placeholder)> drawEmpty;
};

// Replaces m.MA by a copy of the visualization matrix GTFA. When GTFA is
// empty and a visualization is open, it is computed first for GCUE (after the
// correction step); a recording that cannot be read is reported ("wwf") and
// leaves MA empty.
void DERIVETMATFA(AppState& st, TMODEL& m);

// Converts m into a terminal (MODEL2TERMINAL) and writes it as path with the
// extension ".trm", relative to the Terminals folder. A terminal its reader
// would refuse (sizes that do not match the borders, …) is not written: "File
// write error! NAME: what". False when the file was not written (reported).
bool SAVEMODASTIDYNA(AppState& st, const std::string& path, const TMODEL& m);
// Writes t through its model form, so the stored points are always derived
// from the stored header.
bool SAVETIDYNACAST(AppState& st, const std::string& path, const TTERMINAL& t);

// Cuts a terminal around an instance of the current visualization and writes
// it as name: header from INITMH on the visualization's channel, M from the
// instance's box (columns T2X of T1 and T1 + DT, bins F2B of FTOP and
// FTOP - DF), S one cell wider on every side, the matrix from GTFA. Does
// nothing (false) when no visualization is open.
bool CREATEVMOD(AppState& st, const TTINST& inst, const std::string& name);
// The same, with adjustHeader applied to the new header after INITMH and
// before the points are derived (what the model inspector does); with levels
// from the call, the header first takes the detection settings that go with
// them (setCallDetection, which adjustHeader may change), THP and THN are
// then taken from the model's matrix and the levels are reported.
bool CREATEVMOD(AppState& st, const TTINST& inst, const std::string& name,
                const std::function<void(TMH&)>& adjustHeader, TerminalLevels levels = TerminalLevels::Absolute);

// The statistics lines of the current model (empty without one). The
// measurement of the model rectangle that precedes them in the editor comes
// from the analytics and is not part of these lines.
std::vector<std::string> TMAMES(const AppState& st);

// Closes any model and opens an empty one; the inspectors are bound to it.
void INITTMA(AppState& st, const TerminalEditorHooks& hooks = {});
// A new model "New Terminal.trm" from the current visualization (scan state
// reset, default header, the visualization's channel and matrix), shown; it
// counts as unsaved. Nothing without a visualization.
void CREATETMA(AppState& st, const TerminalEditorHooks& hooks = {});
// After navigating the visualization: the model takes the visualization's
// channel and matrix and keeps its header (an edit); without a model,
// CREATETMA. Nothing without a visualization.
void UPDATETMA(AppState& st, const TerminalEditorHooks& hooks = {});
// Opens the terminal file path (relative to the Terminals folder) as the
// current model, adapted to the picture size; a model that does not fit the
// picture is closed again. Nothing when the file is missing or not a
// terminal. True when a model is open afterwards.
bool OPENTMADYNA(AppState& st, const std::string& path, const TerminalEditorHooks& hooks = {});
// Brings the point counts of the model's header up to date, draws it, runs the
// Auto Scan, refreshes the inspectors and the statistics.
void SHOWTMA(AppState& st, const TerminalEditorHooks& hooks = {});
// Point counts and the picture only.
void SHOWTMAQ(AppState& st, const TerminalEditorHooks& hooks = {});
// Frees the model, clears the inspectors and the memo, resets the scan state
// and draws the empty picture. Unsaved changes are dropped: ask MAYCLOSETMA
// first where the user may want them.
void CLOSETMA(AppState& st, const TerminalEditorHooks& hooks = {});

// --- unsaved changes of GTMA ---
// Every edit of the open model marks it (AppState::terminalModified); a new
// model is marked from the start. Saving, opening and closing clear the mark.

// Marks GTMA as changed since it was saved (nothing without one).
void TMAEDITED(AppState& st);
// Writes GTMA under name (relative to the Terminals folder, extension
// ".trm"); then the model has that name and no unsaved changes, and the
// statistics (which name it) and the terminal tree are refreshed. False
// without a model or when the file was not written (the writer has reported
// why); the model is then unchanged.
bool SAVETMA(AppState& st, const std::string& name, const TerminalEditorHooks& hooks = {});
// Saves GTMA under its name; a new model (kNewTerminalName), or any with
// askName, gets its name from the save dialog, below the Terminals folder (a
// path elsewhere keeps only its file name). False when the dialog was
// cancelled or nothing was written.
bool SAVETMAQ(AppState& st, bool askName, const TerminalEditorHooks& hooks = {});
// Before the open model is closed or replaced: true when it may go. With
// unsaved changes the user is asked whether to save them: Yes saves
// (SAVETMAQ; a cancelled or failed save keeps the model: false), No drops
// them (true), Cancel keeps the model as it is (false).
bool MAYCLOSETMA(AppState& st, const TerminalEditorHooks& hooks = {});

}  // namespace stridula
