// stridula-app: the desktop application.
//
// First argument: a project file (".srp") to open, "Silent" to stay hidden, or
// "Server" to run without drawing visualizations.
#include <clocale>

#include <QApplication>
#include <QDir>
#include <QScreen>

#include "gui_ui.h"
#include "main_window.h"
#include "state/app_state.h"
#include "welcome_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The toolkit has set the user's locale; numbers in file names and tables
  // are always written with a decimal point.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("Stridula");
  QApplication::setOrganizationName("Stridula");
  using namespace stridula;
  app::GuiUI ui;
  AppState st(ui);
  st.setAppPath(QCoreApplication::applicationDirPath().toStdString());
  if (auto* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->availableGeometry();
    st.setScreen(r.width(), r.height(), static_cast<int>(screen->logicalDotsPerInchX()),
                 static_cast<int>(screen->logicalDotsPerInchY()));
  }
  const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  app::MainWindow window(st, ui, first == "Server");
  if (first == "Silent") return QApplication::exec();  // hidden: nothing is shown or opened
  if (auto* screen = QGuiApplication::primaryScreen()) {
    // the picture follows the window, which starts at most of the screen's free area
    window.resize(screen->availableGeometry().size() * 0.9);
  }
  window.show();
  if (first.endsWith(".srp", Qt::CaseInsensitive)) {
    window.openProject(QDir::fromNativeSeparators(first).toStdString());
  } else {
    window.welcomeWindow()->show();
  }
  return QApplication::exec();
}
