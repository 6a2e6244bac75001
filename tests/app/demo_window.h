#pragma once
// The main window on a fresh demo project in a private folder, its dialogs
// scripted and its settings file private: what the window tests start from.
#include <QCoreApplication>
#include <QSize>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>

#include "demo/demo_project.h"
#include "gui_ui.h"
#include "main_window.h"
#include "project/project.h"
#include "visualization_page.h"

namespace stridula::testing {

template <typename UIType = app::GuiUI>
struct DemoWindow {
  QTemporaryDir dir;
  UIType ui;
  std::unique_ptr<AppState> st;
  std::unique_ptr<app::MainWindow> w;
  std::string srp;

  // Makes the demo project (closed again) and shows the window, at size when
  // given (the picture then takes the window's area); false when the project
  // could not be made.
  bool start(std::optional<QSize> size = std::nullopt) {
    if (!dir.isValid()) return false;
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toLocal8Bit());
    ui.scripted = true;
    st = std::make_unique<AppState>(ui);
    st->setAppPath(STRIDULA_BIN_DIR);
    const auto made = createDemoProject(*st, dir.path().toStdString(), "");
    if (!made) return false;
    srp = *made;
    CLOSEPROJECT(*st);
    w = std::make_unique<app::MainWindow>(*st, ui);
    if (size) w->resize(*size);
    w->show();
    if (size) {
      QCoreApplication::processEvents();
      w->visualizationPage()->fitPictureToArea();
    }
    return true;
  }

  ~DemoWindow() {
    w.reset();
    st.reset();
  }
};

}  // namespace stridula::testing
