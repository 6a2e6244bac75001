#pragma once
// The main window TFHPT: the page control with the three editor pages, the
// menus, the per-user INI file, the recent projects, and the running of batch
// commands through the wizards on a worker thread with the progress window.
#include <functional>

#include <QMainWindow>
#include <QStringList>
#include <memory>

#include "command_runner.h"
#include "gui_ui.h"
#include "monitoring_control.h"
#include "state/app_state.h"

class QMenu;
class QTabWidget;

namespace stridula::app {

class BatchWizard;
class OptionsWindow;
class ProgressWindow;
class AnnotationsWindow;
class PredicatePage;
class TerminalPage;
class VisualizationPage;
class WelcomeWindow;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // server: "Server" start (the visualization display never draws).
  MainWindow(AppState& st, GuiUI& ui, bool server = false, QWidget* parent = nullptr);
  ~MainWindow() override;

  VisualizationPage* visualizationPage() const { return vis_; }
  TerminalPage* terminalPage() const { return term_; }
  PredicatePage* predicatePage() const { return pred_; }
  AnnotationsWindow* annotationsWindow() const { return annotations_; }
  QTabWidget* pages() const { return pages_; }
  CommandRunner& runner() { return *runner_; }
  ProgressWindow* progressWindow() const { return progress_; }
  OptionsWindow* optionsWindow() const { return options_; }
  WelcomeWindow* welcomeWindow() const { return welcome_; }
  BatchWizard* wizard() const { return wizard_; }
  MonitoringControl* monitoring() const { return monitoring_; }
  const QStringList& recentProjects() const { return recent_; }
  // The menu action with this caption path ("Project/Open Project").
  QAction* action(const QString& path) const;

  // OPENPROJECTQ and everything the window does around it.
  // Each closes the open project first, and does nothing when the user keeps
  // it open (an editor's object with unsaved changes, Cancel).
  bool openProject(const std::string& srp);
  void newProject();
  // Closes the project after offering each editor's object with unsaved
  // changes for saving; false when it stays open (Cancel).
  bool closeProject();
  // Ctrl+S anywhere in the window: saves the active page's object (a field
  // edited in its inspector is applied first).
  void saveActivePage();
  // Opens the wizard of a registered command (nothing when no project is open
  // or a command runs). The wizard's Go starts the command on the worker.
  void openWizard(const std::string& command);
  // Starts a command directly (what a wizard's Go does).
  // "Windows Audio Settings": starts the desktop's sound settings; the
  // program started, or empty (and a message) when none is installed.
  QString openSoundSettings();
  // EXPORTVIS: the exported picture of a composed view through the save
  // dialog (BMP, or PNG by the name's extension); false when not written.
  bool exportPicture(const QImage& composed, const TCH& ch, const std::string& name);
  bool runCommand(const std::string& command, CommandInput input);
  // Runs a command that is not in the registry (the editors' own long work)
  // the same way: on the worker thread with progress and Stop.
  bool runCommand(const BatchCommand& cmd, CommandInput input);

  // The INI file: options and recent projects.
  void readSettingsFile();
  void writeSettingsFile();
  void addRecent(const QString& path);
  // Redraws every editor (SHOWALLILUS).
  void SHOWALLILUS();

  // Opens a page of the documentation installed with the program ("README",
  // "user-guide": share/doc/stridula/NAME.html beside the executable's bin
  // folder) in the desktop's browser, or in a window of its own when no
  // browser opens it. Returns the window shown, if any.
  QWidget* openDocumentation(const QString& name);
  // How local pages reach the desktop's browser (QDesktopServices::openUrl by
  // default; tests put their own here). False when nothing opened the page.
  void setUrlOpener(std::function<bool(const QUrl&)> opener) { openUrl_ = std::move(opener); }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // True with a project open; otherwise says "Open or create a project first.".
  bool projectIsOpen();
  void buildMenus();
  void rebuildRecentMenu();
  void setBusy(bool busy);
  void setCaption();

  AppState& st_;
  GuiUI& ui_;
  std::function<bool(const QUrl&)> openUrl_;
  QTabWidget* pages_;
  VisualizationPage* vis_;
  TerminalPage* term_;
  PredicatePage* pred_;
  AnnotationsWindow* annotations_;
  std::function<void()> jobDone_;  // after the editor's job that runs now
  QMenu* projectMenu_ = nullptr;
  QList<QAction*> recentActions_;
  QStringList recent_;
  std::unique_ptr<CommandRunner> runner_;
  ProgressWindow* progress_;
  OptionsWindow* options_;
  WelcomeWindow* welcome_;
  BatchWizard* wizard_;
  MonitoringControl* monitoring_;
  KeepOneEnabled monitoringLock_;  // while monitoring runs only BMon stays usable
  bool monitoringRuns_ = false;
};

// Folder of the per-user INI file (XDG configuration folder).
QString settingsFilePath();

}  // namespace stridula::app
