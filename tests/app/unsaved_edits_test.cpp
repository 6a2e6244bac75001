// Edits in the terminal and predicate editors are not lost without a word
// (offscreen platform, the real window on the demo project, real keys):
// Ctrl+S saves the page's object while an inspector field has the focus, the
// memo names the file it was saved as, and closing the window or replacing
// the object with unsaved changes asks first.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "demo_window.h"
#include "files/object_files.h"
#include "item_manager.h"
#include "main_window.h"
#include "model_properties.h"
#include "predicate_page.h"
#include "predicate_properties.h"
#include "terminal_page.h"
#include "visualization_page.h"

using namespace stridula;

class UnsavedEditsTest : public QObject {
  Q_OBJECT

 private:
  testing::DemoWindow<> demo_;
  app::GuiUI& ui_ = demo_.ui;
  std::unique_ptr<AppState>& st_ = demo_.st;
  std::unique_ptr<app::MainWindow>& w_ = demo_.w;

  app::TerminalPage* terminals() { return w_->terminalPage(); }
  app::PredicatePage* predicates() { return w_->predicatePage(); }
  QLineEdit* thresholdField() { return terminals()->modelInspector()->field("Threshold"); }
  QString memoFirstLine(const QPlainTextEdit* memo) { return memo->toPlainText().section('\n', 0, 0); }
  double storedThreshold(const std::string& name) {
    TTERMINAL t;
    return READTERMINAL(*st_, name, "FLC", t) ? t.MH.PRCTH : -1;
  }
  // Types text into an inspector field that has the focus, replacing what it showed.
  void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClicks(field, text);
  }
  void pressCtrlS(QWidget* w) { QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier); }

 private slots:
  void initTestCase() {
    QVERIFY(demo_.start(QSize(1500, 900)));
    QVERIFY(w_->openProject(demo_.srp));
    QVERIFY(w_->visualizationPage()->display().OPENCUEDYNA("Meadow Crickets.vis"));
    w_->visualizationPage()->display().waitForPicture();
    w_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w_.get()));
  }

  // A new terminal, its threshold typed into the model inspector (no Enter)
  // and Ctrl+S pressed in that field: the save dialog names it, the file
  // holds the typed threshold, and the memo names the saved file. Once named,
  // Ctrl+S saves without a dialog, from a combo box of the inspector too.
  void ctrlSInAnInspectorFieldSavesTheTerminal() {
    w_->pages()->setCurrentIndex(1);
    terminals()->createModel();
    QVERIFY(st_->GTMA && st_->terminalModified);
    QCOMPARE(memoFirstLine(terminals()->memo()), QString("Item: New Terminal.trm"));
    terminals()->tabs()->setCurrentIndex(2);
    QLineEdit* field = thresholdField();
    typeInto(field, "0.33");
    ui_.files = {st_->GPR.MODDIR.str() + "Saved Call.trm"};
    const auto dialogs = ui_.files.size();
    pressCtrlS(field);
    QVERIFY(ui_.files.size() < dialogs);  // the save dialog was asked
    QCOMPARE(storedThreshold("Saved Call.trm"), 0.33);
    QCOMPARE(st_->GTMA->NAME, std::string("Saved Call.trm"));
    QVERIFY(!st_->terminalModified);
    QCOMPARE(memoFirstLine(terminals()->memo()), QString("Item: Saved Call.trm"));
    QVERIFY(field->hasFocus());

    typeInto(field, "0.21");
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(st_->terminalModified);
    ui_.files.clear();
    QComboBox* measure = terminals()->modelInspector()->measureBox();  // a box that searches its items by key
    measure->setFocus();
    QTRY_VERIFY(measure->hasFocus());
    pressCtrlS(measure);
    QCOMPARE(storedThreshold("Saved Call.trm"), 0.21);  // under its name, without a dialog
    QVERIFY(!st_->terminalModified);
  }

  // The same on the predicate page with the time tolerance; its memo names
  // the file too.
  void ctrlSInAnInspectorFieldSavesThePredicate() {
    w_->pages()->setCurrentIndex(2);
    predicates()->createPredicate();
    QVERIFY(st_->GPMA && st_->predicateModified);
    QCOMPARE(memoFirstLine(predicates()->memo()), QString("Item: New Predicate.prd"));
    predicates()->tabs()->setCurrentIndex(2);
    QLineEdit* field = predicates()->predicateInspector()->timeTolerance();
    typeInto(field, "0.4");
    ui_.files = {st_->GPR.PREDDIR.str() + "Saved.prd"};
    pressCtrlS(field);
    TPREDICATE stored;
    QVERIFY(READPREDICATE(*st_, "Saved.prd", stored));
    QCOMPARE(stored.PH.PTTOL, 0.4);
    QCOMPARE(st_->GPMA->NAME, std::string("Saved.prd"));
    QVERIFY(!st_->predicateModified);
    QCOMPARE(memoFirstLine(predicates()->memo()), QString("Item: Saved.prd"));
    QVERIFY(predicates()->itemManager()->tree()->selectPath("Saved.prd"));  // listed at once
  }

  // An edited terminal: its page's "New" asks, Cancel keeps the edit, No
  // drops it; closing the window with a new terminal asks as well, Cancel
  // keeps the window open, Yes saves it under the name chosen and closes.
  void replacingOrClosingAnEditedTerminalAsks() {
    w_->pages()->setCurrentIndex(1);
    QVERIFY(terminals()->openTerminal("Saved Call.trm"));
    QLineEdit* field = thresholdField();
    typeInto(field, "0.5");
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(st_->terminalModified);
    QToolButton* create = terminals()->itemManager()->findChild<QToolButton*>("Create New Object");
    QVERIFY(create);

    ui_.questions.clear();
    ui_.choices = {Answer::Cancel};
    QTest::mouseClick(create, Qt::LeftButton);
    QCOMPARE(ui_.questions,
             std::vector<std::string>{"The terminal Saved Call.trm has unsaved changes. Save them first?"});
    QCOMPARE(st_->GTMA->NAME, std::string("Saved Call.trm"));
    QCOMPARE(st_->GTMA->MH.PRCTH, 0.5);

    ui_.choices = {Answer::No};
    QTest::mouseClick(create, Qt::LeftButton);
    QCOMPARE(st_->GTMA->NAME, std::string("New Terminal.trm"));
    QCOMPARE(storedThreshold("Saved Call.trm"), 0.21);  // the edit was dropped

    ui_.questions.clear();
    ui_.choices = {Answer::Cancel};
    QVERIFY(!w_->close());
    QCOMPARE(ui_.questions, std::vector<std::string>{"The new terminal is not saved. Save it first?"});
    QVERIFY(w_->isVisible());
    QVERIFY(st_->GPR.OPEN && st_->GTMA);

    ui_.choices = {Answer::Yes};
    ui_.files = {st_->GPR.MODDIR.str() + "Last.trm"};
    QVERIFY(w_->close());
    QVERIFY(!w_->isVisible());
    QVERIFY(!st_->GPR.OPEN);
    QVERIFY(std::filesystem::exists(std::filesystem::path(demo_.srp).parent_path() / "Terminals" / "Last.trm"));
  }
};

QTEST_MAIN(UnsavedEditsTest)
#include "unsaved_edits_test.moc"
