/*
 * Runs the batch commands that export pictures of visualizations, terminals and predicates, and
 * builds the registry that holds them. exportPictures is the shared loop: it makes fonts
 * available, closes editors, asks for an output folder, then for each name calls a per-kind draw
 * lambda and saves what it returns. Each lambda opens its object, lets it be composed into a layer
 * set and hands that set's IBMP to GENEBMP. The display or layer set and the editor hooks live
 * across the whole loop, and the open object is closed once the loop ends.
 */
#include "picture_commands.h"

#include <QGuiApplication>
#include <cstdio>
#include <memory>

#include "batch/all_commands.h"
#include "evaluation_picture.h"
#include "files/object_files.h"
#include "instance_drawing.h"
#include "palette/palette.h"
#include "picture_export.h"
#include "predicate_view.h"
#include "predicates/predicate_editing.h"
#include "scatter_picture.h"
#include "state/job.h"
#include "state/progress.h"
#include "terminals/terminal_lifecycle.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"
#include "visualization_display.h"

namespace stridula::render {
namespace {

// Output folder + the object's own folder (created) + its clean name + ".bmp".
std::string picturePath(const std::string& output, const std::string& name) {
  const std::string sub = EXTRACTLASTSUBDIR(toStoredSeparators(name));
  const std::string folder = sub.empty() ? output : joinPath(output, sub);
  // Called once per picture, so each object's sub-folder exists before its file is saved; a name
  // without a sub-folder goes straight into output.
  FORCEDIRECTORIES(folder);
  return joinPath(folder, EXTRACTCFN(toStoredSeparators(name)) + ".bmp");
}

// The run shared by both kinds: the folder question, the loop with progress
// and stop, and draw(name) giving a picture or a null one (reported).
template <typename Draw>
int exportPictures(AppState& st, JobContext& job, const std::vector<std::string>& names, const char* defaultFolder,
                   Draw draw) {
  ensureFonts();
  // The hook is optional; when none is set the run goes on without it.
  if (st.hooks.closeEditors) st.hooks.closeEditors();
  std::string answer;
  // Cancelling gives -1, which callers keep apart from 0 pictures written.
  if (!askOutputFolder(job.ui(), defaultFolder, answer)) return -1;
  const std::string output = joinPath(st.GPR.EXPORTDIR.str(), answer);
  // An uncreatable folder gives 0 rather than -1, so the command counts as having processed
  // nothing instead of as cancelled.
  if (!FORCEDIRECTORIES(output)) {
    job.ui().message("Folder cannot be created: " + output);
    return 0;
  }
  const PictureOptions options = pictureOptionsFrom(st.options());
  const int size = exportSizeIndex(st.options());
  auto& progress = job.progress();
  progress.INITSPITEMS(names, "Exporting Images...");
  int written = 0;
  for (const std::string& name : names) {
    // A stop ends the loop before the next object; pictures already saved stay, and the progress
    // still shows the count written.
    if (job.stopRequested()) break;
    progress.SHOWCFILE(name);
    const QImage picture = draw(name, size, options);
    // A null picture means the object could not be opened or drawn; it is reported and not
    // counted.
    if (picture.isNull()) {
      job.ui().message(K2S("fre") + " " + name);
    } else if (!savePicture(picture, picturePath(output, name))) {
      job.ui().message("Cannot write " + picturePath(output, name));
    } else {
      ++written;
    }
    // Called for every name, failed or not, so the progress reaches its end.
    progress.itemDone(name);
  }
  progress.SHOWSCANRESULTS(written);
  return written;
}

}  // namespace

// Text on pictures needs the toolkit's fonts: a command-line run without an
// application object gets one on the offscreen platform (on the thread that
// runs commands there, the main thread).
void ensureFonts() {
  // Any existing application object, including a GUI one, already provides fonts, so nothing is
  // made then.
  if (QCoreApplication::instance()) return;
  // The offscreen platform complains about a missing runtime folder it does
  // not need; the command line's output stays the command's own.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg || text.startsWith("QStandardPaths: XDG_RUNTIME_DIR")) return;
    std::fprintf(stderr, "%s\n", qPrintable(text));
  });
  // QGuiApplication keeps references to argc and argv, so they are static and outlive it; the
  // static unique_ptr keeps the application alive until the program exits.
  static int argc = 3;
  static char arg0[] = "stridula", arg1[] = "-platform", arg2[] = "offscreen";
  static char* argv[] = {arg0, arg1, arg2, nullptr};
  static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

