// Drives the real main window on the demo project (offscreen platform): open a
// recording, step, zoom, zoom to a selection, switch to "TEA" and another
// palette, and run batch commands through their wizards with progress and Stop.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "audio/wave_header.h"
#include "coords/coords.h"
#include "demo/demo_project.h"
#include "file_tree.h"
#include "files/object_files.h"
#include "files/profiles.h"
#include "gui_ui.h"
#include "main_window.h"
#include "options_window.h"
#include "palette/palette.h"
#include "progress_window.h"
#include "project/project.h"
#include "render/view_layers.h"
#include "state/options_file.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/text_file.h"
#include "visualization_page.h"
#include "welcome_window.h"
#include "wizard.h"

using namespace stridula;

namespace {

// Shows the progress figures while the command waits, so a test can press
// Stop at a known point of the run.
class BlockingProgressUI : public app::GuiUI {
 public:
  // Runs on the command's worker thread. The base display is passed to the GUI thread, and the
  // lambda captures f by reference, which is only sound because the call waits until the GUI has
  // shown the figures, as the class comment states.
  void showProgress(const ProgressFigures& f) override {
    app::runOnGuiThread([&] { GuiUI::showProgress(f); });
  }
};

// Counts entries below folder, at any depth, whose extension equals ext. The extension must
// include its dot (".wav"), since path::extension returns it that way.
int countFiles(const std::string& folder, const std::string& ext) {
  int n = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.path().extension() == ext) ++n;
  return n;
}

}  // namespace

