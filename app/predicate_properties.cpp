/*
 * The inspector's widgets and the open predicate are kept in step in both directions. PREDICATE2I
 * fills the widgets from the bound predicate while filling_ is set, and I2PREDICATE copies them
 * back when Return is pressed in a field or a combo entry is chosen. The tree and the buttons call
 * the engine's editing operations, and each ends in show. show passes the page's hooks to SHOWPMA,
 * or a default-constructed set when setHooks was never called. Tree nodes are matched to
 * constituents through st_.GPMA, not through the bound p_.
 */
#include "predicate_properties.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "page_frame.h"
#include "predicates/predicate_structure.h"
#include "util/numformat.h"

namespace stridula::app {
namespace {

// Values of PCI.STATE. They equal markIcon's image indices 1 and 2, so the right-drag in
// eventFilter hands kMarked straight to markIcon.
constexpr std::int32_t kSelected = 1;
constexpr std::int32_t kMarked = 2;

// The images of the editing marks: none (white), selected (yellow), marked
// (magenta), framed so that white shows on a white tree.
QIcon markIcon(int image) {
  static const QColor colours[] = {Qt::white, Qt::yellow, Qt::magenta};
  // Any image outside 0..2 yields a null icon.
  if (image < 0 || image > 2) return {};
  // A 10x10 fill drawn at (1,1) on a 12x12 grey pixmap leaves a one-pixel grey frame.
  QPixmap px(12, 12);
  px.fill(Qt::gray);
  QPixmap inner(10, 10);
  inner.fill(colours[image]);
  {
    QPainter p(&px);
    p.drawPixmap(1, 1, inner);
  }
  return QIcon(px);
}

// Depth-first and in order: a null parent makes the node a top-level item of the tree.
void addNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<ConstituentNode>& nodes) {
  for (const ConstituentNode& n : nodes) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, QString::fromStdString(n.text));
    item->setIcon(0, markIcon(n.image));
    addNodes(item, tree, n.children);
  }
}

}  // namespace

PredicateProperties::PredicateProperties(AppState& st, QWidget* parent) : QWidget(parent), st_(st) {
  itol_ = new QLineEdit;
  // Accepts integers from -2^30 to 2^30.
  itol_->setValidator(new QIntValidator(-(1 << 30), 1 << 30, itol_));
  pttol_ = new QLineEdit;
  // The C locale fixes '.' as the decimal point, matching the QLocale::c() parse in I2PREDICATE.
  auto* v = new QDoubleValidator(-1e9, 1e9, 6, pttol_);
  v->setLocale(QLocale::c());
  v->setNotation(QDoubleValidator::StandardNotation);
  pttol_->setValidator(v);
  visible_ = narrowCombo({"TRUE", "FALSE"});
  op_ = narrowCombo({"AND", "NAND"});
  auto* form = new QFormLayout;
  form->addRow("Item-Tolerance", itol_);
  form->addRow("Time-Tolerance", pttol_);
  form->addRow("Visible", visible_);
  form->addRow("Operator", op_);
  for (auto* e : {itol_, pttol_}) connect(e, &QLineEdit::returnPressed, this, &PredicateProperties::I2PREDICATE);
  // activated fires only on a user's choice, not on setCurrentIndex, so PREDICATE2I's fills do not
  // commit.
  for (auto* c : {visible_, op_}) connect(c, &QComboBox::activated, this, &PredicateProperties::I2PREDICATE);

  tree_ = new QTreeWidget;
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  // Marks are shown as icons, and clicks are handled in eventFilter instead of by the tree's own
  // selection.
  tree_->setSelectionMode(QAbstractItemView::NoSelection);
  tree_->setMinimumHeight(160);
  // Mouse events of a tree view arrive at its viewport, so the filter is installed there.
  tree_->viewport()->installEventFilter(this);

  auto* buttons = new QGridLayout;
  auto addButton = [&](const char* caption, int row, int col, auto action) {
    auto* b = new QPushButton(caption);
    // The caption doubles as the object name, which lets button() find the button by caption.
    b->setObjectName(caption);
    b->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(b, row, col);
    connect(b, &QPushButton::clicked, this, action);
  };
  addButton("Accept", 0, 0, [this] {
    // Does nothing without constituents.
    if (!st_.GPMA || st_.GPMA->PISQ.empty()) return;
    ACCEPTCONSTELLATION(st_, hooks_ ? *hooks_ : PredicateEditorHooks{});
  });
  addButton("Unselect All", 0, 1, [this] {
    if (!st_.GPMA) return;
    UNSELECTALL(st_);
    // UNSELECTALL takes no hooks, so the predicate is redrawn here.
    show();
  });
  addButton("Ground All", 1, 0, [this] {
    if (!st_.GPMA) return;
    GROUNDALL(st_, hooks_ ? *hooks_ : PredicateEditorHooks{});
  });
  addButton("Delete Selected", 1, 1, [this] {
    if (!st_.GPMA) return;
    deleteMarkedConstituents(st_, hooks_ ? *hooks_ : PredicateEditorHooks{});
  });
  addButton("Goto Root", 2, 0, [this] {
    if (!st_.GPMA || !openTerminal) return;
    // Only the first selected constituent's terminal is opened, and nothing happens when none is
    // selected.
    for (const TTINST& k : st_.GPMA->PISQ)
      if (k.PCI.STATE == kSelected) {
        openTerminal(k.TRMNAME);
        return;
      }
  });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(tree_, 1);
  layout->addLayout(buttons);
  // Starts cleared and disabled until a predicate is bound.
  bind(nullptr);
}

QPushButton* PredicateProperties::button(const QString& caption) const { return findChild<QPushButton*>(caption); }

