/*
 * Builds the visualization editor page and connects its widgets to the display pipeline and the
 * application state. The constructor creates the left tabs, the toolbar, the picture area with its
 * two strips, the playback controller and the memo column. It then wires callbacks in both
 * directions: display callbacks push pictures, parameters and measurements into the widgets, while
 * item-manager, toolbar, mouse and key handlers call the display and the engine functions. Each
 * resize of the picture area restarts a single-shot timer, so the geometry is fitted once after
 * the last resize, unless a deferral holds the fit until setFitDeferred(false). The handlers that
 * edit the open visualization return early when GCUE is empty.
 */
#include "visualization_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "files/object_files.h"
#include "files/profiles.h"
#include "page_frame.h"
#include "predicates/predicate_scanning.h"
#include "state/dialog_presets.h"
#include "terminals/scan_screen.h"
#include "terminals/scanning.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"
#include "view/channel_ops.h"
#include "view/instances.h"

namespace stridula::app {

VisualizationPage::VisualizationPage(AppState& st, QWidget* parent)
    : QWidget(parent), st_(st), display_(std::make_unique<render::VisualizationDisplay>(st)) {
  display_->asynchronous = true;  // the window stays responsive while a long view is computed
  // left column: resizable, never narrower than the inspector's labels and
  // the narrowest its fields may be
  tabs_ = new QTabWidget;
  items_ = new ItemManager(st, 0);
  inspector_ = new ChannelProperties(st);
  tabs_->addTab(items_, "Visualizations");
  tabs_->addTab(scrolledPanel(inspector_), "Properties");
  keepTabsReadable(tabs_, {inspector_});

  // toolbar PVisual: monitoring waits for its subsystem. Its buttons that do
  // not fit a narrow window go to its extension menu.
  toolbar_ = new QToolBar;
  toolbar_->setFloatable(false);
  toolbar_->setMovable(false);
  // Every toolbar button made here starts disabled and takes no focus, so keyboard focus stays on
  // the picture while the toolbar is clicked.
  auto addButton = [&](const char* text) {
    auto* b = new QPushButton(text);
    b->setEnabled(false);
    b->setFocusPolicy(Qt::NoFocus);
    toolbar_->addWidget(b);
    return b;
  };
  auto* play = addButton("Play");
  play->setToolTip("Play the visualized region");
  auto* playSelection = addButton("Play Selection");
  playSelection->setToolTip("Play the selection");
  auto* stop = addButton("Stop");
  stop->setToolTip("Stop playback");
  speed_ = new QComboBox;
  speed_->addItems(
      {"0.01", "0.02", "0.03", "0.05", "0.1", "0.2", "0.3", "0.5", "1", "2", "3", "5", "10", "20", "30", "50", "100"});
  // Starts at 1, the ninth of the 17 speeds.
  speed_->setCurrentText("1");
  speed_->setEnabled(false);
  speed_->setFocusPolicy(Qt::NoFocus);
  speed_->setToolTip("Audio Speed");
  toolbar_->addWidget(speed_);
  monitor_ = addButton("Start/Stop Audio Monitoring");
  monitor_->setToolTip("Start/Stop Audio Monitoring");
  auto* erase = addButton("Delete Current Search Records");
  erase->setToolTip("Delete Current Search Records");
  // Unlike the other buttons made by addButton, this one is usable at once.
  erase->setEnabled(true);
  connect(erase, &QPushButton::clicked, this, [this] {
    // After INITTISCAN and INITPISCAN, an empty QImage replaces the distance graph and SHOWCUE
    // redraws the visualization.
    INITTISCAN(st_);
    INITPISCAN(st_);
    display_->setDistanceGraph(QImage());
    display_->SHOWCUE();
  });
  highlight_ = new QCheckBox("Highlight");
  projection_ = new QCheckBox("Projection");
  projection_->setChecked(true);
  toolbar_->addWidget(highlight_);
  toolbar_->addWidget(projection_);
  // Both boxes share one handler that copies both states into the display, so a click on either
  // keeps the two flags in step before ILUALL2SCREEN redraws.
  for (auto* box : {highlight_, projection_})
    connect(box, &QCheckBox::clicked, this, [this] {
      display_->highlightHits = highlight_->isChecked();
      display_->projectHits = projection_->isChecked();
      display_->ILUALL2SCREEN();
    });
  graphs_ = new QComboBox;
  graphs_->addItems({"Distances", "Signal Levels", "Oscillogram"});
  // Set before the connect below, so this initial choice of Signal Levels does not run the
  // handler.
  graphs_->setCurrentIndex(1);
  graphs_->setFocusPolicy(Qt::NoFocus);
  graphs_->setToolTip("Graph under the visualization");
  toolbar_->addWidget(graphs_);
  connect(graphs_, &QComboBox::currentIndexChanged, this, [this](int i) {
    // The flag is raised before SHOWCUE, which runs with it set; graphSelector takes the index: 0
    // Distances, 1 Signal Levels, 2 Oscillogram.
    st_.GNEWCUEG = true;
    display_->graphSelector = i;
    display_->SHOWCUE();
  });

  // centre: the picture area holds the horizontal strip above the image and
  // the vertical one at its right; the views' geometry follows its size
  const PictureArea picture = makePictureArea(st.geometry.GX0);
  image_ = picture.image;
  stripX_ = picture.stripX;
  stripY_ = picture.stripY;
  pictureArea_ = picture.area;
  // The page watches the area's events so that its resizes restart fitTimer_ (see eventFilter).
  pictureArea_->installEventFilter(this);
  fitTimer_ = new QTimer(this);
  // Single-shot and restarted on every resize: a drag of many resizes gives a single fit 100 ms
  // after the last one.
  fitTimer_->setSingleShot(true);
  fitTimer_->setInterval(100);  // one recomputation at the end of a drag
  connect(fitTimer_, &QTimer::timeout, this, &VisualizationPage::fitPictureToArea);

  // playback: while a sound plays the item manager and the inspector are
  // disabled; the picture ignores the mouse (imagePressed, showReadout) but
  // keeps the keyboard focus, so Space can stop
  playback_ = new PlaybackController(st, {play, playSelection, stop, speed_, {items_, inspector_}, image_}, this);
  // Lambdas rather than values, so the controller reads the display's current image and selection
  // each time it plays.
  playback_->picture = [this] { return display_->layers().IMG; };
  playback_->selection = [this] { return display_->layers().sel; };

  // right column
  const MemoColumn memo = makeMemoColumn("Copy to Clipboard");
  memo_ = memo.memo;
  connect(memo.copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(memo_->toPlainText()); });

