// The predicate editor in the real window on the demo project (offscreen
// platform): the run the sequencer induces from the demo's table opened from
// the item manager, its tolerance edited in the inspector and accepted, the
// predicate found again in the visualization by the page's scan; a scan of a
// predicate without constituents; the selection of the predicate picture;
// "Interprete Visualization" on a selection; the three colourings.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <set>

#include "batch/all_commands.h"
#include "channel_properties.h"
#include "coords/coords.h"
#include "demo_window.h"
#include "files/object_files.h"
#include "palette/palette.h"
#include "predicate_page.h"
#include "predicate_properties.h"
#include "predicates/predicate_editing.h"
#include "render/drawing.h"
#include "util/paths.h"
#include "view/instances.h"
#include "visualization_page.h"

using namespace stridula;

namespace {

QRgb rgbAt(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// The colours of the matrix area of a picture, with their pixel counts.
std::map<QRgb, int> coloursOf(const QImage& img, const Geometry& g) {
  std::map<QRgb, int> n;
  for (int y = 0; y < g.GY; ++y)
    for (int x = g.GX0; x < g.GX0 + g.GX; ++x) ++n[rgbAt(img, x, y)];
  return n;
}

}  // namespace

class PredicateEditorTest : public QObject {
  Q_OBJECT

 private:
  testing::DemoWindow<> demo_;
  std::unique_ptr<AppState>& st_ = demo_.st;
  std::unique_ptr<app::MainWindow>& w_ = demo_.w;
  std::string run_;  // the induced predicate, relative to the Predicates folder

  app::PredicatePage* editor() { return w_->predicatePage(); }
  app::PredicateProperties* inspector() { return editor()->predicateInspector(); }
  const Geometry& g() { return st_->geometry; }
  void runAndWait(const std::string& command, CommandInput in) {
    QVERIFY(w_->runCommand(command, std::move(in)));
    w_->runner().wait();
    QCoreApplication::processEvents();
  }
  void finishJob() {
    w_->runner().wait();
    QCoreApplication::processEvents();
    w_->visualizationPage()->display().waitForPicture();
  }
  // The whole recording of the demo's visualization on view.
  void viewWholeRecording() {
    auto& display = w_->visualizationPage()->display();
    QVERIFY(display.openRecording("Soundscapes\\Meadow Crickets.wav"));
    display.waitForPicture();
    w_->visualizationPage()->inspector()->navigate("Zoom out to full x");
    display.waitForPicture();
  }

 private slots:
  void initTestCase() {
    QVERIFY(demo_.start(QSize(1500, 900)));
    QVERIFY(w_->openProject(demo_.srp));
    // the chirps of the demo's table, chained into one run
    const BatchCommand* seq = commandRegistry().find("Terminal-Annotations Sequencer");
    QVERIFY(seq);
    CommandInput in{{"Soundscapes.csv"}, {}, {}};
    in.settings = seq->settings(*st_, in);
    QVERIFY(in.settings.set("Sequencer", "Chain"));
    QVERIFY(in.settings.set("dt min (ms)", "100"));
    QVERIFY(in.settings.set("dt max (ms)", "1000"));
    runAndWait(seq->name, in);
    const std::string preds = st_->GPR.PREDDIR.str();
    for (const auto& e : std::filesystem::recursive_directory_iterator(preds))
      if (e.path().extension() == ".prd")
        run_ = toStoredSeparators(std::filesystem::relative(e.path(), preds).generic_string());
    QVERIFY2(!run_.empty(), "the sequencer wrote no predicate");
  }

  // Opened by a double click in the item manager: the tree of 21 roots, the
  // measures, the channel inspector limited to the window, and every
  // constituent in the window drawn in its terminal's palette.
  void opensTheInducedRunFromTheItemManager() {
    w_->pages()->setCurrentIndex(2);
    app::FileTree* tree = editor()->itemManager()->tree();
    editor()->itemManager()->refresh();
    std::string native = run_;
    std::replace(native.begin(), native.end(), '\\', '/');
    QVERIFY(tree->selectPath(native));
    QTreeWidgetItem* item = tree->currentItem();
    QVERIFY(item);
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(st_->GPMA);
    QCOMPARE(st_->GPMA->NAME, run_);
    QCOMPARE(inspector()->tree()->topLevelItemCount(), 21);
    QVERIFY(editor()->memo()->toPlainText().contains("Constituents total: 21"));
    QCOMPARE(inspector()->timeTolerance()->text(), QString("0.1"));
    QVERIFY(!editor()->channelInspector()->modeBox()->isEnabled());
    QVERIFY(editor()->channelInspector()->startEdit()->isEnabled());
    // two seconds from the start through the inspector's length field: every
    // constituent in view shows points inside its rectangle
    QLineEdit* length = editor()->channelInspector()->lengthEdit();
    length->clear();
    QTest::keyClicks(length, "2000");
    QTest::keyClick(length, Qt::Key_Return);
    QCOMPARE(st_->GPMA->CH.DT, MS2T(2000, st_->GPMA->CH.WH.SPS));
    const QImage& img = editor()->layers().IMG;
    int drawn = 0;
    for (const TTINST& k : st_->GPMA->PISQ) {
      const TXYCOO c = ICOO2ILUCOO(k.ICOO, st_->GPMA->CH, g(), false, 0);
      if (c.RIGHT <= 0 || c.LEFT >= g().GX) continue;
      bool coloured = false;
      for (int y = std::max(0, c.TOP); y < std::min(g().GY, c.BOTTOM) && !coloured; ++y)
        for (int x = std::max(0, c.LEFT); x < std::min(g().GX, c.RIGHT) && !coloured; ++x)
          coloured = rgbAt(img, g().GX0 + x, y) != 0xFFFFFF && rgbAt(img, g().GX0 + x, y) != 0xC0C0C0;
      QVERIFY2(coloured, qPrintable(QString::fromStdString(k.PCI.ID.str())));
      ++drawn;
    }
    QVERIFY2(drawn >= 3, qPrintable(QString::number(drawn)));
  }