void PredicateProperties::bind(TPREDICATE* p) {
  p_ = p;
  setEnabled(p != nullptr);
  if (p) {
    PREDICATE2I(*p);
    return;
  }
  // Held while the widgets are blanked, so I2PREDICATE ignores any call made meanwhile.
  filling_ = true;
  itol_->clear();
  pttol_->clear();
  visible_->setCurrentIndex(-1);
  op_->setCurrentIndex(-1);
  tree_->clear();
  filling_ = false;
}

void PredicateProperties::PREDICATE2I(const TPREDICATE& p) {
  filling_ = true;
  itol_->setText(QString::number(p.PH.ITOL));
  pttol_->setText(QString::fromStdString(formatReal(p.PH.PTTOL)));
  // Index -1 leaves a box blank when no constituent is selected.
  visible_->setCurrentIndex(-1);
  op_->setCurrentIndex(-1);
  for (const TTINST& k : p.PISQ)
    if (k.PCI.STATE == kSelected) {
      visible_->setCurrentIndex(k.PCI.VISIBLE ? 0 : 1);
      // 'N' shows as NAND, and any other operator shows as AND.
      op_->setCurrentIndex(k.PCI.OP == 'N' ? 1 : 0);
      break;
    }
  filling_ = false;
}

void PredicateProperties::I2PREDICATE() {
  if (filling_ || !p_) return;
  TPREDICATE& p = *p_;
  bool changed = false;
  // Records whether any assignment actually altered a value, so an unchanged commit does not flag
  // an edit.
  auto take = [&changed](auto& field, auto value) {
    if (field != value) changed = true;
    field = value;
  };
  bool ok = false;
  // Empty or unparsable text leaves the tolerance unchanged.
  const int itol = itol_->text().toInt(&ok);
  if (ok) take(p.PH.ITOL, itol);
  const double pttol = QLocale::c().toDouble(pttol_->text(), &ok);
  // A negative time tolerance is clamped, so "-2.5" is stored as 0.
  if (ok) take(p.PH.PTTOL, std::max(0.0, pttol));
  for (TTINST& k : p.PISQ) {
    if (k.PCI.STATE != kSelected) continue;
    // A blank combo (index -1) leaves every selected constituent's value as it was.
    if (visible_->currentIndex() >= 0) take(k.PCI.VISIBLE, visible_->currentIndex() == 0);
    if (op_->currentIndex() >= 0) take(k.PCI.OP, op_->currentIndex() == 1 ? 'N' : 'A');
  }
  // The edit is flagged only for the predicate that is open, and only when something changed.
  if (changed && st_.GPMA.get() == p_) PMAEDITED(st_);
  // The boundaries are recomputed and the predicate redrawn even when nothing changed.
  SETTBOUNDARIES(p);
  SETFBOUNDARIES(p);
  show();
}

void PredicateProperties::show() { SHOWPMA(st_, hooks_ ? *hooks_ : PredicateEditorHooks{}); }

void PredicateProperties::showTree(const std::vector<ConstituentNode>& roots) {
  tree_->clear();
  addNodes(nullptr, tree_, roots);
  tree_->expandAll();
}

// Returns the first constituent whose ID text equals the node's text, or -1 for a null node or no
// open predicate.
int PredicateProperties::constituentOf(const QTreeWidgetItem* item) const {
  if (!item || !st_.GPMA) return -1;
  const std::string id = item->text(0).toStdString();
  const auto& ks = st_.GPMA->PISQ;
  for (std::size_t i = 0; i < ks.size(); ++i)
    if (ks[i].PCI.ID.str() == id) return static_cast<int>(i);
  return -1;
}

void PredicateProperties::nodeClicked(QTreeWidgetItem* item, Qt::MouseButton button) {
  const int n = constituentOf(item);
  if (n < 0) return;
  // Any button other than left or right counts as middle.
  SELECTITEM(st_, n,
             button == Qt::LeftButton    ? MarkButton::Left
             : button == Qt::RightButton ? MarkButton::Right
                                         : MarkButton::Middle);
  show();
}

bool PredicateProperties::eventFilter(QObject* watched, QEvent* e) {
  if (watched != tree_->viewport()) return QWidget::eventFilter(watched, e);
  auto* me = dynamic_cast<QMouseEvent*>(e);
  // Non-mouse events go on to the tree unchanged.
  if (!me) return false;
  if (e->type() == QEvent::MouseButtonPress) {
    QTreeWidgetItem* item = tree_->itemAt(me->position().toPoint());
    if (!item) return false;
    nodeClicked(item, me->button());
    // Consumed, so the tree does not act on the press itself.
    return true;
  }
  if (e->type() == QEvent::MouseMove && (me->buttons() & Qt::RightButton)) {
    // a drag with the right button marks the constituents it passes over
    QTreeWidgetItem* item = tree_->itemAt(me->position().toPoint());
    const int n = constituentOf(item);
    // Only constituents that are not already marked are changed, and the icon is updated in place;
    // the full redraw waits for the release.
    if (n >= 0 && st_.GPMA->PISQ[static_cast<std::size_t>(n)].PCI.STATE != kMarked) {
      st_.GPMA->PISQ[static_cast<std::size_t>(n)].PCI.STATE = kMarked;
      item->setIcon(0, markIcon(kMarked));
    }
    // Moves with the right button held are consumed even when they are over no node.
    return true;
  }
  // Releasing the right button ends a drag, so the predicate is redrawn with the new marks.
  if (e->type() == QEvent::MouseButtonRelease && me->button() == Qt::RightButton && st_.GPMA) {
    show();
    return true;
  }
  return false;
}

}  // namespace stridula::app
