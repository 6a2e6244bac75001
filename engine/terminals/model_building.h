#pragma once
// Building terminals out of terminals and annotations: frequency-shifted
// clones, normalized models, terminals cut from the audio of annotation hits,
// models averaged over all hits of a terminal, and audio snippets of hits.
//
// Terminal names and output folders are relative to the Terminals folder,
// audio snippet names to the audio folder, tables to the terminal-annotation
// folder ("\"-separated). The batch commands ask for their output folder first
// (OUTDIRDLG), show the busy cursor while they run and empty TISR after each
// table they load. Unreadable terminals and audio headers are skipped without
// a message. Time arithmetic is in sample frames, one column = SDT frames,
// products rounded (ties to even).
#include <string>
#include <vector>

#include "commands/settings_table.h"
#include "core/records.h"
#include "state/app_state.h"

namespace stridula {

class AppState;
class CommandRegistry;
class UI;

// Adds the bin shift to MB, MT, SB and ST; the frequency shift plays no part.
void SETTENVIRONMENT(TTERMINAL& t, int binShift, double frequencyShift);

// Writes a ladder of copies of t shifted in frequency into outFolder (ending
// in "\"). fmax is lowered to t's bandwidth WH.FMAX, a negative fmin becomes
// 0; the step is round(SH * d / 100) bins, at least 1, with d = 100 - ovlp
// clamped to 0 .. 99. The copy is first shifted so that its environment
// starts at fmin (shift -(F2B(B2F(SB) - fmin) - 1) bins), then written and
// shifted up by one step while B2F(ST) <= fmax. Each copy is named outFolder +
// the folder part of t's name + t's base name without extension + B2F(SB)
// rounded in six characters + "Hz.trm". Copies are written only when the
// channel's F1 >= 0 and F2 <= WH.FMAX. More than kMaxClones copies, or more
// than kMaxCloneBytes in all, are refused with "Too many copies of NAME: …" and nothing is written. Returns
// the number written.
inline constexpr std::int64_t kMaxClones = 1000;
inline constexpr std::int64_t kMaxCloneBytes = std::int64_t{256} << 20;
int CLONETERMINAL(AppState& st, const TTERMINAL& t, const std::string& outFolder, double fmax, double fmin,
                  double ovlp);
// "Clone Terminals": reads "Top Frequency Hz", "Bottom Frequency Hz" and "%
// Overlap"; a bottom at or above the top (or a value that is not a number)
// is "ws" and nothing else. Asks for the output folder ("Cloned"), then
// clones every listed terminal that can be read. False when refused or
// cancelled.
bool CLONETERMINALS(AppState& st, const std::vector<std::string>& terminals, const SettingsTable& settings);

// Shrinks M to the positive and negative points of the model (neutral points
// do not count): M spans XMIN - 1 .. XMAX + 1 columns from ML and YMIN - 1 ..
// YMAX + 1 bins, S is M grown by one cell on every side; the matrix is not
// changed. Without positive and negative points: "No data points in
// Terminal!" and false.
bool MINIMIZEMODEL(TMODEL& m, UI& ui);
// Moves the model to the time origin once it fits the picture g (CONVERTMODEL):
// every column moves left by SL, so SL = 0 and M, S, the points and the cells
// of the matrix keep their places relative to each other (the sizes still
// match the borders; a scan finds the same hits). Columns brought in at the
// right are zero. False (model unchanged) when CONVERTMODEL refuses.
bool NORMALIZETIMEM(TMODEL& m, const Geometry& g, UI& ui);
// Scales the cells of columns ML .. MR-1 and bins MB .. MT-1 so that the
// largest value above 0 becomes the scale's data unit (CH2DU), and sets THP
// 2.0, THN 1.0. No change (false) when no value there is above 0.
bool NORMALIZEMA(TMODEL& m);
// "Normalize Terminals": for each listed terminal that can be read and has a
// name, applies MINIMIZEMODEL ("Minimize Terminals"), NORMALIZETIMEM ("Set
// Time-Basis to Zero") and NORMALIZEMA ("Normalize Energy") in this order and
// writes it back under its own name (SAVEMODASTIDYNA).
bool NORMALIZEFLCS(AppState& st, const std::vector<std::string>& terminals, const SettingsTable& settings);

// Cuts one terminal per instance of TISR, with the model matrix computed from
// the audio at the hit: the environment S of the instance's terminal placed so
// that its first interior column starts LDT1 = (ML - SL) * SDT frames before
// the instance (expanded: M widened to the interior of S; M limited to the
// picture). Instances whose window starts at or before frame 0 or runs past
// the end of the file are skipped. Each terminal is written as outFolder +
// the terminal's base name + " ch" + channel + " " + the window start in
// eight characters + the terminal file's extension. Returns the number
// written.
int TISR2TERMINALS(AppState& st, const std::string& outFolder, bool expanded);
// "Extract Terminals" ("Expanded"): for each table, TISR2TERMINALS into
// output folder + the table's folder name + "\" + the table's base name + "\".
bool EXTRACTTERMINALS(AppState& st, const std::vector<std::string>& tables, const SettingsTable& settings);

// The running mean of the model over the hits: for every computed column j
// except the last, bins SB+1 .. ST-1, column SL + 1 + j of m.MA becomes
// new / (N + 1) + N * old / (N + 1), N = m.MH.NOM.
void REFINEMODEL0A(TMODEL& m, const TSINGLEAA& computed);
// Blends into m the audio of every instance of TISR that belongs to m (TRMNAME
// equals m.NAME) and whose window 0 <= LT1, LT1 + LDT0 < DCSIZE fits the file;
// NOM grows by one per instance. m.CH keeps the recording, window and channel
// of the last blended instance.
void REFINEMODEL0(AppState& st, TMODEL& m);
// "Extract Merged Terminals": every listed terminal refined over all tables,
// widened to the interior of S and written as output folder + "nom" + NOM in
// three characters + " " + its base name + ".trm"; ends with "aitp".
bool EXTRACTMERGEDTERMINALS(AppState& st, const std::vector<std::string>& terminals,
                            const std::vector<std::string>& tables);

// Writes the audio of every instance of TISR (index i in the table) whose
// terminal and audio header can be read as outFolder + the terminal's base
// name without extension + "_F" + i + ".wav" (relative to the audio folder):
// the instance's box (expanded: the terminal's environment around it), at
// least DFTWW frames, band-passed to the box's bins when filtered and the band
// is not the whole range. Instances that would start before frame 0 or reach
// the end of the file are skipped. Returns the number written.
int TISR2WAVES(AppState& st, const std::string& outFolder, bool filtered, bool expanded);
// "Extract Audio Files (T)" ("Filtered", "Expanded"): for each table,
// TISR2WAVES into output folder + the table's base name + "\".
bool EXTRACTWAVES(AppState& st, const std::vector<std::string>& tables, const SettingsTable& settings);

// Registers "Clone Terminals", "Normalize Terminals", "Extract Terminals",
// "Extract Merged Terminals" and "Extract Audio Files (T)".
void registerModelBuildingCommands(CommandRegistry& registry);

}  // namespace stridula
