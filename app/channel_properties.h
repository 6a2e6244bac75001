#pragma once
// The channel inspector TFCINS ("Cue Properties") of kind 0: the controls of
// the visualization's channel parameters TCH and its navigation buttons.
// CH2I fills the controls from a record, I2CH writes them back (with the
// correction step). The inspector edits the record it is bound to; changes
// are applied through the `apply` callback, which redraws the object.
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "state/app_state.h"
#include "view/navigation.h"

class QComboBox;
class QLineEdit;
class QToolButton;

namespace stridula::app {

class ChannelProperties : public QWidget {
  Q_OBJECT
 public:
  ChannelProperties(AppState& st, QWidget* parent = nullptr);

  // Binds to a record (nullptr: cleared and disabled).
  void bind(TCH* ch);
  // The predicate mode: only the window (channel, start, length, bottom,
  // top) and the navigation can be changed; the controls that shape a
  // matrix are disabled, a predicate has none.
  void setRestricted(bool restricted);
  TCH* bound() const { return ch_; }
  void CH2I(const TCH& ch);
  // Reads the controls into the bound record; false when nothing is bound.
  bool I2CH();

  // Navigation by the button's hint text ("Step left", "Zoom to selection",
  // "Refresh" ...). Returns the command's result; Refused beeps.
  NavResult navigate(const std::string& hint);

  // Redraws the object after a change (kind 0: SHOWCUE).
  std::function<void()> apply;
  // The selection of the view, for "Zoom to selection".
  std::function<ViewSelection()> selection;

  QComboBox* modeBox() const { return mode_; }
  QComboBox* paletteBox() const { return palette_; }
  QComboBox* channelBox() const { return channel_; }
  QComboBox* minWidthBox() const { return bww_; }
  QComboBox* maxWidthBox() const { return dftww_; }
  QLineEdit* startEdit() const { return t1_; }
  QLineEdit* lengthEdit() const { return dt_; }
  QLineEdit* bottomEdit() const { return f1_; }
  QLineEdit* topEdit() const { return f2_; }
  QToolButton* button(const std::string& hint) const;

 private:
  void applyControls();
  void fillPalettes();
  void updateEnabled();

  AppState& st_;
  TCH* ch_ = nullptr;
  bool filling_ = false;
  bool restricted_ = false;
  QComboBox *channel_, *mode_, *gain_, *palette_, *csc_, *energy_, *bww_, *iww_, *dftww_, *window_;
  QLineEdit *t1_, *dt_, *f1_, *f2_;
  std::map<std::string, QToolButton*> buttons_;
};

}  // namespace stridula::app
