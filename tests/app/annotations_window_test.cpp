// The annotations database window on the demo project (offscreen platform):
// open the demo's scan table from the tree, filter it, sort it by a header
// click, keep the first rows, delete one, save the rest as a new table, reopen
// it, and go from a row to its hit on the visualization.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "annotations_window.h"
#include "coords/coords.h"
#include "demo/demo_project.h"
#include "demo_window.h"
#include "file_tree.h"
#include "gui_ui.h"
#include "main_window.h"
#include "project/project.h"
#include "util/text_file.h"
#include "view/instances.h"
#include "visualization_page.h"
#include "wizard.h"

using namespace stridula;

class AnnotationsWindowTest : public QObject {
  Q_OBJECT

 private:
  // The references below bind to members of demo_, so they must stay declared after it: members
  // are initialised in declaration order, and moving one above demo_ would bind it to an object
  // not yet built.
  testing::DemoWindow<> demo_;
  QTemporaryDir& dir_ = demo_.dir;
  app::GuiUI& ui_ = demo_.ui;
  std::unique_ptr<AppState>& st_ = demo_.st;
  std::unique_ptr<app::MainWindow>& w_ = demo_.w;
  std::string& srp_ = demo_.srp;

  // Looked up through the main window on every call, so the helpers always act on the window the
  // main window currently holds.
  app::AnnotationsWindow* window() { return w_->annotationsWindow(); }
  AnnotationTable& table() { return window()->table(); }
  // Returns the index of caption in the table's columns, or columns.size() when no column has that
  // caption.
  int column(const char* caption) {
    const auto& c = table().columns;
    return static_cast<int>(std::find(c.begin(), c.end(), caption) - c.begin());
  }
  // Field 3 is the Similarity value, while column() finds Similarity at index 4 (checked below),
  // so fields are indexed one lower than the list's columns.
  double similarity(std::size_t row) { return std::stod(table().rows[row].fields[3]); }
  // A failing QVERIFY here only returns from this helper; the calling test goes on, but the
  // failure is still recorded.
  void openFromTree(const std::string& path) {
    auto* tree = window()->tree();
    QVERIFY2(tree->selectPath(path), path.c_str());
    QTreeWidgetItem* item = tree->selectedItems().first();
    // Ancestors are expanded and the item scrolled into view, because a collapsed or hidden item
    // has an empty visual rect and the clicks would miss it.
    for (auto* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    tree->scrollToItem(item);
    const QRect r = tree->visualItemRect(item);
    QVERIFY(!r.isEmpty());
    // a double click as a mouse gives it: press and release, then the second press
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  }
  void clickHeader(int section) {
    QHeaderView* h = window()->list()->horizontalHeader();
    // The centre of the section in the header's viewport coordinates, so a scrolled header is
    // still hit on the right section.
    const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }
  void clickRow(int row) {
    QTableView* list = window()->list();
    // Aims at the centre of the row's cell in column 1 rather than at the row header.
    const QRect r = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  }
  // Cleared first, then typed key by key, so the field receives the same edits that typing would
  // give it.
  void setField(const char* caption, const char* text) {
    QLineEdit* e = window()->filterField(caption);
    e->clear();
    QTest::keyClicks(e, text);
  }

 private slots:
  void initTestCase() {
    QVERIFY(demo_.start(QSize(1400, 860)));
    QVERIFY(w_->openProject(srp_));
  }

  // One long scenario: each step works on the rows the previous step left, so the steps cannot be
  // reordered or split.
  void browseFilterSortCleanAndNavigate() {
    w_->action("Annotations/Database Interface")->trigger();
    QVERIFY(window()->isVisible());
    QVERIFY(window()->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(window()->windowTitle(), QString("Annotations Database"));
    // the survey summaries are offered in the Scripts menu under English
    // captions and open the wizards of their commands
    for (QAction* menu : w_->menuBar()->actions())
      if (menu->text() == "Scripts") {
        QVERIFY(menu->isVisible());
        QStringList captions;
        for (QAction* item : menu->menu()->actions()) captions << item->text();
        QCOMPARE(captions, (QStringList{"Table TI", "Table PI"}));
      }
    // Each wizard is closed before the next action is triggered, so each check sees the wizard
    // that its own action opened.
    for (const char* kind : {"TI", "PI"}) {
      QAction* item = w_->action(QString("Scripts/Table %1").arg(kind));
      QVERIFY(item && item->isEnabled());
      item->trigger();
      QVERIFY(w_->wizard()->isVisible());
      QVERIFY2(w_->wizard()->pageCaption().startsWith(QString("Create Table %1: ").arg(kind)),
               qPrintable(w_->wizard()->pageCaption()));
      w_->wizard()->close();
    }

    openFromTree("Terminal-Annotations/Soundscapes.csv");
    const auto lines = readTextLines(st_->GPR.TISRDIR.str() + "Soundscapes.csv");
    QVERIFY(lines && lines->size() > 6);
    // Text files keep a header line, hence one row fewer than lines; the last UI message is shown
    // if the count differs.
    QVERIFY2(table().rows.size() == lines->size() - 1,
             ui_.messages.empty() ? "no message" : ui_.messages.back().c_str());
    QCOMPARE(window()->countLabel()->text(), QString("Count = %1").arg(lines->size() - 1));
    QCOMPARE(window()->list()->model()->headerData(0, Qt::Horizontal).toString(), QString("Nr."));
    // the rows of one recording whose Similarity lies above the median
    std::vector<double> sims;
    for (const auto& r : table().rows) sims.push_back(std::stod(r.fields[3]));
    std::sort(sims.begin(), sims.end());
    const std::size_t half = sims.size() / 2;
    // The two middle values must differ. Then the median falls strictly between them, and exactly
    // sims.size() - half rows lie above it; with 10 rows, half = 5 and 5 rows are expected.
    QVERIFY(sims[half - 1] < sims[half]);
    const double median = (sims[half - 1] + sims[half]) / 2;
    const auto above = static_cast<long>(sims.size() - half);
    QVERIFY(above >= 4);
    setField("Wavefile like:", "Meadow");
    // 17 decimals so that the typed text parses back to the median's double; with fewer, rounding
    // could shift the threshold across a row's value.
    setField("Distance above:", QString::number(median, 'f', 17).toLatin1().constData());
    QTest::mouseClick(window()->button("Apply Filter"), Qt::LeftButton);
    // The expected count is every row above the median, so this holds only while all of those rows
    // come from the Meadow recording.
    QCOMPARE(static_cast<long>(table().rows.size()), above);
    for (const auto& r : table().rows) {
      QVERIFY(r.fields[0].find("Meadow") != std::string::npos);
      QVERIFY(std::stod(r.fields[3]) > median);
    }

    // Similarity descending: two clicks on its header
    const int sim = column("Similarity");
    QCOMPARE(sim, 4);
    // The first click sorts Similarity ascending and the second turns it descending.
    clickHeader(sim);
    clickHeader(sim);
    QVERIFY(table().sortDescending);
    for (std::size_t i = 1; i < table().rows.size(); ++i) QVERIFY(similarity(i - 1) >= similarity(i));
    // Kept so the First n filter can be shown to keep the sorted order and not the file order.
    const double third = similarity(2);

    // the first three, then one of them deleted
    setField("First n Items:", "3");
    QTest::mouseClick(window()->button("Apply Filter"), Qt::LeftButton);
    QCOMPARE(table().rows.size(), std::size_t{3});
    QCOMPARE(similarity(2), third);
    clickRow(1);
    // Read before the delete, because afterwards row 1 holds another entry.
    const std::string removed = table().rows[1].caption;
    QTest::mouseClick(window()->button("Delete Selected Items"), Qt::LeftButton);
    QCOMPARE(window()->countLabel()->text(), QString("Count = 2"));
    for (const auto& r : table().rows) QVERIFY(r.caption != removed);
    const auto kept = table().rows;

    // saved only inside the Annotations folder, then reopened
    const std::string annotations = st_->GPR.PRJDIR.str() + "Annotations/";
    // The answer the save dialog will give. A path outside the Annotations folder must be refused
    // with a message, and no file written.
    ui_.files = {dir_.path().toStdString() + "/outside.csv"};
    QTest::mouseClick(window()->button("Save Table As"), Qt::LeftButton);
    QVERIFY(!std::filesystem::exists(dir_.path().toStdString() + "/outside.csv"));
    QVERIFY(QString::fromStdString(ui_.messages.back()).startsWith("Name not valid: "));
    ui_.files = {annotations + "Checked/Best.csv"};
    QTest::mouseClick(window()->button("Save Table As"), Qt::LeftButton);
    QVERIFY(std::filesystem::exists(annotations + "Checked/Best.csv"));
    openFromTree("Checked/Best.csv");
    QCOMPARE(table().rows.size(), std::size_t{2});
    for (std::size_t i = 0; i < 2; ++i) QCOMPARE(table().rows[i].fields, kept[i].fields);

    // a row opens its recording at the hit, drawn with its reticule
    clickRow(1);
    auto* vis = w_->visualizationPage();
    vis->display().waitForPicture();
    const auto& f = table().rows[1].fields;
    QVERIFY(st_->GCUE);
    QCOMPARE(QString::fromStdString(st_->GCUE->CH.ROOT.str()), QString::fromStdString(f[0]));
    TICOO box;
    box.T1 = std::stoi(f[4]);
    box.DT = std::stoi(f[5]);
    box.FTOP = std::stod(f[6]);
    box.DF = std::stod(f[7]);
    const TCH& ch = st_->GCUE->CH;
    // The view is centred on the hit's time within a pixel of integer rounding, unless the view is
    // pinned at the start of the recording (T1 == 0).
    QVERIFY(std::llabs(ch.T1 + ch.DT / 2 - (box.T1 + box.DT / 2)) <= 1 || ch.T1 == 0);
    // Box coordinates are relative to the matrix area; GX0 is added below because IMG carries the
    // y scales to the left of it.
    const TXYCOO r = ICOO2ILUCOO(box, ch, st_->geometry, false, 0);
    const QImage& img = vis->display().layers().IMG;
    int framed = 0;
    // Red pixels are counted along the box's left edge, corners excluded. Half the height
    // suffices, since other overlays may cover parts of the frame.
    for (int y = r.TOP + 1; y < r.BOTTOM; ++y)
      framed += (img.pixel(st_->geometry.GX0 + r.LEFT, y) & 0xFFFFFF) == 0xFF0000;
    QVERIFY(framed >= (r.BOTTOM - r.TOP - 1) / 2);

    // deleting tables names how many files it deletes
    window()->refresh();
    QVERIFY(window()->tree()->selectPath("Checked/Best.csv"));
    // The queued answer confirms the deletion question that the button asks.
    ui_.answers = {true};
    QCOMPARE(window()->button("Delete Selected Tables")->toolTip(), QString("Delete Selected Items"));
    QTest::mouseClick(window()->button("Delete Selected Tables"), Qt::LeftButton);
    QCOMPARE(ui_.questions.back(), std::string("Delete selected item? (1 file)"));
    QVERIFY(!std::filesystem::exists(annotations + "Checked/Best.csv"));
    // Deleting the table that is open leaves the list empty.
    QCOMPARE(window()->countLabel()->text(), QString("Count = 0"));
  }

  // The filter fields still hold the texts the previous test left in them, so all three are set
  // here.
  void resetFilterBringsTheFilteredRowsBack() {
    openFromTree("Terminal-Annotations/Soundscapes.csv");
    const std::size_t all = table().rows.size();
    QVERIFY(all > 6);
    setField("Wavefile like:", "Soundscapes");
    setField("Distance above:", "0");
    setField("First n Items:", "5");
    QTest::mouseClick(window()->button("Apply Filter"), Qt::LeftButton);
    QCOMPARE(table().rows.size(), std::size_t{5});
    clickRow(0);
    const std::string deleted = table().rows[0].caption;
    QTest::mouseClick(window()->button("Delete Selected Items"), Qt::LeftButton);
    QCOMPARE(table().rows.size(), std::size_t{4});

    // every row but the deleted one is back, in file order, and counted;
    // "First n Items:" keeps its text
    QTest::mouseClick(window()->button("Reset Filter"), Qt::LeftButton);
    QCOMPARE(window()->filterField("Wavefile like:")->text(), QString("*"));
    QCOMPARE(window()->filterField("Distance above:")->text(), QString("0"));
    QCOMPARE(window()->filterField("First n Items:")->text(), QString("5"));
    QCOMPARE(table().rows.size(), all - 1);
    QCOMPARE(window()->list()->model()->rowCount(), static_cast<int>(all - 1));
    QCOMPARE(window()->countLabel()->text(), QString("Count = %1").arg(all - 1));
    // Ascending captions stand for the file order that Reset Filter restores.
    for (std::size_t i = 1; i < table().rows.size(); ++i)
      QVERIFY(std::stoi(table().rows[i - 1].caption) < std::stoi(table().rows[i].caption));
    for (const auto& r : table().rows) QVERIFY(r.caption != deleted);

    // a filter that leaves no row is reset too
    setField("First n Items:", "*");
    setField("Wavefile like:", "no such recording");
    QTest::mouseClick(window()->button("Apply Filter"), Qt::LeftButton);
    QCOMPARE(window()->countLabel()->text(), QString("Count = 0"));
    QTest::mouseClick(window()->button("Reset Filter"), Qt::LeftButton);
    QCOMPARE(window()->countLabel()->text(), QString("Count = %1").arg(all - 1));
  }

  // The main window is destroyed before the AppState it was opened with.
  void cleanupTestCase() {
    w_.reset();
    st_.reset();
  }
};

// Creates the application object and runs the private slots in declaration order, so
// resetFilterBringsTheFilteredRowsBack runs after browseFilterSortCleanAndNavigate.
QTEST_MAIN(AnnotationsWindowTest)
#include "annotations_window_test.moc"
