/*
 * Implements the UI interface for the desktop. When scripted is set, each call records into the
 * public lists and takes canned replies; otherwise it shows a Qt dialog. Dialog calls go through
 * runOnGuiThread, which blocks the calling worker until the GUI thread has finished, so their
 * lambdas may capture locals by reference. logLine and showProgress instead post a copy of their
 * data and return at once. busyDepth_ counts nested busy-cursor requests, so only the outermost
 * pair sets and restores the override cursor.
 */
#include "gui_ui.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QThread>
#include <QUrl>

namespace stridula::app {

void runOnGuiThread(const std::function<void()>& f) {
  auto* app = QCoreApplication::instance();
  // With no application object, or when already on its thread, f runs directly; a blocking queued
  // call to one's own thread would deadlock.
  if (!app || QThread::currentThread() == app->thread()) {
    f();
    return;
  }
  // BlockingQueuedConnection makes the caller wait until f has returned on the GUI thread, which
  // keeps the references captured by f valid.
  QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
}

namespace {

// "Audio Files|*.wav;*.dat|All|*" -> "Audio Files (*.wav *.dat);;All (*)"
QString qtFilter(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  // Entries are taken as pairs of label and patterns; an odd last element, as in
  // "Audio|*.wav|All", is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  return out.join(";;");
}

}  // namespace

void GuiUI::message(const std::string& text) {
  runOnGuiThread([&] {
    messages.push_back(text);
    if (!scripted) QMessageBox::information(parent_, QApplication::applicationName(), QString::fromStdString(text));
  });
}

void GuiUI::error(const std::string& text) {
  runOnGuiThread([&] {
    messages.push_back(text);
    if (!scripted) QMessageBox::critical(parent_, QApplication::applicationName(), QString::fromStdString(text));
  });
}

void GuiUI::logLine(const std::string& text) {
  const QString line = QString::fromStdString(text);
  // The line is captured by value because the worker does not wait; a reference to text could be
  // gone before the GUI thread runs this.
  auto deliver = [this, line] {
    messages.push_back(line.toStdString());
    if (logSink) logSink(line);
  };
  auto* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread())
    deliver();
  else
    QMetaObject::invokeMethod(app, deliver, Qt::QueuedConnection);
}

bool GuiUI::question(const std::string& text) {
  bool yes = false;
  runOnGuiThread([&] {
    questions.push_back(text);
    if (scripted) {
      // When no scripted answer is left, the question gives No, the initial value of yes.
      if (!answers.empty()) {
        yes = answers.front();
        answers.pop_front();
      }
      return;
    }
    yes = QMessageBox::question(parent_, QApplication::applicationName(), QString::fromStdString(text)) ==
          QMessageBox::Yes;
  });
  return yes;
}

Answer GuiUI::questionOrCancel(const std::string& text) {
  Answer answer = Answer::No;
  runOnGuiThread([&] {
    questions.push_back(text);
    if (scripted) {
      // choices are used before answers; with both empty the answer stays No.
      if (!choices.empty()) {
        answer = choices.front();
        choices.pop_front();
      } else if (!answers.empty()) {
        answer = answers.front() ? Answer::Yes : Answer::No;
        answers.pop_front();
      }
      return;
    }
    const auto button =
        QMessageBox::question(parent_, QApplication::applicationName(), QString::fromStdString(text),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    answer = button == QMessageBox::Yes ? Answer::Yes : button == QMessageBox::No ? Answer::No : Answer::Cancel;
  });
  return answer;
}

std::optional<std::string> GuiUI::inputText(const std::string& title, const std::string& prompt,
                                            const std::string& defaultText) {
  std::optional<std::string> result;
  runOnGuiThread([&] {
    if (scripted) {
      // A scripted input box accepts its default text unchanged and is never cancelled.
      result = defaultText;
      return;
    }
    bool ok = false;
    const QString s = QInputDialog::getText(parent_, QString::fromStdString(title), QString::fromStdString(prompt),
                                            QLineEdit::Normal, QString::fromStdString(defaultText), &ok);
    // ok is false when the user cancels, which leaves result empty; an accepted empty text still
    // gives a value.
    if (ok) result = s.toStdString();
  });
  return result;
}

std::optional<std::string> GuiUI::chooseFile(const FileDialogSpec& dialog) {
  std::optional<std::string> result;
  runOnGuiThread([&] {
    if (scripted) {
      if (!files.empty()) {
        result = files.front();
        files.pop_front();
      }
      return;
    }
    // initialDir and fileName are joined as plain text, so initialDir must end with its own
    // separator.
    const QString start = QString::fromStdString(dialog.initialDir + dialog.fileName);
    const QString title = QString::fromStdString(dialog.title);
    const QString s = dialog.save ? QFileDialog::getSaveFileName(parent_, title, start, qtFilter(dialog.filter))
                                  : QFileDialog::getOpenFileName(parent_, title, start, qtFilter(dialog.filter));
    // Qt gives an empty string on cancel, which becomes no value here.
    if (!s.isEmpty()) result = s.toStdString();
  });
  return result;
}

std::string GuiUI::chooseFolder(const std::string& startDir, const std::string& title) {
  std::string result;
  runOnGuiThread([&] {
    // Scripted runs and a cancelled dialog both give an empty string.
    if (scripted) return;
    result = QFileDialog::getExistingDirectory(parent_, QString::fromStdString(title), QString::fromStdString(startDir))
                 .toStdString();
  });
  return result;
}

void GuiUI::setCursor(char mode) {
  runOnGuiThread([&] {
    if (mode == 'H') {
      // Example: H, H, D, D sets the cursor on the first H and restores it on the second D; any
      // other mode letter is ignored.
      if (busyDepth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (mode == 'D') {
      // A D with no open H leaves the depth at zero, so an extra restore never happens.
      if (busyDepth_ > 0 && --busyDepth_ == 0) QApplication::restoreOverrideCursor();
    }
  });
}

void GuiUI::showProgress(const ProgressFigures& figures) {
  // Progress never waits for the window: the figures are copied and shown
  // when the GUI thread gets to them.
  auto* app = QCoreApplication::instance();
  // The figures are dropped when there is no application or no sink.
  if (!app || !progressSink) return;
  if (QThread::currentThread() == app->thread()) {
    progressSink(figures);
    return;
  }
  QMetaObject::invokeMethod(
      app, [this, figures] { progressSink(figures); }, Qt::QueuedConnection);
}

void GuiUI::processEvents() {
  auto* app = QCoreApplication::instance();
  // From a worker thread this does nothing, because the events belong to the GUI thread.
  if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
}

void GuiUI::openInFileManager(const std::string& path) {
  runOnGuiThread([&] {
    // The path is recorded in every mode; only unscripted runs actually open it.
    opened.push_back(path);
    if (!scripted) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  });
}

void GuiUI::openUrl(const std::string& address) {
  runOnGuiThread([&] { QDesktopServices::openUrl(QUrl(QString::fromStdString(address))); });
}

}  // namespace stridula::app
