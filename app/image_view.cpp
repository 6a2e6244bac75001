/*
 * Shows one QImage at its own size and passes mouse and key input on as signals. The widget is
 * fixed to the image size and drawn at 0,0, so event positions are the image's pixel coordinates.
 */
#include "image_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace stridula::app {

ImageView::ImageView(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void ImageView::setImage(const QImage& img) {
  // The widget is resized only when the size changes, so redrawing a frame of the same size costs
  // no layout pass.
  const bool resized = img.size() != img_.size();
  img_ = img;
  if (resized) {
    setFixedSize(img_.size());
    updateGeometry();
  }
  update();
}

void ImageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, img_);
}

void ImageView::mousePressEvent(QMouseEvent* e) {
  // Focus is taken only when the focus policy allows it, so that key events reach this view after
  // a click.
  if (focusPolicy() != Qt::NoFocus) setFocus();
  emit pressed(e->position().toPoint(), e->button(), e->modifiers());
}

void ImageView::mouseMoveEvent(QMouseEvent* e) { emit moved(e->position().toPoint(), e->buttons()); }
void ImageView::mouseReleaseEvent(QMouseEvent* e) { emit released(e->position().toPoint(), e->button()); }
void ImageView::leaveEvent(QEvent*) { emit left(); }

void ImageView::keyPressEvent(QKeyEvent* e) {
  emit textTyped(e->text(), e->modifiers());
  emit keyPressed(e->key(), e->modifiers());
  // Accepting the event stops the key from propagating to parent widgets.
  e->accept();
}

}  // namespace stridula::app
