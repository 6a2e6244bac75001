#pragma once
// A widget showing one picture of a layer set (the visualization image or a
// navigation strip) pixel for pixel, and reporting the mouse in the picture's
// pixels.
#include <QImage>
#include <QWidget>

namespace stridula::app {

class ImageView : public QWidget {
  Q_OBJECT
 public:
  explicit ImageView(QWidget* parent = nullptr);
  void setImage(const QImage& img);
  const QImage& image() const { return img_; }
  QSize sizeHint() const override { return img_.size(); }

 signals:
  void pressed(QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods);
  void moved(QPoint pos, Qt::MouseButtons buttons);
  void released(QPoint pos, Qt::MouseButton button);
  void left();
  // Before keyPressed: the text the key typed (upper case letters without
  // Shift tell that Caps Lock is on).
  void textTyped(const QString& text, Qt::KeyboardModifiers mods);
  void keyPressed(int key, Qt::KeyboardModifiers mods);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QImage img_;
};

}  // namespace stridula::app
