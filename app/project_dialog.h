#pragma once
// The project dialog TFPRO ("Project"): creating a project (mode Create) or
// editing the open project's settings (mode Settings). Pages "General",
// "*.dat-Files", "Manual Annotation" and "Calibration".
#include <QDialog>

#include "state/app_state.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace stridula::app {

class ProjectDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Mode { Create, Settings };
  ProjectDialog(AppState& st, Mode mode, QWidget* parent = nullptr);

  QLineEdit* nameEdit() const { return name_; }
  // Folder labels (parent, audio, export) as the select buttons set them.
  void setFolders(const QString& parent, const QString& audio, const QString& exportDir);
  // "Ok": validates and creates or applies; the dialog stays open on a refusal.
  void BApplyClick();

 private:
  void PR2FPRO();
  void fillManualTable();

  AppState& st_;
  Mode mode_;
  QLineEdit* name_;
  QLabel *parent_, *audio_, *export_;
  QComboBox *noc_, *sps_, *encoding_;
  QLineEdit* offset_;
  QTableWidget* manual_;
};

}  // namespace stridula::app
