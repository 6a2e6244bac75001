// The display pipeline with its matrices computed on the worker thread: the
// request returns at once and the picture on screen stays until the new
// matrix arrives from the event loop; a newer request wins over an older one;
// closing or destroying the display with a matrix in flight is safe. The
// matrices shown are compared with FGENA computed here for the same
// parameters.
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numbers>

#include "audio/wave_access.h"
#include "spectral/matrix.h"
#include "view/navigation.h"
#include "visualization_display.h"

using namespace stridula;
using namespace stridula::render;

namespace {

constexpr std::int32_t kRate = 48000;
constexpr std::int64_t kSeconds = 8;
const char* const kRecording = "steps_8s_48000_s16_mono.wav";

// One tone per second, 1 kHz higher each second, so that views at other
// times have other matrices.
bool writeSteppedTones(UI& ui, const std::string& path) {
  TLONGINTA track(static_cast<std::size_t>(kRate * kSeconds));
  for (std::size_t i = 0; i < track.size(); ++i) {
    const double hz = 1000.0 * static_cast<double>(1 + i / kRate);
    track[i] = static_cast<std::int32_t>(0.5 * 2147483647.0 *
                                         std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
  }
  const TWH wh = canonicalWaveHeader(1, kRate, 1, 16, static_cast<std::int64_t>(track.size()));
  return INITWAVEFILE(path, wh) && WRITEFULLTRACK(ui, path, track, 1, wh);
}

// An asynchronous display on the recording, with the parameters of every
// picture it puts on screen.
struct Fixture {
  NullUI ui;
  AppState st{ui};
  std::unique_ptr<VisualizationDisplay> display;
  std::vector<TCH> pictures;

  explicit Fixture(const QString& folder, bool asynchronous = true) {
    st.GPR.WAVEDIR = folder.toStdString() + "/";
    makeDisplay(asynchronous);
  }

  void makeDisplay(bool asynchronous = true) {
    display = std::make_unique<VisualizationDisplay>(st);
    display->asynchronous = asynchronous;
    display->pictureChanged = [this] { pictures.push_back(display->shownParameters()); };
  }

  TCH& ch() { return st.GCUE->CH; }

  // The view matrix FGENA gives for these parameters, with levels as the
  // display's default graph asks.
  TSINGLEAA expectedMatrix(const TCH& c) {
    const MappedFile audio = MappedFile::openRead(st.GPR.WAVEDIR.str() + kRecording);
    SpectralContext ctx;
    TSINGLEAA gtfa, gtea;
    FGENA(c, true, SpectralSource{&audio, st.GCCAL}, gtfa, gtea, ctx);
    return gtfa;
  }

  // Opens the recording and waits for its first picture.
  bool open() {
    const bool shown =
        display->openRecording(kRecording) && QTest::qWaitFor([this] { return !display->computing(); }, 60000);
    pictures.clear();
    return shown;
  }

  // Moves the view to start at second s and asks for it.
  void showFrom(std::int64_t s) {
    ch().T1 = s * kRate;
    display->SHOWCUE();
  }
};

}  // namespace

class VisualizationDisplayTest : public QObject {
  Q_OBJECT
 private:
  QTemporaryDir dir_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    NullUI ui;
    QVERIFY(writeSteppedTones(ui, (dir_.path() + "/" + kRecording).toStdString()));
  }

  void synchronousDisplayShowsAtOnce() {
    Fixture f(dir_.path(), false);
    QVERIFY(f.display->openRecording(kRecording));
    QVERIFY(!f.display->computing());
    QCOMPARE(f.display->computations(), 1);
    QCOMPARE(f.display->shownParameters().DT, 2 * kRate);
    QVERIFY(f.st.GTFA == f.expectedMatrix(f.display->shownParameters()));
  }

