/*
 * Builds the main window: three editor tabs sharing the visualization page's display, plus the
 * annotations, progress, options, welcome, wizard and monitoring windows, all wired together
 * through callback members. Batch commands run on CommandRunner's thread. While one runs, setBusy
 * locks the menus and pages; the finished signal unlocks them, redraws and calls any follow-up
 * stored in jobDone_. The engine reaches the window through st_.hooks, and each hook moves its
 * work onto the GUI thread. Opening or creating a project first calls closeProject, and recent
 * project paths live in recent_, mirrored into the Project menu, the welcome window and the
 * settings file.
 */
#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#include <QPushButton>
#include "annotations_window.h"
#include "batch/all_commands.h"
#include "calibration/calibration.h"
#include "monitoring/monitor_cycle.h"
#include "options_window.h"
#include "predicate_page.h"
#include "processing/extraction.h"
#include "progress_window.h"
#include "project/project.h"
#include "project_dialog.h"
#include "render/picture_commands.h"
#include "render/picture_export.h"
#include "state/dialog_presets.h"
#include "state/options_file.h"
#include "terminal_page.h"
#include "terminals/terminal_lifecycle.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"
#include "visualization_page.h"
#include "welcome_window.h"
#include "wizard.h"

namespace stridula::app {

namespace {
// At most six recent projects are kept; adding one more drops the oldest.
constexpr int kMaxRecent = 6;
constexpr const char* kProgramName = "Stridula";
}  // namespace

// The settings file lives in a Stridula folder of the user's generic config location.
QString settingsFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Stridula/stridula.ini";
}

