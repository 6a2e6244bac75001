/*
 * Applies chosen visualization, palette and terminal profiles to terminal files, and registers the
 * batch command that offers those three choices. APPLYMODP resolves each setting to a profile file
 * and reads every chosen profile before it touches any terminal. An unreadable visualization or
 * terminal profile therefore stops the run with nothing written. Each terminal is then rewritten
 * in turn through SAVETIDYNACAST. The settings rows and APPLYMODP share the three setting names
 * declared here.
 */
#include "terminals/terminal_commands.h"

#include "commands/profile_rows.h"
#include "commands/registry.h"
#include "files/object_files.h"
#include "files/profiles.h"
#include "state/app_state.h"
#include "terminals/terminal_lifecycle.h"
#include "terminals/terminal_model.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"
#include "view/channel_ops.h"

namespace stridula {

namespace {

constexpr const char* kVisualizationProfile = "Visualization Profile";
constexpr const char* kColorPalette = "Color Palette";
constexpr const char* kTerminalProfile = "Terminal Profile";

}  // namespace

bool APPLYMODP(AppState& st, const std::vector<std::string>& terminals, const SettingsTable& settings) {
  const std::string visp = chosenProfile(st, settings, kVisualizationProfile, ".visp");
  const std::string colp = chosenProfile(st, settings, kColorPalette, ".colp");
  const std::string trmp = chosenProfile(st, settings, kTerminalProfile, ".trmp");
  // All three unset, or naming missing files: true at once, with no terminal read and no count
  // reported.
  if (visp.empty() && colp.empty() && trmp.empty()) return true;

  TCH cuep;
  TECP ecp;
  TMH modp;
  TerminalLevels levels = TerminalLevels::Absolute;
  if (!visp.empty() && !profileUsable(st.ui(), READCUEP(st, visp, cuep), visp)) return false;
  // An unreadable palette is skipped silently, while an unreadable visualization or terminal
  // profile aborts the whole run.
  const bool palette = !colp.empty() && READECP(st, colp, ecp);
  if (!trmp.empty() && !profileUsable(st.ui(), READMODP(st, trmp, modp, &levels), trmp)) return false;

  const bool change = !visp.empty() || palette || !trmp.empty();  // false for an unreadable palette alone
  std::size_t processed = 0;
  for (const auto& path : terminals) {
    TTERMINAL t;
    // Paths that are not terminal files, and terminals that cannot be read, are skipped and not
    // counted.
    if (!FILEISTERMINAL(path) || !READTERMINAL(st, path, "FLC", t)) continue;
    if (!trmp.empty()) {
      // a stored terminal keeps no matrix: levels from the call stay those it was cut with
      const double thp = t.MH.THP, thn = t.MH.THN;
      MODP2MH(modp, t.MH);
      if (levels == TerminalLevels::FromTheCall) t.MH.THP = thp, t.MH.THN = thn;
    }
    if (!visp.empty()) CUEP2CH(cuep, t.CH, true, st.geometry, st.ui());
    if (palette) t.CH.ECP = ecp;
    // With nothing to change (only an unreadable palette was chosen), a terminal counts once it is
    // read and is not written back.
    if (!change || SAVETIDYNACAST(st, path, t)) ++processed;
  }
  EEE(st.ui(), std::to_string(processed) + " items processed!");
  // For example, three paths of which none can be read give "0 items processed!" and false, while
  // an empty list gives true.
  return processed > 0 || terminals.empty();
}

void registerTerminalCommands(CommandRegistry& registry) {
  registry.add({"Apply Profile to Terminals", 2, ObjectSet::Terminals, ObjectSet::None,
                [](AppState& st, const CommandInput&) {
                  SettingsTable t;
                  t.add(profileRow(st, kVisualizationProfile, ".visp"));
                  t.add(profileRow(st, kColorPalette, ".colp"));
                  t.add(profileRow(st, kTerminalProfile, ".trmp"));
                  return t;
                },
                [](AppState& st, JobContext&, const CommandInput& in) { return APPLYMODP(st, in.a, in.settings); }});
}

}  // namespace stridula
