/*
 * Shows the project's annotation tables as a file tree and the rows of one opened table in a list,
 * with controls to filter, sort, delete, save, activate and jump from a row to its instance.
 * AnnotationListModel reads the window's own table_ by reference and has no copy of it. Every
 * change to table_ goes through changed(), which resets the model and the count label.
 * takeSelection() copies the view's selection into the rows' selected flags before any table
 * operation that acts on selected rows. Actions that lead outside the window go through optional
 * std::function callbacks, and each one is skipped when it is unset.
 */
#include "annotations_window.h"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <filesystem>
#include <set>

#include "database/annotation_tables.h"
#include "file_tree.h"
#include "project/project.h"
#include "state/dialog_presets.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"

namespace stridula::app {
namespace {

// The table's Classifier of a row (field 2 after Soundfile and Channel).
std::string classifierOf(const AnnotationTable& t, int row) {
  const auto& f = t.rows[static_cast<std::size_t>(row)].fields;
  // A row with fewer than three fields yields an empty classifier, so neither the ".trm" nor the
  // ".prd" branch in openAnnotation or openClassifier matches, and nothing opens.
  return f.size() > 2 ? f[2] : std::string();
}

}  // namespace

int AnnotationListModel::rowCount(const QModelIndex& parent) const {
  // The model is flat: only the invisible root has children, so each model row i is
  // table_.rows[i], which takeSelection relies on.
  return parent.isValid() ? 0 : static_cast<int>(table_.rows.size());
}

int AnnotationListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(table_.columns.size());
}

QVariant AnnotationListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const AnnotationRow& row = table_.rows[static_cast<std::size_t>(index.row())];
  if (index.column() == 0) return QString::fromStdString(row.caption);
  // View columns are shifted by one against the fields: column 0 shows the caption, and column k
  // shows fields[k-1]. For example, column 3 shows fields[2], the classifier. A field missing from
  // a short row is shown as an empty string rather than indexing past the end.
  const auto field = static_cast<std::size_t>(index.column() - 1);
  return field < row.fields.size() ? QString::fromStdString(row.fields[field]) : QString();
}

QVariant AnnotationListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  // Out-of-range sections return an empty QVariant, so a table with fewer column captions than
  // shown columns gets blank headers instead of a crash.
  if (section < 0 || section >= static_cast<int>(table_.columns.size())) return {};
  return QString::fromStdString(table_.columns[static_cast<std::size_t>(section)]);
}