// The order of steps matters here. Menus are built before readSettingsFile, which fills the recent
// entries of the Project menu and the welcome window, so projectMenu_, welcome_ and options_ must
// exist by then.
MainWindow::MainWindow(AppState& st, GuiUI& ui, bool server, QWidget* parent)
    : QMainWindow(parent), st_(st), ui_(ui), runner_(std::make_unique<CommandRunner>(st)) {
  ui_.setParentWidget(this);
  st_.GAPPSETPATH = settingsFilePath().toStdString();
  pages_ = new QTabWidget;
  vis_ = new VisualizationPage(st);
  vis_->display().server = server;
  vis_->openWizard = [this](const std::string& c) { openWizard(c); };
  vis_->closeProjectRequested = [this] { closeProject(); };
  pages_->addTab(vis_, "Visualization Editor");
  term_ = new TerminalPage(st, vis_->display());
  pred_ = new PredicatePage(st, vis_->display());
  // Wraps a page's work in a one-off command named "Scan Visualization". done is stored only when
  // the command has started, and the finished handler calls it once.
  auto runJob = [this](std::function<bool(AppState&)> work, std::function<void()> done) {
    BatchCommand job;
    job.name = "Scan Visualization";
    job.run = [work](AppState& st, JobContext&, const CommandInput&) { return work(st); };
    if (runCommand(job, {})) jobDone_ = std::move(done);
  };
  term_->runJob = runJob;
  pred_->runJob = runJob;
  term_->visualizationChanged = [this] { pages_->setCurrentIndex(0); };
  pred_->visualizationChanged = [this] { pages_->setCurrentIndex(0); };
  term_->openWizard = [this](const std::string& c) { openWizard(c); };
  pred_->openWizard = [this](const std::string& c) { openWizard(c); };
  pred_->openTerminal = [this](const std::string& name) {
    if (term_->openTerminal(name)) pages_->setCurrentIndex(1);
  };
  vis_->geometryChanged = [this] {
    term_->geometryChanged();
    pred_->geometryChanged();
  };
  pages_->addTab(term_, "Terminal Editor");
  pages_->addTab(pred_, "Predicate Editor");
  // The editors share one picture geometry: their columns keep the same widths.
  {
    const QList<QSplitter*> splitters = {vis_->splitter(), term_->splitter(), pred_->splitter()};
    int left = 0;
    // Every editor gets the largest left minimum width. Example: minimums of 300, 250 and 280
    // become 300 in all three, with sizes 320, 1000 and 170.
    for (auto* s : splitters) left = std::max(left, s->widget(0)->minimumWidth());
    for (auto* s : splitters) {
      s->widget(0)->setMinimumWidth(left);
      s->setSizes({left + 20, 1000, 170});
    }
    for (auto* a : splitters)
      connect(a, &QSplitter::splitterMoved, this, [a, splitters] {
        for (auto* b : splitters)
          if (b != a) b->setSizes(a->sizes());
      });
  }
  setCentralWidget(pages_);

  annotations_ = new AnnotationsWindow(st, this);
  annotations_->gotoTerminalInstance = [this](const TTINST& ti) {
    pages_->setCurrentIndex(0);
    vis_->display().GOTOTI(ti);
  };
  annotations_->gotoPredicateInstance = [this](const TPINST& pi) {
    pages_->setCurrentIndex(0);
    vis_->display().GOTOPI(pi);
  };
  annotations_->openTerminal = [this](const std::string& name) {
    if (term_->openTerminal(name)) pages_->setCurrentIndex(1);
  };
  annotations_->openPredicate = [this](const std::string& name) {
    if (pred_->openPredicate(name)) pages_->setCurrentIndex(2);
  };
  annotations_->openWizard = [this](const std::string& c) { openWizard(c); };
  annotations_->activated = [this] { SHOWALLILUS(); };
  vis_->plusKey = [this] { annotations_->addTerminalAnnotations(); };
  progress_ = new ProgressWindow(st, this);
  options_ = new OptionsWindow(st, this);
  welcome_ = new WelcomeWindow(this);
  wizard_ = new BatchWizard(st, this);
  monitoring_ = new MonitoringControl(st, vis_->monitorButton(), this);
  monitoring_->openWizard = [this] { openWizard("Monitor Audio-Input"); };
  // Progress figures go to the progress window; GuiUI already delivers them on the GUI thread.
  ui_.progressSink = [this](const ProgressFigures& f) { progress_->showFigures(f); };
  connect(options_, &OptionsWindow::accepted, this, [this] {
    writeSettingsFile();
    SHOWALLILUS();
  });
  connect(welcome_, &WelcomeWindow::newProject, this, &MainWindow::newProject);
  connect(welcome_, &WelcomeWindow::openProject, this, [this] {
    auto f = ui_.chooseFile({false, "SRP", "", st_.GPR.PRJDIR.str(), "Open Project", "Project Files|*.srp", "*.srp"});
    if (f) openProject(*f);
  });
  connect(welcome_, &WelcomeWindow::openRecent, this, [this](const QString& p) {
    if (!QFileInfo::exists(p)) {
      EEE(ui_, "npjf");
      return;
    }
    openProject(p.toStdString());
  });
  connect(welcome_, &WelcomeWindow::home, this, [this] { openDocumentation("README"); });
  connect(welcome_, &WelcomeWindow::opened, this, [this] { vis_->playback()->playback().PLAYINITWAVE(); });
  connect(wizard_, &BatchWizard::go, this,
          [this](const std::string& command, CommandInput input) { runCommand(command, std::move(input)); });
  ui_.logSink = [this](const QString& line) { progress_->appendLog(line); };
  connect(runner_.get(), &CommandRunner::finished, this,
          [this](QString name, bool ok, bool stopped, QString outcome, QString summary, QString logFile) {
            // The progress window is told the outcome before the window is unlocked and redrawn;
            // the output folder is taken out of st_ with exchange, so it is offered only once.
            progress_->commandEnded(ok && !stopped, outcome, summary, logFile);
            setBusy(false);
            SHOWALLILUS();  // the hits of a scan are drawn
            // After a successful interpretation, with a predicate open, the predicate page is
            // shown.
            if (ok && name == "Interprete Visualization" && st_.GPMA) pages_->setCurrentIndex(2);
            // an analysis offers to open the folder of its results
            if (const std::string folder = std::exchange(st_.lastOutputFolder, {}); ok && !folder.empty())
              if (ui_.question("The results are in " + folder + ". Open the folder?")) ui_.openInFileManager(folder);
            // jobDone_ is emptied before done runs, because a moved-from std::function is left in
            // an unspecified state and done may start a job that stores a new follow-up.
            if (auto done = std::move(jobDone_)) {
              jobDone_ = {};
              done();
            }
            // runCommand sets GUPDATE, so the trees are refreshed once after each command, and
            // then the flag is cleared.
            if (st_.GUPDATE) {
              vis_->itemManager()->refresh();
              annotations_->refresh();
              st_.GUPDATE = false;
            }
          });

  // Hooks the engine calls on the command's thread: carried out on the GUI thread.
  st_.hooks.refreshTree = [this](int kind) {
    // When called from the command's thread, this is queued and not waited for. Kinds 0 to 2 pick
    // an editor's tree and 3 the annotations window; any other value does nothing.
    QMetaObject::invokeMethod(this, [this, kind] {
      if (kind == 0) vis_->itemManager()->refresh();
      if (kind == 1) term_->itemManager()->refresh();
      if (kind == 2) pred_->itemManager()->refresh();
      if (kind == 3) annotations_->refresh();
    });
  };
  // Only the visualization tree is rebuilt here.
  st_.hooks.refreshAllTrees = [this] { QMetaObject::invokeMethod(this, [this] { vis_->itemManager()->refresh(); }); };
  st_.hooks.closeEditors = [this] {
    // Blocks until the editors are closed, so the engine goes on only after the objects are
    // closed.
    runOnGuiThread([this] {
      vis_->display().CLOSECUE();
      CLOSETMA(st_, term_->hooks());
      CLOSEPMA(st_, pred_->hooks());
    });
  };
  // Commands on the open visualization read its selection.
  st_.hooks.visualizationSelection = [this] {
    ViewSelection sel;
    // The selection is copied on the GUI thread and returned to the worker once the blocking call
    // ends.
    runOnGuiThread([this, &sel] { sel = vis_->display().layers().sel; });
    return sel;
  };

  // Monitoring with "Show Visual Feedback" shows each analysed recording and
  // closes the view when the run ends; the run waits meanwhile.
  st_.hooks.monitoredRecording = [this](const std::string& wave, bool) {
    runOnGuiThread([this, &wave] {
      // An empty wave name closes the shown recording at the end of a run; the worker waits in
      // both cases.
      if (wave.empty())
        vis_->display().CLOSECUE();
      else
        vis_->openRecording(wave);
    });
  };

  // Ctrl+S saves the active page's object wherever the focus is in the
  // window (an inspector field included), not only on the picture.
  auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  // WindowShortcut makes the shortcut fire wherever the focus is inside this window.
  save->setContext(Qt::WindowShortcut);
  connect(save, &QShortcut::activated, this, &MainWindow::saveActivePage);

  // Opening a project applies its calibration, as on the command line.
  installCalibration(st_);
  buildMenus();
  readSettingsFile();
  setCaption();
}