  // "Hierarchy" colours every root with the depth-0 colour and shows the
  // hierarchy bar; "Compression" the merge-count colour of 1; the
  // reticule adds the predicate's cross.
  void theThreeColourings() {
    QVERIFY(st_->GPMA);
    const auto palette = coloursOf(editor()->layers().IMG, g());
    QTest::mouseClick(editor()->colouring("Hierarchy"), Qt::LeftButton);
    const QRgb depth0 = render::toQRgb(CVLEVELH(0)) & 0xFFFFFF;
    auto hierarchy = coloursOf(editor()->layers().IMG, g());
    QVERIFY2(hierarchy[depth0] > 0, qPrintable(QString::number(depth0, 16)));
    QCOMPARE(editor()->layers().VPALETTE.size(), QSize(1, 5));
    QTest::mouseClick(editor()->colouring("Compression"), Qt::LeftButton);
    const QRgb nom1 = render::toQRgb(CVLEVELNOM(1, 1)) & 0xFFFFFF;
    auto compression = coloursOf(editor()->layers().IMG, g());
    QVERIFY(compression[nom1] > 0);
    QCOMPARE(compression[depth0], depth0 == nom1 ? compression[nom1] : 0);
    QTest::mouseClick(editor()->colouring("Terminal-Palette"), Qt::LeftButton);
    QCOMPARE(coloursOf(editor()->layers().IMG, g()), palette);
    // the predicate's cross: a full column of the reticule colour at its middle
    QCheckBox* reticule = editor()->box("Reticule");
    QTest::mouseClick(reticule, Qt::LeftButton, Qt::NoModifier, QPoint(8, reticule->height() / 2));
    QVERIFY(reticule->isChecked());
    const TXYCOO box = ICOO2ILUCOO(st_->GPMA->ICOO, st_->GPMA->CH, g(), false, 0);
    const int ym = box.TOP + box.HEIGHT / 2;
    const QRgb cross = QColor(QString::fromStdString(st_->options().text("PSLAColor"))).rgb() & 0xFFFFFF;
    int onRow = 0;
    for (int x = std::max(0, box.LEFT); x < std::min(g().GX, box.RIGHT); ++x)
      onRow += rgbAt(editor()->layers().IMG, g().GX0 + x, ym) == cross;
    QVERIFY2(onRow > g().GX / 2, qPrintable(QString::number(onRow)));
    QTest::mouseClick(reticule, Qt::LeftButton, Qt::NoModifier, QPoint(8, reticule->height() / 2));
  }

  // A right click moves only the selection's right edge, Ctrl with a right
  // click only its upper edge; a left click the left edge, Ctrl+left the lower.
  void selectionOfThePicture() {
    QVERIFY(st_->GPMA);
    auto& sel = editor()->layers().sel;
    const ViewSelection before = sel;
    const int x0 = g().GX0;
    QTest::mouseClick(editor()->image(), Qt::RightButton, Qt::NoModifier, QPoint(x0 + 300, 40));
    QCOMPARE(sel.SX2, x0 + 300);
    QCOMPARE(sel.SX1, before.SX1);
    QCOMPARE(sel.SY1, before.SY1);
    QTest::mouseClick(editor()->image(), Qt::RightButton, Qt::ControlModifier, QPoint(x0 + 20, 30));
    QCOMPARE(sel.SY1, 30);
    QCOMPARE(sel.SX2, x0 + 300);
    QTest::mouseClick(editor()->image(), Qt::LeftButton, Qt::NoModifier, QPoint(x0 + 100, 40));
    QCOMPARE(sel.SX1, x0 + 100);
    QTest::mouseClick(editor()->image(), Qt::LeftButton, Qt::ControlModifier, QPoint(x0 + 100, 90));
    QCOMPARE(sel.SY2, 90);
    QCOMPARE(sel.SX1, x0 + 100);
    // the selection is drawn in red on the picture
    QCOMPARE(rgbAt(editor()->image()->image(), x0 + 100, 60), 0xFF0000u);
  }