AnnotationsWindow::AnnotationsWindow(AppState& st, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint), st_(st) {
  setWindowTitle("Annotations Database");
  setModal(false);
  // The model must be created after table_ is constructed, because it holds a reference to it; the
  // member order in the header guarantees this.
  model_ = new AnnotationListModel(table_, this);

  auto makeButton = [this](const QString& caption, const QString& hint, auto slot) {
    auto* b = new QPushButton(caption);
    b->setToolTip(hint);
    // The object name is the hint, so button() can find a control with findChild by its hint.
    // setAutoDefault(false) keeps Enter in a filter field from pressing a button in the dialog.
    b->setObjectName(hint);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };

  // left: the tables
  tree_ = new FileTree;
  tree_->setProblemReporter([this](const std::string& text) { st_.ui().message(text); });
  auto* left = new QWidget;
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* tableButtons = new QHBoxLayout;
  tableButtons->addWidget(makeButton("+TA", "Add current Terminal-Annotations", [this] { addTerminalAnnotations(); }));
  tableButtons->addWidget(
      makeButton("+PA", "Add current Predicate-Annotations", [this] { addPredicateAnnotations(); }));
  tableButtons->addWidget(makeButton("Files", "Open File Manager", [this] {
    // Without an open project there is no annotations folder. Otherwise the file manager opens on
    // the first selected tree path, or on the folder itself when nothing is selected.
    if (!st_.GPR.OPEN) return;
    const auto sel = tree_->selectedPaths();
    st_.ui().openInFileManager(folder() + (sel.empty() ? std::string() : sel.front()));
  }));
  // Both delete buttons carry the hint "Delete Selected Items"; this one is
  // found by the name "Delete Selected Tables".
  auto* deleteTables = makeButton("Delete", "Delete Selected Tables", [this] { deleteSelectedTables(); });
  deleteTables->setToolTip("Delete Selected Items");
  tableButtons->addWidget(deleteTables);
  tableButtons->addWidget(makeButton("Unite", "Unite Datasets", [this] {
    if (!st_.GMON && openWizard) openWizard("Unite Datasets");
  }));
  tableButtons->addWidget(makeButton("Refresh", "Refresh", [this] { refresh(); }));
  leftLayout->addLayout(tableButtons);
  leftLayout->addWidget(tree_);
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item->data(0, Qt::UserRole).toBool()) return;  // a folder
    openTable(FileTree::GETFILESTR(item));
  });

  // right: filter bar, list, row buttons
  auto* right = new QWidget;
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  auto* filters = new QHBoxLayout;
  auto field = [&](const char* caption, const char* initial) {
    auto* e = new QLineEdit(initial);
    // The caption becomes the object name, which is how filterField() finds a field.
    e->setObjectName(caption);
    filters->addWidget(new QLabel(caption));
    filters->addWidget(e);
    return e;
  };
  wavLike_ = field("Wavefile like:", "*");
  classLike_ = field("Classifier like:", "*");
  simAbove_ = field("Distance above:", "0");
  firstN_ = field("First n Items:", "*");
  // Only the distance field is validated: the range is 0 to 1e12 with up to 12 decimals. The C
  // locale makes '.' the decimal point whatever the system locale is, and standard notation
  // rejects exponent forms. The other fields take free patterns such as "*".
  auto* number = new QDoubleValidator(0, 1e12, 12, simAbove_);
  number->setLocale(QLocale::c());
  number->setNotation(QDoubleValidator::StandardNotation);
  simAbove_->setValidator(number);
  filters->addWidget(makeButton("Apply Filter", "Apply Filter", [this] { applyFilter(); }));
  filters->addWidget(makeButton("Reset Filter", "Reset Filter", [this] { resetFilter(); }));
  rightLayout->addLayout(filters);

  list_ = new QTableView;
  list_->setModel(model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
  list_->horizontalHeader()->setSectionsClickable(true);
  list_->horizontalHeader()->setSortIndicatorShown(true);
  connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (!CHECKIT()) return;
    takeSelection();
    // takeSelection runs before sorting, so the selected flags move with their rows. When
    // SRLVCOLUMNCLICK reports a change, the list is rebuilt and the header arrow follows
    // table_.sortDescending.
    if (SRLVCOLUMNCLICK(st_.ui(), table_, column)) {
      changed();
      list_->horizontalHeader()->setSortIndicator(column,
                                                  table_.sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
  });
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    // changed() clears openSelected_ during a model reset, so the current-row change caused by the
    // reset does not jump to an annotation.
    if (openSelected_ && current.isValid()) openAnnotation(current.row());
  });
  rightLayout->addWidget(list_, 1);

  auto* rowButtons = new QHBoxLayout;
  count_ = new QLabel("Count = 0");
  rowButtons->addWidget(count_);
  rowButtons->addStretch();
  rowButtons->addWidget(makeButton("Open Classifier", "Open Classifier", [this] { openClassifier(); }));
  rowButtons->addWidget(makeButton("Activate Entire Table", "Activate Entire Table", [this] {
    if (!CHECKIT()) return;
    TISQ tisr;
    TPISET pisr;
    // Both extractions must succeed before the scan results are replaced; if either fails,
    // st_.TISR and st_.PISR are left as they were.
    if (!EXTRACTTISR(st_.ui(), table_, tisr) || !EXTRACTPISR(st_.ui(), table_, pisr)) return;
    // rows of the other kind leave empty entries in place: only real instances are kept
    st_.TISR.clear();
    for (auto& ti : tisr)
      if (!ti.TRMNAME.empty()) st_.TISR.push_back(std::move(ti));
    st_.PISR.clear();
    for (auto& pi : pisr)
      if (!pi.PRDNAME.empty()) st_.PISR.push_back(std::move(pi));
    if (activated) activated();
  }));
  rowButtons->addWidget(makeButton("Delete Rows", "Delete Selected Items", [this] { deleteSelectedRows(); }));
  rowButtons->addWidget(makeButton("Save Changes", "Save Changes", [this] {
    // Writes back to the path the table was opened from.
    if (CHECKIT()) SAVEDBTCOPY(st_, table_.path, table_);
  }));
  rowButtons->addWidget(makeButton("Save Table As", "Save Table As", [this] { saveAs(); }));
  rowButtons->addWidget(makeButton("Close Table", "Close Table", [this] {
    // Empties the table so the list and the count show nothing.
    INITDB(table_);
    changed();
  }));
  rightLayout->addLayout(rowButtons);

  auto* split = new QSplitter(Qt::Horizontal);
  split->addWidget(left);
  split->addWidget(right);
  split->setStretchFactor(1, 1);
  // Starting widths of 260 and 740 pixels for the tree and the list within the window's 1000-pixel
  // width.
  split->setSizes({260, 740});
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split);
  resize(1000, 520);
}