MainWindow::~MainWindow() {
  // The runner is reset before the hooks are cleared. The hooks capture this, so emptying them
  // leaves the engine with none that point at a destroyed window.
  runner_.reset();
  st_.hooks = {};
}

void MainWindow::setCaption() {
  // Without a project the caption is the program name and version; with one, the project file's
  // base name replaces the version.
  QString caption = QString(kProgramName) + " " + STRIDULA_VERSION;
  if (st_.GPR.OPEN)
    caption =
        QString(kProgramName) + "  -  " + QFileInfo(QString::fromStdString(st_.GPR.PRJFILE.str())).completeBaseName();
  setWindowTitle(caption);
}

QAction* MainWindow::action(const QString& path) const {
  // Only two levels are searched: "Project/Exit" finds the Exit action of the Project menu, and a
  // missing menu or item gives nullptr.
  const QStringList parts = path.split('/');
  for (auto* menuAction : menuBar()->actions()) {
    if (menuAction->text() != parts.value(0) || !menuAction->menu()) continue;
    for (auto* a : menuAction->menu()->actions())
      if (a->text() == parts.value(1)) return a;
  }
  return nullptr;
}

void MainWindow::buildMenus() {
  struct Item {
    const char* caption;
    const char* command;  // a batch command opened in its wizard; nullptr: see below
  };
  // Every wizard item is connected, enabled or not, and openWizard looks the command up again
  // before use.
  auto addWizardItems = [this](QMenu* m, std::initializer_list<Item> items) {
    for (const auto& it : items) {
      auto* a = m->addAction(it.caption);
      const std::string command = it.command;
      // Commands that are not registered yet stay disabled.
      a->setEnabled(render::allCommands().find(command) != nullptr);
      connect(a, &QAction::triggered, this, [this, command] { openWizard(command); });
    }
  };

  // projectMenu_ is kept because rebuildRecentMenu appends the recent projects to it after the
  // separator.
  projectMenu_ = menuBar()->addMenu("Project");
  connect(projectMenu_->addAction("Open Project"), &QAction::triggered, this, [this] {
    auto f = ui_.chooseFile({false, "SRP", "", st_.GPR.PRJDIR.str(), "Open Project", "Project Files|*.srp", "*.srp"});
    if (f) openProject(*f);
  });
  connect(projectMenu_->addAction("New Project"), &QAction::triggered, this, &MainWindow::newProject);
  connect(projectMenu_->addAction("Close Project"), &QAction::triggered, this, [this] {
    // While st_.GPLY is set, Close Project does nothing.
    if (!st_.GPLY) closeProject();
  });
  connect(projectMenu_->addAction("Project Settings"), &QAction::triggered, this, [this] {
    if (!projectIsOpen()) return;
    ProjectDialog d(st_, ProjectDialog::Mode::Settings, this);
    d.closeVisualization = [this] { vis_->display().CLOSECUE(); };
    d.exec();
  });
  connect(projectMenu_->addAction("Exit"), &QAction::triggered, this, [this] {
    // Nothing is closed before the answer: No leaves the project as it was.
    if (QQQ(ui_, "tapp")) close();
  });
  projectMenu_->addSeparator();

  auto* audio = menuBar()->addMenu("Audio Files");
  addWizardItems(audio, {{"Extract Time Intervals from Audio Files", "Extract Time Intervals from Audio Files"},
                         {"Apply dBA-Filter to Audio Files", "Apply dB(a) Filter"},
                         {"Apply FFT-Bandpass Filter to Audio Files", "FFT-Bandpass Filter Audio Files"},
                         {"Change Bit Depth of Audio Files", "Change Bit-Depth"},
                         {"Silence Intervals in Audio Files", "Silence Intervals"},
                         {"Fade In Audio Files", "Fade-In"},
                         {"Split Audio Tracks", "Split Tracks"}});

  auto* visual = menuBar()->addMenu("Visualizations");
  connect(visual->addAction("Export Image of current Visualization"), &QAction::triggered, this, [this] {
    // A visualization must be open; EXTRACTCFN derives the proposed file name from its root.
    if (projectIsOpen() && st_.GCUE)
      exportPicture(vis_->display().layers().IBMP, st_.GCUE->CH, EXTRACTCFN(st_.GCUE->CH.ROOT.str()));
  });
  addWizardItems(visual, {{"Export Images of Visualizations", "Export Images of Visualizations"}});
  // the visualized region (band-passed to the view) or the selection as a recording
  auto extractAudio = [this](bool selection) {
    if (!projectIsOpen() || !st_.GCUE) return;
    auto path = ui_.chooseFile(SETSD(st_, "W", ""));
    if (!path) return;
    // relativeName gives an empty name for a path outside the project's audio folder, and such a
    // path is refused with a message.
    const std::string rel = relativeName(st_.GPR.WAVEDIR.str(), *path);
    if (rel.empty()) {
      ui_.message("Name not valid: " + *path + " (recordings are saved in the project's audio folder)");
      return;
    }
    if (selection) {
      SELECTION2WAVE(st_, st_.GCUE->CH, vis_->display().layers().sel, rel);
    } else {
      CUE2WAVEBANDPASS(st_, st_.GCUE->CH, rel, true);
    }
  };
  connect(visual->addAction("Extract Audio File from current Visualization"), &QAction::triggered, this,
          [extractAudio] { extractAudio(false); });
  connect(visual->addAction("Extract Audio File from Selection"), &QAction::triggered, this,
          [extractAudio] { extractAudio(true); });
  addWizardItems(visual, {{"Extract Audio Files from Visualizations", "Extract Audio Files"},
                          {"Create Visualizations", "Create Visualizations"}});

  auto* terminals = menuBar()->addMenu("Terminals");
  connect(terminals->addAction("Export Image of current Terminal"), &QAction::triggered, this, [this] {
    if (projectIsOpen() && st_.GTMA)
      exportPicture(term_->layers().IBMP, st_.GTMA->CH, EXTRACTCFN(toStoredSeparators(st_.GTMA->NAME)));
  });
  addWizardItems(terminals, {{"Export Images of Terminals", "Export Images of Terminals"},
                             {"Normalize Terminals", "Normalize Terminals"},
                             {"Clone Terminals", "Clone Terminals"},
                             {"Merge Terminals", "Merge Terminals"},
                             {"Extract Terminals", "Extract Terminals"},
                             {"Extract Merged Terminals", "Extract Merged Terminals"},
                             {"Scan Current Visualization", "Scan Current Visualization (T)"},
                             {"Scan Audio Files", "Scan Audio Files (T)"},
                             {"Evaluate Terminals", "Evaluate Terminals"}});

  auto* predicates = menuBar()->addMenu("Predicates");
  connect(predicates->addAction("Export Image of current Predicate"), &QAction::triggered, this, [this] {
    if (projectIsOpen() && st_.GPMA)
      exportPicture(pred_->layers().IBMP, st_.GPMA->CH, EXTRACTCFN(toStoredSeparators(st_.GPMA->NAME)));
  });
  addWizardItems(predicates, {{"Export Images of Predicates", "Export Images of Predicates"},
                              {"Interpret Visualization", "Interprete Visualization"},
                              {"Find Sequences", "Terminal-Annotations Sequencer"},
                              {"Clean up Predicates", "Clean up Predicates"},
                              {"Merge Predicates", "Merge Predicates"},
                              {"Extract Predicates", "Extract Predicates"},
                              {"Extract Merged Predicates", "Extract Merged Predicates"},
                              {"Scan Current Visualization", "Scan Current Visualization (P)"},
                              {"Scan Audio Files", "Scan Audio Files (P)"}});

  auto* annotations = menuBar()->addMenu("Annotations");
  connect(annotations->addAction("Database Interface"), &QAction::triggered, this, [this] {
    if (!projectIsOpen()) return;
    annotations_->show();
    annotations_->raise();
  });
  addWizardItems(annotations, {{"Extract Audio Files from Terminal Annotations", "Extract Audio Files (T)"},
                               {"Extract Audio Files from Predicate Annotations", "Extract Audio Files (P)"}});

  auto* analytics = menuBar()->addMenu("Analytics");
  addWizardItems(analytics, {{"Analyze Recording Times", "Recording Times"},
                             {"Analyze Sound Pressure Levels (dB)", "Sound Pressure Levels"},
                             {"Analyze Terminals", "Analyze Terminals"},
                             {"Analyze Predicates", "Analyze Predicates"},
                             {"Analyze Terminal Annotations", "Analyze Terminal-Annotations"},
                             {"Analyze Predicate Annotations", "Analyze Predicate-Annotations"}});

  auto* options = menuBar()->addMenu("Options");
  connect(options->addAction("Options"), &QAction::triggered, this, [this] { options_->showOptions(); });
  connect(options->addAction("Windows Audio Settings"), &QAction::triggered, this, [this] { openSoundSettings(); });

  auto* help = menuBar()->addMenu("Help");
  connect(help->addAction("Help and Sample-Projects"), &QAction::triggered, this,
          [this] { openDocumentation("user-guide"); });
  connect(help->addAction("Stridula Home"), &QAction::triggered, this, [this] { openDocumentation("README"); });

  auto* scripts = menuBar()->addMenu("Scripts");
  addWizardItems(scripts, {{"Table TI", "Create Table TI"}, {"Table PI", "Create Table PI"}});
}

