/*
 * BatchWizard walks one batch command through the pages its wizard number implies: pageCount and
 * pageKind turn the page index into PickA, PickB, Settings or Summary. SELECTSETA resets the input
 * and the settings table and shows page 0. next stores what the current page holds in input_: file
 * lists from the trees, flags from the table. It then advances, passing over a Settings page when
 * the command has no settings callback, and showPage rebuilds the caption, the visible widget and
 * the buttons. Next on the Summary page runs GO, which hides the dialog, checks the picked sets
 * and emits go. cmd_ points at the caller's command and is not copied.
 */
#include "wizard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "file_tree.h"
#include "util/messages.h"

namespace stridula::app {

namespace {

// Terminals and Predicates get their own wording only in wizard 3; any other wizard says ": Select
// Objects", e.g. Terminals in wizard 2. Any set not listed gets ": Select Dataset".
std::string pickSuffix(ObjectSet s, int wizard) {
  switch (s) {
    case ObjectSet::Waves:
      return ": Select Audio Files";
    case ObjectSet::Cues:
      return ": Select Visualizations";
    case ObjectSet::Terminals:
      return wizard == 3 ? ": Select Terminals" : ": Select Objects";
    case ObjectSet::Predicates:
      return wizard == 3 ? ": Select Predicates" : ": Select Objects";
    default:
      return ": Select Dataset";
  }
}

}  // namespace

// Pages are switched with setCurrentWidget, so the order widgets are added to the stack carries no
// meaning. Cancel rejects the dialog without emitting go.
BatchWizard::BatchWizard(AppState& st, QWidget* parent) : QDialog(parent), st_(st) {
  setWindowFlag(Qt::WindowStaysOnTopHint);
  caption_ = new QLabel;
  QFont f = caption_->font();
  f.setBold(true);
  caption_->setFont(f);
  stack_ = new QStackedWidget;
  stack_->addWidget(treeA_ = new FileTree);
  stack_->addWidget(treeB_ = new FileTree);
  for (auto* tree : {treeA_, treeB_})
    tree->setProblemReporter([this](const std::string& text) { st_.ui().message(text); });
  table_ = new QTableWidget(0, 2);
  table_->setHorizontalHeaderLabels({"Key", "Value"});
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->verticalHeader()->hide();
  stack_->addWidget(table_);
  summary_ = new QPlainTextEdit;
  summary_->setReadOnly(true);
  stack_->addWidget(summary_);
  back_ = new QPushButton("Back");
  next_ = new QPushButton("Next");
  cancel_ = new QPushButton("Cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(caption_);
  layout->addWidget(stack_);
  layout->addLayout(buttons);
  resize(560, 460);
  connect(back_, &QPushButton::clicked, this, &BatchWizard::back);
  connect(next_, &QPushButton::clicked, this, &BatchWizard::next);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// With no command there are no pages; wizard 2, for example, has three: pick, settings, summary.
int BatchWizard::pageCount() const { return cmd_ ? cmd_->wizard + 1 : 0; }

// Without a command this answers as wizard 1. Any wizard other than 1 or 2 takes the two-set
// layout, e.g. wizard 3 gives page 2 Settings and page 3 Summary.
BatchWizard::Page BatchWizard::pageKind(int page) const {
  const int w = cmd_ ? cmd_->wizard : 1;
  if (page == 0) return Page::PickA;
  if (w == 1) return Page::Summary;
  if (w == 2) return page == 1 ? Page::Settings : Page::Summary;
  if (page == 1) return Page::PickB;
  return page == 2 ? Page::Settings : Page::Summary;
}

FileTree* BatchWizard::pickTree(int set) const { return set == 0 ? treeA_ : treeB_; }

void BatchWizard::SELECTSETA(const BatchCommand& cmd) {
  // Nothing opens without an open project, or while st_.GPLY is set.
  if (!st_.GPR.OPEN || st_.GPLY) return;
  cmd_ = &cmd;
  input_ = {};
  // Emptying the table matters: fillTable keeps the table when its row count equals the settings
  // rows, which could match a previous command's table.
  table_->setRowCount(0);
  page_ = 0;
  setWindowTitle(QString::fromStdString(cmd.name));
  showPage();
  show();
  raise();
}

QString BatchWizard::pageCaption() const { return caption_->text(); }

void BatchWizard::showPage() {
  const std::string name = cmd_->name;
  switch (pageKind(page_)) {
    case Page::PickA:
      caption_->setText(QString::fromStdString(name + pickSuffix(cmd_->setA, cmd_->wizard)));
      // The set is captured by value, so the filter does not read cmd_ later.
      treeA_->setFileFilter([set = cmd_->setA](const std::string& f) { return objectSetAccepts(set, f); });
      treeA_->MAKETREE(objectSetFolder(st_, cmd_->setA));
      stack_->setCurrentWidget(treeA_);
      break;
    case Page::PickB:
      caption_->setText(QString::fromStdString(name + pickSuffix(cmd_->setB, cmd_->wizard)));
      treeB_->setFileFilter([set = cmd_->setB](const std::string& f) { return objectSetAccepts(set, f); });
      treeB_->MAKETREE(objectSetFolder(st_, cmd_->setB));
      stack_->setCurrentWidget(treeB_);
      break;
    case Page::Settings:
      caption_->setText(QString::fromStdString(name + (cmd_->wizard == 3 ? ": Setup" : ": Specify Settings")));
      fillTable();
      stack_->setCurrentWidget(table_);
      break;
    case Page::Summary: {
      caption_->setText(QString::fromStdString(name + ": Settings"));
      QStringList lines;
      auto list = [&](ObjectSet s, const std::vector<std::string>& files) {
        lines << QString::fromStdString(objectSetLabel(s));
        for (const auto& f : files) lines << "  " + QString::fromStdString(f);
      };
      list(cmd_->setA, input_.a);
      // Set B is listed only in wizard 3, and flags only from wizard 2 on.
      if (cmd_->wizard == 3) list(cmd_->setB, input_.b);
      if (cmd_->wizard >= 2) {
        lines << "Flags:";
        for (const auto& r : input_.settings.rows()) lines << "  " + QString::fromStdString(r.key + " = " + r.value);
      }
      summary_->setPlainText(lines.join('\n'));
      stack_->setCurrentWidget(summary_);
      break;
    }
  }
  back_->setEnabled(page_ > 0);
  // The last page shows "Go", e.g. page 1 of wizard 1's two pages.
  next_->setText(page_ == pageCount() - 1 ? "Go" : "Next");
}

void BatchWizard::fillTable() {
  // Filled only when empty, so values typed by the user survive Back and Next.
  if (input_.settings.empty() && cmd_->settings) input_.settings = cmd_->settings(st_, input_);
  // Equal counts mean this run's table is already built, so edits survive Back and Next. An empty
  // settings list also returns here, at zero rows.
  if (table_->rowCount() == static_cast<int>(input_.settings.rows().size())) return;
  table_->setRowCount(0);
  for (const auto& r : input_.settings.rows()) {
    const int row = table_->rowCount();
    table_->insertRow(row);
    auto* key = new QTableWidgetItem(QString::fromStdString(r.key));
    // The key column is read-only because readTable uses its text as the settings key.
    key->setFlags(key->flags() & ~Qt::ItemIsEditable);
    table_->setItem(row, 0, key);
    if (r.picks.empty()) {
      table_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(r.value)));
    } else {
      auto* box = new QComboBox;
      for (const auto& p : r.picks) box->addItem(QString::fromStdString(p));
      box->setCurrentText(QString::fromStdString(r.value));
      table_->setCellWidget(row, 1, box);
    }
  }
}

void BatchWizard::readTable() {
  for (int row = 0; row < table_->rowCount(); ++row) {
    const std::string key = table_->item(row, 0)->text().toStdString();
    std::string value;
    // Rows with picks hold a combo box rather than an item, so the widget is checked first; a row
    // with neither stores an empty value.
    if (auto* box = qobject_cast<QComboBox*>(table_->cellWidget(row, 1))) {
      value = box->currentText().toStdString();
    } else if (auto* item = table_->item(row, 1)) {
      value = item->text().toStdString();
    }
    input_.settings.set(key, value);
  }
}

void BatchWizard::next() {
  if (!cmd_) return;
  switch (pageKind(page_)) {
    case Page::PickA:
      input_.a = treeA_->CREATEFILELIST();
      // Wizards 1 and 2 stay on this page while nothing is picked; wizard 3 may move on with an
      // empty set A.
      if (input_.a.empty() && cmd_->wizard < 3) return;
      break;
    case Page::PickB:
      input_.b = treeB_->CREATEFILELIST();
      break;
    case Page::Settings:
      readTable();
      break;
    case Page::Summary:
      GO();
      return;
  }
  ++page_;
  // Commands of wizard 3 without settings pass the settings page over.
  if (pageKind(page_) == Page::Settings && !cmd_->settings) ++page_;
  showPage();
}

void BatchWizard::back() {
  if (!cmd_ || page_ == 0) return;
  --page_;
  // The same skip backwards: from Summary a wizard without settings lands on its pick page.
  if (pageKind(page_) == Page::Settings && !cmd_->settings) --page_;
  showPage();
}

void BatchWizard::GO() {
  // The dialog closes first, so it is gone even when the checks below refuse the run.
  hide();
  if (cmd_->wizard < 3 && input_.a.empty()) {
    st_.ui().message("Count = 0");
    return;
  }
  if (cmd_->wizard == 3) {
    const bool monitor = cmd_->name == "Monitor Audio-Input";
    // Monitor Audio-Input needs files in either set; every other wizard-3 command needs both.
    const bool ok = monitor ? (!input_.a.empty() || !input_.b.empty()) : (!input_.a.empty() && !input_.b.empty());
    if (!ok) {
      EEE(st_.ui(), "ws");
      return;
    }
  }
  // The signal takes the input by value, so the receiver gets its own copy of input_.
  emit go(cmd_->name, input_);
}

}  // namespace stridula::app
