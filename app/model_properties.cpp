/*
 * A form that shows one TMH in combo boxes and validated text fields, and turns the edited
 * controls back into a TMH. MH2I fills the controls from a TMH, or clears and disables them for
 * null, and keeps a copy in mh_. I2MH starts from that copy and overwrites each field from its
 * control. A Return in a field, or a user's choice in a combo, calls applyControls, which passes
 * the result to the apply callback. The Levels box stands apart: choosing its second entry calls
 * levelsFromCall instead.
 */
#include "model_properties.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "page_frame.h"
#include "util/numformat.h"

namespace stridula::app {
namespace {

// The column may be narrow: a box is as wide as the column lets it be, at
// least a few characters, and never pushes the labels out of sight.
QComboBox* combo(const QStringList& items, bool editable = false) { return narrowCombo(items, editable); }

// Accepts integers from lowest up to 1 << 30 (1073741824).
QLineEdit* integerField(int lowest) {
  auto* e = new QLineEdit;
  e->setValidator(new QIntValidator(lowest, 1 << 30, e));
  return e;
}

// Accepts reals from lowest to 1e9 with at most six decimals. The C locale makes the decimal
// separator a dot whatever the desktop's locale, and standard notation rejects exponent forms such
// as 1e5.
QLineEdit* realField(double lowest) {
  auto* e = new QLineEdit;
  auto* v = new QDoubleValidator(lowest, 1e9, 6, e);
  v->setLocale(QLocale::c());
  v->setNotation(QDoubleValidator::StandardNotation);
  e->setValidator(v);
  return e;
}

// A caption in the colour that groups it with the positive points (green),
// the negative points (maroon) or the similarity (navy).
QLabel* caption(const QString& text, const char* colour = nullptr) {
  auto* l = new QLabel(text);
  if (colour) l->setStyleSheet(QString("color: %1;").arg(colour));
  return l;
}

QString real(double v) { return QString::fromStdString(formatReal(v)); }

}  // namespace

ModelProperties::ModelProperties(QWidget* parent) : QWidget(parent) {
  auto* form = new QFormLayout;
  form->addRow(caption("Levels"), levels_ = combo({"Absolute", "From the call"}));
  form->addRow(caption("Local Maxima"), maxima_ = combo({"All points", "x-maxima", "y-maxima", "xy-maxima"}));
  form->addRow(caption("x-Density"), xinc_ = integerField(1));
  form->addRow(caption("y-Density"), yinc_ = integerField(1));
  form->addRow(caption("Minimum", "green"), thp_ = realField(-1e9));
  form->addRow(caption("Sensitivity c", "green"), prccp_ = realField(0));
  form->addRow(caption("Max. x-Distance"), xradius_ = integerField(0));
  form->addRow(caption("Max. y-Distance"), yradius_ = integerField(0));
  form->addRow(caption("Maximum", "maroon"), thn_ = realField(-1e9));
  form->addRow(caption("Sensitivity c", "maroon"), prccn_ = realField(0));
  form->addRow(caption("Measure"), corr_ = combo({"Euclidean", "Euclidean Pruned"}));
  form->addRow(caption("Smooth"), smooth_ = integerField(0));
  form->addRow(caption("Signatures"), bgnd_ = combo({"Positive", "Postive & Negative"}));
  form->addRow(caption("Threshold"), prcth_ = realField(0));
  form->addRow(caption("Sensitivity c", "navy"), csim_ = realField(0));
  form->addRow(caption("Vertical Shift"), dy_ = realField(-1e9));
  // Three rows share the caption "Sensitivity c", so these names are what field() uses to tell
  // them apart.
  prccp_->setObjectName("Sensitivity c (green)");
  prccn_->setObjectName("Sensitivity c (maroon)");
  csim_->setObjectName("Sensitivity c (navy)");
  for (auto* e : {xinc_, yinc_, thp_, prccp_, xradius_, yradius_, thn_, prccn_, smooth_, prcth_, csim_, dy_})
    connect(e, &QLineEdit::returnPressed, this, &ModelProperties::applyControls);
  // activated fires only on a user's choice, so the setCurrentIndex calls in MH2I do not apply
  // anything.
  for (auto* c : {maxima_, corr_, bgnd_}) connect(c, &QComboBox::activated, this, &ModelProperties::applyControls);
  levels_->setCurrentIndex(0);
  // Levels is not part of TMH: MH2I never changes it, and choosing it does not call applyControls.
  connect(levels_, &QComboBox::activated, this, [this](int index) {
    if (index == 1 && isEnabled() && levelsFromCall) levelsFromCall();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addStretch();
  // The form starts empty and disabled until a TMH is shown.
  MH2I(nullptr);
}

// Finds a row's text field by its label text. Combo rows and unknown captions give null. The three
// sensitivity fields are found by object name instead, such as "Sensitivity c (green)".
QLineEdit* ModelProperties::field(const QString& caption) const {
  if (caption.startsWith("Sensitivity c")) return findChild<QLineEdit*>(caption);
  auto* form = findChild<QFormLayout*>();
  for (int r = 0; r < form->rowCount(); ++r) {
    auto* label = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::LabelRole)->widget());
    if (label && label->text() == caption)
      return qobject_cast<QLineEdit*>(form->itemAt(r, QFormLayout::FieldRole)->widget());
  }
  return nullptr;
}

void ModelProperties::MH2I(const TMH* mh) {
  filling_ = true;
  setEnabled(mh != nullptr);
  const QList<QLineEdit*> fields{xinc_, yinc_,  thp_,    prccp_, xradius_, yradius_,
                                 thn_,  prccn_, smooth_, prcth_, csim_,    dy_};
  if (!mh) {
    // The copy is reset so a later I2MH starts from a default TMH rather than the last one shown.
    mh_ = TMH{};
    for (auto* e : fields) e->clear();
    // Index -1 shows no selection; I2MH reads it back as 0.
    for (auto* c : {maxima_, corr_, bgnd_}) c->setCurrentIndex(-1);
    filling_ = false;
    return;
  }
  // The full copy carries the fields that have no control, such as the M and S bounds, through
  // I2MH unchanged.
  mh_ = *mh;
  maxima_->setCurrentIndex(mh->MAXIMA);
  xinc_->setText(QString::number(mh->XINC));
  yinc_->setText(QString::number(mh->YINC));
  thp_->setText(real(mh->THP));
  prccp_->setText(real(mh->PRCCP));
  xradius_->setText(QString::number(mh->XRADIUS));
  yradius_->setText(QString::number(mh->YRADIUS));
  thn_->setText(real(mh->THN));
  prccn_->setText(real(mh->PRCCN));
  corr_->setCurrentIndex(mh->CORR);
  smooth_->setText(QString::number(mh->SMOOTH));
  bgnd_->setCurrentIndex(mh->BGND);
  prcth_->setText(real(mh->PRCTH));
  csim_->setText(real(mh->CSIM));
  dy_->setText(real(mh->DY));
  filling_ = false;
}

TerminalLevels ModelProperties::levels() const {
  return levels_->currentIndex() == 1 ? TerminalLevels::FromTheCall : TerminalLevels::Absolute;
}

void ModelProperties::setLevels(TerminalLevels levels) {
  levels_->setCurrentIndex(levels == TerminalLevels::FromTheCall ? 1 : 0);
}

TMH ModelProperties::I2MH() const {
  TMH mh = mh_;
  // Each size counts the cells strictly between its two bounds: MR 10 and ML 2 give MW 7.
  mh.MW = mh.MR - mh.ML - 1;
  mh.MH = mh.MT - mh.MB - 1;
  mh.SW = mh.SR - mh.SL - 1;
  mh.SH = mh.ST - mh.SB - 1;
  // Text that does not parse, such as an empty field, keeps the copy's previous value.
  auto integer = [](const QLineEdit* e, std::int32_t fallback) {
    return static_cast<std::int32_t>(parseInteger(e->text().toStdString()).value_or(fallback));
  };
  auto realOf = [](const QLineEdit* e, double fallback) {
    return parseReal(e->text().toStdString()).value_or(fallback);
  };
  mh.MAXIMA = std::max(0, maxima_->currentIndex());
  mh.XINC = integer(xinc_, mh.XINC);
  mh.YINC = integer(yinc_, mh.YINC);
  mh.THP = realOf(thp_, mh.THP);
  mh.PRCCP = realOf(prccp_, mh.PRCCP);
  mh.XRADIUS = integer(xradius_, mh.XRADIUS);
  mh.YRADIUS = integer(yradius_, mh.YRADIUS);
  mh.THN = realOf(thn_, mh.THN);
  mh.PRCCN = realOf(prccn_, mh.PRCCN);
  mh.CORR = std::max(0, corr_->currentIndex());
  mh.SMOOTH = integer(smooth_, mh.SMOOTH);
  mh.BGND = std::max(0, bgnd_->currentIndex());
  mh.PRCTH = realOf(prcth_, mh.PRCTH);
  mh.CSIM = realOf(csim_, mh.CSIM);
  mh.DY = realOf(dy_, mh.DY);
  return mh;
}

void ModelProperties::applyControls() {
  // Nothing is applied while MH2I fills the controls or while no TMH is shown.
  if (filling_ || !isEnabled()) return;
  // Storing the result makes later reads start from the applied values.
  mh_ = I2MH();
  if (apply) apply(mh_);
}

}  // namespace stridula::app