AnnotationsWindow::~AnnotationsWindow() {
  hide();
  // The view is detached from the model before the members are destroyed.
  list_->setModel(nullptr);
}

QPushButton* AnnotationsWindow::button(const QString& hint) const { return findChild<QPushButton*>(hint); }

QLineEdit* AnnotationsWindow::filterField(const QString& caption) const { return findChild<QLineEdit*>(caption); }

std::string AnnotationsWindow::folder() const {
  // Empty when no project is open. Otherwise it is the project folder, with a trailing separator
  // added if needed, followed by "Annotations/". Every tree path and table path is taken relative
  // to this.
  return st_.GPR.OPEN ? withTrailingSeparator(st_.GPR.PRJDIR.str()) + "Annotations/" : std::string();
}

// A table counts as usable only when a project is open and the table has both loaded lines and at
// least one row left in the list.
bool AnnotationsWindow::CHECKIT() const { return st_.GPR.OPEN && !table_.lines.empty() && !table_.rows.empty(); }

void AnnotationsWindow::changed() {
  // Keeps the reset from opening an annotation through the currentRowChanged handler.
  openSelected_ = false;
  model_->reset();
  count_->setText(QString::fromStdString(countText(table_)));
  openSelected_ = true;
}

void AnnotationsWindow::takeSelection() {
  // Every flag is cleared first, so rows selected by an earlier operation do not stay marked.
  for (auto& r : table_.rows) r.selected = false;
  for (const QModelIndex& i : list_->selectionModel()->selectedRows())
    table_.rows[static_cast<std::size_t>(i.row())].selected = true;
}

void AnnotationsWindow::refresh() { tree_->MAKETREE(folder()); }

void AnnotationsWindow::projectChanged() {
  INITDB(table_);
  changed();
  refresh();
}

bool AnnotationsWindow::openTable(const std::string& relative) {
  if (!st_.GPR.OPEN) return false;
  // changed() runs even when opening fails, so the list always matches whatever OPENSRLIST left in
  // table_. A sort indicator of -1 hides the arrow, because a newly opened table has not been
  // sorted by a click.
  const bool ok = OPENSRLIST(st_.ui(), folder() + toNativeSeparators(relative), table_);
  changed();
  list_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  list_->resizeColumnsToContents();
  return ok;
}

void AnnotationsWindow::applyFilter() {
  if (!CHECKIT()) return;
  AnnotationFilter f;
  f.wavLike = wavLike_->text().toStdString();
  f.classLike = classLike_->text().toStdString();
  f.simAbove = simAbove_->text().toStdString();
  f.firstN = firstN_->text().toStdString();
  // The list is rebuilt only when APPLYFILTER reports a change.
  if (APPLYFILTER(st_.ui(), table_, f)) changed();
}

void AnnotationsWindow::resetFilter() {
  wavLike_->setText("*");
  classLike_->setText("*");
  simAbove_->setText("0");
  // Not CHECKIT: a filter may have removed every row.
  if (!st_.GPR.OPEN || table_.lines.empty()) return;
  RESETFILTER(table_);
  changed();
}

void AnnotationsWindow::deleteSelectedRows() {
  if (!CHECKIT()) return;
  takeSelection();
  // The deletion acts on the flags set by takeSelection from the view's current selection.
  DELSELECTEDRECS(table_);
  changed();
}

