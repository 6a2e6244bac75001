/*
 * A modal dialog that either creates a project or edits the settings of the open one, in four
 * tabs: General, *.dat-Files, Manual Annotation and Calibration. The constructor fills the widgets
 * from st_.GPR. In Create mode it first seeds GPR with default formats and the default folder. Ok
 * runs BApplyClick, which copies the annotation names back and then either creates the project or
 * checks the folders and applies the raw audio settings. The dialog stays open whenever that step
 * fails. Calibration changes act on the state at once rather than on Ok, and they close the
 * visualization through closeVisualization when one is set.
 */
#include "project_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "calibration/calibration.h"
#include "files/profiles.h"
#include "project/project.h"
#include "state/dialog_presets.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"

namespace stridula::app {

ProjectDialog::ProjectDialog(AppState& st, Mode mode, QWidget* parent) : QDialog(parent), st_(st), mode_(mode) {
  setWindowTitle(mode == Mode::Create ? "Create Project" : "Project Settings");
  setModal(true);
  auto* tabs = new QTabWidget;

  auto* general = new QWidget;
  auto* g = new QFormLayout(general);
  g->addRow("Project name", name_ = new QLineEdit("New Project"));
  // label binds to one of the member pointers, so the click handler reaches the member itself.
  auto folderRow = [&](const char* title, QLabel*& label) {
    auto* row = new QHBoxLayout;
    label = new QLabel;
    label->setMinimumWidth(300);
    auto* b = new QPushButton("...");
    row->addWidget(label, 1);
    row->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, title, &label] {
      const QString d = QFileDialog::getExistingDirectory(this, title, label->text());
      // A cancelled choice keeps the old folder, and a chosen one gets a trailing separator.
      if (!d.isEmpty()) label->setText(QString::fromStdString(withTrailingSeparator(d.toStdString())));
    });
    return row;
  };
  g->addRow("Project folder", folderRow("Select Project-Folder", parent_));
  g->addRow("Audio folder", folderRow("Select Audio-Folder", audio_));
  g->addRow("Export folder", folderRow("Select Export-Folder", export_));
  tabs->addTab(general, "General");

  auto* dat = new QWidget;
  auto* d = new QFormLayout(dat);
  d->addRow("Channels", noc_ = new QComboBox);
  noc_->addItems({"1", "2", "4", "8", "16"});
  d->addRow("Sample rate", sps_ = new QComboBox);
  sps_->addItems({"1000", "2000", "4000", "8000", "11025", "22050", "32000", "44100", "48000", "64000", "88200",
                  "96000", "192000", "384000"});
  sps_->setEditable(true);
  // The rate list is editable, and any integer from 1 to 100000000 is accepted.
  sps_->setValidator(new QIntValidator(1, 100000000, sps_));
  d->addRow("Encoding", encoding_ = new QComboBox);
  // PR2FPRO selects the encoding by index, so it relies on the order of this list.
  for (const auto& e : rawEncodings()) encoding_->addItem(QString::fromStdString(e));
  d->addRow("Offset", offset_ = new QLineEdit("0"));
  offset_->setValidator(new QIntValidator(0, 2000000000, offset_));
  tabs->addTab(dat, "*.dat-Files");

  auto* manualPage = new QWidget;
  auto* m = new QVBoxLayout(manualPage);
  manual_ = new QTableWidget(0, 2);
  manual_->setHorizontalHeaderLabels({"Key", "Terminal Name"});
  manual_->horizontalHeader()->setStretchLastSection(true);
  auto* reset = new QPushButton("Reset Table");
  m->addWidget(manual_);
  m->addWidget(reset);
  connect(reset, &QPushButton::clicked, this, [this] {
    // Reinitialises the keys at once, before and regardless of Ok.
    INITVLE(st_);
    fillManualTable();
  });
  tabs->addTab(manualPage, "Manual Annotation");

  // Calibration: reference recordings of a known level (their names say it,
  // "94dB.wav") in the audio folder; only for an open project.
  auto* cal = new QWidget;
  auto* c = new QGridLayout(cal);
  calEnable_ = new QCheckBox("Enable");
  c->addWidget(calEnable_, 0, 0, 1, 3);
  calFile1_ = new QLabel;
  calFile2_ = new QLabel;
  for (int which : {1, 2}) {
    auto* label = which == 1 ? calFile1_ : calFile2_;
    auto* select = new QPushButton(QString("File %1…").arg(which));
    // The object names are what showCalibration looks the buttons up by through calibrationButton.
    select->setObjectName(QString("Select File %1").arg(which));
    select->setToolTip(select->objectName());
    auto* remove = new QPushButton("Remove");
    remove->setObjectName(QString("Remove File %1").arg(which));
    remove->setToolTip(remove->objectName());
    c->addWidget(select, which, 0);
    c->addWidget(label, which, 1);
    c->addWidget(remove, which, 2);
    connect(select, &QPushButton::clicked, this, [this, which] { selectCalibrationFile(which); });
    connect(remove, &QPushButton::clicked, this, [this, which] {
      // With calibration on, the visualization is closed before its file changes.
      if (st_.calibrationEnabled && closeVisualization) closeVisualization();
      setCalibrationFile(st_, which, "");
      showCalibration();
    });
  }
  c->setColumnStretch(1, 1);
  c->setRowStretch(3, 1);
  // Toggling calibration always closes the visualization first.
  connect(calEnable_, &QCheckBox::clicked, this, [this](bool on) {
    if (closeVisualization) closeVisualization();
    setCalibrationEnabled(st_, on);
    showCalibration();
  });
  tabs->addTab(cal, "Calibration");

  auto* ok = new QPushButton("Ok");
  auto* cancel = new QPushButton("Cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &ProjectDialog::BApplyClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  if (mode == Mode::Create) {
    const QString docs = QString::fromStdString(withTrailingSeparator(GETDEFPATH()));
    setFolders(docs, docs, docs);
    INITVLE(st_);
    // Create mode seeds GPR with 1 channel, 16 bits, 96000 samples per second and format code 1,
    // so PR2FPRO shows these.
    TPROJECT defaults;
    defaults.NOC = 1;
    defaults.BPS = 16;
    defaults.SPS = 96000;
    defaults.FORMATCODE = 1;
    st_.GPR.NOC = defaults.NOC;
    st_.GPR.BPS = defaults.BPS;
    st_.GPR.SPS = defaults.SPS;
    st_.GPR.FORMATCODE = defaults.FORMATCODE;
    st_.GPR.OFFSET = 0;
  } else {
    // In Settings mode the name comes from the project file's base name and cannot be edited.
    name_->setText(QFileInfo(QString::fromStdString(st_.GPR.PRJFILE.str())).completeBaseName());
    name_->setReadOnly(true);
    setFolders(QString::fromStdString(st_.GPR.PRJDIR.str()), QString::fromStdString(st_.GPR.WAVEDIR.str()),
               QString::fromStdString(st_.GPR.EXPORTDIR.str()));
  }
  PR2FPRO();
  fillManualTable();
  showCalibration();
}

