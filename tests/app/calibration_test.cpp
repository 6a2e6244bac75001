// Calibration from the project dialog in the real window (offscreen
// platform): a reference recording of 94 dB chosen on the calibration page
// and "Enable" ticked change every dB level of the view by the factor the
// reference gives, and reopening the project keeps the calibration.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "audio/wave_access.h"
#include "demo/demo_project.h"
#include "demo_window.h"
#include "gui_ui.h"
#include "main_window.h"
#include "project/project.h"
#include "project_dialog.h"
#include "visualization_page.h"

using namespace stridula;

class CalibrationTest : public QObject {
  Q_OBJECT

 private:
  testing::DemoWindow<> demo_;
  QTemporaryDir& dir_ = demo_.dir;
  app::GuiUI& ui_ = demo_.ui;
  std::unique_ptr<AppState>& st_ = demo_.st;
  std::unique_ptr<app::MainWindow>& w_ = demo_.w;
  std::string& srp_ = demo_.srp;

  render::VisualizationDisplay& display() { return w_->visualizationPage()->display(); }
  // The view of the demo in dB, its matrix as computed now.
  TSINGLEAA viewInDb() {
    if (!display().OPENCUEDYNA("Meadow Crickets.vis")) return {};
    st_->GCUE->CH.LILO = 3;
    display().SHOWCUE();
    display().waitForPicture();
    return st_->GTFA;
  }
  // A 1 kHz tone of amplitude 10000 in 16 bits (RMS 10000 / sqrt 2 of the
  // file's samples, 65536 times that in the common 32-bit units the levels
  // are measured in) for one second.
  void writeTone(const std::string& name) {
    TLONGINTA samples(48000);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = 65536 * static_cast<std::int32_t>(std::lround(10000 * std::sin(2 * M_PI * 1000.0 * i / 48000)));
    const TWH wh = canonicalWaveHeader(1, 48000, 1, 16, static_cast<std::int64_t>(samples.size()));
    const std::string path = st_->GPR.WAVEDIR.str() + name;
    QVERIFY(INITWAVEFILE(path, wh));
    QVERIFY(WRITEFULLTRACK(ui_, path, samples, 1, wh));
  }

 private slots:
  void initTestCase() {
    QVERIFY(demo_.start());
    QVERIFY(w_->openProject(srp_));
  }

  void referenceRecordingCalibratesTheLevels() {
    writeTone("94dB.wav");
    writeTone("tone.wav");
    QVERIFY(!st_->calibrationEnabled);
    const double before = st_->GCCAL;
    const TSINGLEAA plain = viewInDb();
    QVERIFY(!plain.empty());

    app::ProjectDialog d(*st_, app::ProjectDialog::Mode::Settings, w_.get());
    d.closeVisualization = [this] { display().CLOSECUE(); };
    d.show();
    QVERIFY(d.calibrationBox()->isEnabled());
    QVERIFY(!d.calibrationButton("Select File 1")->isEnabled());  // files are chosen with calibration on
    QTest::mouseClick(d.calibrationBox(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, d.calibrationBox()->height() / 2));  // on its box
    QVERIFY(st_->calibrationEnabled);
    QVERIFY(!st_->GCUE);  // the view is computed again with the new levels

    // a name that states no level is refused with a warning
    ui_.files = {st_->GPR.WAVEDIR.str() + "tone.wav"};
    QTest::mouseClick(d.calibrationButton("Select File 2"), Qt::LeftButton);
    QCOMPARE(ui_.messages.back(), std::string("Warning: No calibration file or file-naming error!"));
    QTest::mouseClick(d.calibrationButton("Remove File 2"), Qt::LeftButton);
    QCOMPARE(d.calibrationFileLabel(2)->text(), QString("File 2: "));

    ui_.files = {st_->GPR.WAVEDIR.str() + "94dB.wav"};
    QTest::mouseClick(d.calibrationButton("Select File 1"), Qt::LeftButton);
    QCOMPARE(d.calibrationFileLabel(1)->text(), QString("File 1: 94dB.wav"));
    // 94 dB is 10^(94/20) in amplitude; the tone's RMS is 65536 * 10000 / sqrt 2
    const double expected = std::pow(10.0, 94.0 / 20) / (65536 * 10000 / std::sqrt(2.0));
    QVERIFY2(std::abs(st_->GCCAL / expected - 1) < 1e-3, qPrintable(QString::number(st_->GCCAL)));
    d.close();

    // every level of the view moves by 20 log10 of the factors' ratio
    const TSINGLEAA calibrated = viewInDb();
    QCOMPARE(calibrated.size(), plain.size());
    const double shift = 20 * std::log10(st_->GCCAL / before);
    int compared = 0;
    for (std::size_t c = 0; c < plain.size(); c += 7)
      for (std::size_t b = 0; b < plain[c].size(); b += 5)
        if (plain[c][b] > 1) {
          QVERIFY2(std::abs(calibrated[c][b] - plain[c][b] - shift) < 0.01,
                   qPrintable(QString("%1 %2: %3 -> %4").arg(c).arg(b).arg(plain[c][b]).arg(calibrated[c][b])));
          ++compared;
        }
    QVERIFY(compared > 1000);

    // the project keeps it
    const double factor = st_->GCCAL;
    w_->closeProject();
    QVERIFY(w_->openProject(srp_));
    QVERIFY(st_->calibrationEnabled);
    QCOMPARE(st_->GCCAL, factor);
    QCOMPARE(QString::fromStdString(st_->GCF1), QString("94dB.wav"));
  }

  void cleanupTestCase() {
    w_.reset();
    st_.reset();
  }
};

QTEST_MAIN(CalibrationTest)
#include "calibration_test.moc"
