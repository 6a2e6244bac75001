// stridula-screenshots: renders the real windows on a demo project and saves
// them as PNG files (run it under a virtual X server: scripts/screenshots.sh).
// Usage: stridula-screenshots OUTDIR
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "annotations_window.h"
#include "batch/all_commands.h"
#include "channel_properties.h"
#include "command_runner.h"
#include "demo/demo_project.h"
#include "file_tree.h"
#include "gui_ui.h"
#include "main_window.h"
#include "options_window.h"
#include "playback_controller.h"
#include "predicate_page.h"
#include "predicates/predicate_editing.h"
#include "project/project.h"
#include "project_dialog.h"
#include "terminal_page.h"
#include "util/paths.h"
#include "visualization_page.h"
#include "welcome_window.h"
#include "wizard.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The QApplication is built before the argument check.
  if (argc < 2) {
    std::fprintf(stderr, "usage: stridula-screenshots OUTDIR\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  QTemporaryDir tmp;
  // Settings written during the run go into the temporary directory, which QTemporaryDir deletes
  // when main returns.
  qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toLocal8Bit());
  using namespace stridula;
  app::GuiUI ui;
  ui.scripted = true;
  AppState st(ui);
  st.setAppPath(QCoreApplication::applicationDirPath().toStdString());
  // The available screen size is passed with 96 dpi on both axes.
  if (auto* s = QGuiApplication::primaryScreen()) {
    const QRect r = s->availableGeometry();
    st.setScreen(r.width(), r.height(), 96, 96);
  }
  // On failure the tool returns 1. The project is closed so the main window starts in its
  // no-project state for the welcome picture.
  auto srp = createDemoProject(st, tmp.path().toStdString(), STRIDULA_SOURCE_RECORDINGS);
  if (!srp) return 1;
  CLOSEPROJECT(st);
  app::MainWindow w(st, ui);
  w.resize(1560, 940);
  w.show();
  w.welcomeWindow()->show();
  QTest::qWait(100);
  w.welcomeWindow()->grab().save(out + "/welcome.png");
  w.welcomeWindow()->hide();
  w.setUrlOpener([](const QUrl&) { return false; });  // the help window, not a browser
  // When no help window opens, help.png is not written.
  if (QWidget* help = w.openDocumentation("user-guide")) {
    QTest::qWait(200);
    help->grab().save(out + "/help.png");
    help->close();
  }
  w.openProject(*srp);
  QTest::qWait(100);
  w.visualizationPage()->fitPictureToArea();
  w.visualizationPage()->openRecording("Soundscapes\\Meadow Crickets.wav");
  w.visualizationPage()->display().waitForPicture();
  auto& sel = w.visualizationPage()->display().layers().sel;
  // x covers a quarter to a half of the picture width, shifted by GX0; y covers a third to a half
  // of its height, unshifted. For example, GX = 800 gives SX1 = GX0 + 200 and SX2 = GX0 + 400.
  sel.SX1 = st.geometry.GX0 + st.geometry.GX / 4;
  sel.SX2 = st.geometry.GX0 + st.geometry.GX / 2;
  sel.SY1 = st.geometry.GY / 3;
  sel.SY2 = st.geometry.GY / 2;
  w.visualizationPage()->display().ILUIBMP2SCREEN();
  QTest::qWait(200);
  w.grab().save(out + "/main-window.png");

  // the selection playing: its cursor line half way, the left column waiting
  // (needs a sound server: scripts/screenshots.sh starts one)
  if (!qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
    w.visualizationPage()->playback()->playSelection();
    QTest::qWait(700);
    w.grab().save(out + "/main-window-playing.png");
    w.visualizationPage()->playback()->stop();
    QTest::qWait(100);
  }

  w.visualizationPage()->leftTabs()->setCurrentIndex(1);
  QTest::qWait(100);
  w.grab().save(out + "/main-window-properties.png");

  // a laptop screen: the picture follows the window
  w.resize(1280, 720);
  QTest::qWait(100);
  w.visualizationPage()->fitPictureToArea();
  w.visualizationPage()->display().waitForPicture();
  QTest::qWait(100);
  w.grab().save(out + "/main-window-1280x720-properties.png");
  w.visualizationPage()->leftTabs()->setCurrentIndex(0);
  QTest::qWait(100);
  w.grab().save(out + "/main-window-1280x720.png");

  // the hits of a scan with the demo terminal, highlighted, with reticules
  w.resize(1560, 940);
  QTest::qWait(100);
  w.visualizationPage()->fitPictureToArea();
  // runner().wait() blocks until the scan job has finished. Each box labelled "Highlight" on the
  // page is clicked once, which toggles it.
  w.runCommand("Scan Current Visualization (T)", CommandInput{{"Crickets\\Chirp.trm"}, {}, {}});
  w.runner().wait();
  for (auto* box : w.visualizationPage()->findChildren<QCheckBox*>())
    if (box->text() == "Highlight") box->click();
  w.visualizationPage()->display().waitForPicture();
  QTest::qWait(200);
  w.grab().save(out + "/main-window-hits.png");

  // a predicate instance of two neighbouring chirps over the view, with its cross
  {
    // The hits are sorted by start time, and the first two form the instance. Its length runs from
    // the first start to the second end: starts 1000 and 1500 with a second length of 300 give DT
    // = 1500 + 300 - 1000 = 800.
    TISQ hits = st.TISR;
    std::sort(hits.begin(), hits.end(), [](const TTINST& a, const TTINST& b) { return a.ICOO.T1 < b.ICOO.T1; });
    if (hits.size() >= 2) {
      TPINST pi;
      pi.WAVE = hits[0].WAVE;
      pi.CCH = hits[0].CCH;
      pi.PRDNAME = "virtual.prd";
      pi.PISQ = {hits[0], hits[1]};
      pi.ICOO = hits[0].ICOO;
      pi.ICOO.DT = hits[1].ICOO.T1 + hits[1].ICOO.DT - hits[0].ICOO.T1;
      const TISQ kept = st.TISR;
      // The terminal hits are hidden while the predicate instance is shown and restored
      // afterwards.
      st.TISR.clear();
      st.PISR = {pi};
      w.visualizationPage()->display().SHOWCUE();
      w.visualizationPage()->display().waitForPicture();
      QTest::qWait(200);
      w.grab().save(out + "/main-window-predicate-hit.png");
      st.PISR.clear();
      st.TISR = kept;
      w.visualizationPage()->display().SHOWCUE();
      w.visualizationPage()->display().waitForPicture();
    }
  }

  // one chirp in view: the memo lists its measurement, the markers show its
  // peak, pitch row and extremes
  if (!st.TISR.empty() && st.GCUE) {
    // The earliest hit is used. The view starts one hit length before it and spans three lengths;
    // the start is computed in 64 bits and clamped at 0, so T1 = 500 and DT = 800 give 0, not a
    // wrapped value.
    const TTINST hit = *std::min_element(st.TISR.begin(), st.TISR.end(),
                                         [](const TTINST& a, const TTINST& b) { return a.ICOO.T1 < b.ICOO.T1; });
    const TISQ kept = st.TISR;
    const TCH before = st.GCUE->CH;
    st.TISR.clear();
    st.GCUE->CH.T1 = std::max<std::int64_t>(0, std::int64_t{hit.ICOO.T1} - hit.ICOO.DT);
    st.GCUE->CH.DT = 3 * hit.ICOO.DT;
    w.visualizationPage()->display().SHOWCUE();
    w.visualizationPage()->display().waitForPicture();
    QTest::qWait(200);
    w.grab().save(out + "/main-window-measurement.png");
    w.visualizationPage()->memo()->grab().save(out + "/measurement-memo.png");
    // The hits and the channel are restored, and the view redrawn, before the next picture.
    st.TISR = kept;
    st.GCUE->CH = before;
    w.visualizationPage()->display().SHOWCUE();
    w.visualizationPage()->display().waitForPicture();
  }

  // an analysis of the demo table: one scatter plot, and gnuplot's pictures
  // of its distributions when gnuplot is installed
  {
    // All four parts of the analysis are switched on.
    const SettingsTable all{{"Basic measurements", "TRUE", {}},
                            {"Time distributions", "TRUE", {}},
                            {"Standard distributions", "TRUE", {}},
                            {"Scatter plots", "TRUE", {}}};
    w.runCommand("Analyze Terminal-Annotations", CommandInput{{"Soundscapes.csv"}, {}, all});
    w.runner().wait();
    QCoreApplication::processEvents();
    const QString results = QString::fromStdString(st.GPR.EXPORTDIR.str()) + "Terminal-Annotations-Analytics/";
    // QFile::copy does not overwrite an existing file, so the old copy is removed first.
    QFile::remove(out + "/scatter-plot.png");
    QFile::copy(results + "PeakLevel vs PeakFrequency.png", out + "/scatter-plot.png");
    const QString gnuplot = QStandardPaths::findExecutable("gnuplot");
    if (gnuplot.isEmpty()) std::fprintf(stderr, "gnuplot not found: no gnuplot pictures\n");
    // Each script runs in the GnuPlot folder, for at most 60 seconds.
    for (const char* script : {"histograms.gp", "activity.gp"}) {
      if (gnuplot.isEmpty()) break;
      QProcess run;
      run.setWorkingDirectory(results + "GnuPlot");
      run.start(gnuplot, {script});
      run.waitForFinished(60000);
    }
    // The copies are tried even without gnuplot; a missing source just leaves no file.
    for (const auto& [from, to] : {std::pair{"Peak frequency (Hz) histogram.png", "gnuplot-histogram.png"},
                                   std::pair{"Activity per hour.png", "gnuplot-activity.png"}}) {
      QFile::remove(out + "/" + to);
      QFile::copy(results + from, out + "/" + to);
    }
  }

  // the terminal editor with the demo terminal, its rectangles, the eraser and the model inspector
  w.pages()->setCurrentIndex(1);
  w.terminalPage()->openTerminal("Crickets\\Chirp.trm");
  w.terminalPage()->eraserWindow()->show();
  w.terminalPage()->eraserWindow()->move(w.geometry().center());
  QTest::qWait(200);
  w.grab().save(out + "/terminal-editor.png");
  w.terminalPage()->eraserWindow()->grab().save(out + "/eraser.png");
  w.terminalPage()->eraserWindow()->hide();
  w.terminalPage()->tabs()->setCurrentIndex(2);
  QTest::qWait(100);
  w.grab().save(out + "/terminal-editor-properties.png");

  // the predicate editor with the run the sequencer finds in the demo's table:
  // two seconds of it, one constituent selected and one marked, in the three
  // colourings and with reticules; then its scan of the whole recording
  if (const BatchCommand* seq = commandRegistry().find("Terminal-Annotations Sequencer")) {
    // The settings start from the command's own defaults for this input, and three of them are
    // then overridden.
    CommandInput in{{"Soundscapes.csv"}, {}, {}};
    in.settings = seq->settings(st, in);
    in.settings.set("Sequencer", "Chain");
    in.settings.set("dt min (ms)", "100");
    in.settings.set("dt max (ms)", "1000");
    w.runCommand(seq->name, in);
    w.runner().wait();
    QTest::qWait(100);
    std::string run;
    // Among the predicate files found, the last one in iteration order is used. With none found,
    // run stays empty and this part is skipped.
    for (const auto& e : std::filesystem::recursive_directory_iterator(st.GPR.PREDDIR.str()))
      if (e.path().extension() == ".prd")
        run = toStoredSeparators(std::filesystem::relative(e.path(), st.GPR.PREDDIR.str()).generic_string());
    auto* pred = w.predicatePage();
    w.pages()->setCurrentIndex(2);
    if (!run.empty() && pred->openPredicate(run)) {
      pred->channelInspector()->lengthEdit()->setText("2000");
      pred->channelInspector()->I2CH();
      // Item 1 is selected with the left mark and item 2 with the right.
      SELECTITEM(st, 1, MarkButton::Left);
      SELECTITEM(st, 2, MarkButton::Right);
      pred->tabs()->setCurrentIndex(2);
      SHOWPMA(st, pred->hooks());
      QTest::qWait(200);
      w.grab().save(out + "/predicate-editor.png");
      for (const char* colouring : {"Hierarchy", "Compression"}) {
        pred->colouring(colouring)->click();
        QTest::qWait(100);
        w.grab().save(out + "/predicate-editor-" + QString(colouring).toLower() + ".png");
      }
      pred->colouring("Terminal-Palette")->click();
      // Reticule is clicked twice: on for the picture, then off again.
      pred->box("Reticule")->click();
      QTest::qWait(100);
      w.grab().save(out + "/predicate-editor-reticule.png");
      pred->box("Reticule")->click();
      pred->tabs()->setCurrentIndex(1);
      QTest::qWait(100);
      w.grab().save(out + "/predicate-editor-window.png");
      UNSELECTALL(st);
      w.visualizationPage()->openRecording("Soundscapes\\Meadow Crickets.wav");
      w.visualizationPage()->display().waitForPicture();
      // The view is zoomed out to the whole recording before the predicate scan.
      w.visualizationPage()->inspector()->navigate("Zoom out to full x");
      w.visualizationPage()->display().waitForPicture();
      pred->scanVisualization();
      w.runner().wait();
      QTest::qWait(200);
      w.grab().save(out + "/predicate-editor-scanned.png");
      w.pages()->setCurrentIndex(0);
      w.visualizationPage()->display().waitForPicture();
      QTest::qWait(200);
      w.grab().save(out + "/main-window-predicate-run.png");
      // The predicate hits are cleared and the predicate model closed before returning to page 0.
      st.PISR.clear();
      CLOSEPMA(st, pred->hooks());
    }
  }
  w.pages()->setCurrentIndex(0);

  // the annotations database over the main window, the demo's scan table open
  if (auto* db = w.annotationsWindow()) {
    w.action("Annotations/Database Interface")->trigger();
    db->openTable("Terminal-Annotations/Soundscapes.csv");
    db->move(w.geometry().topLeft() + QPoint(180, 160));
    QTest::qWait(300);
    // grabWindow(0) captures the whole screen, so the window appears over the main window.
    if (auto* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(out + "/annotations-window.png");
    db->grab().save(out + "/annotations-window-alone.png");
    db->hide();
  }

  // the calibration page of the project dialog
  {
    app::ProjectDialog d(st, app::ProjectDialog::Mode::Settings, &w);
    // The last tab of the dialog is the calibration page.
    if (auto* tabs = d.findChild<QTabWidget*>()) tabs->setCurrentIndex(tabs->count() - 1);
    d.show();
    QTest::qWait(100);
    d.grab().save(out + "/project-calibration.png");
  }

  w.openWizard("Apply Profile to Visualizations");
  // Each wizard gets everything in its first pick tree selected, then goes on to its next page for
  // the shot.
  w.wizard()->pickTree(0)->selectAll();
  w.wizard()->next();
  QTest::qWait(100);
  w.wizard()->grab().save(out + "/wizard-settings.png");
  w.wizard()->hide();

  w.openWizard("Terminal-Annotations Sequencer");
  w.wizard()->pickTree(0)->selectAll();
  w.wizard()->next();
  QTest::qWait(100);
  w.wizard()->grab().save(out + "/wizard-sequencer.png");
  w.wizard()->hide();

  w.optionsWindow()->showOptions();
  QTest::qWait(100);
  w.optionsWindow()->grab().save(out + "/options.png");
  if (auto* tabs = w.optionsWindow()->findChild<QTabWidget*>()) {
    // When no tab is labelled "Monitoring", the current tab is shot anyway.
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i) == "Monitoring") tabs->setCurrentIndex(i);
    QTest::qWait(100);
    w.optionsWindow()->grab().save(out + "/options-monitoring.png");
  }
  // On success, the output folder is printed on standard output.
  std::printf("%s\n", qPrintable(out));
  return 0;
}
