/*
 * Drives the monitoring button. A click either stops a running monitor with STOPMON and resets the
 * button, or starts the 500 ms timer and asks the main window to open the wizard. The timer's tick
 * flips GMONICON only while GMON is set, so the button stays grey until the run has really begun.
 * KeepOneEnabled disables a widget tree except the path to one kept widget, and remembers what it
 * disabled so that restore can undo exactly that.
 */
#include "monitoring_control.h"

#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "monitoring/monitor_cycle.h"

namespace stridula::app {

MonitoringControl::MonitoringControl(AppState& st, QPushButton* button, QObject* parent)
    : QObject(parent), st_(st), button_(button), timer_(new QTimer(this)) {
  timer_->setInterval(500);
  connect(timer_, &QTimer::timeout, this, &MonitoringControl::tick);
  button_->setIcon(image(0));
  button_->setEnabled(true);
  connect(button_, &QPushButton::clicked, this, &MonitoringControl::click);
}

QPixmap MonitoringControl::image(int index) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(Qt::black, 1));
  g.setBrush(index == 1 ? QColor(220, 20, 20) : QColor(120, 120, 120));
  g.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  return p;
}

void MonitoringControl::click() {
  if (st_.GPLY.load() || !st_.GPR.OPEN) return;
  if (st_.GMON.load()) {
    STOPMON(st_);
    showStopped();
    return;
  }
  timer_->start();  // STARTMON: the button blinks once the run has set GMON
  if (openWizard) openWizard();
}

void MonitoringControl::showStopped() {
  timer_->stop();
  st_.GMONICON = 0;
  button_->setIcon(image(0));
}

void MonitoringControl::tick() {
  if (!st_.GMON.load()) return;
  // Flips 0 and 1 on each 500 ms tick, so one on-off blink takes a second.
  st_.GMONICON = st_.GMONICON == 0 ? 1 : 0;
  button_->setIcon(image(st_.GMONICON));
}

void KeepOneEnabled::disableAllBut(QWidget* root, QWidget* keep) {
  // Re-enables the previous call's widgets first, so a second call does not leave the earlier ones
  // disabled for good.
  restore();
  disableBelow(root, keep);
}

void KeepOneEnabled::disableBelow(QWidget* root, QWidget* keep) {
  for (QObject* o : root->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    // Top-level windows parented below root are skipped, as are non-widget children.
    if (!w || w->isWindow()) continue;
    if (w == keep) continue;
    // A container that holds keep is entered rather than disabled, because disabling it would also
    // disable keep.
    if (w->isAncestorOf(keep)) {
      disableBelow(w, keep);
      continue;
    }
    // Only widgets that are enabled now are recorded, so restore never enables one that was
    // disabled for some other reason.
    if (w->isEnabled()) {
      w->setEnabled(false);
      disabled_.append(w);
    }
  }
}

void KeepOneEnabled::restore() {
  for (QWidget* w : std::as_const(disabled_)) w->setEnabled(true);
  disabled_.clear();
}

}  // namespace stridula::app