bool MainWindow::exportPicture(const QImage& composed, const TCH& ch, const std::string& name) {
  // The save dialog proposes the name plus ".bmp"; cancelling gives false before anything is
  // drawn.
  auto path = ui_.chooseFile(SETSD(st_, "B", name + ".bmp"));
  if (!path) return false;
  // The BusyCursor on ui_ covers both composing and writing the picture.
  BusyCursor busy(ui_);
  // GENEBMP composes the exported picture at the size index and with the options taken from
  // st_.options().
  const QImage picture = render::GENEBMP(composed, ch, render::exportSizeIndex(st_.options()), st_.geometry,
                                         render::pictureOptionsFrom(st_.options()));
  if (render::savePicture(picture, *path)) return true;
  ui_.message("Cannot write " + *path);
  return false;
}

QString MainWindow::openSoundSettings() {
  // The desktop's own sound settings, the first found on the search path;
  // fixed programs and arguments, nothing taken from outside.
  static const std::pair<const char*, QStringList> kPanels[] = {
      {"pavucontrol", {}},
      {"pavucontrol-qt", {}},
      {"gnome-control-center", {"sound"}},
      {"systemsettings", {"kcm_pulseaudio"}},
      {"xfce4-mixer", {}},
  };
  for (const auto& [program, args] : kPanels) {
    const QString path = QStandardPaths::findExecutable(program);
    // A program that is found but fails to start is passed over for the next one; the path of the
    // first one started is returned.
    if (!path.isEmpty() && QProcess::startDetached(path, args)) return path;
  }
  // When none could be started, the user gets a message and the result is empty.
  ui_.message(
      "No sound settings program was found (pavucontrol, pavucontrol-qt, gnome-control-center, "
      "systemsettings or xfce4-mixer).");
  return {};
}