QPushButton* ProjectDialog::calibrationButton(const QString& hint) const { return findChild<QPushButton*>(hint); }

void ProjectDialog::showCalibration() {
  // Calibration is editable only in Settings with an open project, and the file controls also need
  // calibration enabled.
  const bool open = mode_ == Mode::Settings && st_.GPR.OPEN;
  calEnable_->setEnabled(open);
  calEnable_->setChecked(open && st_.calibrationEnabled);
  calFile1_->setText(QString::fromStdString("File 1: " + st_.GCF1));
  calFile2_->setText(QString::fromStdString("File 2: " + st_.GCF2));
  const bool files = open && st_.calibrationEnabled;
  for (const char* hint : {"Select File 1", "Remove File 1", "Select File 2", "Remove File 2"})
    calibrationButton(hint)->setEnabled(files);
  calFile1_->setEnabled(files);
  calFile2_->setEnabled(files);
}

void ProjectDialog::selectCalibrationFile(int which) {
  const std::string waves = st_.GPR.WAVEDIR.str();
  // A reference recording must come from an existing audio folder.
  if (waves.empty() || !DIREXISTS(waves)) {
    st_.ui().message("Audio directory does not exist.");
    return;
  }
  if (!FILEEXISTS(st_.GPR.SETDIR.str() + "csettings.inf")) INITCALSETTINGS(st_);
  auto path = st_.ui().chooseFile(SETOD(st_, "W", ""));
  if (!path) return;
  const std::string rel = relativeName(waves, *path);
  // An empty relative name is refused, as the message explains.
  if (rel.empty()) {
    st_.ui().message("Name not valid: " + *path + " (a reference recording lies in the project's audio folder)");
    return;
  }
  if (st_.calibrationEnabled && closeVisualization) closeVisualization();
  setCalibrationFile(st_, which, rel);
  showCalibration();
}

