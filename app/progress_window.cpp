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
  auto* buttons = new QHBoxLayout;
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
    if (QQQ(st_.ui(), "abrt")) st_.stopAll();
  });
  connect(ok_, &QPushButton::clicked, this, &QDialog::hide);
}

void ProgressWindow::showFigures(const ProgressFigures& f) {
  if (!f.caption.empty()) setWindowTitle("Processing... " + QString::fromStdString(f.caption));
  total_->setText(QString::fromStdString(f.totalText));
  const QFontMetrics fm(current_->font());
  current_->setText(fm.elidedText(QString::fromStdString(f.currentFile), Qt::ElideMiddle, 280));
  percent_->setText(QString::fromStdString(f.percentText));
  processed_->setText(QString::fromStdString(f.processedText));
  items_->setText(f.itemsFound >= 0 ? QString::number(f.itemsFound) : QString());
  bar_->setValue(static_cast<int>(f.percent));
  if (f.finished || f.itemsFound >= 0) resultShown_ = true;
  if (!isVisible()) show();
}

void ProgressWindow::appendLog(const QString& line) {
  log_->appendPlainText(line);
  log_->show();
  resultShown_ = true;
  if (!isVisible()) show();
}

void ProgressWindow::commandStarted() {
  resultShown_ = false;
  log_->clear();
  log_->hide();
  stop_->show();
  ok_->hide();
  bar_->setValue(0);
}

void ProgressWindow::commandEnded() {
  stop_->hide();
  if (resultShown_) {
    ok_->show();
  } else {
    hide();
  }
  resultShown_ = false;
}

}  // namespace stridula::app