QWidget* MainWindow::openDocumentation(const QString& name) {
  // Pages are looked for in share/doc/stridula next to the program's directory, for example
  // README.html there.
  const QString page =
      QDir(QCoreApplication::applicationDirPath() + "/../share/doc/stridula").absolutePath() + "/" + name + ".html";
  if (!QFileInfo::exists(page)) {
    ui_.message(QString("The documentation is not installed: %1 is missing.").arg(page).toStdString());
    return nullptr;
  }
  const QUrl url = QUrl::fromLocalFile(page);
  // openUrl_, when set, replaces the desktop opener. A successful external open returns nullptr,
  // and only a failed one shows the built-in browser.
  if (openUrl_ ? openUrl_(url) : QDesktopServices::openUrl(url)) return nullptr;
  auto* window = new QDialog(this);
  // The dialog deletes itself when closed, so the caller gets the pointer but does not own it.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QString("%1 - %2").arg(kProgramName, name == "README" ? "Home" : "Help"));
  auto* browser = new QTextBrowser(window);
  browser->setOpenExternalLinks(true);
  browser->setSource(url);
  auto* layout = new QVBoxLayout(window);
  layout->addWidget(browser);
  window->resize(820, 640);
  window->show();
  return window;
}

void MainWindow::rebuildRecentMenu() {
  for (auto* a : recentActions_) {
    projectMenu_->removeAction(a);
    // deleteLater is used rather than delete, because this runs from the triggered slot of one of
    // these very actions when a missing project is dropped.
    a->deleteLater();
  }
  recentActions_.clear();
  for (const auto& path : recent_) {
    auto* a = projectMenu_->addAction(path);
    connect(a, &QAction::triggered, this, [this, path] {
      // The current project is closed first; a Cancel there leaves everything as it was.
      if (!closeProject()) return;
      if (QFileInfo::exists(path)) {
        openProject(path.toStdString());
      } else {
        EEE(ui_, "npjf");
        recent_.removeAll(path);
        rebuildRecentMenu();
      }
    });
    recentActions_ << a;
  }
  // The welcome window gets the same list after each rebuild.
  welcome_->setRecent(recent_);
}

