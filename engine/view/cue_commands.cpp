/*
 * Implements two batch commands over visualization files and registers them. WAVES2CUES builds one
 * channel per audio file with INITCH, overlays the project's Init.visp through CUEP2CH, and writes
 * it under a name derived from the audio path. APPLYCUEP reads each listed visualization, overlays
 * a chosen profile and/or palette, and writes it back. Both count only successful writes, and the
 * registered actions treat an empty list as success.
 */
#include "view/cue_commands.h"

#include "audio/file_times.h"
#include "audio/wave_header.h"
#include "commands/profile_rows.h"
#include "commands/registry.h"
#include "files/object_files.h"
#include "files/profiles.h"
#include "state/job.h"
#include "state/progress.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"
#include "view/channel_ops.h"

namespace stridula {
namespace {

// "Sub\rec.wav" -> "Sub\rec.vis"
std::string cueNameFor(const std::string& audioRel) {
  // Separators are normalised first so the folder split on '\\' works for either form of the input
  // path.
  const std::string stored = toStoredSeparators(audioRel);
  const auto slash = stored.find_last_of('\\');
  const std::string folder = slash == std::string::npos ? "" : stored.substr(0, slash + 1);
  return folder + EXTRACTCFN(stored) + ".vis";
}

}  // namespace

int WAVES2CUES(AppState& st, JobContext& job, const std::vector<std::string>& audioFiles) {
  TCH profile;
  const std::string initName = "Init.visp";
  // Without Init.visp nothing is written and no progress display is started.
  if (!FILEEXISTS(joinPath(st.GPR.SETDIR.str(), initName))) {
    EEE(st.ui(), "pfin");
    return 0;
  }
  READCUEP(st, initName, profile);
  BusyCursor busy(job.ui());
  auto& progress = job.progress();
  progress.INITSP(audioFiles, "Create Visualizations");
  int written = 0;
  for (const auto& file : audioFiles) {
    if (job.stopRequested()) break;
    // Files that are not audio are skipped without touching the progress display.
    if (!FILEISWAVE(file)) continue;
    progress.SHOWCFILE(file);
    TCH ch;
    // A file whose header cannot be read has been reported; the others go on.
    if (INITCH(st, ch, file)) {
      TCH result = ch;
      // When the profile is refused, the plain INITCH channel is written instead.
      if (CUEP2CH(profile, result, false, st.geometry, st.ui())) ch = result;
      if (WRITECUE(st, cueNameFor(file), ch)) ++written;
    }
    UPDATESP(st, progress, file);
    progress.SHOWFEEDBACK();
  }
  progress.SHOWSCANRESULTS(written);
  if (st.hooks.refreshTree) st.hooks.refreshTree(0);
  return written;
}

int APPLYCUEP(AppState& st, const std::vector<std::string>& cueNames, const SettingsTable& settings) {
  const std::string profileName = settings.valueOr("Visualization Profile", kNoChange);
  const std::string paletteName = settings.valueOr("Color Palette", kNoChange);
  TCH profile;
  const bool useProfile = profileName != kNoChange;
  // A profile that cannot be used stops the command before any file is read; an unreadable palette
  // only drops the palette change.
  if (useProfile && !profileUsable(st.ui(), READCUEP(st, profileName + ".visp", profile), profileName + ".visp"))
    return 0;
  TECP palette;
  const bool usePalette = paletteName != kNoChange && READECP(st, paletteName + ".colp", palette);
  int written = 0;
  for (const auto& name : cueNames) {
    TCUE cue;
    if (!READCUE(st, name, cue)) continue;
    // CUEP2CH's result is not checked: a refused profile leaves the channel as read, and the file
    // is still rewritten.
    if (useProfile) CUEP2CH(profile, cue.CH, false, st.geometry, st.ui());
    if (usePalette) cue.CH.ECP = palette;
    if (WRITECUE(st, name, cue.CH)) ++written;
  }
  st.ui().message(std::to_string(written) + " items processed!");
  return written;
}

void registerVisualizationCommands(CommandRegistry& registry) {
  registry.add({"Create Visualizations",
                1,
                ObjectSet::Waves,
                ObjectSet::None,
                {},
                [](AppState& st, JobContext& job, const CommandInput& in) {
                  // An empty list counts as success, so the command fails only when files were
                  // given and none was written.
                  return WAVES2CUES(st, job, in.a) > 0 || in.a.empty();
                }});
  registry.add({"Apply Profile to Visualizations", 2, ObjectSet::Cues, ObjectSet::None,
                [](AppState& st, const CommandInput&) {
                  SettingsTable t;
                  t.add(profileRow(st, "Visualization Profile", ".visp"));
                  t.add(profileRow(st, "Color Palette", ".colp"));
                  return t;
                },
                [](AppState& st, JobContext&, const CommandInput& in) {
                  return APPLYCUEP(st, in.a, in.settings) > 0 || in.a.empty();
                }});
}

}  // namespace stridula