int EXPORTCUEBMPS(AppState& st, JobContext& job, const std::vector<std::string>& names) {
  VisualizationDisplay display(st);  // draws on this thread, the matrix too
  const int n = exportPictures(st, job, names, "Visualization-Images",
                               [&](const std::string& name, int size, const PictureOptions& o) {
                                 const std::string stored = toStoredSeparators(name);
                                 // Either a failed open or no current visualization gives a null
                                 // picture, which the loop reports.
                                 if (!display.OPENCUEDYNA(stored) || !st.GCUE) return QImage();
                                 return GENEBMP(display.layers().IBMP, st.GCUE->CH, size, st.geometry, o);
                               });
  // Runs after the loop, also when it stopped early.
  display.CLOSECUE();
  return n;
}

int EXPORTMODBMPS(AppState& st, JobContext& job, const std::vector<std::string>& names) {
  LayerSet ilu;
  TerminalEditorHooks hooks;
  // Opening a terminal draws its model through this hook; it composes into ilu only when the model
  // is the one held in st.GTMA.
  hooks.drawModel = [&](const TMODEL& m, bool) {
    if (st.GTMA && st.GTMA.get() == &m)
      composeModelPicture(ilu, *st.GTMA, false, QImage(), st.options(), st.geometry, st.ui());
  };
  const int n = exportPictures(st, job, names, "Terminal-Images",
                               [&](const std::string& name, int size, const PictureOptions& o) {
                                 // Cleared per object so that a terminal that never draws leaves
                                 // IBMP null and is reported instead of reusing the previous
                                 // picture.
                                 ilu = LayerSet{};
                                 if (!OPENTMADYNA(st, toStoredSeparators(name), hooks) || !st.GTMA || ilu.IBMP.isNull())
                                   return QImage();
                                 return GENEBMP(ilu.IBMP, st.GTMA->CH, size, st.geometry, o);
                               });
  CLOSETMA(st, hooks);
  return n;
}

int EXPORTPREDBMPS(AppState& st, JobContext& job, const std::vector<std::string>& names) {
  LayerSet ilu;
  PredicateEditorHooks hooks;
  // A default view with reticules switched off.
  PredicateView view;  // the editor's switches as it starts
  view.reticule = false;
  hooks.drawPredicate = [&](const TPREDICATE& p) {
    if (st.GPMA && st.GPMA.get() == &p)
      composePredicatePicture(ilu, *st.GPMA, view, QImage(), ECP_RGB3(), st.options(), st.geometry, st.ui());
  };
  const int n = exportPictures(st, job, names, "Predicate-Images",
                               [&](const std::string& name, int size, const PictureOptions& o) {
                                 // Cleared per object for the same reason as for terminals.
                                 ilu = LayerSet{};
                                 if (!OPENPMADYNA(st, toStoredSeparators(name), hooks) || !st.GPMA || ilu.IBMP.isNull())
                                   return QImage();
                                 return GENEBMP(ilu.IBMP, st.GPMA->CH, size, st.geometry, o);
                               });
  CLOSEPMA(st, hooks);
  return n;
}

void registerPictureCommands(CommandRegistry& registry) {
  registry.add({"Export Images of Predicates",
                1,
                ObjectSet::Predicates,
                ObjectSet::None,
                {},
                [](AppState& st, JobContext& job, const CommandInput& in) {
                  const int n = EXPORTPREDBMPS(st, job, in.a);
                  // Cancellation counts as failure; otherwise processedAny judges the number
                  // written against the number of names.
                  return n >= 0 && processedAny(static_cast<std::size_t>(n), in.a.size());
                }});
  registry.add({"Export Images of Visualizations",
                1,
                ObjectSet::Cues,
                ObjectSet::None,
                {},
                [](AppState& st, JobContext& job, const CommandInput& in) {
                  const int n = EXPORTCUEBMPS(st, job, in.a);
                  return n >= 0 && processedAny(static_cast<std::size_t>(n), in.a.size());
                }});
  registry.add({"Export Images of Terminals",
                1,
                ObjectSet::Terminals,
                ObjectSet::None,
                {},
                [](AppState& st, JobContext& job, const CommandInput& in) {
                  const int n = EXPORTMODBMPS(st, job, in.a);
                  return n >= 0 && processedAny(static_cast<std::size_t>(n), in.a.size());
                }});
}

const CommandRegistry& allCommands() {
  // Built once on the first call; C++ makes that initialisation thread-safe. The engine's commands
  // are copied first, then the drawing commands are added.
  static const CommandRegistry registry = [] {
    CommandRegistry r;
    for (const BatchCommand& c : commandRegistry().all()) r.add(c);
    registerPictureCommands(r);
    registerAnalysisPictureCommands(r);
    registerEvaluationPictureCommands(r);
    return r;
  }();
  return registry;
}

}  // namespace stridula::render