void MainWindow::addRecent(const QString& path) {
  // A path already listed is neither added again nor moved to the end.
  if (recent_.contains(path)) return;
  while (recent_.size() >= kMaxRecent) recent_.removeFirst();
  // Example: with six entries already listed, adding a seventh first removes the oldest one, and
  // the new path is appended last.
  recent_ << path;
  rebuildRecentMenu();
}

bool MainWindow::openProject(const std::string& srp) {
  // No project opens while a command runs, and a Cancel in closeProject also stops the opening.
  if (runner_->busy() || !closeProject()) return false;
  // If OPENPROJECTQ fails, the window stays as closeProject left it.
  if (!OPENPROJECTQ(st_, srp)) return false;
  welcome_->hide();  // the project's keys and calibration were loaded with it
  setCaption();
  vis_->projectChanged();
  term_->projectChanged();
  pred_->projectChanged();
  annotations_->projectChanged();
  // The recent list gets the stored name from GPR.PRJFILE, not the argument as given.
  addRecent(QString::fromStdString(st_.GPR.PRJFILE.str()));
  pages_->setCurrentIndex(0);
  return true;
}

void MainWindow::newProject() {
  // Same guards as openProject; a Cancel in the dialog leaves no project open.
  if (runner_->busy() || !closeProject()) return;
  welcome_->hide();
  ProjectDialog d(st_, ProjectDialog::Mode::Create, this);
  if (d.exec() != QDialog::Accepted) return;
  setCaption();
  vis_->projectChanged();
  term_->projectChanged();
  pred_->projectChanged();
  addRecent(QString::fromStdString(st_.GPR.PRJFILE.str()));
  pages_->setCurrentIndex(0);
}

