/*
 * Builds the Options dialog from the placement table. Each entry's page and group become a tab and
 * a group box the first time they appear, and the option's kind in the options table picks the
 * control. Each control writes to the application state's options as soon as the user changes it.
 * fill pushes the stored values into the controls with their signals blocked, so filling writes
 * nothing back, and updateEnabled then greys the manual range fields whose radio button is off.
 * readFrom and writeTo go through the options file's section reader and writer.
 */
#include "options_window.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "render/drawing.h"
#include "state/options_file.h"

namespace stridula::app {
namespace {

// One row of the layout: the tab caption, the group box title (an empty title gives an untitled
// box), the option's key in the options table, and the control's caption.
struct Placement {
  const char* page;
  const char* group;
  const char* name;
  const char* caption;
};

// Where each option sits, in display order.
const Placement kPlacements[] = {
    {"General", "All Editors", "CBMPR", "Mouse-Reticule"},
    {"General", "All Editors", "CBXScale", "Time axis"},
    {"General", "Grid", "CBGrid", "Show Grids"},
    {"General", "Grid", "PGridColor", "Grid Color"},
    {"General", "Annotation-Reticule Colors", "CBRets", "Show Reticules"},
    {"General", "Annotation-Reticule Colors", "PFLAColor", "Terminals"},
    {"General", "Annotation-Reticule Colors", "PSLAColor", "Predicates"},
    {"General", "Measurements", "CBMark", "Show Markers"},
    {"General", "Measurements", "PMark", "Markers"},
    {"Analytics", " -x dB Bandwidth", "EXDB", "- ... dB"},
    {"Analytics", "Time Range", "RBTRFull", "Full"},
    {"Analytics", "Time Range", "RBTRMan", "Manual"},
    {"Analytics", "Time Range", "ET1", "Start (ms)"},
    {"Analytics", "Time Range", "ET2", "Stop (ms)"},
    {"Analytics", "Frequency Range", "RBFRFull", "Full"},
    {"Analytics", "Frequency Range", "RBFRMan", "Manual"},
    {"Analytics", "Frequency Range", "EFBOT", "Bottom (Hz)"},
    {"Analytics", "Frequency Range", "EFTOP", "Top (Hz)"},
    {"Editors", "Highlight Mode", "CBPPA", "Shape (Green  in Highlight Mode)"},
    {"Editors", "Highlight Mode", "CBNPA", "Contour (Red in Highlight Mode)"},
    {"Editors", "Highlight Mode", "CBYPA", "Neutral Elements (Gray in Highlight Mode)"},
    {"Editors", "Predicate-Editor", "ENomCol", "Compression Range Multiplier"},
    {"Editors", "Predicate-Editor", "CBAAVO", "Apply Current Visualization-Properties to Predicates"},
    {"Editors", "Scanning", "EHitGap", "Minimum gap between hits (ms; -1: the terminal's length, 0: none)"},
    {"Editors", "Export Bitmaps Resolution", "CBResolution", "Resolution"},
    {"Editors", "Export Bitmaps Resolution", "EPictureMark", "Picture mark"},
    {"Monitoring", "Wave Input Format", "CBMNOC", "Number of channels"},
    {"Monitoring", "Wave Input Format", "CBMSPS", "Sampling rate"},
    {"Monitoring", "Parameters", "CBMCL", "Chunk length (ms)"},
    {"Monitoring", "Parameters", "CBActLvl", "Activation level (dB)"},
    {"Monitoring", "Parameters", "CBMaxLvl", "Maximum level (dB)"},
    {"Monitoring", "Bandpass", "RBMDBP", "Disable"},
    {"Monitoring", "Bandpass", "RBMEBP", "Enable"},
    {"Monitoring", "Bandpass", "EMBPB", "Bottom (Hz)"},
    {"Monitoring", "Bandpass", "EMBPT", "Top (Hz)"},
    {"Monitoring", "", "CBSilentMode", "Show Visual Feedback"},
    {"Monitoring", "", "EMonKeepGB", "Keep at most N GB of recordings (0: no limit)"},
};

// Searches the options table in order. A key that is absent gives nullptr, and the constructor
// then skips that row after its group box has already been made.
const OptionDef* definition(const std::string& name) {
  for (const auto& d : optionTable())
    if (d.name == name) return &d;
  return nullptr;
}

// Radio options are recognised by the "RB" prefix of their key, because rfind from position 0 can
// only match at the start. For example, "RBTRFull" is a radio and "CBRets" is not.
bool isRadio(const std::string& name) { return name.rfind("RB", 0) == 0; }

// Uses the colour as the button's background and the colour captionColourOn picks for its caption.
// It keeps the colour as upper-case #RRGGBB in the "colour" property, which the colour dialog
// starts from.
void paintPanel(QPushButton* b, const QString& colour) {
  const QColor c(colour);
  b->setStyleSheet(QString("background:%1;color:%2").arg(c.name(), render::captionColourOn(c).name()));
  b->setProperty("colour", c.name().toUpper());
}

}  // namespace

OptionsWindow::OptionsWindow(AppState& st, QWidget* parent) : QDialog(parent), st_(st) {
  setWindowTitle("Options");
  auto* tabs = new QTabWidget;
  std::map<std::string, QFormLayout*> groups;
  std::map<std::string, QVBoxLayout*> pages;
  for (const auto& p : kPlacements) {
    // Pages are created on first sight, so the tab order follows each page's first mention in the
    // table.
    if (!pages.count(p.page)) {
      auto* w = new QWidget;
      pages[p.page] = new QVBoxLayout(w);
      tabs->addTab(w, p.page);
    }
    // Groups are keyed by page and title together, so the same title on two pages gives two
    // separate boxes.
    const std::string groupKey = std::string(p.page) + "/" + p.group;
    if (!groups.count(groupKey)) {
      auto* box = new QGroupBox(p.group);
      groups[groupKey] = new QFormLayout(box);
      pages[p.page]->addWidget(box);
    }
    const OptionDef* d = definition(p.name);
    if (!d) continue;
    const std::string name = p.name;
    QWidget* w = nullptr;
    switch (d->kind) {
      case OptionKind::Bool:
        if (isRadio(name)) {
          auto* r = new QRadioButton(p.caption);
          // Exclusivity is handled by hand through radioPartner, which pairs radios by option name
          // rather than by parent widget.
          r->setAutoExclusive(false);
          connect(r, &QRadioButton::toggled, this, [this, name](bool on) {
            // Only the radio that turns on acts. The partner is unchecked with its signals
            // blocked, so that switch-off runs no handler.
            if (!on) return;
            // the partner radio button of the pair goes off
            setOptionText(st_.options(), name, "TRUE");
            const auto other = radioPartner(name);
            if (auto* o = other ? qobject_cast<QRadioButton*>(control(*other)) : nullptr) {
              const QSignalBlocker block(o);
              o->setChecked(false);
            }
            // Runs after every radio change, so the manual fields follow the chosen mode.
            updateEnabled();
          });
          w = r;
        } else {
          auto* c = new QCheckBox(p.caption);
          connect(c, &QCheckBox::toggled, this,
                  [this, name](bool on) { st_.options().set(name, on ? "TRUE" : "FALSE"); });
          w = c;
        }
        groups[groupKey]->addRow(w);
        break;
      case OptionKind::Choice:
      case OptionKind::PickText: {
        auto* c = new QComboBox;
        for (const auto& pick : d->picks) c->addItem(QString::fromStdString(pick));
        // Choice options store the index of the picked item as a decimal string (the third item
        // gives "2"). PickText options store the item's text itself.
        const bool byIndex = d->kind == OptionKind::Choice;
        // activated fires only on a user's choice, not on the setCurrentIndex calls in fill.
        connect(c, &QComboBox::activated, this, [this, name, c, byIndex](int i) {
          st_.options().set(name, byIndex ? std::to_string(i) : c->currentText().toStdString());
        });
        w = c;
        groups[groupKey]->addRow(p.caption, w);
        break;
      }
      case OptionKind::Colour: {
        auto* b = new QPushButton(p.caption);
        connect(b, &QPushButton::clicked, this, [this, name, b] {
          // The dialog opens on the panel's current colour. Cancelling returns an invalid colour,
          // and nothing changes.
          const QColor c = QColorDialog::getColor(QColor(b->property("colour").toString()), this);
          if (!c.isValid()) return;
          paintPanel(b, c.name());
          st_.options().set(name, c.name().toUpper().toStdString());
        });
        w = b;
        groups[groupKey]->addRow(w);
        break;
      }
      case OptionKind::Text: {
        auto* e = new QLineEdit;
        // numbers take digits only; the picture mark any text
        const bool number = name != "EPictureMark";
        // The 0 to 2000000000 range admits only non-negative integers. The validator still lets an
        // empty text through as an intermediate state, which the handler checks for.
        if (number) e->setValidator(new QIntValidator(0, 2000000000, e));
        connect(e, &QLineEdit::textEdited, this, [this, name, number](const QString& t) {
          if (t.isEmpty() && number) return;  // a mark may be cleared, a number not
          st_.options().set(name, t.toStdString());
          // Only text fields call optionsChanged, once per accepted edit; the other controls just
          // store their value.
          st_.optionsChanged();
        });
        w = e;
        groups[groupKey]->addRow(p.caption, w);
        break;
      }
    }
    // The option key becomes the object name, so the control can be found by name as well as
    // through control().
    w->setObjectName(QString::fromStdString(name));
    controls_[name] = w;
  }
  // A stretch under each page's groups keeps the boxes at the top of the tab.
  for (auto& [_, layout] : pages) layout->addStretch();
  auto* ok = new QPushButton("Ok");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addWidget(ok, 0, Qt::AlignRight);
  // Called last, once every control exists, so that all controls start from the stored options.
  fill();
}

// Gives nullptr for a key with no control, such as a row skipped because the options table lacks
// it.
QWidget* OptionsWindow::control(const std::string& name) const {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

void OptionsWindow::fill() {
  for (const auto& [name, w] : controls_) {
    // Blocking signals keeps filling from writing back to the options or running the radio
    // handlers.
    const QSignalBlocker block(w);
    const std::string v = st_.options().text(name);
    if (auto* r = qobject_cast<QRadioButton*>(w)) {
      r->setChecked(st_.options().boolValue(name));
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
      c->setChecked(st_.options().boolValue(name));
    } else if (auto* box = qobject_cast<QComboBox*>(w)) {
      // Choice boxes are set by the stored index and PickText boxes by matching text. A text that
      // matches no item leaves a non-editable box unchanged.
      if (definition(name)->kind == OptionKind::Choice) {
        box->setCurrentIndex(st_.options().choiceIndex(name));
      } else {
        box->setCurrentText(QString::fromStdString(v));
      }
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
      paintPanel(b, QString::fromStdString(v));
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->setText(QString::fromStdString(v));
    }
  }
  // Runs after all values are in, because it reads the radio options.
  updateEnabled();
}

void OptionsWindow::updateEnabled() {
  // Each manual-range radio enables its fields when its option is on and disables them when it is
  // off. Fields without a control are skipped.
  auto enable = [this](const char* radio, std::initializer_list<const char*> fields) {
    const bool on = st_.options().boolValue(radio);
    for (const char* f : fields)
      if (auto* w = control(f)) w->setEnabled(on);
  };
  enable("RBTRMan", {"ET1", "ET2"});
  enable("RBFRMan", {"EFBOT", "EFTOP"});
  enable("RBMEBP", {"EMBPB", "EMBPT"});
}

void OptionsWindow::showOptions() {
  fill();
  show();
  // Brings the window to the front when it is already open.
  raise();
}

void OptionsWindow::writeTo(IniText& ini) const { writeOptionSections(st_.options(), ini); }

void OptionsWindow::readFrom(const IniText& ini) {
  // a key the settings file holds but no option takes (from another version) is passed over
  readOptionSections(ini, st_.options());
  // Listeners are told about the newly read options before the controls are refilled from them.
  st_.optionsChanged();
  fill();
}

}  // namespace stridula::app
