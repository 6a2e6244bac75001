// The gnuplot scripts of the default Settings folder, end to end on the demo
// project: an analysis run from the main window copies them beside its
// results, and gnuplot run there draws the distributions as PNG pictures.
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "command_runner.h"
#include "demo_window.h"

using namespace stridula;

class GnuplotScriptsTest : public QObject {
  Q_OBJECT

 private:
  testing::DemoWindow<> demo_;

 private slots:
  void scriptsPlotTheResultsOfAnAnalysis() {
    const QString gnuplot = QStandardPaths::findExecutable("gnuplot");
    QVERIFY2(!gnuplot.isEmpty(),
             "gnuplot is not installed: scripts/install-deps.sh installs the Debian package gnuplot-nox");
    QVERIFY(demo_.start());
    QVERIFY(demo_.w->openProject(demo_.srp));
    const SettingsTable settings{{"Time distributions", "TRUE", {}}, {"Standard distributions", "TRUE", {}}};
    QVERIFY(demo_.w->runCommand("Analyze Terminal-Annotations", CommandInput{{"Soundscapes.csv"}, {}, settings}));
    demo_.w->runner().wait();
    QCoreApplication::processEvents();
    const QString results = QString::fromStdString(demo_.st->GPR.EXPORTDIR.str()) + "Terminal-Annotations-Analytics/";
    QVERIFY(QFileInfo::exists(results + "Time distribution.csv"));
    // the window offers to open the results' folder (the scripted answer is No)
    QVERIFY(!demo_.ui.questions.empty());
    QVERIFY2(QString::fromStdString(demo_.ui.questions.back()).contains("Terminal-Annotations-Analytics"),
             demo_.ui.questions.back().c_str());
    QVERIFY(demo_.ui.questions.back().find("Open the folder?") != std::string::npos);

    for (const char* script : {"histograms.gp", "activity.gp"}) {
      QProcess run;
      run.setWorkingDirectory(results + "GnuPlot");
      run.start(gnuplot, {script});
      QVERIFY(run.waitForFinished(60000));
      QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
               qPrintable(script + QString(": ") + run.readAllStandardError()));
    }
    // Each picture at the scripts' size, with its bars (the blues of their
    // fill and border) drawn.
    for (const char* picture : {"Activity per hour.png", "Activity over the survey.png",
                                "Peak frequency (Hz) histogram.png", "Length (ms) histogram.png"}) {
      const QImage img(results + picture);
      QCOMPARE(img.size(), QSize(1000, 600));
      int blue = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
          const QColor c = img.pixelColor(x, y);
          if (c.blue() - c.red() > 40) ++blue;
        }
      QVERIFY2(blue >= 100, qPrintable(picture + QString(": %1 bar pixels").arg(blue)));
    }
    // Only the distributions the analysis wrote are plotted.
    QVERIFY(!QFileInfo::exists(results + "Compression rate histogram.png"));
  }

  void cleanupTestCase() {
    demo_.w.reset();
    demo_.st.reset();
  }
};

QTEST_MAIN(GnuplotScriptsTest)
#include "gnuplot_scripts_test.moc"
