// stridula play: the playback of the visualization page, headless. Plays the
// visible range of a stored visualization, or of a recording at its initial
// view, or a selection on it, at a speed, and waits until it has played.
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "cli_commands.h"
#include "coords/coords.h"
#include "files/object_files.h"
#include "project/project.h"
#include "sound/playback.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "view/channel_ops.h"
#include "view/navigation.h"

namespace stridula::cli {

namespace {

// "T1MS,T2MS,F1HZ,F2HZ" as a selection on the view of ch: the times, clamped
// to the view, as image columns, the top edge at F2HZ and the bottom edge at
// F1HZ.
ViewSelection selectionOf(const std::string& text, const TCH& ch, const Geometry& g) {
  // Splits the text at commas; each part must parse as a finite real number.
  std::vector<double> v;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    const auto x = parseReal(part);
    // For example, "100,x,1000,2000" fails here, while "100,200,1000" passes this loop and fails
    // the count check below.
    if (!x || !std::isfinite(*x)) throw UsageError("--selection wants T1MS,T2MS,F1HZ,F2HZ, not " + text);
    v.push_back(*x);
  }
  // Exactly four values are needed, in the order T1MS, T2MS, F1HZ, F2HZ.
  if (v.size() != 4) throw UsageError("--selection wants T1MS,T2MS,F1HZ,F2HZ, not " + text);
  return selectionOfView(v[0], v[1], v[2], v[3], ch, g);
}

}  // namespace

void addPlayCommand(CLI::App& app, AppState& st, CliUI& ui, int& status) {
  struct Args {
    // The speed is kept as text: it is validated by stretchFactor, then handed to playback and
    // printed as it was given.
    std::string file, project, visualization, speed = "1", selection;
    // Optional, so a recording keeps its initial view unless --t1 or --dt overrides it.
    std::optional<std::int64_t> t1, dt;
  };
  auto a = std::make_shared<Args>();
  auto* p = app.add_subcommand(
      "play", "Play the visible range (or a selection) of a visualization or a recording and wait until it has played");
  p->add_option("FILE", a->file,
                "Recording (relative to the project's audio folder with --project), at its initial view");
  p->add_option("--project", a->project, "Project file (.srp)");
  p->add_option("--visualization", a->visualization,
                "Visualization, relative to the Visualizations folder (needs --project)");
  p->add_option("--t1", a->t1, "First frame of the recording's view");
  p->add_option("--dt", a->dt, "Frames of the recording's view");
  p->add_option("--speed", a->speed, "Audio speed (0.01 .. 100; below 1 slower and lower)");
  p->add_option("--selection", a->selection, "Play only this rectangle of the view: T1MS,T2MS,F1HZ,F2HZ");
  p->callback([&st, &ui, a, &status] {
    // Exactly one source is allowed: giving both FILE and --visualization, or neither, is a usage
    // error.
    if (a->file.empty() == a->visualization.empty()) throw UsageError("play wants a FILE or --visualization");
    if (!a->visualization.empty() && a->project.empty()) throw UsageError("--visualization needs --project");
    // Checked before any project or file is opened, so a bad speed changes nothing.
    if (!stretchFactor(a->speed)) throw UsageError("--speed must be a number greater than 0, not " + a->speed);
    auto cue = std::make_unique<TCUE>();
    if (!a->visualization.empty()) {
      if (!OPENPROJECTQ(st, a->project)) {
        status = 1;
        return;
      }
      // The name must be a visualization file name, stay inside the Visualizations folder and
      // exist there; otherwise it is reported as not found.
      if (!FILEISCUE(a->visualization) || !isContainedName(a->visualization) ||
          !FILEEXISTS(joinPath(st.GPR.CUEDIR.str(), a->visualization))) {
        ui.message(K2S("nf") + " " + a->visualization);
        status = 1;
        CLOSEPROJECT(st);
        return;
      }
      if (!READCUE(st, a->visualization, *cue)) {
        status = 1;
        CLOSEPROJECT(st);
        return;
      }
    } else {
      // When --project is given, the recording is opened through the project, and only then does a
      // failure close the project again.
      const auto rel = openAudioForCli(st, ui, a->file, a->project);
      if (!rel || !INITCH(st, cue->CH, *rel)) {
        status = 1;
        if (rel && !a->project.empty()) CLOSEPROJECT(st);
        return;
      }
      // The overrides are applied before AUTOCORRECT, so the corrected view is the one that is
      // played.
      if (a->t1) cue->CH.T1 = *a->t1;
      if (a->dt) cue->CH.DT = *a->dt;
    }
    AUTOCORRECT(cue->CH, st.geometry);
    std::optional<ViewSelection> sel;
    // The selection is computed on the corrected view, before the cue is handed over to the state.
    if (!a->selection.empty()) sel = selectionOf(a->selection, cue->CH, st.geometry);
    // The state takes ownership of the cue; Playback is constructed from st afterwards, so the cue
    // must already be in place.
    st.GCUE = std::move(cue);
    // When clamping leaves no columns, for example a selection lying wholly outside the view,
    // there is nothing to play and the status is 1.
    if (sel && sel->SX2 <= sel->SX1) {
      ui.message("The selection holds no time: nothing to play.");
      status = 1;
    } else {
      Playback playback(st);
      const auto cursor = sel ? playback.PLAYSELECTION(a->speed, *sel) : playback.PLAYSCREEN(a->speed);
      if (!cursor) {
        status = 1;
      } else {
        // Ctrl+C stops the sound
        StopToken interrupted;
        // Registering the token lets stopAll, which onInterrupt calls, request a stop; the loop
        // polls every 20 ms and lets processEvents see Ctrl-C.
        st.runningJobs.add(interrupted);
        while (playback.soundPlaying() && !interrupted.stopRequested()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          ui.processEvents();
        }
        // Only an uninterrupted run waits for the rest of the sound to play out.
        if (!interrupted.stopRequested()) playback.waitUntilPlayed();
        st.runningJobs.remove(interrupted);
        std::cout << "played " << cursor->ms << " ms at speed " << a->speed << " (device "
                  << static_cast<long long>(playback.deviceRate()) << " Hz)" << std::endl;
        // The sound device is stopped on both the interrupted and the finished path.
        playback.STOPSOUNDPLAY();
      }
    }
    // The cue is released for every outcome, and the project is closed only when one was given.
    st.GCUE.reset();
    if (!a->project.empty()) CLOSEPROJECT(st);
  });
}

}  // namespace stridula::cli