bool MainWindow::closeProject() {
  // Having no project open counts as closed.
  if (!st_.GPR.OPEN) return true;
  // Each editor's object with unsaved changes is offered for saving first
  // (the terminal and the predicate by CLOSEPROJECT); a Cancel keeps the
  // project open.
  if (!vis_->mayDiscard()) return false;
  if (!CLOSEPROJECT(st_)) {  // closes the editors' objects through hooks.closeEditors
    // When closing fails with a terminal still open, the text from TMAMES goes to the terminal
    // page's showStatistics hook.
    if (st_.GTMA && term_->hooks().showStatistics)
      term_->hooks().showStatistics(TMAMES(st_));  // a name it was saved under
    return false;
  }
  setCaption();
  vis_->projectChanged();
  term_->projectChanged();
  pred_->projectChanged();
  annotations_->projectChanged();
  annotations_->hide();
  return true;
}

void MainWindow::saveActivePage() {
  // Saving is skipped when there is no project, while st_.GPLY is set, or while a command runs.
  if (!st_.GPR.OPEN || st_.GPLY || runner_->busy()) return;
  QWidget* page = pages_->currentWidget();
  // A field edited and not yet confirmed with Enter is applied first: what
  // the inspector shows is what is saved.
  if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      field && field->isModified() && page->isAncestorOf(field)) {
    // A synthetic Return press makes the field apply its text, as if the user had pressed Enter.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
  }
  if (page == vis_) {
    vis_->saveVisualization(false);
  } else if (page == term_) {
    term_->saveModel(false);
  } else if (page == pred_) {
    pred_->savePredicate(false);
  }
}

bool MainWindow::projectIsOpen() {
  // Tells the user as a side effect, so callers simply return when this gives false.
  if (!st_.GPR.OPEN) ui_.message("Open or create a project first.");
  return st_.GPR.OPEN;
}

void MainWindow::openWizard(const std::string& command) {
  // Refused when there is no project, while st_.GPLY is set, or while a command runs; an unknown
  // command name is ignored.
  if (!projectIsOpen() || st_.GPLY || runner_->busy()) return;
  const BatchCommand* cmd = render::allCommands().find(command);
  if (!cmd) return;
  // the terminals found in the visualization go into the open predicate, or a new one
  if (cmd->name == "Interprete Visualization" && st_.GCUE && !st_.GPMA) pred_->createPredicate();
  // SELECTSETA hands the command to the wizard, whose go signal later runs it through runCommand.
  wizard_->SELECTSETA(*cmd);
}

bool MainWindow::runCommand(const std::string& command, CommandInput input) {
  const BatchCommand* cmd = render::allCommands().find(command);
  // An unknown name gives false without touching the window.
  return cmd && runCommand(*cmd, std::move(input));
}

bool MainWindow::runCommand(const BatchCommand& cmd, CommandInput input) {
  // One command runs at a time, so a second request while busy is refused.
  if (runner_->busy()) return false;
  // The command takes the application state on its thread: the matrix being
  // computed for the view is put into GTFA first.
  vis_->display().waitForPicture();
  // Cleared so that the finished handler offers only a folder set by this command.
  st_.lastOutputFolder.clear();
  // GUPDATE makes the finished handler refresh the trees once the command ends.
  st_.GUPDATE = true;
  progress_->commandStarted(QString::fromStdString(cmd.name));
  // monitoringRuns_ must be set before setBusy, which reads it to choose the partial lock.
  monitoringRuns_ = cmd.name == "Monitor Audio-Input";
  setBusy(true);
  if (!runner_->start(cmd, std::move(input))) {
    // A command that fails to start unlocks the window again and gives false.
    setBusy(false);
    return false;
  }
  return true;
}