// QtTest runs the private slots in the order they are declared, and all of them share one window,
// one AppState and one demo project. Each test therefore starts from what the one before left
// behind: no project for the first key and menu tests, the recording opened by
// openProjectAndRecording for the zoom tests, and the visualizations written by the Stop test for
// the tests after it.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Members are destroyed in reverse order of declaration: the window first, then the state, then
  // the UI both were built with, and the temporary folder last.
  QTemporaryDir dir_;
  std::string srp_;
  BlockingProgressUI ui_;
  std::unique_ptr<AppState> st_;
  std::unique_ptr<app::MainWindow> w_;

  app::VisualizationPage* page() { return w_->visualizationPage(); }
  // Valid only while a visualization is open. GCUE is null after CLOSECUE or a batch command that
  // closes the view.
  TCH& ch() { return st_->GCUE->CH; }
  const Geometry& g() { return st_->geometry; }
  // The page computes matrices on the display's worker thread: the picture
  // of the last request, shown.
  void waitForPicture() { page()->display().waitForPicture(); }

  // The colour the engine gives the matrix cell shown at picture pixel
  // (GX0 + x, y): nearest neighbour from rows LFB..HFB-1, highest on top.
  QRgb expectedPixel(int x, int y) {
    const TCH& c = ch();
    const auto& a = st_->GTFA;
    const int n = c.HFB - c.LFB;
    // Scales the picture column to a matrix column in 64-bit arithmetic. When the matrix has GX
    // columns, as it does after a fit, col equals x.
    const int col = static_cast<int>(static_cast<std::int64_t>(x) * static_cast<int>(a.size()) / g().GX);
    // Rows are flipped. With n = 256 and GY = 512, y = 0 gives row HFB - 1, the top, and y = 511
    // gives HFB - 1 - 255 = LFB.
    const int row = c.HFB - 1 - static_cast<int>(static_cast<std::int64_t>(y) * n / g().GY);
    Rgb rgb = cellColour(SETPALETTE(c.ECP), ECPMULTIPLIER(c), a[col][row]);
    // A palette marked INV shows every colour inverted, so the expected colour is inverted the
    // same way.
    if (c.ECP.INV) rgb = invertColour(rgb);
    return qRgb(rgb.r, rgb.g, rgb.b);
  }

  // Compares the matrix area of the displayed picture with the engine's
  // colours on a lattice of pixels that avoids the grid lines.
  void checkMatrixArea() {
    const QImage& img = page()->display().layers().IMG;
    // The picture is the matrix (GX by GY) with GX0 columns to its left and GXSH + GGH rows below
    // it. A picture of any other size would make the pixel lattice meaningless.
    QCOMPARE(img.size(), QSize(g().GX0 + g().GX, g().GY + g().GXSH + g().GGH));
    int compared = 0;
    // The lattice steps by 37 rows and 41 columns from 3. Rows are skipped where y mod (GYSH / 10)
    // is 0 or 1. With GYSH = 100 that is every y ending in 0 or 1, the rows grid lines can cover.
    for (int y = 3; y < g().GY; y += 37) {
      if (y % (g().GYSH / 10) <= 1) continue;
      for (int x = 3; x < g().GX; x += 41) {
        if (x % (g().GXSW / 10) <= 1) continue;
        // Only the low 24 bits are compared, so the alpha channel of the image is ignored.
        QCOMPARE(img.pixel(g().GX0 + x, y) & 0xFFFFFF, expectedPixel(x, y) & 0xFFFFFF);
        ++compared;
      }
    }
    // Requires enough lattice points to have been checked, so that a tiny picture cannot pass with
    // almost nothing compared.
    QVERIFY(compared > 50);
  }

  // The x scale carries its long ticks; the navigation strip marks the view.
  void checkScalesAndStrips() {
    const auto& l = page()->display().layers();
    // The long tick lies 20% of GXSW right of GYSW, rounded half to even. With GXSW = 200 that is
    // GYSW + 40. Below, the tick pixel must be black and the pixel three columns right of it must
    // be white.
    const int tick = g().GYSW + static_cast<int>(roundEven(20.0 * g().GXSW / 100));
    QCOMPARE(l.IMG.pixel(tick, g().GY + 8) & 0xFFFFFF, 0u);
    QCOMPARE(l.IMG.pixel(tick + 3, g().GY + 8) & 0xFFFFFF, 0xFFFFFFu);
    // the palette bar, 1024 indices stretched over GYSH - 70 rows from y = 35:
    // its top row shows one of the highest indices
    const QRgb top = l.IMG.pixel(static_cast<int>(roundEven(27 * g().GPPIXSF)), 35) & 0xFFFFFF;
    // Each bar row covers about 1024 / (GYSH - 70) palette indices, plus one for rounding. With
    // GYSH = 326 that is 1024 / 256 + 1 = 5, so indices 1018 to 1023 are accepted for the top row.
    const int rowsPerPixel = 1024 / (g().GYSH - 70) + 1;
    bool found = false;
    for (int a = 1023 - rowsPerPixel; a <= 1023; ++a) {
      const Rgb want = CVB(SETPALETTE(ch().ECP), a);
      // For an inverted palette the expected colour is 0xFFFFFF minus the packed colour, the same
      // inversion the picture applies.
      found = found || top == (ch().ECP.INV ? 0xFFFFFFu - want.packed() : want.packed());
    }
    QVERIFY2(found, qPrintable(QString::number(top, 16)));
    // Frames of the recording per strip pixel. With DCSIZE = 96000 and GX = 1200 that is 80, so a
    // view from T1 = 0 with DT = 96000 has its middle at pixel 48000 / 80 = 600, which must be
    // blue.
    const double perPixel = static_cast<double>(ch().WH.DCSIZE) / g().GX;
    const int mid = static_cast<int>((ch().T1 + ch().DT / 2) / perPixel);
    QCOMPARE(l.PNIX.pixel(mid, 2) & 0xFFFFFF, 0x0000FFu);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // The settings file goes into the private folder, so a developer's own settings are neither
    // read nor overwritten. firstStartWritesTheSettingsFile reads the file from there.
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toLocal8Bit());
    ui_.scripted = true;
    st_ = std::make_unique<AppState>(ui_);
    st_->setAppPath(STRIDULA_BIN_DIR);
    // A fixed screen size and resolution keep the derived geometry the same on every machine.
    st_->setScreen(1280, 900, 96, 96);
    auto srp = createDemoProject(*st_, dir_.path().toStdString(), "");
    QVERIFY(srp.has_value());
    srp_ = *srp;
    // The demo project is made and then closed, so the window starts with no project.
    // keysDoNothingWithoutAProject and commandsWithoutAProjectSayWhatIsMissing depend on this.
    CLOSEPROJECT(*st_);
    w_ = std::make_unique<app::MainWindow>(*st_, ui_);
    w_->show();
  }

  void firstStartWritesTheSettingsFile() {
    // The file already exists once the window has been built, before any option was changed; its
    // checkboxes and combo boxes hold their defaults as numbers.
    QVERIFY(QFileInfo::exists(app::settingsFilePath()));
    QSettings ini(app::settingsFilePath(), QSettings::IniFormat);
    QCOMPARE(ini.value("Chckbx/CBGrid").toInt(), 1);
    QCOMPARE(ini.value("Cmbbx/CBXScale").toInt(), 1);
  }

  void helpOpensTheInstalledDocumentationAndNamesThisProgram() {
    // A browser that takes the page: the installed user guide is handed to it.
    QUrl opened;
    // An opener that returns true has taken the URL, so the window opens no page of its own.
    w_->setUrlOpener([&](const QUrl& u) {
      opened = u;
      return true;
    });
    w_->action("Help/Help and Sample-Projects")->trigger();
    QVERIFY(opened.isLocalFile());
    QVERIFY2(opened.toLocalFile().endsWith("/share/doc/stridula/user-guide.html"), qPrintable(opened.toString()));
    QFile guide(opened.toLocalFile());
    QVERIFY(guide.open(QIODevice::ReadOnly));
    QVERIFY(guide.readAll().contains("Stridula user guide"));

    // No browser: the page opens in a window of its own.
    w_->setUrlOpener([](const QUrl&) { return false; });
    QWidget* window = w_->openDocumentation("README");
    QVERIFY(window && window->isVisible());
    auto* browser = window->findChild<QTextBrowser*>();
    QVERIFY(browser && browser->toPlainText().contains("A desktop laboratory for finding"));
    window->close();
    // Restores the default opener. The first lambda captured the local opened by reference, and
    // later tests must not call it after this function returns.
    w_->setUrlOpener({});

    // The welcome window names this program and its version, nothing else.
    QStringList texts;
    for (auto* l : w_->welcomeWindow()->findChildren<QLabel*>()) texts << l->text();
    for (auto* b : w_->welcomeWindow()->findChildren<QPushButton*>()) texts << b->text();
    QVERIFY(texts.join("|").contains(QString("Stridula %1").arg(STRIDULA_VERSION)));
    QVERIFY(texts.contains("Stridula Home"));
    // None of these strings may appear in any label or button of the welcome window.
    for (const char* foreign : {"Tolvik", "Quorvane", "example.org"})
      QVERIFY2(!texts.join("|").contains(foreign), foreign);
    QVERIFY(w_->action("Help/Stridula Home") != nullptr);
  }

  void keysDoNothingWithoutAProject() {
    QVERIFY(!st_->GPR.OPEN);
    // Returns false when no project is open, so the key is not handled.
    QVERIFY(!page()->handleKey(Qt::Key_Right, Qt::NoModifier));
  }

  void commandsWithoutAProjectSayWhatIsMissing() {
    QVERIFY(!st_->GPR.OPEN);
    QAction* item = nullptr;
    // Searches every top-level menu for the item by its text, and keeps the last match.
    for (QAction* menu : w_->menuBar()->actions())
      for (QAction* a : menu->menu()->actions())
        if (a->text() == "Extract Time Intervals from Audio Files") item = a;
    QVERIFY(item && item->isEnabled());
    const std::size_t before = ui_.messages.size();
    item->trigger();
    // Exactly one message is added, and the wizard stays closed: the command is refused before its
    // wizard opens.
    QCOMPARE(ui_.messages.size(), before + 1);
    QCOMPARE(ui_.messages.back(), std::string("Open or create a project first."));
    QVERIFY(!w_->wizard()->isVisible());
  }

  void openProjectAndRecording() {
    // The pictures are compared with the matrix cell by cell: no measurement
    // markers over them (measurement_readout_test checks those).
    QVERIFY(st_->options().set("CBMark", "FALSE"));
    // Events are processed before fitting so that the new window size has been laid out when the
    // picture area is measured.
    w_->resize(1600, 900);
    QCoreApplication::processEvents();
    page()->fitPictureToArea();
    QVERIFY(w_->openProject(srp_));
    // The private settings folder started empty, so this project is the only recent one.
    QCOMPARE(w_->recentProjects().size(), 1);
    QVERIFY(page()->itemManager()->tree()->topLevelItemCount() >= 1);
    QVERIFY(page()->openRecording("Soundscapes\\Meadow Crickets.wav"));
    waitForPicture();
    QCOMPARE(ch().T1, 0);
    QCOMPARE(ch().DT, 96000);  // two seconds at 48 kHz
    QVERIFY(page()->inspector()->isEnabled());
    // 96000 frames at 48 kHz is 2000 ms, shown with two decimals.
    QCOMPARE(page()->inspector()->lengthEdit()->text(), QString("2000.00"));
    QVERIFY(page()->memo()->toPlainText().contains("Sample-rate: 48000"));
    checkMatrixArea();
    checkScalesAndStrips();
  }

  // At 1280x720 the picture, its strips and the memo are whole inside the
  // window and the inspector's labels are not clipped; the picture follows
  // the window and the side panels, and still shows the engine's matrix.
  void fitsALaptopScreen() {
    const QSize laptop(1280, 720);
    for (QWidget* top : std::initializer_list<QWidget*>{w_.get(), w_->wizard(), w_->optionsWindow(),
                                                        w_->progressWindow(), w_->welcomeWindow()}) {
      // The smallest size a window accepts is the larger of its size hint and its set minimum.
      // Every top-level window must fit the laptop screen by this measure.
      const QSize least = top->minimumSizeHint().expandedTo(top->minimumSize());
      QVERIFY2(
          least.width() <= laptop.width() && least.height() <= laptop.height(),
          qPrintable(top->metaObject()->className() + QString(" needs %1x%2").arg(least.width()).arg(least.height())));
    }
    // GX at the 1600-pixel width set by openProjectAndRecording, to compare with the narrower
    // picture.
    const int wideGX = g().GX;
    w_->resize(laptop);
    QCoreApplication::processEvents();
    page()->fitPictureToArea();
    waitForPicture();
    QCOMPARE(w_->size(), laptop);
    const QSize area = page()->pictureAreaSize();
    QTest::qWait(50);  // the picture area lays out its new images
    // After the fit, the geometry is exactly the one derived from the area the page reports.
    QCOMPARE(g(), render::geometryForArea(g(), area.width(), area.height()));
    QVERIFY(g().GX < wideGX);
    // One matrix column per picture column: the view's SCRX and the matrix width both follow GX.
    QCOMPARE(ch().SCRX, g().GX);
    QCOMPARE(static_cast<int>(st_->GTFA.size()), g().GX);
    QCOMPARE(page()->image()->size(), page()->display().layers().IMG.size());
    for (QWidget* part :
         std::initializer_list<QWidget*>{page()->image(), page()->stripX(), page()->stripY(), page()->memo()}) {
      const QRect r(part->mapTo(w_.get(), QPoint(0, 0)), part->size());
      QVERIFY2(w_->rect().contains(r), part->metaObject()->className());
      // The visible part is the whole widget, so nothing covers or clips it.
      QCOMPARE(part->visibleRegion().boundingRect(), part->rect());
    }
    checkMatrixArea();
    checkScalesAndStrips();

    // The inspector's labels are checked with tab 1 current, and tab 0 is restored afterwards.
    page()->leftTabs()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    int labels = 0;
    for (auto* label : page()->inspector()->findChildren<QLabel*>()) {
      // Each label must be at least as wide as its text needs and be wholly visible.
      QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
      QVERIFY2(label->visibleRegion().boundingRect().width() == label->width(), qPrintable(label->text()));
      ++labels;
    }
    QVERIFY(labels >= 14);
    page()->leftTabs()->setCurrentIndex(0);

    // a wider left panel narrows the picture
    const int gx = g().GX;
    auto* split = page()->splitter();
    QList<int> sizes = split->sizes();
    // Moves 100 pixels from the second pane to the first. The picture width follows the area one
    // to one, so GX drops by exactly 100.
    sizes[0] += 100;
    sizes[1] -= 100;
    split->setSizes(sizes);
    QCoreApplication::processEvents();
    page()->fitPictureToArea();
    QCOMPARE(g().GX, gx - 100);

    // while a command runs the geometry stays; it follows when the command ends
    page()->setFitDeferred(true);
    w_->resize(1600, 900);
    QCoreApplication::processEvents();
    page()->fitPictureToArea();
    QCOMPARE(g().GX, gx - 100);
    page()->setFitDeferred(false);
    QVERIFY(g().GX > gx);
    waitForPicture();
    QCOMPARE(static_cast<int>(st_->GTFA.size()), g().GX);
    checkMatrixArea();
  }

  // "Cepstogram" is the single-width magnitude spectrum: the window computes
  // exactly the matrix `stridula matrix --mode CEP` writes for the same view,
  // and with a multi-width average chosen it is not the spectrogram.
  void cepstogramIsTheMatrixOfTheCommandLine() {
    QVERIFY(page()->openRecording("Soundscapes\\Meadow Crickets.wav"));
    waitForPicture();
    // Sets the item and emits activated itself. Qt emits activated only on user interaction, so
    // setCurrentIndex alone does not emit it, while a click would.
    auto choose = [](QComboBox* box, const QString& text) {
      const int i = box->findText(text);
      QVERIFY2(i >= 0, qPrintable(text));
      box->setCurrentIndex(i);
      emit box->activated(i);
    };
    choose(page()->inspector()->maxWidthBox(), "512");
    choose(page()->inspector()->minWidthBox(), "128");
    choose(page()->inspector()->modeBox(), "Cepstogram");
    waitForPicture();
    QCOMPARE(QString::fromStdString(ch().MODE.str()), QString("CEP"));
    // The bww value comes from the minimum-width box, chosen as 128.
    QCOMPARE(ch().BWW, 128);
    const TSINGLEAA cep = st_->GTFA;

    const QString npy = dir_.path() + "/cep.npy";
    QProcess cli;
    // The command line gets every parameter of the window's view, so both compute the same matrix.
    cli.start(QString(STRIDULA_BIN_DIR) + "/stridula", {"matrix",    "Soundscapes/Meadow Crickets.wav",
                                                        "--project", QString::fromStdString(srp_),
                                                        "--mode",    "CEP",
                                                        "--dftww",   "512",
                                                        "--bww",     "128",
                                                        "--iww",     QString::number(ch().IWW),
                                                        "--wf",      QString::number(ch().WF),
                                                        "--lilo",    QString::number(ch().LILO),
                                                        "--t1",      QString::number(ch().T1),
                                                        "--dt",      QString::number(ch().DT),
                                                        "--screen",  QString("%1x%2").arg(g().GX).arg(g().GY),
                                                        "--out",     npy});
    QVERIFY(cli.waitForFinished(60000));
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    QFile f(npy);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // An NPY file has its header length as a little-endian 16-bit number in bytes 8 and 9, and its
    // data starts after the ten fixed bytes plus that length. A length of 118 puts the data at
    // byte 128.
    const int header = 10 + static_cast<unsigned char>(bytes[8]) + 256 * static_cast<unsigned char>(bytes[9]);
    QVERIFY(bytes.mid(10, header - 10)
                .contains(QString("'shape': (%1, %2)").arg(cep.size()).arg(cep.front().size()).toLatin1()));
    // The data must be exactly one 32-bit float per cell, with nothing after it.
    QCOMPARE(static_cast<std::size_t>(bytes.size() - header), cep.size() * cep.front().size() * sizeof(float));
    // The cells are read column after column, so cell (c, r) is at c * rows + r, matching the
    // shape (columns, rows).
    const auto* cells = reinterpret_cast<const float*>(bytes.constData() + header);
    std::size_t differing = 0;
    for (std::size_t c = 0; c < cep.size(); ++c)
      for (std::size_t r = 0; r < cep[c].size(); ++r) differing += cells[c * cep[c].size() + r] != cep[c][r];
    QCOMPARE(differing, std::size_t{0});

    choose(page()->inspector()->modeBox(), "Spectrogram");
    waitForPicture();
    QCOMPARE(ch().BWW, 128);
    QCOMPARE(st_->GTFA.size(), cep.size());
    for (std::size_t c = 0; c < cep.size(); ++c)
      for (std::size_t r = 0; r < cep[c].size(); ++r) differing += st_->GTFA[c][r] != cep[c][r];
    // differing was 0 before, so it now counts only the spectrogram's cells that differ. More than
    // one per column are required, so the two modes are not the same picture.
    QVERIFY(differing > cep.size());
    // Reopens the recording so that stepAndZoom starts from the initial view, at T1 = 0 over the
    // whole recording.
    QVERIFY(page()->openRecording("Soundscapes\\Meadow Crickets.wav"));  // the initial view again
    waitForPicture();
  }

  void stepAndZoom() {
    const auto dt = ch().DT;
    QTest::keyClick(page()->image(), Qt::Key_Right);
    // One Right key steps by DT / 20. For DT = 96000 that is 4800 frames, 100 ms at 48 kHz.
    QCOMPARE(ch().T1, roundEven(dt / 20.0));
    QCOMPARE(page()->inspector()->startEdit()->text(), QString("100.00"));
    waitForPicture();
    checkMatrixArea();

    QTest::mouseClick(page()->inspector()->button("Zoom in x"), Qt::LeftButton);
    const auto b = roundEven(dt / 10.0);
    // Zoom in x removes DT / 10 from each side. For DT = 96000, b = 9600, so DT becomes 76800 and
    // T1 moves from 4800 to 14400.
    QCOMPARE(ch().DT, dt - 2 * b);
    QCOMPARE(ch().T1, roundEven(dt / 20.0) + b);
    waitForPicture();
    checkMatrixArea();

    QTest::mouseClick(page()->inspector()->button("Zoom out x"), Qt::LeftButton);
    QVERIFY(ch().DT > dt - 2 * b);
    // A screen to the left of 14400 frames would be negative, so the start is held at 0.
    QTest::keyClick(page()->image(), Qt::Key_Left, Qt::ControlModifier);  // a screen left: back at the start
    QCOMPARE(ch().T1, 0);

    const double f2 = ch().F2;
    QTest::mouseClick(page()->inspector()->button("Zoom in y"), Qt::LeftButton);
    QVERIFY(ch().F2 < f2);
    QVERIFY(ch().F1 > 0);
    waitForPicture();
    checkMatrixArea();
    checkScalesAndStrips();
    QTest::mouseClick(page()->inspector()->button("Zoom out to full y"), Qt::LeftButton);
    QCOMPARE(ch().F2, static_cast<double>(ch().WH.FMAX));
  }

  void zoomToSelection() {
    const TCH old = ch();
    const int x1 = g().GX0 + g().GX / 4, x2 = g().GX0 + g().GX / 2;
    const int y1 = g().GY / 4, y2 = g().GY / 2;
    // Left and right clicks set the selection's x edges, and with Ctrl the right click sets the
    // top and the left click sets the bottom, as the comparisons below require.
    QTest::mouseClick(page()->image(), Qt::LeftButton, Qt::NoModifier, QPoint(x1, 100));
    QTest::mouseClick(page()->image(), Qt::RightButton, Qt::NoModifier, QPoint(x2, 100));
    QTest::mouseClick(page()->image(), Qt::RightButton, Qt::ControlModifier, QPoint(x1 + 5, y1));
    QTest::mouseClick(page()->image(), Qt::LeftButton, Qt::ControlModifier, QPoint(x1 + 5, y2));
    const auto& sel = page()->display().layers().sel;
    QCOMPARE(sel.SX1, x1);
    QCOMPARE(sel.SX2, x2);
    QCOMPARE(sel.SY1, y1);
    QCOMPARE(sel.SY2, y2);
    // the selection is drawn in red on the picture
    QCOMPARE(page()->display().layers().IMG.pixel(x1, y1 + 10) & 0xFFFFFF, 0xFF0000u);

    QTest::keyClick(page()->image(), Qt::Key_S);
    // Frames per picture column of the old view. With DT = 96000 and GX = 1200, u = 80, so GX / 4
    // = 300 columns from the left edge gives T1 += 24000, and the span to GX / 2 is 24000 frames.
    const double u = static_cast<double>(old.DT) / g().GX;
    QCOMPARE(ch().T1, old.T1 + roundEven((x1 - g().GX0) * u));
    QCOMPARE(ch().DT, roundEven((x2 - g().GX0) * u) - roundEven((x1 - g().GX0) * u));
    // Hz per picture row. The top edge maps row y1 and the bottom one maps the row below y2, each
    // within one frequency bin.
    const double b = old.DF / g().GY;
    QVERIFY(std::abs(ch().F2 - ((g().GY - y1) * b + old.F1)) <= B2F(1, ch()));
    QVERIFY(std::abs(ch().F1 - ((g().GY - y2 - 1) * b + old.F1)) <= B2F(1, ch()));
    waitForPicture();
    // a new matrix resets the selection
    QVERIFY(render::selectionIsWhole(page()->display().layers(), g()));
    checkMatrixArea();
  }

  void paletteOnlyRerenders() {
    auto* box = page()->inspector()->paletteBox();
    const int hot = box->findText("Hot");
    QVERIFY(hot >= 0);
    // Counts matrix computations, so the check below proves the palette only recoloured the
    // existing matrix.
    const int before = page()->display().computations();
    box->setCurrentIndex(hot);
    emit box->activated(hot);
    TECP want;
    // The view's palette must equal the contents of the Hot palette file.
    QVERIFY(READECP(*st_, "Hot.colp", want));
    QVERIFY(ch().ECP == want);
    QCOMPARE(page()->display().computations(), before);
    checkMatrixArea();
    checkScalesAndStrips();
  }

  void fieldsShowTwoDecimalsAndUntouchedOnesKeepTheirValues() {
    // a start of 6109 frames is 127.2708333... ms at 48 kHz
    ch().T1 = 6109;
    page()->display().SHOWCUE();
    waitForPicture();
    QCOMPARE(page()->inspector()->startEdit()->text(), QString("127.27"));
    QCOMPARE(page()->inspector()->topEdit()->text(), QString::fromStdString(FORMATR2(ch().F2)));
    // applying another control leaves the start where it was
    auto* box = page()->inspector()->paletteBox();
    const int other = box->findText("Default");
    QVERIFY(other >= 0);
    box->setCurrentIndex(other);
    emit box->activated(other);
    // The untouched start keeps its exact frames. Reading back "127.27" would give 127.27 * 48 =
    // 6108.96, not 6109.
    QCOMPARE(ch().T1, std::int64_t{6109});
    // an edited field takes what was typed
    page()->inspector()->startEdit()->setText("250");
    emit box->activated(other);
    // A typed 250 ms is 250 * 48 = 12000 frames at 48 kHz.
    QCOMPARE(ch().T1, std::int64_t{12000});
    waitForPicture();
  }

  void timeEnergyMode() {
    auto* mode = page()->inspector()->modeBox();
    // Index 2 of the mode box is the "TEA" mode.
    mode->setCurrentIndex(2);
    emit mode->activated(2);
    QCOMPARE(QString::fromStdString(ch().MODE.str()), QString("TEA"));
    QCOMPARE(ch().DFTWW, 128);
    QCOMPARE(ch().BWW, 128);
    QCOMPARE(ch().F1, 0.0);
    QCOMPARE(ch().F2, static_cast<double>(ch().WH.FMAX));
    QVERIFY(!page()->inspector()->bottomEdit()->isEnabled());
    waitForPicture();
    // Each matrix column holds 128 values, the BWW that "TEA" sets.
    QCOMPARE(static_cast<int>(st_->GTFA.front().size()), 128);
    checkMatrixArea();
  }

  // The view's region and its selection as recordings in the audio folder.
  void extractAudioFromTheView() {
    QVERIFY(page()->openRecording("Soundscapes\\Meadow Crickets.wav"));
    waitForPicture();
    const std::string waves = st_->GPR.WAVEDIR.str();
    // Returns -1 when the header cannot be read, -2 when the file is not mono, and otherwise its
    // number of frames.
    auto framesOf = [&](const std::string& rel) {
      TWH wh;
      if (!READWH(*st_, rel, wh)) return std::int64_t{-1};
      return wh.NOC == 1 ? wh.DCSIZE : std::int64_t{-2};
    };
    // The scripted save dialog answers with this path.
    ui_.files = {waves + "Cut/view.wav"};
    w_->action("Visualizations/Extract Audio File from current Visualization")->trigger();
    QCOMPARE(framesOf("Cut\\view.wav"), ch().DT);

    auto& sel = page()->display().layers().sel;
    sel.SX1 = g().GX0 + g().GX / 4;
    sel.SX2 = g().GX0 + g().GX / 2;
    sel.SY1 = g().GY / 4;
    sel.SY2 = g().GY / 2;
    ui_.files = {waves + "Cut/selection.wav"};
    w_->action("Visualizations/Extract Audio File from Selection")->trigger();
    // The selection is written over exactly the frames between its two x edges.
    QCOMPARE(framesOf("Cut\\selection.wav"), X2TILU(sel.SX2, ch(), g()) - X2TILU(sel.SX1, ch(), g()));

    const std::string elsewhere = dir_.path().toStdString() + "/elsewhere.wav";
    ui_.files = {elsewhere};
    w_->action("Visualizations/Extract Audio File from current Visualization")->trigger();
    // A path outside the project's audio folder is refused: no file is written, and the message
    // names why.
    QVERIFY(!std::filesystem::exists(elsewhere));
    QVERIFY(QString::fromStdString(ui_.messages.back()).startsWith("Name not valid: "));
  }

  // The view as a picture through the save dialog (PNG by its name), and the
  // batch export, which closes the view that was open first.
  void exportPicturesOfTheViewAndInBatch() {
    QVERIFY(page()->openRecording("Soundscapes\\Meadow Crickets.wav"));
    waitForPicture();
    const std::string out = st_->GPR.EXPORTDIR.str();
    ui_.files = {out + "view.png"};
    w_->action("Visualizations/Export Image of current Visualization")->trigger();
    const QImage png(QString::fromStdString(out + "view.png"), "PNG");
    // The export's default size plus a margin of 2 * GXSH on each side.
    QCOMPARE(png.size(), QSize(1600 + 4 * g().GXSH, 1200 + 4 * g().GXSH));  // the default size and its margins

    QVERIFY(st_->GCUE);
    QVERIFY(w_->runCommand("Export Images of Visualizations", CommandInput{{"Meadow Crickets.vis"}, {}, {}}));
    w_->runner().wait();
    QCoreApplication::processEvents();
    // The batch export closes the view that was open.
    QVERIFY(!st_->GCUE);
    const QImage bmp(QString::fromStdString(out + "Visualization-Images/Meadow Crickets.bmp"), "BMP");
    // The batch picture has the same size as the single export.
    QCOMPARE(bmp.size(), png.size());
  }

  void wizardAppliesAPaletteAndKeepsValuesOnBack() {
    // Closes the view first, so that the batch does not have to.
    page()->display().CLOSECUE();
    w_->openWizard("Apply Profile to Visualizations");
    auto* wiz = w_->wizard();
    QVERIFY(wiz->isVisible());
    QCOMPARE(wiz->pageCaption(), QString("Apply Profile to Visualizations: Select Visualizations"));
    wiz->next();
    // With nothing picked, next() stays on the first page.
    QCOMPARE(wiz->page(), 0);  // nothing picked: stays
    QVERIFY(wiz->pickTree(0)->selectPath("Meadow Crickets.vis"));
    wiz->next();
    // The settings table holds the palette choice as a combo box in cell (1, 1).
    auto* palette = qobject_cast<QComboBox*>(wiz->settingsTable()->cellWidget(1, 1));
    QVERIFY(palette);
    palette->setCurrentText("Hot");
    wiz->next();
    QVERIFY(wiz->summary()->toPlainText().contains("Color Palette = Hot"));
    wiz->back();
    // The cell widget is looked up again after back(), because the page may have been rebuilt.
    palette = qobject_cast<QComboBox*>(wiz->settingsTable()->cellWidget(1, 1));
    QCOMPARE(palette->currentText(), QString("Hot"));
    wiz->next();
    // Set before Go so the run records it. It is set back to -1 once the run is over, so later
    // tests do not see 250.
    st_->options().set("EHitGap", "250");  // an option of this session
    wiz->next();                           // Go
    w_->runner().wait();
    st_->options().set("EHitGap", "-1");
    TCUE cue;
    QVERIFY(READCUE(*st_, "Meadow Crickets.vis", cue));
    TECP hot;
    QVERIFY(READECP(*st_, "Hot.colp", hot));
    QVERIFY(cue.CH.ECP == hot);
    QCOMPARE(ui_.messages.back(), std::string("1 items processed!"));

    // What produced the result lies beside it, with a command line that
    // makes it again without the desktop.
    const auto record = readTextLines(st_->GPR.CUEDIR.str() + "Run settings.txt");
    QVERIFY(record.has_value());
    const QStringList lines = [&] {
      QStringList l;
      for (const auto& line : *record) l << QString::fromStdString(line);
      return l;
    }();
    for (const char* line :
         {"Started by: the desktop application", "Command: Apply Profile to Visualizations", "Color Palette=Hot",
          "EHitGap=250", "Meadow Crickets.vis", "Visualizations/Meadow Crickets.vis"})
      QVERIFY2(lines.contains(line), line);
    // value(0) gives an empty string when no line matches, so the check below fails instead of the
    // index going out of range.
    const QString again = lines.filter("Command line: stridula batch 'Apply Profile to Visualizations'").value(0);
    QVERIFY2(again.contains("--set 'Color Palette=Hot'") && again.contains("--option EHitGap=250"), qPrintable(again));
  }

  // Settings files written by earlier versions (Qt's INI writer) read the
  // same through the engine's reader, odd characters included.
  void settingsFilesOfEarlierVersionsReadTheSame() {
    const QString path = dir_.path() + "/earlier.ini";
    // Values that the INI format has to escape or quote: commas, padding, quotes, semicolons,
    // equals signs, backslashes, a newline, a leading @ or #, and a non-ASCII letter.
    const QStringList values{"/home/lab/Field Site, 2024/P.srp",
                             " padded ",
                             "say \"hi\"",
                             "a;b=c\\d",
                             "two\nlines",
                             "@at",
                             "Wiese \u00fc",
                             "#C0C0C0"};
    {
      // QSettings writes its file when it is destroyed, so the block has to end before the
      // engine's reader runs.
      QSettings ini(path, QSettings::IniFormat);
      for (int i = 0; i < values.size(); ++i) ini.setValue("MM/MainMenu" + QString::number(i), values[i]);
      ini.setValue("Edt/EHitGap", "250");
      ini.setValue("Chckbx/CBGrid", 0);
      ini.setValue("Cmbbx/CBMSPS", 4);
      ini.setValue("Pnl/PMark", "#102030");
    }
    const auto read = readIniFile(path.toStdString());
    QVERIFY(read.has_value());
    for (int i = 0; i < values.size(); ++i)
      QCOMPARE(QString::fromStdString(read->value("MM", "MainMenu" + std::to_string(i)).value_or("(none)")), values[i]);
    Options o;
    // An empty list means that no option was refused.
    QVERIFY(readOptionSections(*read, o).empty());
    QCOMPARE(o.text("EHitGap"), std::string("250"));
    // Stored numbers are read as the engine's values: checkbox 0 becomes FALSE, and combo index 4
    // becomes 192000.
    QCOMPARE(o.text("CBGrid"), std::string("FALSE"));
    QCOMPARE(o.text("CBMSPS"), std::string("192000"));
    QCOMPARE(o.text("PMark"), std::string("#102030"));
  }

  void wizardRunWithProgressAndStop() {
    const std::string cues = st_->GPR.CUEDIR.str();
    // Removes the visualization so the run has one to write again.
    std::filesystem::remove(cues + "Meadow Crickets.vis");
    const int total = countFiles(st_->GPR.WAVEDIR.str(), ".wav");
    QVERIFY(total >= 3);

    // Stop answered "No" leaves the run alone; "Yes" ends it after the file in hand.
    bool clicked = false;
    std::int64_t processedAtStop = -1;
    bool secondStartRefused = false;
    auto sink = ui_.progressSink;
    // Wraps the progress sink and acts once, on the first figures whose itemsFound is negative.
    // Stop is pressed from inside the run, at a known point.
    ui_.progressSink = [&](const ProgressFigures& f) {
      sink(f);
      if (clicked || f.itemsFound >= 0) return;
      clicked = true;
      processedAtStop = f.processedFiles;
      // A second command may not start while one is running.
      secondStartRefused = !w_->runCommand("Create Visualizations", {});
      ui_.answers = {false};
      QTest::mouseClick(w_->progressWindow()->stopButton(), Qt::LeftButton);
      // A Stop answered No leaves the job running, with no stop requested.
      QCOMPARE(st_->runningJobs.count(), std::size_t{1});
      QCOMPARE(st_->runningJobs.stopsRequested(), std::size_t{0});
      ui_.answers = {true};
      QTest::mouseClick(w_->progressWindow()->stopButton(), Qt::LeftButton);
    };
    w_->openWizard("Create Visualizations");
    auto* wiz = w_->wizard();
    QCOMPARE(wiz->pageCount(), 2);
    wiz->pickTree(0)->selectAll();
    wiz->next();
    QVERIFY(wiz->summary()->toPlainText().startsWith("Audio Files:"));
    wiz->next();  // Go
    QVERIFY(w_->runner().busy());
    w_->runner().wait();
    // Restores the sink so the second run below is not stopped.
    ui_.progressSink = sink;

    QVERIFY(clicked);
    QVERIFY(secondStartRefused);
    // Each Stop click asked the abort question once.
    QCOMPARE(std::count(ui_.questions.begin(), ui_.questions.end(), K2S("abrt")), 2);
    QCOMPARE(st_->runningJobs.count(), std::size_t{0});
    const int written = countFiles(cues, ".vis");
    QVERIFY(written < total);
    // The file in hand when Stop was answered Yes may still be written, but no more than that.
    QVERIFY(written <= processedAtStop + 1);
    QCOMPARE(w_->progressWindow()->itemsLabel()->text(), QString::number(written));
    // The menu bar is enabled again once the run has ended.
    QVERIFY(w_->menuBar()->isEnabled());

    // the same command without Stop writes one visualization per recording
    w_->openWizard("Create Visualizations");
    wiz->pickTree(0)->selectAll();
    wiz->next();
    wiz->next();
    w_->runner().wait();
    // The previous sink is back, so the run writes one visualization per recording.
    QCOMPARE(countFiles(cues, ".vis"), total);
    QVERIFY(FILEEXISTS(cues + "Soundscapes/Night Pond.vis"));
  }

  void batchMessagesGoToTheProgressLogAndTheRunGoesOn() {
    const std::string waves = st_->GPR.WAVEDIR.str();
    const std::string cues = st_->GPR.CUEDIR.str();
    // A text file and a recording with a broken header, next to the demo's recordings.
    std::ofstream(waves + "Soundscapes/README.txt") << "recorded at the pond\n";
    std::ofstream(waves + "Soundscapes/Broken.wav", std::ios::binary) << "RIFF and nothing more";
    // Removes the folder's visualizations, so each recording is written again.
    std::filesystem::remove_all(cues + "Soundscapes");

    w_->openWizard("Create Visualizations");
    auto* wiz = w_->wizard();
    // The audio set's tree offers recordings only.
    QVERIFY(!wiz->pickTree(0)->selectPath("Soundscapes/README.txt"));
    QVERIFY(wiz->pickTree(0)->selectPath("Soundscapes/Broken.wav"));
    wiz->pickTree(0)->clearSelection();
    // Picks the whole folder, so the broken recording is part of the run.
    QVERIFY(wiz->pickTree(0)->selectPath("Soundscapes/"));
    wiz->next();
    wiz->next();  // Go
    w_->runner().wait();

    // The broken recording is reported in the log with its name; the others are written.
    QVERIFY(FILEEXISTS(cues + "Soundscapes/Night Pond.vis"));
    QVERIFY(!FILEEXISTS(cues + "Soundscapes/Broken.vis"));
    auto* log = w_->progressWindow()->log();
    QVERIFY(log->isVisible());
    const QString text = log->toPlainText();
    // The failing file is named with backslashes, and the text file was never tried.
    QVERIFY2(text.contains("Soundscapes\\Broken.wav: "), qPrintable(text));
    QVERIFY2(text.contains("Problems with 1 file: Soundscapes\\Broken.wav"), qPrintable(text));
    QVERIFY2(!text.contains("README"), qPrintable(text));
    QVERIFY(w_->progressWindow()->okButton()->isVisible());
    // Removes both files so that later tests see the demo's recordings only.
    std::filesystem::remove(waves + "Soundscapes/README.txt");
    std::filesystem::remove(waves + "Soundscapes/Broken.wav");
  }

  void aNewVisualizationIsOfferedForSavingBeforeItIsReplaced() {
    QVERIFY(page()->openRecording("Soundscapes\\Night Pond.wav"));
    waitForPicture();
    // Writing the view under another name does not rename it: it stays "New Visualization.vis" and
    // counts as unsaved.
    QVERIFY(WRITECUE(*st_, "Saved.vis", st_->GCUE->CH));
    QCOMPARE(QString::fromStdString(st_->GCUE->NAME), QString("New Visualization.vis"));
    // Not saved: the question names the recording; "No" lets the other open.
    ui_.answers = {false};
    const auto asked = ui_.questions.size();
    page()->itemManager()->open("Saved.vis");
    QCOMPARE(ui_.questions.size(), asked + 1);
    QVERIFY(QString::fromStdString(ui_.questions.back()).contains("Soundscapes\\Night Pond.wav is not saved"));
    QVERIFY(st_->GCUE != nullptr);
    QCOMPARE(QString::fromStdString(st_->GCUE->NAME), QString("Saved.vis"));
    // A saved one is not asked about.
    page()->itemManager()->open("Saved.vis");
    QCOMPARE(ui_.questions.size(), asked + 1);
    // "Yes" with the save dialog cancelled (the scripted UI cancels dialogs): the new one stays open.
    QVERIFY(page()->openRecording("Soundscapes\\Night Pond.wav"));
    waitForPicture();
    ui_.answers = {true};
    // Answered Yes, the save dialog is cancelled, so closing is abandoned.
    page()->itemManager()->closeObject();
    QVERIFY(st_->GCUE != nullptr);
    QCOMPARE(QString::fromStdString(st_->GCUE->NAME), QString("New Visualization.vis"));
    ui_.answers = {false};
    // Answered No, the unsaved view is closed without saving.
    page()->itemManager()->closeObject();
    QVERIFY(st_->GCUE == nullptr);
    std::filesystem::remove(st_->GPR.CUEDIR.str() + "Saved.vis");
  }

  void exitAsksBeforeClosingAnything() {
    QVERIFY(st_->GPR.OPEN);
    QAction* exit = nullptr;
    // The Exit item is looked for in the first menu only.
    for (QAction* a : w_->menuBar()->actions().front()->menu()->actions())
      if (a->text() == "Exit") exit = a;
    QVERIFY(exit);
    ui_.answers = {false};
    // Answered No, exit is abandoned: the project stays open and the window stays visible.
    exit->trigger();
    QCOMPARE(ui_.questions.back(), K2S("tapp"));
    QVERIFY(st_->GPR.OPEN);
    QVERIFY(w_->isVisible());
  }

  // "Windows Audio Settings" starts the desktop's sound settings found on the
  // search path, or says that there is none.
  void soundSettingsOpenTheDesktopsPanel() {
    const QByteArray path = qgetenv("PATH");
    const QString bin = dir_.path() + "/bin";
    QDir().mkpath(bin);
    // A search path with only an empty folder, so no sound settings program can be found.
    qputenv("PATH", bin.toLocal8Bit());
    QVERIFY(w_->openSoundSettings().isEmpty());
    QVERIFY(QString::fromStdString(ui_.messages.back()).startsWith("No sound settings program was found"));

    const QString marker = dir_.path() + "/started";
    QFile script(bin + "/gnome-control-center");
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QString("#!/bin/sh\necho \"$@\" > '%1'\n").arg(marker).toLocal8Bit());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    w_->action("Options/Windows Audio Settings")->trigger();
    auto arguments = [&] {
      QFile started(marker);
      return started.open(QIODevice::ReadOnly) ? started.readAll().trimmed() : QByteArray();
    };
    // The program starts asynchronously, so the file is polled until it holds "sound".
    QTRY_COMPARE(arguments(), QByteArray("sound"));
    qputenv("PATH", path);
  }

  void recentProjectsKeepSix() {
    // Seven projects added after the demo's. Only six are kept, so the demo project is dropped and
    // the newest is last.
    for (int i = 0; i < 7; ++i) w_->addRecent(dir_.path() + QString("/p%1.srp").arg(i));
    QCOMPARE(w_->recentProjects().size(), 6);
    QVERIFY(!w_->recentProjects().contains(QString::fromStdString(srp_)));
    QCOMPARE(w_->recentProjects().back(), dir_.path() + "/p6.srp");
  }

  // A copy of the project opens on its own folders: the user is told once
  // that it was moved, and the audio and export folders are the copy's.
  void aCopiedProjectOpensOnItsOwnFolders() {
    namespace fs = std::filesystem;
    const fs::path original = fs::path(srp_).parent_path();
    const fs::path copy = fs::path(dir_.path().toStdString()) / "copied" / original.filename();
    fs::create_directories(copy);
    // Copies the whole project folder, including its project file.
    fs::copy(original, copy, fs::copy_options::recursive);
    const std::size_t before = ui_.messages.size();
    QVERIFY(w_->openProject((copy / fs::path(srp_).filename()).string()));
    QCOMPARE(ui_.messages.size(), before + 1);
    // rfind with position 0 tests that the message starts with this text, which names the original
    // folder.
    QVERIFY(ui_.messages.back().rfind("This project was moved from " + original.string() + "/", 0) == 0);
    const std::string root = copy.string() + "/";
    // The folders are derived from the copy's location, not taken from the original's paths.
    QCOMPARE(st_->GPR.WAVEDIR.str(), root + "Waves/");
    QCOMPARE(st_->GPR.EXPORTDIR.str(), root + "Export/");
    QCOMPARE(st_->GPR.PRJDIR.str(), root);
  }

  void cleanupTestCase() {
    // Closes the window before destroying it, then leaves the state and the UI to member
    // destruction.
    w_->close();
    w_.reset();
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