  splitter_ = makeEditorSplitter(this, tabs_, toolbar_, pictureArea_, memo.column);

  // display pipeline -> widgets
  display_->pictureChanged = [this] { showPicture(); };
  display_->parametersShown = [this](const TCH& ch) { inspector_->CH2I(ch); };
  // The inspector is bound to the open channel only when the display reports open and GCUE is set;
  // otherwise it is unbound with nullptr.
  display_->openChanged = [this](bool open) { inspector_->bind(open && st_.GCUE ? &st_.GCUE->CH : nullptr); };
  display_->measurementShown = [this](const std::vector<std::string>& lines) {
    QStringList l;
    for (const auto& s : lines) l << QString::fromStdString(s);
    // Each measurement line becomes one memo line, and the memo text is replaced, not appended to.
    memo_->setPlainText(l.join('\n'));
  };
  inspector_->apply = [this] { display_->SHOWCUE(); };
  inspector_->selection = [this] { return display_->layers().sel; };

  // item manager of kind 0
  items_->open = [this](const std::string& name) {
    // The open is skipped when mayDiscard refuses; the name is converted to stored separators
    // first.
    if (mayDiscard()) display_->OPENCUEDYNA(toStoredSeparators(name));
  };
  items_->create = [this] { createFromRecording(); };
  items_->save = [this] { saveVisualization(false); };
  items_->saveAs = [this] { saveVisualization(true); };
  items_->revert = [this] {
    // Reads the current visualization again under its stored name, without asking mayDiscard; with
    // nothing open it does nothing.
    if (st_.GCUE) display_->OPENCUEDYNA(st_.GCUE->NAME);
  };
  items_->closeObject = [this] {
    if (mayDiscard()) display_->CLOSECUE();
  };
  items_->batchProfile = [this] {
    // Only when the main window has set openWizard.
    if (openWizard) openWizard("Apply Profile to Visualizations");
  };
  items_->openProfile = [this] { openProfile(); };
  items_->saveProfile = [this] { saveProfile(); };

