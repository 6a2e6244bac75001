/*
 * Builds the terminal editor page and connects it to the engine's terminal lifecycle. The
 * constructor assembles the tabs, tool bar, eraser window, picture and memo, then fills hooks_,
 * through which lifecycle calls such as SHOWTMA, OPENTMADYNA and CLOSETMA draw into the page. The
 * open model lives in st_.GTMA; handlers check it first, mark edits with TMAEDITED and redraw with
 * SHOWTMA. Mouse input on the picture goes to the RectangleEditor (press fixes points, move drags,
 * release commits), or to the eraser while its window is shown and the right button is held.
 * Screen scans fill curves_, which showDistances draws under the model and the visualization.
 */
#include "terminal_page.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "analytics/measurement_readout.h"
#include "coords/coords.h"
#include "files/profiles.h"
#include "page_frame.h"
#include "render/drawing.h"
#include "render/instance_drawing.h"
#include "render/measurement_markers.h"
#include "render/visualization_display.h"
#include "state/dialog_presets.h"
#include "terminals/call_levels.h"
#include "terminals/evaluation.h"
#include "terminals/model_building.h"
#include "terminals/scan_screen.h"
#include "terminals/terminal_model.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"
#include "view/channel_ops.h"

namespace stridula::app {
namespace {

// Maps the editor's cursor kinds onto Qt's sizing cursors; any other kind gets the plain arrow.
Qt::CursorShape cursorShape(EditorCursor c) {
  switch (c) {
    case EditorCursor::DiagonalDownRight:
      return Qt::SizeFDiagCursor;
    case EditorCursor::DiagonalUpRight:
      return Qt::SizeBDiagCursor;
    case EditorCursor::HorizontalSizing:
      return Qt::SizeHorCursor;
    case EditorCursor::VerticalSizing:
      return Qt::SizeVerCursor;
    case EditorCursor::Move:
      return Qt::SizeAllCursor;
    default:
      return Qt::ArrowCursor;
  }
}

}  // namespace

TerminalPage::TerminalPage(AppState& st, render::VisualizationDisplay& visualization, QWidget* parent)
    : QWidget(parent), st_(st), vis_(visualization) {
  // The layers are initialised at the current geometry before any hook can draw into them.
  render::INITILU(ilu_, st.geometry);

  // left column: the terminals, the model's channel and its detection settings
  tabs_ = new QTabWidget;
  items_ = new ItemManager(st, 1);
  channel_ = new ChannelProperties(st);
  model_ = new ModelProperties;
  tabs_->addTab(items_, "Terminals");
  tabs_->addTab(scrolledPanel(channel_), "Visualization");
  tabs_->addTab(scrolledPanel(model_), "Properties");
  keepTabsReadable(tabs_, {channel_, model_});

  // tool bar
  toolbar_ = new QToolBar;
  toolbar_->setMovable(false);
  // The hint is both the tool tip and the object name, and button() finds a button by that name;
  // NoFocus keeps a click from taking keyboard focus.
  auto addButton = [&](const char* text, const char* hint, auto slot) {
    auto* b = new QPushButton(text);
    b->setToolTip(hint);
    b->setObjectName(hint);
    b->setFocusPolicy(Qt::NoFocus);
    toolbar_->addWidget(b);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  addButton("Apply", "Apply Terminal-Properties to Visualization", [this] {
    // Does nothing while st_.GPLY is set or without a model. Without a cue, INITCUE creates one
    // that takes the model's channel; with a cue, APPLYCH2CUE reports whether anything changed and
    // only then is the cue redrawn.
    if (st_.GPLY || !st_.GTMA) return;
    if (!st_.GCUE) {
      vis_.INITCUE();
      st_.GCUE->CH = st_.GTMA->CH;
      vis_.SHOWCUE();
    } else if (APPLYCH2CUE(st_, st_.GTMA->CH)) {
      vis_.SHOWCUE();
    }
  });
  // Unlike Apply, this always starts a fresh cue with INITCUE, copying the model's channel into
  // it, and then tells the main window through visualizationChanged when that is set.
  addButton("Goto Root", "Goto Root", [this] {
    if (st_.GPLY || !st_.GTMA) return;
    const TCH ch = st_.GTMA->CH;
    vis_.INITCUE();
    st_.GCUE->CH = ch;
    vis_.SHOWCUE();
    if (visualizationChanged) visualizationChanged();
  });
  addButton("Minimize", "Minimize Model", [this] {
    if (!st_.GTMA) return;
    // Marks the model as edited and redraws it, but does not save it, unlike Time 0.
    MINIMIZEMODEL(*st_.GTMA, st_.ui());
    TMAEDITED(st_);
    SHOWTMA(st_, hooks_);
  });
  addButton("Time 0", "Set Time-Basis to Zero", [this] {
    if (!st_.GTMA) return;
    // After normalizing, the model is written straight away under its current name by SAVETMA,
    // before it is redrawn.
    NORMALIZETIMEM(*st_.GTMA, st_.geometry, st_.ui());
    TMAEDITED(st_);
    SAVETMA(st_, st_.GTMA->NAME, hooks_);
    SHOWTMA(st_, hooks_);
  });
  addButton("Scan", "Scan Visualization", [this] { scanVisualization(); });
  addButton("Suggested", "Use suggested threshold", [this] {
    if (!st_.GTMA) return;
    const auto th = suggestedThreshold(st_, st_.GTMA->NAME);
    // An empty result means no evaluation exists; the model stays unchanged. Otherwise MH2I
    // refreshes the Properties tab so it shows the new threshold.
    if (!th) {
      st_.ui().message("No evaluation of " + st_.GTMA->NAME +
                       " yet: \"Evaluate Terminals\" (Terminals menu) scores it "
                       "against a reference table and suggests a threshold.");
      return;
    }
    st_.GTMA->MH.PRCTH = *th;
    TMAEDITED(st_);
    model_->MH2I(&st_.GTMA->MH);
    SHOWTMA(st_, hooks_);
  });
  // rub only acts while this window is visible, so hiding it turns right-button erasing off.
  addButton("Eraser", "Eraser", [this] { eraser_->setVisible(!eraser_->isVisible()); });
  highlight_ = new QCheckBox("Highlight");
  autoScan_ = new QCheckBox("Auto Scan");
  toolbar_->addWidget(highlight_);
  toolbar_->addWidget(autoScan_);
  // Both boxes only trigger a redraw: drawModel reads Highlight, and the autoScan hook reads Auto
  // Scan.
  for (auto* box : {highlight_, autoScan_})
    connect(box, &QCheckBox::clicked, this, [this] {
      if (st_.GTMA) SHOWTMA(st_, hooks_);
    });

  // the eraser window: widths 1, 3 and 5 columns; the first row erases
  // sound (values above "Minimum"), the second row the rest
  eraser_ = new QDialog(this, Qt::Tool);
  eraser_->setWindowTitle("Eraser");
  eraserButtons_ = new QButtonGroup(eraser_);
  eraserButtons_->setExclusive(true);
  auto* eraserGrid = new QGridLayout(eraser_);
  // Ids run from 1 to 6; i % 3 picks the width and i / 3 the row. For example, i = 4 gives id 5,
  // label 3 columns, tool tip "Width = 2", row 1, column 1. Ids 1 to 3 erase sound and ids 4 to 6
  // the rest (see rub).
  for (int i = 0; i < 6; ++i) {
    auto* b = new QToolButton;
    b->setCheckable(true);
    b->setText(QString::number(1 + 2 * (i % 3)));
    b->setToolTip(QString("Width = %1").arg(i % 3 + 1));
    b->setFocusPolicy(Qt::NoFocus);
    eraserButtons_->addButton(b, i + 1);
    eraserGrid->addWidget(b, i / 3, i % 3);
  }
  // The default is id 3: 5 columns wide, in the sound row.
  eraserButtons_->button(3)->setChecked(true);

  // the picture with its strips, the memo
  const PictureArea picture = makePictureArea(st.geometry.GX0);
  image_ = picture.image;
  stripX_ = picture.stripX;
  stripY_ = picture.stripY;
  const MemoColumn memo = makeMemoColumn("Copy to clipboard");
  memo_ = memo.memo;
  connect(memo.copy, &QPushButton::clicked, this, [this] {
    memo_->selectAll();
    QApplication::clipboard()->setText(memo_->toPlainText());
  });
  splitter_ = makeEditorSplitter(this, tabs_, toolbar_, picture.area, memo.column);

  // the engine's terminal lifecycle draws and fills through these
  hooks_.drawModel = [this](const TMODEL& m, bool quick) { drawModel(m, quick); };
  hooks_.autoScan = [this] {
    if (autoScan_->isChecked()) scanVisualization();
  };
  hooks_.showInspectors = [this](const TMODEL* m) {
    // For a non-null model this binds st_.GTMA's channel, not m's own, so it relies on GTMA being
    // set whenever a model is shown.
    channel_->bind(m ? &st_.GTMA->CH : nullptr);
    model_->MH2I(m ? &m->MH : nullptr);
  };
  // modelMemoLines adds the page's own lines to the engine's; the memo text is replaced, not
  // appended to.
  hooks_.showStatistics = [this](const std::vector<std::string>& lines) {
    QStringList l;
    for (const auto& s : modelMemoLines(st_, lines)) l << QString::fromStdString(s);
    memo_->setPlainText(l.join('\n'));
  };
  hooks_.drawEmpty = [this](const TCH& placeholder) { drawEmpty(placeholder); };

  // inspectors: the model's channel shows its window on the visualization
  // page; the detection settings go into the model
  channel_->apply = [this] {
    if (!st_.GTMA) return;
    // The model's channel replaces the visualization cue. UPDATETMA runs only after the
    // visualization has finished its picture.
    vis_.INITCUE();
    st_.GCUE->CH = st_.GTMA->CH;
    vis_.SHOWCUE();
    vis_.waitForPicture();
    UPDATETMA(st_, hooks_);
  };
  model_->levelsFromCall = [this] {
    if (!st_.GTMA) return;
    // When applyCallLevels refuses, nothing is marked as edited or redrawn.
    if (!applyCallLevels(st_.GTMA->MA, st_.GTMA->MH, st_.GTMA->CH)) return;
    TMAEDITED(st_);
    model_->MH2I(&st_.GTMA->MH);
    SHOWTMA(st_, hooks_);
  };
  model_->apply = [this](const TMH& mh) {
    if (!st_.GTMA) return;
    st_.GTMA->MH = mh;
    TMAEDITED(st_);
    SHOWTMA(st_, hooks_);
  };

  // item manager of kind 1
  items_->open = [this](const std::string& name) { openTerminal(toStoredSeparators(name)); };
  items_->create = [this] { createModel(); };
  items_->save = [this] { saveModel(false); };
  items_->saveAs = [this] { saveModel(true); };
  // Unlike openTerminal, this skips mayClose. The local copy of the name outlives the model it
  // came from.
  items_->revert = [this] {  // the changes are given up: nothing is asked
    if (!st_.GTMA) return;
    distanceGraph_ = QImage();
    const std::string name = st_.GTMA->NAME;  // the model goes before the file is read
    OPENTMADYNA(st_, name, hooks_);
  };
  items_->closeObject = [this] { closeModel(); };
  items_->batchProfile = [this] {
    if (openWizard) openWizard("Apply Profile to Terminals");
  };
  items_->openProfile = [this] { openProfile(); };
  items_->saveProfile = [this] { saveProfile(); };

  connect(image_, &ImageView::pressed, this, &TerminalPage::imagePressed);
  connect(image_, &ImageView::moved, this, &TerminalPage::imageMoved);
  connect(image_, &ImageView::released, this, &TerminalPage::imageReleased);
  connect(image_, &ImageView::keyPressed, this, [this](int k, Qt::KeyboardModifiers m) { handleKey(k, m); });
  // Leaving the picture restores the default cursor and repaints the current layers.
  connect(image_, &ImageView::left, this, [this] {
    image_->unsetCursor();
    showPicture();
  });
  // The constructor runs this last, after hooks_ is filled, so the page starts with the empty
  // picture drawn through drawEmpty.
  CLOSETMA(st_, hooks_);
}

// Returns null for a hint that no tool bar button has.
QPushButton* TerminalPage::button(const QString& hint) const { return toolbar_->findChild<QPushButton*>(hint); }

// checkedId is -1 when no button is checked; this maps it to 0.
int TerminalPage::eraserMode() const { return std::max(0, eraserButtons_->checkedId()); }

void TerminalPage::drawModel(const TMODEL& shown, bool quick) {
  // The picture is drawn from the open model, whose point counts and
  // rectangles the drawing brings up to date.
  if (!st_.GTMA || st_.GTMA.get() != &shown) return;
  render::composeModelPicture(ilu_, *st_.GTMA, highlight_->isChecked(), distanceGraph_, st_.options(), st_.geometry,
                              st_.ui());
  drawMarkers();
  // Quick draws, the ones made during a left-button drag, keep the editor's drag state; full draws
  // reset it.
  if (!quick) editor_.RESETEC();
  showPicture();
}

// Markers are drawn only when the options switch them on. They go into IBMP, which ILUIBMP2SCREEN
// then composes onto the screen image.
void TerminalPage::drawMarkers() {
  const render::MarkerSwitches sw = render::markerSwitchesFrom(st_.options());
  if (!st_.GTMA || !sw.shown) return;
  render::DRAWMES(measureModel(st_, *st_.GTMA), ilu_.IBMP, st_.GTMA->CH, st_.geometry, sw);
  render::ILUIBMP2SCREEN(ilu_, st_.GTMA->CH, st_.geometry, render::viewOptionsFrom(st_.options()));
}

// Clears the distance graph and rebuilds the layers with the placeholder channel's palette, so
// nothing of the previous model remains.
void TerminalPage::drawEmpty(const TCH& placeholder) {
  distanceGraph_ = QImage();
  render::INITILU(ilu_, st_.geometry);
  ilu_.VPALETTE = render::GENPALETTE(placeholder.ECP);
  render::ILUALL2IBMP(ilu_, placeholder, st_.geometry, render::viewOptionsFrom(st_.options()));
  showPicture();
}

void TerminalPage::showPicture() {
  image_->setImage(ilu_.IMG);
  stripX_->setImage(ilu_.PNIX);
  stripY_->setImage(ilu_.PNIY);
}

void TerminalPage::scanVisualization() {
  if (!st_.GTMA || !st_.GCUE) return;
  // The job writes curves_ even when the scan fails, leaving the empty curves it started with. It
  // uses the AppState it is handed.
  auto work = [this](AppState& st) {
    DistanceCurves curves;
    const bool ok = st.GTMA && SCANSCREENT(st, *st.GTMA, &curves);
    curves_ = std::move(curves);
    return ok;
  };
  // Without runJob, the scan runs inline and the visualization is redrawn here; with a job, only
  // showDistances runs, once the job is done.
  if (!runJob) {
    work(st_);
    showDistances();
    vis_.SHOWCUE();
    return;
  }
  runJob(work, [this] { showDistances(); });
}

void TerminalPage::showDistances() {
  if (!st_.GTMA || !st_.GCUE) return;
  // Draws on a copy of GBMP. When DRAWSA returns false, the layers and distanceGraph_ stay
  // unchanged.
  QImage graph = ilu_.GBMP.copy();
  if (!render::DRAWSA(graph, curves_.NSA, curves_.PSA, curves_.ISA, st_.GTMA->MH.MW, st_.GTMA->CH.SDT,
                      st_.GTMA->MH.PRCTH, st_.GCUE->CH, st_.geometry))
    return;
  distanceGraph_ = graph;
  ilu_.GBMP = graph;
  // The whole layer stack is recomposed with the new graph, then the markers are added again and
  // the graph is handed to the visualization.
  render::ILUALL2IBMP(ilu_, st_.GTMA->CH, st_.geometry, render::viewOptionsFrom(st_.options()));
  drawMarkers();
  showPicture();
  vis_.setDistanceGraph(graph);
}

void TerminalPage::imagePressed(QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers) {
  if (!st_.GTMA || !render::BORDERCHECK(pos.x(), pos.y(), st_.geometry)) return;
  // A press outside the picture border is ignored. A left press also saves the header, so that the
  // release can tell whether the drag changed it.
  if (button == Qt::RightButton && eraserMode() > 0 && eraser_->isVisible()) {
    rub(pos);
  } else if (button == Qt::LeftButton) {
    editor_.SETECFIXPOINTS(pos.x(), pos.y(), *st_.GTMA, st_.geometry);
    pressedHeader_ = st_.GTMA->MH;
  }
}

void TerminalPage::imageMoved(QPoint pos, Qt::MouseButtons buttons) {
  if (!st_.GTMA) return;
  // Outside the border, the cursor is reset and no edit step is taken.
  if (!render::BORDERCHECK(pos.x(), pos.y(), st_.geometry)) {
    image_->unsetCursor();
    showPicture();
    return;
  }
  if ((buttons & Qt::RightButton) && eraserMode() > 0 && eraser_->isVisible()) {
    rub(pos);
    return;
  }
  // ECCONTROL gets whether the left button is down and returns the cursor to show; only a
  // left-button drag redraws, using the quick SHOWTMAQ.
  const EditStep step = editor_.ECCONTROL(pos.x(), pos.y(), buttons & Qt::LeftButton, *st_.GTMA, st_.geometry);
  image_->setCursor(cursorShape(step.cursor));
  if (buttons & Qt::LeftButton) SHOWTMAQ(st_, hooks_);
}

void TerminalPage::imageReleased(QPoint, Qt::MouseButton) {
  if (!st_.GTMA) return;
  // a drag that moved an edge is an edit of the model
  if (pressedHeader_) {
    const TMH& a = *pressedHeader_;
    const TMH& b = st_.GTMA->MH;
    if (a.ML != b.ML || a.MR != b.MR || a.MT != b.MT || a.MB != b.MB || a.SL != b.SL || a.SR != b.SR || a.ST != b.ST ||
        a.SB != b.SB)
      TMAEDITED(st_);
    pressedHeader_.reset();
  }
  // Every release refreshes the inspector, resets the editor and does a full redraw.
  model_->MH2I(&st_.GTMA->MH);
  editor_.RESETEC();
  SHOWTMA(st_, hooks_);
}

void TerminalPage::rub(QPoint pos) {
  // the buttons of a row erase 1, 3 or 5 columns; the first row sound, the second the rest
  const int mode = eraserMode();
  // rub is called only with a mode of 1 to 6, giving widths 1, 3, 5, 1, 3, 5. For example, mode 5:
  // (5 - 1) % 3 = 1, so pw = 3, in the second row (kind 1).
  const int pw = 2 * ((mode - 1) % 3) + 1;
  const std::vector<std::int32_t> columns = RUB(pos.x(), pos.y(), pw, mode <= 3 ? 0 : 1, *st_.GTMA, st_.geometry);
  // When RUB erases no columns, the model is not marked as edited and nothing is painted.
  if (columns.empty()) return;
  TMAEDITED(st_);
  QPainter p(&ilu_.IMG);
  p.setPen(QColor(255, 0, 255));
  // Each erased column is shown as a magenta stroke pw pixels above and below the pointer, shifted
  // by GX0 into picture coordinates.
  for (std::int32_t x : columns) p.drawLine(st_.geometry.GX0 + x, pos.y() - pw, st_.geometry.GX0 + x, pos.y() + pw);
  p.end();
  showPicture();
}

bool TerminalPage::saveModel(bool askName) {
  if (!SAVETMAQ(st_, askName, hooks_)) return false;
  // The list is refreshed only after a successful save.
  items_->refresh();
  return true;
}

bool TerminalPage::mayClose() { return MAYCLOSETMA(st_, hooks_); }

void TerminalPage::closeModel() {
  if (mayClose()) CLOSETMA(st_, hooks_);
}

bool TerminalPage::openTerminal(const std::string& name) {
  if (!mayClose()) return false;
  // The distance graph is dropped only once mayClose has agreed.
  distanceGraph_ = QImage();
  return OPENTMADYNA(st_, name, hooks_);
}

void TerminalPage::createModel() {
  // A new model needs an open visualization cue; without one, nothing happens.
  if (!st_.GCUE || !mayClose()) return;
  distanceGraph_ = QImage();
  CREATETMA(st_, hooks_);
}

void TerminalPage::projectChanged() {
  items_->refresh();
  // Without an open project, the model is closed without the mayClose question.
  if (!st_.GPR.OPEN) CLOSETMA(st_, hooks_);
}

void TerminalPage::geometryChanged() {
  distanceGraph_ = QImage();  // its columns were those of the old picture
  if (!st_.GTMA) {
    CLOSETMA(st_, hooks_);  // the empty picture at the new size
    return;
  }
  // When CONVERTMODEL fails, the model is closed instead of shown.
  if (CONVERTMODEL(*st_.GTMA, st_.geometry, st_.ui())) {
    SHOWTMA(st_, hooks_);
  } else {
    CLOSETMA(st_, hooks_);
  }
}

bool TerminalPage::handleKey(int key, Qt::KeyboardModifiers mods) {
  // Keys are ignored without a project or while st_.GPLY is set. S without Ctrl zooms to the
  // selection.
  if (!st_.GPR.OPEN || st_.GPLY) return false;
  const bool ctrl = mods & Qt::ControlModifier;
  switch (key) {
    case Qt::Key_S:
      if (ctrl) {
        saveModel(false);
      } else {
        channel_->navigate("Zoom to selection");
      }
      return true;
    case Qt::Key_W:
      // Returning false leaves Ctrl+W to the caller.
      if (!ctrl || !st_.GTMA) return false;  // without a model the window closes the project
      closeModel();
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      // The result of navigationFor is dereferenced without a check for these four keys.
      channel_->navigate(*navigationFor(key, ctrl));
      return true;
    default:
      return false;
  }
}

void TerminalPage::openProfile() {
  if (!st_.GTMA) return;
  auto path = st_.ui().chooseFile(SETOD(st_, "Profile", ""));
  if (!path) return;
  const std::string set = st_.GPR.SETDIR.str();
  // rfind(set, 0) == 0 tests for a prefix: a path inside SETDIR is made relative to it, and any
  // other path is kept whole.
  const std::string rel = path->rfind(set, 0) == 0 ? path->substr(set.size()) : *path;
  // A name longer than 5 characters ending in ".trmp" is read as a model profile (header and
  // levels). Any other file is read as a cue profile into the model's channel.
  if (rel.size() > 5 && rel.compare(rel.size() - 5, 5, ".trmp") == 0) {
    TMH p;
    TerminalLevels levels = TerminalLevels::Absolute;
    if (READMODP(st_, rel, p, &levels) == ProfileRead::Read) {
      MODP2MH(p, st_.GTMA->MH);
      model_->setLevels(levels);
      // With levels taken from the call, they are recomputed at once from the model's data.
      if (levels == TerminalLevels::FromTheCall) applyCallLevels(st_.GTMA->MA, st_.GTMA->MH, st_.GTMA->CH);
      TMAEDITED(st_);
    }
  } else {
    TCH p;
    READCUEP(st_, rel, p);
    if (CUEP2CH(p, st_.GTMA->CH, true, st_.geometry, st_.ui())) TMAEDITED(st_);
  }
  // The model is redrawn in every case, even when the profile could not be read.
  SHOWTMA(st_, hooks_);
}

void TerminalPage::saveProfile() {
  if (!st_.GTMA) return;
  auto path = st_.ui().chooseFile(SETSD(st_, "Profile", "New Profile.trmp"));
  if (!path) return;
  // An existing file is overwritten only after the "ovr" question is confirmed.
  if (FILEEXISTS(*path) && !QQQ(st_.ui(), "ovr")) return;
  const std::string set = st_.GPR.SETDIR.str();
  // Outside SETDIR, the profile is named from EXTRACTCFN of the chosen path plus ".trmp". The
  // levels come from the inspector, not the model.
  const std::string rel = path->rfind(set, 0) == 0 ? path->substr(set.size()) : EXTRACTCFN(*path) + ".trmp";
  WRITEMODP(st_, rel, st_.GTMA->MH, model_->levels());
}

}  // namespace stridula::app
