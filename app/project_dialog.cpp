#include "project_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "files/profiles.h"
#include "project/project.h"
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
  auto folderRow = [&](const char* title, QLabel*& label) {
    auto* row = new QHBoxLayout;
    label = new QLabel;
    label->setMinimumWidth(300);
    auto* b = new QPushButton("...");
    row->addWidget(label, 1);
    row->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, title, &label] {
      const QString d = QFileDialog::getExistingDirectory(this, title, label->text());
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
  sps_->setValidator(new QIntValidator(1, 100000000, sps_));
  d->addRow("Encoding", encoding_ = new QComboBox);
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
    INITVLE(st_);
    fillManualTable();
  });
  tabs->addTab(manualPage, "Manual Annotation");

  auto* cal = new QWidget;
  auto* c = new QVBoxLayout(cal);
  auto* enable = new QCheckBox("Enable");
  enable->setChecked(st_.calibrationEnabled);
  enable->setEnabled(false);  // calibration from reference recordings waits for its subsystem
  c->addWidget(enable);
  c->addWidget(new QLabel(QString::fromStdString("File 1: " + st_.GCF1)));
  c->addWidget(new QLabel(QString::fromStdString("File 2: " + st_.GCF2)));
  c->addStretch();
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
    name_->setText(QFileInfo(QString::fromStdString(st_.GPR.PRJFILE.str())).completeBaseName());
    name_->setReadOnly(true);
    setFolders(QString::fromStdString(st_.GPR.PRJDIR.str()), QString::fromStdString(st_.GPR.WAVEDIR.str()),
               QString::fromStdString(st_.GPR.EXPORTDIR.str()));
  }
  PR2FPRO();
  fillManualTable();
}

void ProjectDialog::setFolders(const QString& parent, const QString& audio, const QString& exportDir) {
  parent_->setText(parent);
  audio_->setText(audio);
  export_->setText(exportDir);
}

void ProjectDialog::PR2FPRO() {
  const auto& p = st_.GPR;
  noc_->setCurrentText(QString::number(p.NOC));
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
  for (int row = 0; row < manual_->rowCount() && row < static_cast<int>(st_.manualAnnotationKeys.size()); ++row)
    st_.manualAnnotationKeys[static_cast<std::size_t>(row)].second = manual_->item(row, 1)->text().toStdString();
  if (mode_ == Mode::Create) {
    NewProject req;
    req.parentDir = parent_->text().toStdString();
    req.name = name_->text().toStdString();
    req.waveDir = audio_->text() == parent_->text() ? std::string() : audio_->text().toStdString();
    req.exportDir = export_->text() == parent_->text() ? std::string() : export_->text().toStdString();
    if (!CREATEPROJECT(st_, req)) return;  // CREATEPROJECT reported why; the dialog stays
    SAVEVLE(st_);
    accept();
    return;
  }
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
  if (!sps_->currentText().isEmpty()) edit.rate = sps_->currentText().toInt();
  if (!offset_->text().isEmpty()) edit.offset = offset_->text().toInt();
  if (!setRawAudioSettings(st_, edit)) return;
  SAVEVLE(st_);
  accept();
}

}  // namespace stridula::app
