// The monitoring button against the real sound server: a click opens the
// wizard of "Monitor Audio-Input", Go starts the run on the worker thread
// (the button blinks, everything else waits), a second click stops it.
#include <QFile>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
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

// A 16-bit mono 48 kHz tone of `seconds` at `amplitude` of full scale, after
// a quarter second of silence.
void writeTone(const QString& path, double hz, double amplitude, double seconds) {
  QByteArray data;
  for (int i = 0; i < 12000; ++i) data.append(2, '\0');
  for (int i = 0; i < int(seconds * 48000); ++i) {
    const auto v = static_cast<qint16>(amplitude * 32767 * std::sin(2 * M_PI * hz * i / 48000));
    data.append(reinterpret_cast<const char*>(&v), 2);
  }
  QByteArray h;
  auto u32 = [&](quint32 v) { h.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](quint16 v) { h.append(reinterpret_cast<const char*>(&v), 2); };
  h.append("RIFF");
  u32(36 + data.size());
  h.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(48000);
  u32(96000);
  u16(2);
  u16(16);
  h.append("data");
  u32(data.size());
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(h + data);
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
    st.options().set("CBSilentMode", "TRUE");  // "Show Visual Feedback"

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

    // a sound event: recorded, analysed and shown as the current visualization
    const QString event = demo_.dir.path() + "/event.wav";
    writeTone(event, 3000, 0.1, 0.3);
    QCOMPARE(QProcess::execute("paplay", {"--device=stridula_null", event}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(st.GCUE && st.GCUE->CH.ROOT.str().rfind("Monitoring\\Analyzed\\", 0) == 0, 20000);

    QTest::mouseClick(bmon, Qt::LeftButton);
    QVERIFY(!st.GMON.load());
    QTRY_VERIFY_WITH_TIMEOUT(!w.runner().busy(), 20000);
    QVERIFY(!w.monitoring()->timer()->isActive());
    QCOMPARE(w.monitoring()->imageIndex(), 0);
    QVERIFY(w.menuBar()->isEnabled());
    QVERIFY(w.visualizationPage()->itemManager()->isEnabled());
    const QString log = w.progressWindow()->log()->toPlainText();
    QVERIFY2(log.contains("Monitoring stopped: 1 recordings analysed"), qPrintable(log));
    QVERIFY(std::filesystem::is_directory(st.GPR.WAVEDIR.str() + "Monitoring/Analyzed"));
    QVERIFY(!st.GCUE);  // the view of the last recording closed with the run
  }
};

QTEST_MAIN(MonitoringButtonTest)
#include "monitoring_button_test.moc"