  // mouse and keys
  connect(image_, &ImageView::pressed, this, &VisualizationPage::imagePressed);
  connect(image_, &ImageView::moved, this, [this](QPoint p, Qt::MouseButtons) { showReadout(p); });
  // Leaving the picture puts back the plain image, clearing any readout drawn by showReadout.
  connect(image_, &ImageView::left, this, [this] { image_->setImage(display_->layers().IMG); });
  connect(image_, &ImageView::textTyped, this, [this](const QString& text, Qt::KeyboardModifiers m) {
    // Caps Lock is inferred from a typed letter: an uppercase letter without Shift, or a lowercase
    // one with Shift, means it is on. Example: 'A' alone gives true, 'a' with Shift gives true,
    // 'a' alone gives false.
    if (text.size() == 1 && text[0].isLetter()) capsLock_ = text[0].isUpper() != bool(m & Qt::ShiftModifier);
  });
  connect(image_, &ImageView::keyPressed, this, [this](int k, Qt::KeyboardModifiers m) {
    // The page's own keys come first; only keys it left unhandled, with a project open, reach the
    // Ctrl+W check, which handleKey leaves unhandled exactly when no visualization is open.
    if (handleKey(k, m) || !st_.GPR.OPEN) return;
    if (k == Qt::Key_W && (m & Qt::ControlModifier) && closeProjectRequested) closeProjectRequested();
  });
  // Redraws only if the call changed the channel's T1, so moving within one position causes no
  // redraw.
  auto moveX = [this](QPoint p) {
    if (!st_.GCUE) return;
    const auto t1 = st_.GCUE->CH.T1;
    MX(st_.GCUE->CH, st_.geometry, p.x());
    if (st_.GCUE->CH.T1 != t1) display_->SHOWCUE();
  };
  connect(stripX_, &ImageView::pressed, this, [moveX](QPoint p, Qt::MouseButton b, Qt::KeyboardModifiers) {
    if (b == Qt::LeftButton) moveX(p);
  });
  // Hovering over the strip without the left button puts back the plain picture; with it held, the
  // drag keeps moving.
  connect(stripX_, &ImageView::moved, this, [this, moveX](QPoint p, Qt::MouseButtons b) {
    if (b & Qt::LeftButton) {
      moveX(p);
    } else {
      image_->setImage(display_->layers().IMG);
    }
  });
  connect(stripY_, &ImageView::pressed, this, [this](QPoint p, Qt::MouseButton, Qt::KeyboardModifiers) {
    if (!st_.GCUE) return;
    // Unlike moveX, this redraws on every press, whether or not anything changed.
    MY(st_.GCUE->CH, st_.geometry, p.y());
    display_->SHOWCUE();
  });
  // The page starts with the empty view until a visualization is opened.
  display_->showEmpty();
}

bool VisualizationPage::eventFilter(QObject* watched, QEvent* e) {
  // Every resize restarts the timer; the base filter's result is returned, so the event still
  // reaches the area.
  if (watched == pictureArea_ && e->type() == QEvent::Resize) fitTimer_->start();
  return QWidget::eventFilter(watched, e);
}

// The viewport size the scroll area could show without scroll bars, so the fit does not depend on
// whether bars are shown at the moment.
QSize VisualizationPage::pictureAreaSize() const { return pictureArea_->maximumViewportSize(); }

void VisualizationPage::fitPictureToArea() {
  // Stopping here lets a direct call also cancel a fit already waiting on the timer.
  fitTimer_->stop();
  if (fitDeferred_) {
    // While deferred, the request is only remembered; setFitDeferred(false) replays it.
    fitPending_ = true;
    return;
  }
  fitPending_ = false;
  const QSize area = pictureAreaSize();
  // geometryChanged runs only when setGeometry reports a change and a handler is set.
  if (display_->setGeometry(render::geometryForArea(st_.geometry, area.width(), area.height())) && geometryChanged)
    geometryChanged();
}

void VisualizationPage::setFitDeferred(bool deferred) {
  fitDeferred_ = deferred;
  // Ending a deferral runs the one fit that was held back, if any; several held requests collapse
  // into one.
  if (!deferred && fitPending_) fitPictureToArea();
}

void VisualizationPage::showPicture() {
  const auto& l = display_->layers();
  image_->setImage(l.IMG);
  stripX_->setImage(l.PNIX);
  stripY_->setImage(l.PNIY);
}

void VisualizationPage::showReadout(QPoint pos) {
  // No readout without a visualization or while a sound plays; the result of SHOWXY replaces the
  // shown image.
  if (!st_.GCUE || st_.GPLY) return;
  image_->setImage(render::SHOWXY(display_->layers(), pos.x(), pos.y(), display_->shownParameters(), st_.geometry,
                                  display_->options(), st_.GTFA));
}

