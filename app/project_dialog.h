#pragma once
// The project dialog TFPRO ("Project"): creating a project (mode Create) or
// editing the open project's settings (mode Settings). Pages "General",
// "*.dat-Files", "Manual Annotation" and "Calibration".
#include <QDialog>
#include <functional>

#include "state/app_state.h"

class QCheckBox;
class QComboBox;
class QPushButton;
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

  // The calibration page: "Enable", the two reference files with their
  // select and remove buttons (hints "Select File 1", "Remove File 1", ...).
  QCheckBox* calibrationBox() const { return calEnable_; }
  QPushButton* calibrationButton(const QString& hint) const;
  QLabel* calibrationFileLabel(int which) const { return which == 2 ? calFile2_ : calFile1_; }
  // Closes the open visualization before the factor changes (set by the
  // main window): the view is computed again with the new levels.
  std::function<void()> closeVisualization;

 private:
  void PR2FPRO();
  void fillManualTable();
  void showCalibration();
  void selectCalibrationFile(int which);

  AppState& st_;
  Mode mode_;
  QLineEdit* name_;
  QLabel *parent_, *audio_, *export_;
  QComboBox *noc_, *sps_, *encoding_;
  QLineEdit* offset_;
  QTableWidget* manual_;
  QCheckBox* calEnable_;
  QLabel *calFile1_, *calFile2_;
};

}  // namespace stridula::app
