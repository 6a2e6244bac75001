// The monitoring button against the real sound server: a click opens the
// wizard of "Monitor Audio-Input", Go starts the run on the worker thread
// (the button blinks, everything else waits), a second click stops it.
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "demo_window.h"
#include "file_tree.h"
#include "item_manager.h"
#include "monitoring_control.h"
#include "progress_window.h"
#include "wizard.h"

using namespace stridula;

namespace {

// Points this process at the test run's sound server (the ctest fixture
// "sound_server"); the reason when there is none.
QString joinSoundServer() {
  const QByteArray dir = qgetenv("STRIDULA_SOUND_SERVER_DIR");
  if (dir.isEmpty()) return "STRIDULA_SOUND_SERVER_DIR is not set: run this test through ctest (fixture sound_server)";
  if (!std::filesystem::exists(dir.toStdString() + "/env")) return "the sound server did not start: " + dir;
  qputenv("PULSE_SERVER", "unix:" + dir + "/run/native");
  qputenv("XDG_RUNTIME_DIR", dir + "/run");
  qputenv("ALSA_CONFIG_PATH", dir + "/alsa.conf");
  return {};
}

}  // namespace

class MonitoringButtonTest : public QObject {
  Q_OBJECT
  testing::DemoWindow<> demo_;

 private slots:
  void initTestCase() {
    const QString why = joinSoundServer();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY(demo_.start());
  }

  void clickStartsAndStopsARun() {
    app::MainWindow& w = *demo_.w;
    AppState& st = *demo_.st;
    QPushButton* bmon = w.visualizationPage()->monitorButton();
    QCOMPARE(bmon->toolTip(), QString("Start/Stop Audio Monitoring"));
    QTest::mouseClick(bmon, Qt::LeftButton);  // no project: nothing
    QVERIFY(!w.wizard()->isVisible());
    QVERIFY(w.openProject(demo_.srp));

    QTest::mouseClick(bmon, Qt::LeftButton);
    auto* wiz = w.wizard();
    QVERIFY(wiz->isVisible());
    QVERIFY2(wiz->pageCaption().startsWith("Monitor Audio-Input"), qPrintable(wiz->pageCaption()));
    QVERIFY(w.monitoring()->timer()->isActive());
    QVERIFY(wiz->pickTree(0)->selectPath("Crickets/Chirp.trm"));
    while (wiz->isVisible()) wiz->next();  // terminals, predicates (none), settings, Go

    QTRY_VERIFY_WITH_TIMEOUT(st.GMON.load(), 20000);
    QVERIFY(w.runner().busy());
    // only the button stays usable while the run owns the state
    QVERIFY(bmon->isEnabled());
    QVERIFY(!w.menuBar()->isEnabled());
    QVERIFY(!w.visualizationPage()->itemManager()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(w.monitoring()->imageIndex(), 1, 3000);  // blinking
    QTRY_COMPARE_WITH_TIMEOUT(w.monitoring()->imageIndex(), 0, 3000);

    QTest::mouseClick(bmon, Qt::LeftButton);
    QVERIFY(!st.GMON.load());
    QTRY_VERIFY_WITH_TIMEOUT(!w.runner().busy(), 20000);
    QVERIFY(!w.monitoring()->timer()->isActive());
    QCOMPARE(w.monitoring()->imageIndex(), 0);
    QVERIFY(w.menuBar()->isEnabled());
    QVERIFY(w.visualizationPage()->itemManager()->isEnabled());
    const QString log = w.progressWindow()->log()->toPlainText();
    QVERIFY2(log.contains("Monitoring stopped: 0 recordings analysed"), qPrintable(log));
    QVERIFY(std::filesystem::is_directory(st.GPR.WAVEDIR.str() + "Monitoring/Analyzed"));
  }
};

QTEST_MAIN(MonitoringButtonTest)
#include "monitoring_button_test.moc"
