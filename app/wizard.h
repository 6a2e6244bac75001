#pragma once
// The batch wizards, generated from the command registry: wizard 1 (one set,
// no settings: pick, summary), 2 (one set and settings: pick, settings,
// summary) and 3 (two sets and settings: pick A, pick B, settings, summary).
// Back / Next / Cancel; Next on the last page runs Go.
#include <QDialog>
#include <string>
#include <vector>

#include "commands/registry.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace stridula::app {

class FileTree;

class BatchWizard : public QDialog {
  Q_OBJECT
 public:
  BatchWizard(AppState& st, QWidget* parent = nullptr);

  // SELECTSETA: starts the wizard of a command at its first page.
  void SELECTSETA(const BatchCommand& cmd);

  // Navigation as the buttons do it (also used by tests).
  void next();
  void back();
  int page() const { return page_; }
  int pageCount() const;
  QString pageCaption() const;
  FileTree* pickTree(int set) const;  // 0 set A, 1 set B
  QTableWidget* settingsTable() const { return table_; }
  QPlainTextEdit* summary() const { return summary_; }
  const CommandInput& input() const { return input_; }

 signals:
  // The wizard closed with Go: the command and its input.
  void go(const std::string& command, CommandInput input);

 private:
  enum class Page { PickA, PickB, Settings, Summary };
  Page pageKind(int page) const;
  void showPage();
  void readTable();
  void fillTable();
  void GO();

  AppState& st_;
  const BatchCommand* cmd_ = nullptr;
  int page_ = 0;
  CommandInput input_;
  QLabel* caption_;
  QStackedWidget* stack_;
  FileTree *treeA_, *treeB_;
  QTableWidget* table_;
  QPlainTextEdit* summary_;
  QPushButton *back_, *next_, *cancel_;
};

}  // namespace stridula::app
