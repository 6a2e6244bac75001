/*
 * Edits one visualization channel record (TCH) through a form of combo boxes and number fields,
 * plus a grid of navigation buttons. bind() attaches a record, and CH2I copies it into the
 * controls while filling_ is set, so the programmatic changes do not write back. A user change to
 * a control calls applyControls, which runs I2CH to read every control into the record, then calls
 * the apply callback to redraw. Navigation buttons dispatch by their hint text to the navigation
 * commands, and then call apply unless the command was refused. updateEnabled greys out controls
 * that the Time-Energy mode or restricted mode do not use.
 */
#include "channel_properties.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "coords/coords.h"
#include "files/profiles.h"
#include "page_frame.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "view/analysis_parameters.h"

namespace stridula::app {
namespace {

const QStringList kModes{"Spectrogram", "Phase-Spectrogram", "Time-Energy", "Cepstogram"};
// Parallel to kModes: the mode box's index i stands for kModeCodes[i], and index 2 ("TEA") is the
// mode that updateEnabled tests for.
const char* kModeCodes[] = {"DFT", "DFTP", "TEA", "CEP"};
const QStringList kScales{"0.01", "0.02", "0.05", "0.1", "0.2", "0.5", "1", "2", "5", "10"};

QStringList powersOfTwo(int from, int to) {
  QStringList l;
  // Doubling from `from` up to `to`. For example, (2, 524288) gives 2, 4, …, 524288, which is 19
  // entries.
  for (int v = from; v <= to; v *= 2) l << QString::number(v);
  return l;
}

// The column may be narrow: a box is as wide as the column lets it be, at
// least a few characters, and never pushes the labels out of sight.
QComboBox* combo(const QStringList& items, bool editable = false) { return narrowCombo(items, editable); }

void setComboText(QComboBox* c, const QString& text) {
  // A value found in the list is selected. A value not in the list is typed into an editable box;
  // for example, a gain of 0.3 shows as "0.3". A non-editable box is left with no selection.
  const int i = c->findText(text);
  if (i >= 0) {
    c->setCurrentIndex(i);
  } else if (c->isEditable()) {
    c->setEditText(text);
  } else {
    c->setCurrentIndex(-1);
  }
}

QString real(double v) { return QString::fromStdString(formatReal(v)); }

// A time or frequency field shows its value with two decimals, as the
// read-outs do; the exact value stays with it, so that a field the user did
// not edit gives back what it was filled with.
void setNumber(QLineEdit* e, double v) {
  const QString shown = QString::fromStdString(FORMATR2(v));
  e->setText(shown);
  e->setProperty("shown", shown);
  e->setProperty("exact", v);
}

bool edited(const QLineEdit* e) { return e->text() != e->property("shown").toString(); }

double numberOf(const QLineEdit* e, double fallback) {
  // An untouched field returns the exact value it was filled with. For example, 1234.5678 ms is
  // shown as "1234.57" but read back as 1234.5678, so opening and applying does not round the
  // record. An edited field that does not parse returns the fallback.
  if (!edited(e)) return e->property("exact").toDouble();
  return parseReal(e->text().toStdString()).value_or(fallback);
}

}  // namespace

ChannelProperties::ChannelProperties(AppState& st, QWidget* parent) : QWidget(parent), st_(st) {
  setWindowTitle("Cue Properties");
  auto* form = new QFormLayout;
  form->addRow("Channel", channel_ = combo({"1"}));
  form->addRow("Graph-Type", mode_ = combo(kModes));
  form->addRow("Gain", gain_ = combo(kScales, true));
  form->addRow("Start (ms)", t1_ = new QLineEdit);
  form->addRow("Length (ms)", dt_ = new QLineEdit);
  form->addRow("Color Palette", palette_ = combo({}));
  form->addRow("Color Scaling", csc_ = combo(kScales, true));
  form->addRow("Energy", energy_ = combo({"Log10", "Log2", "Ln", "dB", "Linear"}));
  form->addRow("Min. Width", bww_ = combo(powersOfTwo(2, 524288)));
  QStringList inc;
  for (int v = 2; v <= 1024; v *= 2) inc << QString::number(v);
  form->addRow("Increment", iww_ = combo(inc, true));
  form->addRow("Max. Width", dftww_ = combo(powersOfTwo(2, 524288)));
  form->addRow("Bottom (Hz)", f1_ = new QLineEdit);
  form->addRow("Top (Hz)", f2_ = new QLineEdit);
  form->addRow("Window",
               window_ = combo({"None", "Bartlett", "Hann", "Hamming", "Blackman", "BlackmanStd", "BlackmanOpt"}));
  for (auto* e : {t1_, dt_, f1_, f2_}) {
    // Fields take numbers from 0 to 1e12 with three decimals, and are applied when Enter is
    // pressed.
    e->setValidator(new QDoubleValidator(0, 1e12, 3, e));
    connect(e, &QLineEdit::returnPressed, this, &ChannelProperties::applyControls);
  }
  for (auto* c : {channel_, mode_, gain_, palette_, csc_, energy_, bww_, iww_, dftww_, window_})
    connect(c, &QComboBox::activated, this, &ChannelProperties::applyControls);

  static const char* hints[][2] = {{"Step left", "◀"},
                                   {"Step right", "▶"},
                                   {"Step up", "▲"},
                                   {"Step down", "▼"},
                                   {"Screen left", "◀◀"},
                                   {"Screen right", "▶▶"},
                                   {"Screen up", "▲▲"},
                                   {"Screen down", "▼▼"},
                                   {"Zoom in x", "+x"},
                                   {"Zoom in y", "+y"},
                                   {"Zoom out x", "-x"},
                                   {"Zoom out y", "-y"},
                                   {"Zoom out to full x", "[x]"},
                                   {"Zoom out to full y", "[y]"},
                                   {"Zoom to selection", "S"},
                                   {"Refresh", "↻"}};
  auto* grid = new QGridLayout;
  int i = 0;
  for (const auto& h : hints) {
    auto* b = new QToolButton;
    b->setText(QString::fromUtf8(h[1]));
    b->setToolTip(h[0]);
    b->setFocusPolicy(Qt::NoFocus);
    const std::string hint = h[0];
    connect(b, &QToolButton::clicked, this, [this, hint] { navigate(hint); });
    buttons_[hint] = b;
    // Four buttons per row, so the 16 hints fill a 4×4 grid in table order.
    grid->addWidget(b, i / 4, i % 4);
    ++i;
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(grid);
  layout->addStretch();
  // The panel starts cleared and disabled until a record is bound.
  bind(nullptr);
}

QToolButton* ChannelProperties::button(const std::string& hint) const {
  auto it = buttons_.find(hint);
  return it == buttons_.end() ? nullptr : it->second;
}

void ChannelProperties::bind(TCH* ch) {
  ch_ = ch;
  setEnabled(ch != nullptr);
  if (ch) {
    CH2I(*ch);
  } else {
    filling_ = true;
    // Only the four text fields are cleared; the combo boxes keep their last contents.
    for (auto* e : {t1_, dt_, f1_, f2_}) e->clear();
    filling_ = false;
  }
}

void ChannelProperties::fillPalettes() {
  palette_->clear();
  if (!st_.GPR.OPEN) return;
  // The list stays empty when no project is open.
  for (const auto& name : GETPROFILES(st_, ".colp")) palette_->addItem(QString::fromStdString(name));
}

void ChannelProperties::CH2I(const TCH& ch) {
  filling_ = true;
  channel_->clear();
  // At least one channel is offered even when NOC is 0. CCH is 1-based, so channel 3 selects index
  // 2; values below 1 clamp to the first entry.
  for (int c = 1; c <= std::max(1, ch.WH.NOC); ++c) channel_->addItem(QString::number(c));
  channel_->setCurrentIndex(std::max(0, ch.CCH - 1));
  const std::string mode = ch.MODE.str();
  for (int m = 0; m < 4; ++m)
    if (mode == kModeCodes[m]) mode_->setCurrentIndex(m);
  setComboText(gain_, real(ch.GAIN));
  setNumber(t1_, T2MS(ch.T1, ch.WH.SPS));
  setNumber(dt_, T2MS(ch.DT, ch.WH.SPS));
  fillPalettes();
  palette_->setCurrentIndex(-1);
  // Each palette file is read and compared with the record's ECP; the first equal one is selected.
  // If none matches, the box keeps no selection, and I2CH then leaves ECP unchanged.
  for (int i = 0; i < palette_->count(); ++i) {
    TECP ecp;
    if (READECP(st_, palette_->itemText(i).toStdString() + ".colp", ecp) && ecp == ch.ECP) {
      palette_->setCurrentIndex(i);
      break;
    }
  }
  setComboText(csc_, real(ch.CSC));
  energy_->setCurrentIndex(ch.LILO);
  setComboText(bww_, QString::number(ch.BWW));
  setComboText(iww_, QString::number(ch.IWW));
  setComboText(dftww_, QString::number(ch.DFTWW));
  setNumber(f1_, ch.F1);
  setNumber(f2_, ch.F2);
  window_->setCurrentIndex(ch.WF);
  filling_ = false;
  // Runs after filling, because the mode just set decides which controls are enabled.
  updateEnabled();
}

void ChannelProperties::setRestricted(bool restricted) {
  restricted_ = restricted;
  updateEnabled();
}

void ChannelProperties::updateEnabled() {
  const bool tea = mode_->currentIndex() == 2;
  // Restricted mode is applied after the Time-Energy rule, so it wins for any control that both
  // rules touch.
  for (QWidget* w : std::initializer_list<QWidget*>{f1_, f2_, bww_, iww_, dftww_}) w->setEnabled(!tea);
  if (restricted_)
    for (QWidget* w :
         std::initializer_list<QWidget*>{mode_, gain_, palette_, csc_, energy_, bww_, iww_, dftww_, window_})
      w->setEnabled(false);
}

bool ChannelProperties::I2CH() {
  if (!ch_) return false;
  TCH& ch = *ch_;
  ch.CCH = channel_->currentIndex() + 1;
  // Start and length are written only when the user edited them, and they are converted back from
  // milliseconds using the sample rate. Text that does not parse keeps the current value.
  if (edited(t1_)) ch.T1 = MS2T(numberOf(t1_, T2MS(ch.T1, ch.WH.SPS)), ch.WH.SPS);
  if (edited(dt_)) ch.DT = MS2T(numberOf(dt_, T2MS(ch.DT, ch.WH.SPS)), ch.WH.SPS);
  ch.CSC = parseReal(csc_->currentText().toStdString()).value_or(ch.CSC);
  ch.F1 = numberOf(f1_, ch.F1);
  ch.F2 = numberOf(f2_, ch.F2);
  // A bottom frequency at or above the top is reported, then placed 1 Hz below the top. For
  // example, bottom 5000 and top 4000 become 3999 and 4000.
  if (ch.F1 >= ch.F2) {
    EEE(st_.ui(), "ws");
    ch.F1 = ch.F2 - 1;
  }
  // "TEA" ignores the width boxes and takes the whole band.
  auto width = [](const QComboBox* box, std::int32_t fallback) {
    return static_cast<std::int32_t>(parseInteger(box->currentText().toStdString()).value_or(fallback));
  };
  AnalysisChoice analysis;
  // With no mode selected, the index clamps to 0 ("DFT"). The Max. Width box falls back to
  // kInitialDftWidth, not to the record's current value.
  analysis.mode = kModeCodes[std::max(0, mode_->currentIndex())];
  analysis.gain = parseReal(gain_->currentText().toStdString()).value_or(ch.GAIN);
  analysis.lilo = std::max(0, energy_->currentIndex());
  analysis.wf = std::max(0, window_->currentIndex());
  analysis.bww = width(bww_, ch.BWW);
  analysis.iww = width(iww_, ch.IWW);
  analysis.dftww = width(dftww_, kInitialDftWidth);
  setAnalysis(ch, analysis);
  // DF is derived from the final band, before AUTOCORRECT adjusts the record to the geometry.
  ch.DF = ch.F2 - ch.F1;
  AUTOCORRECT(ch, st_.geometry);
  if (palette_->currentIndex() >= 0) READECP(st_, palette_->currentText().toStdString() + ".colp", ch.ECP);
  updateEnabled();
  return true;
}

void ChannelProperties::applyControls() {
  // Ignores the filling done by CH2I and any change while no record is bound.
  if (filling_ || !ch_) return;
  I2CH();
  if (apply) apply();
}

NavResult ChannelProperties::navigate(const std::string& hint) {
  // Unbound: nothing moves and apply is not called.
  if (!ch_) return NavResult::Unchanged;
  TCH& ch = *ch_;
  const Geometry& g = st_.geometry;
  NavResult r = NavResult::Changed;
  if (hint == "Step left")
    r = MSL(ch, g);
  else if (hint == "Step right")
    r = MSR(ch, g);
  else if (hint == "Step up")
    r = MSU(ch, g);
  else if (hint == "Step down")
    r = MSD(ch, g);
  else if (hint == "Screen left")
    r = MWL(ch, g);
  else if (hint == "Screen right")
    r = MWR(ch, g);
  else if (hint == "Screen up")
    r = MDU(ch, g);
  else if (hint == "Screen down")
    r = MDD(ch, g);
  else if (hint == "Zoom in x")
    r = ZIX(ch, g);
  else if (hint == "Zoom in y")
    r = ZIY(ch, g);
  else if (hint == "Zoom out x")
    r = ZOX(ch, g);
  else if (hint == "Zoom out y")
    r = ZOY(ch, g);
  else if (hint == "Zoom out to full x")
    r = ZTFX(ch, g);
  else if (hint == "Zoom out to full y")
    r = ZTFY(ch, g);
  else if (hint == "Zoom to selection")
    r = ZTS(ch, g, selection ? selection() : ViewSelection{});
  if (r == NavResult::Refused) {
    QApplication::beep();
    return r;
  }
  // Changed and Unchanged results both redraw; only Refused skips the redraw.
  if (apply) apply();
  return r;
}

}  // namespace stridula::app
