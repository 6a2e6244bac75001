#pragma once
// The predicate inspector: the open predicate's tolerances ("Item-Tolerance",
// "Time-Tolerance"), the "Visible" and "Operator" of its selected
// constituents, the constituent tree and the editing buttons "Accept",
// "Unselect All", "Ground All", "Delete Selected" and "Goto Root".
//
// It edits the predicate it is bound to (GPMA) through the engine's editing
// operations; every change ends in SHOWPMA with the page's hooks, which also
// refills this inspector and its tree. GUI thread only.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "predicates/predicate_editing.h"
#include "state/app_state.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace stridula::app {

class PredicateProperties : public QWidget {
  Q_OBJECT
 public:
  PredicateProperties(AppState& st, QWidget* parent = nullptr);

  // The hooks the engine's operations show the predicate with (the page's).
  void setHooks(const PredicateEditorHooks* hooks) { hooks_ = hooks; }
  // Enabled with a predicate, cleared and disabled with nullptr.
  void bind(TPREDICATE* p);
  // PREDICATE2I: the tolerances, and Visible/Operator of the first selected
  // constituent (empty boxes when none is selected).
  void PREDICATE2I(const TPREDICATE& p);
  // I2PREDICATE: the tolerances (a negative time tolerance becomes 0) and,
  // for every selected constituent, Visible and Operator; then the
  // boundaries are recomputed and the predicate shown.
  void I2PREDICATE();
  // Replaces the constituent tree (every node expanded).
  void showTree(const std::vector<ConstituentNode>& roots);

  // "Goto Root": opens this terminal (relative to the Terminals folder) in
  // the terminal editor.
  std::function<void(const std::string&)> openTerminal;

  QLineEdit* itemTolerance() const { return itol_; }
  QLineEdit* timeTolerance() const { return pttol_; }
  QComboBox* visibleBox() const { return visible_; }
  QComboBox* operatorBox() const { return op_; }
  QTreeWidget* tree() const { return tree_; }
  QPushButton* button(const QString& caption) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // The constituent index of a tree node (its text is the constituent's ID).
  int constituentOf(const QTreeWidgetItem* item) const;
  void nodeClicked(QTreeWidgetItem* item, Qt::MouseButton button);
  void show();

  AppState& st_;
  const PredicateEditorHooks* hooks_ = nullptr;
  TPREDICATE* p_ = nullptr;
  bool filling_ = false;
  QLineEdit *itol_, *pttol_;
  QComboBox *visible_, *op_;
  QTreeWidget* tree_;
};

}  // namespace stridula::app
