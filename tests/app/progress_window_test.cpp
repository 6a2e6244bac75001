// The progress window across runs on the demo project (offscreen): each run
// starts from a clean window and its title ends saying how the run ended; a
// run's log file opens from the window.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "demo/demo_project.h"
#include "gui_ui.h"
#include "main_window.h"
#include "progress_window.h"
#include "project/project.h"
#include "render/picture_commands.h"
#include "util/files.h"

using namespace stridula;

namespace {

// Shows the progress figures while the command waits, so a test can press
// Stop at a known point of the run.
class BlockingProgressUI : public app::GuiUI {
 public:
  void showProgress(const ProgressFigures& f) override {
    app::runOnGuiThread([&] { GuiUI::showProgress(f); });
  }
};

}  // namespace

class ProgressWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  BlockingProgressUI ui_;
  std::unique_ptr<AppState> st_;
  std::unique_ptr<app::MainWindow> w_;

  app::ProgressWindow* window() { return w_->progressWindow(); }

  // Runs a command with its default settings changed by `set` and waits for its end.
  void run(const std::string& command, CommandInput in, const std::vector<std::pair<std::string, std::string>>& set) {
    const BatchCommand* cmd = render::allCommands().find(command);
    QVERIFY(cmd);
    in.settings = cmd->settings(*st_, in);
    for (const auto& [key, value] : set) QVERIFY2(in.settings.set(key, value), key.c_str());
    QVERIFY(w_->runCommand(*cmd, std::move(in)));
    w_->runner().wait();
    QCoreApplication::processEvents();
  }

  std::vector<std::string> soundscapes() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(st_->GPR.WAVEDIR.str() + "Soundscapes"))
      out.push_back("Soundscapes\\" + e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toLocal8Bit());
    ui_.scripted = true;
    st_ = std::make_unique<AppState>(ui_);
    st_->setAppPath(STRIDULA_BIN_DIR);
    st_->setScreen(1280, 900, 96, 96);
    auto srp = createDemoProject(*st_, dir_.path().toStdString(), "");
    QVERIFY(srp.has_value());
    CLOSEPROJECT(*st_);
    w_ = std::make_unique<app::MainWindow>(*st_, ui_);
    w_->show();
    QVERIFY(w_->openProject(*srp));
  }

  void aFailedRunAfterAScanShowsNoneOfTheScansFigures() {
    // The scan: every soundscape, a table each ("Automatic"), the counts logged.
    const std::vector<std::string> waves = soundscapes();
    QCOMPARE(waves.size(), std::size_t{3});
    run("Scan Audio Files (T)", {{"Crickets\\Chirp.trm"}, waves, {}}, {{"Save Mode", "Automatic"}});
    QCOMPARE(window()->windowTitle(), QString("Scan Audio Files (T) finished"));
    QVERIFY(window()->isVisible());
    QVERIFY(window()->okButton()->isVisible());
    QVERIFY(!window()->stopButton()->isVisible());
    bool ok = false;
    QVERIFY(window()->itemsLabel()->text().toInt(&ok) > 0 && ok);
    QVERIFY(window()->totalLabel()->text().startsWith("3 Files"));
    const QString log = window()->log()->toPlainText();
    QVERIFY2(log.contains("Soundscapes\\Meadow Crickets.wav: "), qPrintable(log));
    QVERIFY2(!log.contains("Problems"), qPrintable(log));
    // The log file is where the window opens it.
    QVERIFY(window()->openLogButton()->isVisible());
    ui_.opened.clear();
    QTest::mouseClick(window()->openLogButton(), Qt::LeftButton);
    QCOMPARE(ui_.opened.size(), std::size_t{1});
    const std::string logFile = ui_.opened.front();
    QVERIFY2(logFile.rfind(st_->GPR.PRJDIR.str() + "Logs/", 0) == 0, logFile.c_str());
    QVERIFY(FILEEXISTS(logFile));

    // The evaluation fails at once (its reference table is no table): the
    // window starts clean and its title gives the reason.
    std::ofstream(st_->GPR.TISRDIR.str() + "Notes.txt") << "recorded at the pond\n";
    run("Evaluate Terminals", {{"Crickets\\Chirp.trm"}, waves, {}}, {{"Reference Table", "Notes.txt"}});
    const QString title = window()->windowTitle();
    QVERIFY2(title.startsWith("Evaluate Terminals failed: Not a selection table: Notes.txt"), qPrintable(title));
    QVERIFY(!title.contains("Success"));
    for (QLabel* label : {window()->itemsLabel(), window()->totalLabel(), window()->processedLabel(),
                          window()->percentLabel(), window()->currentLabel()})
      QVERIFY2(label->text().isEmpty(), qPrintable(label->text()));
    QVERIFY(window()->isVisible());
    QVERIFY(window()->okButton()->isVisible());
    const QString failedLog = window()->log()->toPlainText();
    QVERIFY2(!failedLog.contains("Meadow Crickets"), qPrintable(failedLog));  // the scan's lines are gone
  }

  void aStoppedEvaluationSaysSo() {
    const std::vector<std::string> waves = soundscapes();
    bool clicked = false;
    auto sink = ui_.progressSink;
    ui_.progressSink = [&](const ProgressFigures& f) {
      sink(f);
      if (clicked) return;
      clicked = true;
      // while the evaluation runs its title is its own
      QCOMPARE(window()->windowTitle(), QString("Processing... Evaluating..."));
      ui_.answers = {true};
      QTest::mouseClick(window()->stopButton(), Qt::LeftButton);
    };
    run("Evaluate Terminals", {{"Crickets\\Chirp.trm"}, waves, {}}, {{"Reference Table", "Soundscapes.csv"}});
    ui_.progressSink = sink;
    QVERIFY(clicked);
    QCOMPARE(window()->windowTitle(), QString("Evaluate Terminals stopped"));
    QVERIFY(window()->okButton()->isVisible());
  }

  void cleanupTestCase() { w_.reset(); }
};

QTEST_MAIN(ProgressWindowTest)
#include "progress_window_test.moc"
