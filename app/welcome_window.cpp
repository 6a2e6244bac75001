/*
 * Shows a frameless, always-on-top start dialog with a title, a one-line description and buttons
 * that forward their clicks to newProject, openProject and home, and to the openRecent signal with
 * a chosen path. The recent list is supplied through setRecent, which enables the button only for
 * a non-empty list, and the popup menu of those paths is built again on every click. opened is
 * emitted when the program, not the window system, shows the dialog.
 */
#include "welcome_window.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace stridula::app {

WelcomeWindow::WelcomeWindow(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setStyleSheet("WelcomeWindow{border:1px solid #6080a0;background:white}");
  auto* title = new QLabel(QString("<h2>Stridula %1</h2>").arg(STRIDULA_VERSION));
  auto* about = new QLabel("Find, describe and count animal and insect sounds in recordings.");
  auto* newP = new QPushButton("New Project");
  auto* openP = new QPushButton("Open Project");
  recent_ = new QPushButton("Recent Projects");
  auto* homeB = new QPushButton("Stridula Home");
  auto* closeB = new QPushButton("Close");
  auto* buttons = new QHBoxLayout;
  for (auto* b : {newP, openP, recent_, homeB}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addWidget(about);
  layout->addSpacing(12);
  layout->addLayout(buttons);
  layout->addWidget(closeB, 0, Qt::AlignRight);
  connect(newP, &QPushButton::clicked, this, &WelcomeWindow::newProject);
  connect(openP, &QPushButton::clicked, this, &WelcomeWindow::openProject);
  connect(homeB, &QPushButton::clicked, this, &WelcomeWindow::home);
  // Close only hides the dialog; it stays alive and can be shown again.
  connect(closeB, &QPushButton::clicked, this, &QDialog::hide);
  connect(recent_, &QPushButton::clicked, this, [this] {
    QMenu menu(this);
    const QFontMetrics fm(menu.font());
    for (const auto& p : recentList_)
      menu.addAction(fm.elidedText(p, Qt::ElideMiddle, 400), this, [this, p] { emit openRecent(p); });
    // An empty list shows no menu; otherwise the menu opens just below the button.
    if (!recentList_.isEmpty()) menu.exec(recent_->mapToGlobal(QPoint(0, recent_->height())));
  });
}

void WelcomeWindow::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous show events come from the window system, such as a restore; only shows made by the
  // program emit opened.
  if (!e->spontaneous()) emit opened();
}

void WelcomeWindow::setRecent(const QStringList& recent) {
  recentList_ = recent;
  recent_->setEnabled(!recent.isEmpty());
}

}  // namespace stridula::app
