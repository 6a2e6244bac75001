#pragma once
// The "Annotations Database" window: the project's annotation tables as a
// tree, the rows of the open table as a list (a table model over the engine's
// AnnotationTable, so a table of 100,000 rows opens at once and scrolls
// without copying), the filter bar, sorting by a header click, deleting and
// saving rows, and the way from a row to its hit on the visualization or to
// its terminal. Always on top of the main window.
#include <QAbstractTableModel>
#include <QDialog>
#include <functional>

#include "database/annotation_table_model.h"
#include "state/app_state.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace stridula::app {

class FileTree;

// The open table's rows as the list shows them: column 0 "Nr.", then the
// table's fields; the header the table's captions.
class AnnotationListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit AnnotationListModel(const AnnotationTable& table, QObject* parent = nullptr)
      : QAbstractTableModel(parent), table_(table) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // The table changed as a whole (opened, filtered, sorted, rows deleted).
  void reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  const AnnotationTable& table_;
};

class AnnotationsWindow : public QDialog {
  Q_OBJECT
 public:
  AnnotationsWindow(AppState& st, QWidget* parent = nullptr);
  // The list lets go of the table before the table goes.
  ~AnnotationsWindow() override;

  AnnotationTable& table() { return table_; }
  FileTree* tree() const { return tree_; }
  QTableView* list() const { return list_; }
  QLabel* countLabel() const { return count_; }
  // A control by its hint (both delete buttons have the hint "Delete Selected
  // Items": that name finds the list's, "Delete Selected Tables" the tree's).
  QPushButton* button(const QString& hint) const;
  QLineEdit* filterField(const QString& caption) const;  // "Wavefile like:", ...

  // Opens a table (path relative to the project's "Annotations" folder).
  bool openTable(const std::string& relative);
  // MAKEFTREE of the annotations folder.
  void refresh();
  // "+TA" / "+PA": the current scan results as a table named after the view's recording.
  void addTerminalAnnotations();
  void addPredicateAnnotations();
  // Selecting a row opens its hit (while rows are not being filtered or deleted).
  void openAnnotation(int row);
  void projectChanged();

  std::function<void(const TTINST&)> gotoTerminalInstance;
  std::function<void(const TPINST&)> gotoPredicateInstance;
  std::function<void(const std::string& terminal)> openTerminal;
  std::function<void(const std::string& predicate)> openPredicate;
  std::function<void(const std::string& command)> openWizard;
  std::function<void()> activated;  // the whole table became the scan results

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool CHECKIT() const;
  void changed();
  void takeSelection();
  void applyFilter();
  // The filter fields back to their initial texts ("First n Items:" keeps
  // its own) and the rows the filters removed back in the list.
  void resetFilter();
  void deleteSelectedRows();
  void deleteSelectedTables();
  void saveAs();
  void openClassifier();
  template <typename Results, typename Write>
  void addAnnotations(const Results& results, const std::string& tableFolder, Write write);
  std::string folder() const;

  AppState& st_;
  AnnotationTable table_;
  AnnotationListModel* model_;
  FileTree* tree_;
  QTableView* list_;
  QLabel* count_;
  QLineEdit *wavLike_, *classLike_, *simAbove_, *firstN_;
  bool openSelected_ = true;
};

}  // namespace stridula::app
