// The terminal loop in the real window on the demo project (offscreen
// platform): scan the visualization with the demo terminal and see every hit
// drawn, mark hits with Shift+click and delete them, jump to a hit, annotate a
// selection by key (and be told which file it wrote), and edit a terminal's rectangles with the mouse.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <set>

#include "coords/coords.h"
#include "demo/demo_project.h"
#include "demo_window.h"
#include "files/object_files.h"
#include "gui_ui.h"
#include "main_window.h"
#include "project/project.h"
#include "state/job.h"
#include "terminal_page.h"
#include "terminals/call_levels.h"
#include "terminals/scanning.h"
#include "terminals/terminal_lifecycle.h"
#include "util/numformat.h"
#include "view/instances.h"
#include "visualization_page.h"

using namespace stridula;

namespace {

constexpr QRgb kGreen = 0x00FF00, kRed = 0xFF0000;

QRgb rgbAt(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// A press, moves in steps with the left button held (the first where the
// button went down), and a release: the gestures the rectangle editor sees
// from a real mouse.
void drag(QWidget* w, QPoint from, QPoint to) {
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
  for (int i = 0; i <= 4; ++i) QTest::mouseMove(w, from + (to - from) * i / 4);
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

}  // namespace

class TerminalEditorTest : public QObject {
  Q_OBJECT

 private:
  testing::DemoWindow<> demo_;
  QTemporaryDir& dir_ = demo_.dir;
  app::GuiUI& ui_ = demo_.ui;
  std::unique_ptr<AppState>& st_ = demo_.st;
  std::unique_ptr<app::MainWindow>& w_ = demo_.w;
  std::string& srp_ = demo_.srp;

  app::VisualizationPage* page() { return w_->visualizationPage(); }
  app::TerminalPage* editor() { return w_->terminalPage(); }
  const Geometry& g() { return st_->geometry; }
  const QImage& picture() { return page()->display().layers().IMG; }
  // The matrix-area rectangle of a hit on the screen picture.
  QRect rectOf(const TTINST& ti) {
    const TXYCOO c = ICOO2ILUCOO(ti.ICOO, st_->GCUE->CH, g(), false, 0);
    return QRect(QPoint(g().GX0 + c.LEFT, c.TOP), QPoint(g().GX0 + c.RIGHT - 1, c.BOTTOM));
  }
  std::vector<TTINST> hitsInView() {
    std::vector<TTINST> in;
    for (const auto& ti : st_->TISR)
      if (INCUE(ti.ICOO.T1, ti.ICOO.DT, ti.CCH, ti.WAVE, st_->GCUE->CH)) in.push_back(ti);
    return in;
  }
  void scanWithTheDemoTerminal() {
    QVERIFY(w_->runCommand("Scan Current Visualization (T)", CommandInput{{"Crickets\\Chirp.trm"}, {}, {}}));
    w_->runner().wait();
    QCoreApplication::processEvents();
    page()->display().waitForPicture();
  }

 private slots:
  void initTestCase() {
    QVERIFY(demo_.start(QSize(1500, 900)));
    QVERIFY(w_->openProject(srp_));
    QVERIFY(page()->display().OPENCUEDYNA("Meadow Crickets.vis"));
    page()->display().waitForPicture();
  }

  // The registered scan runs as a job; every hit in the view shows the
  // terminal's pattern in the highlight colours inside its rectangle and
  // nowhere else.
  void scanDrawsEveryHitInsideItsRectangle() {
    const QImage plain = picture();
    for (auto* box : page()->findChildren<QCheckBox*>())
      if (box->text() == "Highlight" && !box->isChecked()) QTest::mouseClick(box, Qt::LeftButton);
    scanWithTheDemoTerminal();
    const auto hits = hitsInView();
    QVERIFY2(hits.size() >= 2, qPrintable(QString::number(hits.size())));
    const QImage& shown = picture();
    std::vector<QRect> rects;
    for (const auto& ti : hits) rects.push_back(rectOf(ti));
    std::vector<int> inside(hits.size(), 0);
    for (int y = 0; y < g().GY; ++y)
      for (int x = g().GX0; x < g().GX0 + g().GX; ++x) {
        if (rgbAt(shown, x, y) != kGreen || rgbAt(plain, x, y) == kGreen) continue;
        bool in = false;
        for (std::size_t i = 0; i < rects.size(); ++i)
          if (rects[i].contains(x, y)) {
            ++inside[i];
            in = true;
          }
        QVERIFY2(in, qPrintable(QString("a pattern pixel outside every hit at %1,%2").arg(x).arg(y)));
      }
    for (std::size_t i = 0; i < hits.size(); ++i) QVERIFY2(inside[i] > 0, qPrintable(QString::number(i)));
  }

  // Shift+click toggles the mark of the hit under the pointer (a double
  // frame); Delete removes exactly the marked hits.
  void markAndDeleteHits() {
    auto hits = hitsInView();
    QVERIFY(hits.size() >= 3);
    auto innerColumnIsFramed = [&](const TTINST& ti) {
      const QRect r = rectOf(ti);
      for (int y = r.top() + 3; y < r.bottom() - 3; ++y)
        if (rgbAt(picture(), r.left() + 1, y) != kRed) return false;
      return true;
    };
    QVERIFY(!innerColumnIsFramed(hits[0]));
    const QPoint centre0 = rectOf(hits[0]).center(), centre2 = rectOf(hits[2]).center();
    QTest::mouseClick(page()->image(), Qt::LeftButton, Qt::ShiftModifier, centre0);
    page()->display().waitForPicture();
    QVERIFY(innerColumnIsFramed(hits[0]));
    QTest::mouseClick(page()->image(), Qt::LeftButton, Qt::ShiftModifier, centre0);  // unmarked again
    QVERIFY(!innerColumnIsFramed(hits[0]));
    QTest::mouseClick(page()->image(), Qt::LeftButton, Qt::ShiftModifier, centre0);
    QTest::mouseClick(page()->image(), Qt::LeftButton, Qt::ShiftModifier, centre2);
    int marked = 0;
    std::multiset<std::int32_t> kept;
    for (const auto& ti : st_->TISR) {
      if (ti.PCI.STATE == kMarkedForDeletion)
        ++marked;
      else
        kept.insert(ti.ICOO.T1);
    }
    QCOMPARE(marked, 2);
    QTest::keyClick(page()->image(), Qt::Key_Delete);
    std::multiset<std::int32_t> left;
    for (const auto& ti : st_->TISR) left.insert(ti.ICOO.T1);
    QCOMPARE(left, kept);
  }

  // Shift+click marks the predicate instance under the pointer too, and
  // Delete removes the marked ones.
  void predicateInstancesAreMarkedAndDeletedToo() {
    const TCH& ch = st_->GCUE->CH;
    TPINST a;
    a.WAVE = ch.ROOT.str();
    a.CCH = ch.CCH;
    a.PRDNAME = "virtual.prd";
    a.ICOO.T1 = static_cast<std::int32_t>(ch.T1 + ch.DT / 4);
    a.ICOO.DT = static_cast<std::int32_t>(ch.DT / 8);
    a.ICOO.FTOP = ch.F1 + (ch.F2 - ch.F1) * 0.75;
    a.ICOO.DF = (ch.F2 - ch.F1) / 2;
    TPINST b = a;
    b.ICOO.T1 += static_cast<std::int32_t>(ch.DT / 2);
    st_->PISR = {a, b};
    const TXYCOO r = ICOO2ILUCOO(a.ICOO, ch, g(), false, 0);
    const QPoint inside(g().GX0 + r.LEFT + r.WIDTH / 2, r.TOP + r.HEIGHT / 2);
    QTest::mouseClick(page()->image(), Qt::LeftButton, Qt::ShiftModifier, inside);
    QCOMPARE(st_->PISR[0].STATE, kMarkedForDeletion);
    QCOMPARE(st_->PISR[1].STATE, 0);
    QTest::keyClick(page()->image(), Qt::Key_Delete);
    QCOMPARE(st_->PISR.size(), std::size_t{1});
    QCOMPARE(st_->PISR[0].ICOO.T1, b.ICOO.T1);
    st_->PISR.clear();
  }

  // A predicate instance is drawn over the view: "virtual.prd" with its own
  // constituents, the predicate's cross through its whole box.
  void predicateInstancesAreDrawn() {
    auto hits = hitsInView();
    QVERIFY(hits.size() >= 2);
    std::sort(hits.begin(), hits.end(), [](const TTINST& a, const TTINST& b) { return a.ICOO.T1 < b.ICOO.T1; });
    TPINST pi;
    pi.WAVE = hits[0].WAVE;
    pi.CCH = hits[0].CCH;
    pi.PRDNAME = "virtual.prd";
    pi.PISQ = {hits[0], hits[1]};
    pi.ICOO = hits[0].ICOO;
    pi.ICOO.DT = hits[1].ICOO.T1 + hits[1].ICOO.DT - hits[0].ICOO.T1;
    const TISQ kept = st_->TISR;
    st_->TISR.clear();
    st_->PISR = {pi};
    page()->display().SHOWCUE();
    page()->display().waitForPicture();
    const TXYCOO r = ICOO2ILUCOO(pi.ICOO, st_->GCUE->CH, g(), false, 0);
    const int cross = g().GX0 + static_cast<int>(std::nearbyint(r.LEFT + r.WIDTH * 0.5));  // halves to even
    int fuchsia = 0;
    for (int y = r.TOP; y <= r.BOTTOM; ++y) fuchsia += rgbAt(picture(), cross, y) == 0xFF00FF;
    QVERIFY2(fuchsia >= r.HEIGHT / 2, qPrintable(QString::number(fuchsia)));
    st_->PISR.clear();
    page()->display().SHOWCUE();
    page()->display().waitForPicture();
    fuchsia = 0;
    for (int y = r.TOP; y <= r.BOTTOM; ++y) fuchsia += rgbAt(picture(), cross, y) == 0xFF00FF;
    QCOMPARE(fuchsia, 0);
    st_->TISR = kept;
  }

  // GOTOTI opens the hit's recording centred on it and draws it.
  void jumpToAHit() {
    QVERIFY(!st_->TISR.empty());
    // a hit of the demo terminal placed in the middle of the recording, where
    // the view can centre it
    TTINST ti = st_->TISR.back();
    ti.ICOO.T1 = static_cast<std::int32_t>(st_->GCUE->CH.WH.DCSIZE / 2);
    st_->TISR.clear();
    QVERIFY(page()->display().GOTOTI(ti));
    page()->display().waitForPicture();
    const TCH& ch = st_->GCUE->CH;
    QCOMPARE(QString::fromStdString(ch.ROOT.str()), QString::fromStdString(ti.WAVE));
    QVERIFY2(
        std::llabs(ch.T1 + ch.DT / 2 - (ti.ICOO.T1 + ti.ICOO.DT / 2)) <= 1,
        qPrintable(QString("%1 %2 %3 %4 %5").arg(ch.T1).arg(ch.DT).arg(ti.ICOO.T1).arg(ti.ICOO.DT).arg(ch.WH.DCSIZE)));
    const QRect r = rectOf(ti);
    QVERIFY(std::abs(r.center().x() - (g().GX0 + g().GX / 2)) <= 2);
    int green = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) green += rgbAt(picture(), x, y) == kGreen;
    QVERIFY(green > 0);
  }

  // A key bound in the project's annotation names writes a terminal of the
  // selection, which shows as a hit; with a terminal open it is refused.
  void manualAnnotationByKey() {
    st_->manualAnnotationKeys = {{"1", "Chirp"}};
    auto& sel = page()->display().layers().sel;
    sel.SX1 = g().GX0 + g().GX / 3;
    sel.SX2 = g().GX0 + g().GX / 2;
    sel.SY1 = g().GY / 4;
    sel.SY2 = g().GY / 2;
    const std::size_t before = st_->TISR.size();
    QTest::keyClick(page()->image(), Qt::Key_1);
    QVERIFY2(st_->TISR.size() == before + 1, ui_.messages.empty() ? "" : ui_.messages.back().c_str());
    const TTINST& added = st_->TISR.back();
    QVERIFY(QString::fromStdString(added.TRMNAME).startsWith("Manual\\"));
    QVERIFY(QString::fromStdString(added.TRMNAME).endsWith("_Chirp.trm"));
    std::string path = added.TRMNAME;
    std::replace(path.begin(), path.end(), '\\', '/');
    QVERIFY(std::filesystem::exists(st_->GPR.MODDIR.str() + path));
    // the user is told which file was written, as the project's folders show it
    QCOMPARE(ui_.messages.back(), "Manual annotation \"Chirp\" (key 1) written to Terminals\\" + added.TRMNAME);
    const QRect r = rectOf(added);
    QVERIFY(r.width() > 10);
    int framed = 0;
    for (int y = r.top() + 1; y < r.bottom(); ++y) framed += rgbAt(picture(), r.left(), y) == kRed;
    QVERIFY(framed > r.height() / 2);

    editor()->createModel();  // a new model starts a new scan: TISR is empty
    QVERIFY(st_->GTMA);
    QTest::keyClick(page()->image(), Qt::Key_1);
    QVERIFY(st_->TISR.empty());
    QCOMPARE(ui_.messages.back(), std::string("Close current Terminal first!"));
    CLOSETMA(*st_, editor()->hooks());
  }

  // The rectangles of a terminal follow the mouse: S's left edge outwards, M's
  // left edge, M's top-right corner, and M moved as a whole; the header keeps
  // its sizes and the picture draws M where the header says.
  void editTheRectanglesWithTheMouse() {
    w_->pages()->setCurrentIndex(1);
    QVERIFY(editor()->openTerminal("Crickets\\Chirp.trm"));
    QCoreApplication::processEvents();
    TMH& mh = st_->GTMA->MH;
    const TCH& ch = st_->GTMA->CH;
    auto row = [&](double b) { return B2Y(b, ch); };
    const int midY = (row(mh.MT) + row(mh.MB)) / 2;
    QWidget* image = editor()->image();
    auto sizesAgree = [&] {
      return mh.MW == mh.MR - mh.ML - 1 && mh.MH == mh.MT - mh.MB - 1 && mh.SW == mh.SR - mh.SL - 1 &&
             mh.SH == mh.ST - mh.SB - 1;
    };

    const int sl = mh.SL;
    QVERIFY(sl > 40);
    drag(image, {g().GX0 + sl - 3, midY}, {g().GX0 + sl - 40, midY});
    QCOMPARE(mh.SL, sl - 40);  // the edge goes where the pointer is
    QVERIFY(sizesAgree());

    const int ml = mh.ML;
    drag(image, {g().GX0 + ml + 3, midY}, {g().GX0 + ml - 20, midY});
    QCOMPARE(mh.ML, ml - 20);
    QVERIFY(sizesAgree());
    const QImage& shown = editor()->layers().IMG;
    QCOMPARE(rgbAt(shown, g().GX0 + mh.ML, midY), kRed);
    QCOMPARE(rgbAt(shown, g().GX0 + mh.ML + 1, midY), kRed);

    // M's top-right corner: the right edge inwards, the top edge down
    const int mr0 = mh.MR, mt0 = mh.MT, mb0 = mh.MB;
    QVERIFY(mt0 - mb0 >= 3);
    // (grabbed on the corner itself: the right edge's band spans M's rows,
    // the top edge's band lies on and above its row)
    const int downTo = row(mt0 - 1) + 1;
    drag(image, {g().GX0 + mh.MR - 2, row(mh.MT)}, {g().GX0 + mh.MR - 30, downTo});
    QCOMPARE(mh.MR, mr0 - 30);
    QCOMPARE(mh.MT, Y2B(downTo, ch));
    QVERIFY(mh.MT < mt0);
    QCOMPARE(mh.MB, mb0);
    QVERIFY(sizesAgree());
    QCOMPARE(rgbAt(editor()->layers().IMG, g().GX0 + mh.MR, midY), kRed);

    // the inside of M moves it whole: to the left there is room in S
    const int mr = mh.MR, ml2 = mh.ML, mt = mh.MT;
    const int cx = g().GX0 + (mh.ML + mh.MR) / 2;
    drag(image, {cx, midY}, {cx - 8, midY});
    QCOMPARE(mh.ML, ml2 - 8);
    QCOMPARE(mh.MR, mr - 8);
    QCOMPARE(mh.MT, mt);
    QVERIFY(sizesAgree());
    QCOMPARE(editor()->modelInspector()->I2MH().ML, mh.ML);  // the inspector got the edited header

    // dragging M's left edge past S stops one column inside it
    drag(image, {g().GX0 + mh.ML + 3, midY}, {g().GX0 + mh.SL - 15, midY});
    QCOMPARE(mh.ML, mh.SL + 1);
    QVERIFY(sizesAgree());
    w_->pages()->setCurrentIndex(0);
  }

  // "Scan Visualization" scans with the open model as a job (the window stays
  // free); its hits are drawn and its distances show under the model and,
  // with "Distances" chosen, under the view.
  void editorScanRunsAsAJobAndShowsItsDistances() {
    QVERIFY(page()->display().OPENCUEDYNA("Meadow Crickets.vis"));
    page()->display().waitForPicture();
    w_->pages()->setCurrentIndex(1);
    QVERIFY(editor()->openTerminal("Crickets\\Chirp.trm"));
    QVERIFY(st_->TISR.empty());
    auto blueColumns = [&](const QImage& img, int top) {
      int n = 0;
      for (int x = g().GX0; x < g().GX0 + g().GX; ++x)
        for (int y = top; y < top + g().GGH; ++y)
          if ((img.pixel(x, y) & 0xFFFFFF) == 0x0000C8) {
            ++n;
            break;
          }
      return n;
    };
    const int graphTop = g().GY + g().GXSH;
    QCOMPARE(blueColumns(editor()->layers().IMG, graphTop), 0);
    QTest::mouseClick(editor()->button("Scan Visualization"), Qt::LeftButton);
    QVERIFY(w_->runner().busy());
    QVERIFY(!w_->menuBar()->isEnabled());
    w_->runner().wait();
    QCoreApplication::processEvents();
    QVERIFY(w_->menuBar()->isEnabled());
    QVERIFY(!st_->TISR.empty());
    QVERIFY(blueColumns(editor()->layers().IMG, graphTop) > g().GX / 2);
    w_->pages()->setCurrentIndex(0);
    page()->graphSelector()->setCurrentIndex(0);  // "Distances"
    page()->display().waitForPicture();
    QVERIFY(blueColumns(picture(), graphTop) > g().GX / 2);
    page()->graphSelector()->setCurrentIndex(1);
    page()->display().waitForPicture();
    CLOSETMA(*st_, editor()->hooks());
  }

  // A narrower window adapts the open terminal to the new picture: its
  // columns keep their time span, its sizes stay, its rectangles fit.
  void theOpenTerminalFollowsThePicture() {
    QVERIFY(editor()->openTerminal("Crickets\\Chirp.trm"));
    const TMH before = st_->GTMA->MH;
    const double columnSpan = static_cast<double>(st_->GTMA->CH.DT) / st_->GTMA->CH.SCRX;
    const int gx = g().GX;
    w_->resize(1100, 800);
    QCoreApplication::processEvents();
    page()->fitPictureToArea();
    QVERIFY(g().GX < gx);
    QVERIFY(st_->GTMA);
    const TCH& ch = st_->GTMA->CH;
    const TMH& mh = st_->GTMA->MH;
    QCOMPARE(ch.SCRX, g().GX);
    QVERIFY(std::abs(static_cast<double>(ch.DT) / ch.SCRX - columnSpan) < 1);
    QCOMPARE(mh.MW, before.MW);
    QCOMPARE(mh.SW, before.SW);
    QVERIFY(mh.SL >= 0 && mh.SR <= g().GX - 1);
    QCOMPARE(static_cast<int>(st_->GTMA->MA.size()), g().GX);
    QCOMPARE(editor()->layers().IMG.width(), g().GX0 + g().GX);
    w_->resize(1500, 900);
    QCoreApplication::processEvents();
    page()->fitPictureToArea();
    CLOSETMA(*st_, editor()->hooks());
  }

  // "Levels" set to "From the call" in the model inspector: "Minimum" and
  // "Maximum" are those of the model's matrix, shown in their fields; a
  // profile saved then carries the levels, and opening it takes them again.
  void levelsFromTheCallInTheInspector() {
    QVERIFY(st_->GCUE);
    editor()->createModel();
    QVERIFY(st_->GTMA && !st_->GTMA->MA.empty());
    const CallLevels want = levelsFromTheCall(st_->GTMA->MA, st_->GTMA->MH, st_->GTMA->CH);
    QVERIFY(want.THP > want.THN);
    QComboBox* levels = editor()->modelInspector()->levelsBox();
    levels->setFocus();
    QTest::keyClick(levels, Qt::Key_Down);
    QCOMPARE(levels->currentText(), QString("From the call"));
    QCOMPARE(st_->GTMA->MH.THP, want.THP);
    QCOMPARE(st_->GTMA->MH.THN, want.THN);
    QCOMPARE(editor()->modelInspector()->field("Minimum")->text(), QString::fromStdString(formatReal(want.THP)));
    ui_.files.push_back(st_->GPR.SETDIR.str() + "Calls.trmp");
    editor()->itemManager()->saveProfile();
    QCOMPARE(std::filesystem::file_size(st_->GPR.SETDIR.str() + "Calls.trmp"), std::uintmax_t{156});
    QTest::keyClick(levels, Qt::Key_Up);
    QCOMPARE(editor()->modelInspector()->levels(), TerminalLevels::Absolute);
    st_->GTMA->MH.THP = 1;
    ui_.files.push_back(st_->GPR.SETDIR.str() + "Calls.trmp");
    editor()->itemManager()->openProfile();
    QCOMPARE(editor()->modelInspector()->levels(), TerminalLevels::FromTheCall);
    QCOMPARE(st_->GTMA->MH.THP, want.THP);
    CLOSETMA(*st_, editor()->hooks());
  }

  // "Time 0" moves the open terminal to the time origin and saves it: the
  // file reads back consistent and a scan finds the hits it found before.
  void timeZeroKeepsTheTerminalAndItsHits() {
    const std::string folder = st_->GPR.MODDIR.str() + "Crickets/";
    std::filesystem::copy_file(folder + "Chirp.trm", folder + "Zero.trm");
    const std::string wave = st_->GCUE->CH.ROOT.str();
    JobContext job(*st_);
    const TISQ before = SCANFILETIL(*st_, job, {"Crickets\\Zero.trm"}, wave);
    QVERIFY(!before.empty());
    w_->pages()->setCurrentIndex(1);
    QVERIFY(editor()->openTerminal("Crickets\\Zero.trm"));
    QVERIFY(st_->GTMA->MH.SL > 0);
    QTest::mouseClick(editor()->button("Set Time-Basis to Zero"), Qt::LeftButton);
    QCOMPARE(st_->GTMA->MH.SL, 0);
    TTERMINAL back;
    QVERIFY(READTERMINAL(*st_, "Crickets\\Zero.trm", "FLC", back));
    QCOMPARE(back.MH.SL, 0);
    const TISQ after = SCANFILETIL(*st_, job, {"Crickets\\Zero.trm"}, wave);
    QCOMPARE(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      QCOMPARE(after[i].ICOO.T1, before[i].ICOO.T1);
      QCOMPARE(after[i].SIM, before[i].SIM);
    }
    CLOSETMA(*st_, editor()->hooks());
    w_->pages()->setCurrentIndex(0);
  }

  void cleanupTestCase() {
    w_.reset();
    st_.reset();
  }
};

QTEST_MAIN(TerminalEditorTest)
#include "terminal_editor_test.moc"