void ProjectDialog::setFolders(const QString& parent, const QString& audio, const QString& exportDir) {
  parent_->setText(parent);
  audio_->setText(audio);
  export_->setText(exportDir);
}

void ProjectDialog::PR2FPRO() {
  const auto& p = st_.GPR;
  noc_->setCurrentText(QString::number(p.NOC));
  // 24 bits gives index 1 and 32 bits gives 2, with format code 3 turning 32 bits into 3; anything
  // else, for example 16 bits, gives 0.
  int enc = p.BPS == 24 ? 1 : p.BPS == 32 ? 2 : 0;
  if (p.BPS == 32 && p.FORMATCODE == 3) enc = 3;
  encoding_->setCurrentIndex(enc);
  sps_->setCurrentText(QString::number(p.SPS));
  offset_->setText(QString::number(p.OFFSET));
}

void ProjectDialog::fillManualTable() {
  manual_->setRowCount(0);
  for (const auto& [key, name] : st_.manualAnnotationKeys) {
    const int row = manual_->rowCount();
    manual_->insertRow(row);
    auto* k = new QTableWidgetItem(QString::fromStdString(key));
    k->setFlags(k->flags() & ~Qt::ItemIsEditable);
    manual_->setItem(row, 0, k);
    manual_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(name)));
  }
}

void ProjectDialog::BApplyClick() {
  // The key column is read-only, so table rows line up with the vector entries; the loop stops at
  // whichever count is smaller.
  for (int row = 0; row < manual_->rowCount() && row < static_cast<int>(st_.manualAnnotationKeys.size()); ++row)
    st_.manualAnnotationKeys[static_cast<std::size_t>(row)].second = manual_->item(row, 1)->text().toStdString();
  if (mode_ == Mode::Create) {
    NewProject req;
    req.parentDir = parent_->text().toStdString();
    req.name = name_->text().toStdString();
    // A folder equal to the project folder is passed as an empty string.
    req.waveDir = audio_->text() == parent_->text() ? std::string() : audio_->text().toStdString();
    req.exportDir = export_->text() == parent_->text() ? std::string() : export_->text().toStdString();
    if (!CREATEPROJECT(st_, req)) return;  // CREATEPROJECT reported why; the dialog stays
    SAVEVLE(st_);
    accept();
    return;
  }
  // In Settings mode both folders must exist before anything is stored.
  if (!DIREXISTS(audio_->text().toStdString())) {
    EEE(st_.ui(), "pcbca");
    return;
  }
  if (!DIREXISTS(export_->text().toStdString())) {
    EEE(st_.ui(), "pcbce");
    return;
  }
  st_.GPR.WAVEDIR = withTrailingSeparator(audio_->text().toStdString());
  st_.GPR.EXPORTDIR = withTrailingSeparator(export_->text().toStdString());
  RawAudioSettings edit;
  edit.channels = noc_->currentText().toInt();
  edit.encoding = encoding_->currentText().toStdString();
  // An empty rate or offset leaves that setting out of the edit.
  if (!sps_->currentText().isEmpty()) edit.rate = sps_->currentText().toInt();
  if (!offset_->text().isEmpty()) edit.offset = offset_->text().toInt();
  // A rejected setting keeps the dialog open, although the folders are already stored.
  if (!setRawAudioSettings(st_, edit)) return;
  SAVEVLE(st_);
  accept();
}

}  // namespace stridula::app
