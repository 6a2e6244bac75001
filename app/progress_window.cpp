/*
 * A non-modal dialog that follows one command at a time. commandStarted resets it, showFigures and
 * appendLog fill it and bring it up, and commandEnded decides whether it stays with Ok or hides.
 * resultShown_ records whether anything worth keeping was shown during the run. It is cleared at
 * both the start and the end of each run.
 */
#include "progress_window.h"

#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "util/messages.h"

namespace stridula::app {

ProgressWindow::ProgressWindow(AppState& st, QWidget* parent) : QDialog(parent), st_(st) {
  setWindowTitle("Processing...");
  setModal(false);
  auto* form = new QFormLayout;
  form->addRow("Total:", total_ = new QLabel);
  form->addRow("Current file:", current_ = new QLabel);
  form->addRow("Progress: ", percent_ = new QLabel);
  form->addRow("Processed:", processed_ = new QLabel);
  form->addRow("Items found:", items_ = new QLabel);
  bar_ = new QProgressBar;
  bar_->setRange(0, 100);
  stop_ = new QPushButton("Stop");
  ok_ = new QPushButton("Ok");
  ok_->hide();
  openLog_ = new QPushButton("Open Log");
  openLog_->hide();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(openLog_);
  buttons->addStretch();
  buttons->addWidget(stop_);
  buttons->addWidget(ok_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(bar_);
  log_ = new QPlainTextEdit;
  log_->setReadOnly(true);
  log_->setMinimumHeight(120);
  log_->hide();
  layout->addWidget(log_);
  layout->addLayout(buttons);
  setMinimumWidth(420);
  connect(stop_, &QPushButton::clicked, this, [this] {
    // Stops everything only when the "abrt" question is confirmed.
    if (QQQ(st_.ui(), "abrt")) st_.stopAll();
  });
  connect(ok_, &QPushButton::clicked, this, &QDialog::hide);
  connect(openLog_, &QPushButton::clicked, this, [this] {
    // Does nothing when the run wrote no log file.
    if (!logFile_.isEmpty()) st_.ui().openInFileManager(logFile_.toStdString());
  });
}

void ProgressWindow::showFigures(const ProgressFigures& f) {
  if (!f.caption.empty()) setWindowTitle("Processing... " + QString::fromStdString(f.caption));
  total_->setText(QString::fromStdString(f.totalText));
  const QFontMetrics fm(current_->font());
  // Middle elision at 280 px keeps both the start and the end of a long path visible.
  current_->setText(fm.elidedText(QString::fromStdString(f.currentFile), Qt::ElideMiddle, 280));
  percent_->setText(QString::fromStdString(f.percentText));
  processed_->setText(QString::fromStdString(f.processedText));
  // A negative count means there is no count, and the label stays blank.
  items_->setText(f.itemsFound >= 0 ? QString::number(f.itemsFound) : QString());
  // The fraction is truncated onto the bar's 0..100 range.
  bar_->setValue(static_cast<int>(f.percent));
  // A finished run, or any item count, keeps the window open at the end.
  if (f.finished || f.itemsFound >= 0) resultShown_ = true;
  if (!isVisible()) show();
}

void ProgressWindow::appendLog(const QString& line) {
  log_->appendPlainText(line);
  log_->show();
  resultShown_ = true;
  if (!isVisible()) show();
}

void ProgressWindow::commandStarted(const QString& command) {
  resultShown_ = false;
  logFile_.clear();
  setWindowTitle("Processing... " + command);
  for (QLabel* label : {total_, current_, percent_, processed_, items_}) label->clear();
  bar_->setValue(0);
  log_->clear();
  log_->hide();
  stop_->show();
  ok_->hide();
  openLog_->hide();
}

void ProgressWindow::commandEnded(bool finishedNormally, const QString& outcome, const QString& summary,
                                  const QString& logFile) {
  setWindowTitle(outcome);
  // A blank line separates the summary from earlier log text. appendLog sets resultShown_, so a
  // non-empty summary always keeps the window open.
  if (!summary.isEmpty()) appendLog((log_->document()->isEmpty() ? "" : "\n") + summary);
  logFile_ = logFile;
  openLog_->setVisible(!logFile_.isEmpty());
  stop_->hide();
  if (resultShown_ || !finishedNormally) {
    ok_->show();
    if (!isVisible()) show();
  } else {
    hide();
  }
  // Cleared so the next run starts without a shown result.
  resultShown_ = false;
}

}  // namespace stridula::app