  void pictureStaysUntilTheMatrixArrives() {
    Fixture f(dir_.path());
    QVERIFY(f.display->openRecording(kRecording));
    QVERIFY(f.display->computing());
    QVERIFY(f.st.GTFA.empty());
    QCOMPARE(f.display->shownParameters().ROOT.str(), std::string());  // still the empty picture
    QTRY_VERIFY_WITH_TIMEOUT(!f.display->computing(), 60000);
    QCOMPARE(f.display->computations(), 1);
    QCOMPARE(f.display->shownParameters().ROOT.str(), std::string(kRecording));
    QVERIFY(f.st.GTFA == f.expectedMatrix(f.display->shownParameters()));
    QVERIFY(!f.pictures.empty());

    // a step right: nothing on screen changes before the matrix is there
    const TSINGLEAA before = f.st.GTFA;
    const QImage picture = f.display->layers().IMG;
    const TCH shown = f.display->shownParameters();
    f.pictures.clear();
    QCOMPARE(MSR(f.ch(), f.st.geometry), NavResult::Changed);
    f.display->SHOWCUE();
    QVERIFY(f.display->computing());
    // a band change while it is computed is served by the same matrix
    QCOMPARE(ZIY(f.ch(), f.st.geometry), NavResult::Changed);
    f.display->SHOWCUE();
    QVERIFY(f.display->computing());
    QCOMPARE(f.display->shownParameters().T1, shown.T1);
    QCOMPARE(f.display->shownParameters().F2, shown.F2);
    QVERIFY(f.st.GTFA == before);
    QVERIFY(f.display->layers().IMG == picture);
    QVERIFY(f.pictures.empty());
    QCOMPARE(f.display->computations(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(!f.display->computing(), 60000);
    QCOMPARE(f.display->computations(), 2);
    QCOMPARE(f.pictures.size(), std::size_t{1});
    QCOMPARE(f.display->shownParameters().T1, f.ch().T1);
    QCOMPARE(f.display->shownParameters().F2, f.ch().F2);
    QVERIFY(f.display->shownParameters().F2 < shown.F2);
    QVERIFY(f.st.GTFA == f.expectedMatrix(f.ch()));
    QVERIFY(f.st.GTFA != before);
    QVERIFY(f.display->layers().IMG != picture);
  }

  // Two requests in a row; a third one afterwards shows that nothing of the
  // first arrives late.
  void newerRequestWins_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("computed");  // matrices taken over by the second request
    QTest::newRow("another view") << 2 << 5 << 1;
    QTest::newRow("back to the view on screen") << 2 << 0 << 0;
  }
  void newerRequestWins() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, computed);
    Fixture f(dir_.path());
    QVERIFY(f.open());
    const int before = f.display->computations();
    f.showFrom(first);
    f.showFrom(second);
    QTRY_VERIFY_WITH_TIMEOUT(!f.display->computing(), 60000);
    QCOMPARE(f.display->computations(), before + computed);
    QCOMPARE(f.pictures.size(), std::size_t{1});
    QCOMPARE(f.pictures.back().T1, second * kRate);
    QVERIFY(f.st.GTFA == f.expectedMatrix(f.ch()));

    f.showFrom(6);
    f.display->waitForPicture();
    QVERIFY(!f.display->computing());
    QCOMPARE(f.pictures.size(), std::size_t{2});
    QCOMPARE(f.pictures.back().T1, 6 * kRate);
    QVERIFY(f.st.GTFA == f.expectedMatrix(f.ch()));
  }

  void closeOrDestroyWhileComputing_data() {
    QTest::addColumn<bool>("destroy");
    QTest::newRow("close") << false;
    QTest::newRow("destroy") << true;
  }
  void closeOrDestroyWhileComputing() {
    QFETCH(bool, destroy);
    Fixture f(dir_.path());
    QVERIFY(f.open());
    const TSINGLEAA before = f.st.GTFA;
    ZTFX(f.ch(), f.st.geometry);  // the whole recording: the longest computation
    f.display->SHOWCUE();
    QVERIFY(f.display->computing());
    if (destroy) {
      f.display.reset();
      QCoreApplication::processEvents();
      QVERIFY(f.pictures.empty());
      QVERIFY(f.st.GTFA == before);
      // a new display on the same state, as a reopened window has
      f.makeDisplay();
      QVERIFY(f.open());
      ZTFX(f.ch(), f.st.geometry);
      f.display->SHOWCUE();
      f.display->waitForPicture();
      QCOMPARE(f.display->shownParameters().DT, kSeconds * kRate);
      QVERIFY(f.st.GTFA == f.expectedMatrix(f.ch()));
      return;
    }
    f.display->CLOSECUE();
    QVERIFY(!f.display->computing());
    QVERIFY(!f.st.GCUE);
    QVERIFY(f.st.GTFA.empty());
    QCOMPARE(f.display->shownParameters().ROOT.str(), std::string());
    // the next visualization gets its own matrix, never the dropped one
    f.pictures.clear();
    QVERIFY(f.display->openRecording(kRecording));
    QTRY_VERIFY_WITH_TIMEOUT(!f.display->computing(), 60000);
    QCOMPARE(f.pictures.size(), std::size_t{2});  // the empty picture of opening, then the view
    QCOMPARE(f.pictures.back().DT, 2 * kRate);
    QVERIFY(f.st.GTFA == f.expectedMatrix(f.ch()));
  }
};

QTEST_MAIN(VisualizationDisplayTest)
#include "visualization_display_test.moc"