  // The tolerance typed into the inspector, a constituent selected in the
  // tree and accepted: the file holds the new tolerance; the page's scan of
  // the whole recording finds the run, draws it on the visualization and the
  // feedback under the predicate.
  void editAcceptSaveAndFindTheRunAgain() {
    viewWholeRecording();
    QVERIFY(editor()->openPredicate(run_));
    QLineEdit* tol = inspector()->timeTolerance();
    tol->clear();
    QTest::keyClicks(tol, "0.2");
    QTest::keyClick(tol, Qt::Key_Return);
    QCOMPARE(st_->GPMA->PH.PTTOL, 0.2);
    QTreeWidgetItem* first = inspector()->tree()->topLevelItem(0);
    QTest::mouseClick(inspector()->tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      inspector()->tree()->visualItemRect(first).center());
    int selected = 0;
    for (const TTINST& k : st_->GPMA->PISQ) selected += k.PCI.STATE == 1;
    QCOMPARE(selected, 1);
    QCOMPARE(inspector()->operatorBox()->currentText(), QString("AND"));
    QTest::mouseClick(inspector()->button("Accept"), Qt::LeftButton);
    QVERIFY(st_->GPMA);
    TPREDICATE stored;
    QVERIFY(READPREDICATE(*st_, run_, stored));
    QCOMPARE(stored.PH.PTTOL, 0.2);
    QCOMPARE(stored.PH.NOK, 21);

    st_->PISR.clear();
    QTest::mouseClick(editor()->button("Scan Visualization"), Qt::LeftButton);
    finishJob();
    QCOMPARE(st_->PISR.size(), std::size_t{1});
    QCOMPARE(st_->PISR[0].PRDNAME, run_);
    // the hit's cross on the visualization and the red feedback bars
    const QImage& vis = w_->visualizationPage()->display().layers().IMG;
    const TXYCOO r = ICOO2ILUCOO(st_->PISR[0].ICOO, st_->GCUE->CH, g(), false, 0);
    QVERIFY(r.WIDTH > g().GX / 2);
    int red = 0;
    const QImage& graph = editor()->layers().GBMP;
    for (int y = 0; y < graph.height(); ++y)
      for (int x = 0; x < graph.width(); ++x) red += rgbAt(graph, x, y) == 0xC80000;
    QVERIFY2(red > 0, "no feedback drawn");
    QVERIFY(!vis.isNull());
  }

  // "Scan Visualization" on a predicate without constituents does nothing:
  // no job, no file, the hits of before kept.
  void scanningAnEmptyPredicateDoesNothing() {
    QVERIFY(st_->GCUE);
    editor()->createPredicate();
    QVERIFY(st_->GPMA);
    QCOMPARE(st_->GPMA->NAME, std::string("New Predicate.prd"));
    QCOMPARE(st_->GPMA->CH.DT, st_->GCUE->CH.DT);
    const TPISET before = st_->PISR;
    QTest::mouseClick(editor()->button("Scan Visualization"), Qt::LeftButton);
    QVERIFY(!w_->runner().busy());
    QCOMPARE(st_->PISR.size(), before.size());
    QVERIFY(!std::filesystem::exists(st_->GPR.PREDDIR.str() + "New Predicate.prd"));
  }

  // "Interprete Visualization" with a selection over part of the recording:
  // the open predicate gets the chirps found inside it, and its page shows.
  void interpreteTheSelection() {
    viewWholeRecording();
    CLOSEPMA(*st_, editor()->hooks());
    auto* vis = w_->visualizationPage();
    const int x0 = g().GX0;
    QTest::mouseClick(vis->image(), Qt::LeftButton, Qt::NoModifier, QPoint(x0 + g().GX / 4, 50));
    QTest::mouseClick(vis->image(), Qt::RightButton, Qt::NoModifier, QPoint(x0 + g().GX / 2, 50));
    const TCH& ch = st_->GCUE->CH;
    const std::int64_t t1 = X2TILU(x0 + g().GX / 4, ch, g()), t2 = X2TILU(x0 + g().GX / 2, ch, g());
    w_->openWizard("Interprete Visualization");  // a new predicate for the hits
    QVERIFY(st_->GPMA);
    runAndWait("Interprete Visualization", CommandInput{{"Crickets\\Chirp.trm"}, {}, {}});
    QCOMPARE(w_->pages()->currentIndex(), 2);
    const auto& ks = st_->GPMA->PISQ;
    QVERIFY2(ks.size() >= 3 && ks.size() < 21, qPrintable(QString::number(ks.size())));
    for (const TTINST& k : ks) {
      QVERIFY(k.ICOO.T1 + ch.T1 >= t1);
      QVERIFY(k.ICOO.T1 + ch.T1 <= t2);
    }
    QCOMPARE(inspector()->tree()->topLevelItemCount(), static_cast<int>(ks.size()));
  }
};

QTEST_MAIN(PredicateEditorTest)
#include "predicate_editor_test.moc"