void AnnotationsWindow::deleteSelectedTables() {
  if (!st_.GPR.OPEN) return;
  const auto selected = tree_->selectedPaths();
  if (selected.empty()) return;
  int files = 0;
  // A tree path ending in '/' is a folder and everything else is a file. For example, {"a.csv",
  // "b.csv", "sub/"} gives 2 files and 1 folder, so the question ends "(2 files and 1 folder)".
  for (const auto& rel : selected) files += !rel.empty() && rel.back() != '/';
  const int folders = static_cast<int>(selected.size()) - files;
  std::string question = K2S("df") + " (" + std::to_string(files) + (files == 1 ? " file" : " files");
  if (folders > 0) question += " and " + std::to_string(folders) + (folders == 1 ? " folder" : " folders");
  question += ")";
  if (!st_.ui().question(question)) return;
  const std::string root = folder();
  std::vector<std::string> doomed;
  for (const auto& rel : selected) {
    const std::string abs = root + rel;
    if (!rel.empty() && rel.back() == '/') {
      doomed.push_back(abs);
    } else if (FILEEXISTS(abs)) {
      std::error_code ec;
      // The error_code overload does not throw, so a file that cannot be removed is skipped
      // silently.
      std::filesystem::remove(toNativeSeparators(abs), ec);
    }
  }
  // Folders are removed only after all the files, and any folder that ISPDIR reports is left in
  // place.
  for (const auto& f : doomed)
    if (!ISPDIR(st_, f)) DELETEDIR(st_.ui(), f);
  // The open table is dropped whatever was deleted, then the tree is rebuilt from disk.
  INITDB(table_);
  changed();
  refresh();
}

void AnnotationsWindow::saveAs() {
  if (!CHECKIT()) return;
  const auto chosen = chooseTablePath(st_, "Annotations Subset.csv");
  // An empty result means the user cancelled the choice of path.
  if (!chosen) return;
  SAVEDBTCOPY(st_, *chosen, table_);
  refresh();
}

// "+TA"/"+PA": the results as a table named after the view's recording,
// in the folder of their kind, written by that kind's writer.
template <typename Results, typename Write>
void AnnotationsWindow::addAnnotations(const Results& results, const std::string& tableFolder, Write write) {
  // Nothing happens without results, an open project, or a current view (GCUE). The table is named
  // after the view's recording ROOT with its extension replaced by ".csv".
  if (results.empty() || !st_.GPR.OPEN || !st_.GCUE) return;
  const std::string name = changeExtension(st_.GCUE->CH.ROOT.str(), ".csv");
  // An existing table of that name in the kind's folder is replaced only after the user confirms.
  if (FILEEXISTS(joinPath(tableFolder, toNativeSeparators(name))) && !QQQ(st_.ui(), "ovr")) return;
  if (write(st_, name, results)) {
    st_.ui().message("Added: " + name);
    refresh();
  }
}

void AnnotationsWindow::addTerminalAnnotations() { addAnnotations(st_.TISR, st_.GPR.TISRDIR.str(), ADDTISR2DB); }

void AnnotationsWindow::addPredicateAnnotations() { addAnnotations(st_.PISR, st_.GPR.PISRDIR.str(), ADDPISR2DB); }

void AnnotationsWindow::openAnnotation(int row) {
  if (!CHECKIT() || row < 0 || row >= static_cast<int>(table_.rows.size())) return;
  const std::string classifier = classifierOf(table_, row);
  std::string error;
  // The classifier's extension selects the instance kind: ".trm" is a terminal and ".prd" is a
  // predicate. Any other extension does nothing. A row that cannot be turned into an instance
  // shows the error text instead.
  if (lowerExtension(classifier) == ".trm") {
    auto ti = GETCURRENTINSTANCE(table_, static_cast<std::size_t>(row), &error);
    if (!ti) {
      st_.ui().message(error);
    } else if (gotoTerminalInstance) {
      gotoTerminalInstance(*ti);
    }
  } else if (lowerExtension(classifier) == ".prd") {
    auto pi = GETCURRENTPINSTANCE(table_, static_cast<std::size_t>(row), &error);
    if (!pi) {
      st_.ui().message(error);
    } else if (gotoPredicateInstance) {
      gotoPredicateInstance(*pi);
    }
  }
}

void AnnotationsWindow::openClassifier() {
  if (!CHECKIT()) return;
  // Acts on the view's current row, not on the selection.
  const QModelIndex current = list_->currentIndex();
  if (!current.isValid()) return;
  const std::string classifier = classifierOf(table_, current.row());
  if (lowerExtension(classifier) == ".trm" && openTerminal) openTerminal(classifier);
  if (lowerExtension(classifier) == ".prd" && openPredicate) openPredicate(classifier);
}

void AnnotationsWindow::keyPressEvent(QKeyEvent* e) {
  // Delete removes rows only while the list has focus; every other key, and Delete elsewhere, gets
  // the dialog's normal handling.
  if (e->key() == Qt::Key_Delete && list_->hasFocus()) {
    deleteSelectedRows();
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace stridula::app
