#pragma once
// The welcome window TFWCM: shown at start-up without a project. When it
// opens it says so (`opened`), and the main window plays the start-up sound.
#include <QDialog>
#include <QStringList>

class QPushButton;

namespace stridula::app {

class WelcomeWindow : public QDialog {
  Q_OBJECT
 public:
  explicit WelcomeWindow(QWidget* parent = nullptr);
  void setRecent(const QStringList& recent);

 signals:
  void newProject();
  void openProject();
  void openRecent(QString path);
  void home();
  void opened();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QPushButton* recent_;
  QStringList recentList_;
};

}  // namespace stridula::app