void MainWindow::setBusy(bool busy) {
  // While a command runs it owns the application state: the window takes no
  // commands until it ends (the progress window stays usable).
  menuBar()->setEnabled(!busy);
  // During monitoring every control in pages_ except the monitor button is disabled, so that
  // button can stop the run; otherwise the whole tab widget is enabled or disabled.
  if (busy && monitoringRuns_) {
    monitoringLock_.disableAllBut(pages_, vis_->monitorButton());  // BMon stops the run
  } else {
    monitoringLock_.restore();
    pages_->setEnabled(!busy);
  }
  // Once the run ends, the monitoring flag is cleared and the control shows its stopped state.
  if (!busy && monitoringRuns_) {
    monitoringRuns_ = false;
    monitoring_->showStopped();
  }
  // The visualization page defers its fit for as long as the window is busy.
  vis_->setFitDeferred(busy);
}

void MainWindow::SHOWALLILUS() {
  // Nothing is drawn without a project or while st_.GPLY is set; with no visualization open, the
  // display shows its empty state.
  if (!st_.GPR.OPEN || st_.GPLY) return;
  if (st_.GCUE) {
    vis_->display().SHOWCUE();
  } else {
    vis_->display().showEmpty();
  }
  if (st_.GPMA) SHOWPMA(st_, pred_->hooks());
}

void MainWindow::readSettingsFile() {
  const QString path = settingsFilePath();
  const auto ini = QFileInfo::exists(path) ? readIniFile(path.toStdString()) : std::nullopt;
  // A missing or unreadable settings file is replaced by one written from the current state.
  if (!ini) {
    writeSettingsFile();
    return;
  }
  // "MainMenu0", "MainMenu1" ...: the recent projects, oldest first
  auto entries = ini->entries("MM");
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    // mid(8) skips "MainMenu", so keys sort by number: "MainMenu10" comes after "MainMenu9", not
    // between 1 and 2 as plain text would place it.
    return QString::fromStdString(a.first).mid(8).toInt() < QString::fromStdString(b.first).mid(8).toInt();
  });
  for (const auto& [key, value] : entries) {
    const QString p = QString::fromStdString(value);
    // Projects that no longer exist, and repeated paths, are dropped while reading.
    if (QFileInfo::exists(p) && !recent_.contains(p)) recent_ << p;
  }
  while (recent_.size() > kMaxRecent) recent_.removeFirst();
  // The list has been trimmed to the six newest entries before the menu and the welcome window are
  // rebuilt from it.
  rebuildRecentMenu();
  // The options are read from the same file.
  options_->readFrom(*ini);
}

void MainWindow::writeSettingsFile() {
  const std::string path = settingsFilePath().toStdString();
  // sections this version does not know are kept
  IniText ini = readIniFile(path).value_or(IniText{});
  // The section is removed first, so no old entries beyond the current count survive; MainMenu0 is
  // the oldest.
  ini.removeSection("MM");
  for (int i = 0; i < recent_.size(); ++i) ini.set("MM", "MainMenu" + std::to_string(i), recent_[i].toStdString());
  options_->writeTo(ini);
  // A failed write is only reported, and the settings stay in memory.
  if (!writeIniFile(path, ini)) ui_.message("Cannot write the settings file " + path);
}

void MainWindow::closeEvent(QCloseEvent* e) {
  // Monitoring is stopped, and any running command is stopped and waited for, before the project
  // closes, because the command uses the application state.
  STOPMON(st_);
  if (runner_->busy()) {
    st_.stopAll();
    runner_->wait();
  }
  if (!closeProject()) {  // the user kept an object with unsaved changes open
    e->ignore();
    return;
  }
  // Settings are written only when the close goes ahead.
  writeSettingsFile();
  e->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* e) {
  // The active page's handler gets the key first; Ctrl+W closes the project only when the page did
  // not take the key.
  if (st_.GPR.OPEN && pages_->currentIndex() == 0 && vis_->handleKey(e->key(), e->modifiers())) return;
  if (st_.GPR.OPEN && pages_->currentIndex() == 1 && term_->handleKey(e->key(), e->modifiers())) return;
  if (st_.GPR.OPEN && pages_->currentIndex() == 2 && pred_->handleKey(e->key(), e->modifiers())) return;
  if (st_.GPR.OPEN && e->key() == Qt::Key_W && (e->modifiers() & Qt::ControlModifier)) {
    closeProject();
    return;
  }
  // Keys not handled above go to QMainWindow's default handling.
  QMainWindow::keyPressEvent(e);
}

}  // namespace stridula::app
