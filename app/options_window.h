#pragma once
// The Options window TFSTM ("Options"): one control per option of the options
// table, on the pages "General", "Analytics", "Editors" and "Monitoring".
// The controls edit the application state's options at once; "Ok" closes the
// window and emits accepted (the main window writes the INI file and redraws).
#include <QDialog>
#include <map>
#include <string>

#include "state/app_state.h"
#include "util/ini_text.h"

namespace stridula::app {

class OptionsWindow : public QDialog {
  Q_OBJECT
 public:
  OptionsWindow(AppState& st, QWidget* parent = nullptr);
  // Shows the window with the controls filled from the options.
  void showOptions();
  // The option sections of the settings file ("Chckbx", "RdBtn", "Cmbbx",
  // "Pnl", "Edt": state/options_file.h), read into the options and the controls.
  void readFrom(const IniText& ini);
  void writeTo(IniText& ini) const;
  QWidget* control(const std::string& name) const;

 private:
  void fill();
  void updateEnabled();
  AppState& st_;
  std::map<std::string, QWidget*> controls_;
};

}  // namespace stridula::app