bool VisualizationPage::openRecording(const std::string& audioRel) { return display_->openRecording(audioRel); }

bool VisualizationPage::mayDiscard() {
  // Only an unsaved new visualization, recognised by its default name, is offered for saving; any
  // other open one, or none, may be discarded at once.
  if (!st_.GCUE || st_.GCUE->NAME != "New Visualization.vis") return true;
  const std::string recording = st_.GCUE->CH.ROOT.str();
  switch (st_.ui().questionOrCancel("The new visualization of " + recording + " is not saved. Save it first?")) {
    case Answer::Yes:
      saveVisualization(false);
      return st_.GCUE && st_.GCUE->NAME != "New Visualization.vis";  // false when the save was cancelled
    case Answer::No:
      return true;
    case Answer::Cancel:
      break;
  }
  // Reached by Cancel: the caller must not go on.
  return false;
}

void VisualizationPage::createFromRecording() {
  if (!st_.GPR.OPEN || !mayDiscard()) return;
  // chooseFile gives an empty result when the dialog is cancelled, and nothing happens then.
  auto path = st_.ui().chooseFile(SETOD(st_, "W", ""));
  if (!path) return;
  const std::string waves = st_.GPR.WAVEDIR.str();
  // rfind at position 0 is a prefix test: the recording must lie inside the project's wave folder.
  // Example: WAVEDIR "/p/waves/" and "/p/waves/a/b.wav" open "a/b.wav"; a file elsewhere only
  // reports an error through EEE.
  if (path->rfind(waves, 0) != 0) {
    EEE(st_.ui(), "wwf");
    return;
  }
  openRecording(path->substr(waves.size()));
}

void VisualizationPage::saveVisualization(bool askName) {
  if (!st_.GCUE) return;
  std::string name = st_.GCUE->NAME;
  // Save As always asks, and so does the first save of a new visualization.
  if (askName || name == "New Visualization.vis") {
    auto path = st_.ui().chooseFile(SETSD(st_, "VIS", EXTRACTCFN(st_.GCUE->CH.ROOT.str()) + ".vis"));
    if (!path) return;
    const std::string cues = st_.GPR.CUEDIR.str();
    // Inside the cue folder the relative path is kept, e.g. CUEDIR "/p/cues/" and
    // "/p/cues/x/y.vis" give "x/y.vis"; outside it only the name from EXTRACTCFN plus ".vis" is
    // used.
    name = path->rfind(cues, 0) == 0 ? path->substr(cues.size()) : EXTRACTCFN(*path) + ".vis";
  }
  if (WRITECUE(st_, toStoredSeparators(name), st_.GCUE->CH)) {
    // The stored name and the item list change only when WRITECUE succeeded.
    st_.GCUE->NAME = toStoredSeparators(name);
    items_->refresh();
  }
}

void VisualizationPage::openProfile() {
  if (!st_.GCUE) return;
  auto path = st_.ui().chooseFile(SETOD(st_, "Profile", ""));
  if (!path) return;
  const std::string set = st_.GPR.SETDIR.str();
  // A profile outside the settings folder keeps its full path.
  const std::string rel = path->rfind(set, 0) == 0 ? path->substr(set.size()) : *path;
  TCH p;
  READCUEP(st_, rel, p);
  // The visualization is redrawn only when CUEP2CH reports success.
  if (CUEP2CH(p, st_.GCUE->CH, false, st_.geometry, st_.ui())) display_->SHOWCUE();
}

void VisualizationPage::saveProfile() {
  if (!st_.GCUE) return;
  auto path = st_.ui().chooseFile(SETSD(st_, "Profile", "New Profile.visp"));
  if (!path) return;
  const std::string set = st_.GPR.SETDIR.str();
  // An existing file is overwritten only after confirmation through QQQ.
  if (FILEEXISTS(*path) && !QQQ(st_.ui(), "ovr")) return;
  // Named like saveVisualization: relative inside the settings folder, otherwise the name from
  // EXTRACTCFN plus ".visp".
  WRITECUEP(st_, path->rfind(set, 0) == 0 ? path->substr(set.size()) : EXTRACTCFN(*path) + ".visp", st_.GCUE->CH);
}

void VisualizationPage::projectChanged() {
  // When the project closes, playback stops before the list is refreshed and the visualization
  // closed; when it opens, only the list is refreshed.
  if (!st_.GPR.OPEN) playback_->stop();
  items_->refresh();
  if (!st_.GPR.OPEN) display_->CLOSECUE();
}

void VisualizationPage::imagePressed(QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
  if (st_.GPLY || !st_.GCUE) return;
  auto& sel = display_->layers().sel;
  const int x = pos.x(), y = pos.y();
  // Shift marks instead of selecting; x is passed relative to GX0, and both marks run so the
  // redraw follows either one.
  if (mods & Qt::ShiftModifier) {
    // toggles the mark of the hit under the pointer; Delete removes marked hits
    const bool terminal = MARKTI(st_, x - st_.geometry.GX0, y);
    const bool predicate = MARKPI(st_, x - st_.geometry.GX0, y);
    if (terminal || predicate) display_->SHOWCUE();
    return;
  }
  // Ctrl sets the vertical bounds (right SY1, left SY2) and Alt steps the view; plain clicks set
  // the horizontal bounds: right, or any click left of GX0, sets SX2, and left sets SX1.
  if ((mods & Qt::ControlModifier) && button == Qt::RightButton) {
    sel.SY1 = y;
  } else if ((mods & Qt::ControlModifier) && button == Qt::LeftButton) {
    sel.SY2 = y;
  } else if ((mods & Qt::AltModifier) && button == Qt::RightButton) {
    inspector_->navigate("Step right");
    return;
  } else if ((mods & Qt::AltModifier) && button == Qt::LeftButton) {
    inspector_->navigate("Step left");
    return;
  } else if (button == Qt::RightButton || x < st_.geometry.GX0) {
    sel.SX2 = x;
  } else if (button == Qt::LeftButton) {
    sel.SX1 = x;
  }
  // Only the Alt steps return before this; any other press, including one that changed nothing,
  // redraws through ILUIBMP2SCREEN.
  display_->ILUIBMP2SCREEN();
}

bool VisualizationPage::handleKey(int key, Qt::KeyboardModifiers mods) {
  if (!st_.GPR.OPEN) return false;
  if (st_.GPLY && key != Qt::Key_Space) return true;  // ignored while a sound plays
  const bool ctrl = mods & Qt::ControlModifier;
  switch (key) {
    // Space toggles playback and is the only key taken while a sound plays.
    case Qt::Key_Space:
      playback_->toggle();
      return true;
    case Qt::Key_Escape:
      display_->SHOWCUE();
      return true;
    case Qt::Key_Delete: {
      // Both deletions run even when the first removed something; the redraw follows if either
      // did.
      const bool terminals = DELSTI(st_);
      const bool predicates = DELSPI(st_);
      if (terminals || predicates) display_->SHOWCUE();
    }
      return true;
    case Qt::Key_Plus:
      if (plusKey) plusKey();
      return true;
    case Qt::Key_F:
      // Ctrl+F with Caps Lock: the manual annotation of "F", then "+TA"
      if (!ctrl || !capsLock_) break;
      // The redraw needs a successful ADDMANI, but plusKey runs whether or not the annotation was
      // added.
      if (st_.GCUE && ADDMANI(st_, 'F', display_->layers().sel)) display_->ILUALL2SCREEN();
      if (plusKey) plusKey();
      return true;
    case Qt::Key_W:
      if (!ctrl || !st_.GCUE) return false;  // without a visualization the window closes the project
      display_->CLOSECUE();
      return true;
    case Qt::Key_S:
      if (ctrl) {
        saveVisualization(false);
      } else {
        inspector_->navigate("Zoom to selection");
      }
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      inspector_->navigate(*navigationFor(key, ctrl));
      return true;
    default:
      break;
  }
  // manual annotation: a letter with Shift (or typed with Caps Lock), or a digit
  const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z && ((mods & Qt::ShiftModifier) || capsLock_);
  // Digits 1 to 9 only, without Ctrl. Qt key codes for A–Z and 1–9 equal their ASCII uppercase
  // letters and digits, so the cast gives the character, e.g. Qt::Key_A is 0x41, 'A'.
  const bool digit = key >= Qt::Key_1 && key <= Qt::Key_9 && !ctrl;
  if ((letter || digit) && st_.GCUE) {
    if (ADDMANI(st_, static_cast<char>(key), display_->layers().sel)) {
      display_->ILUALL2SCREEN();
      items_->refresh();
    }
    // The key counts as handled even when ADDMANI added nothing.
    return true;
  }
  return false;
}

}  // namespace stridula::app
