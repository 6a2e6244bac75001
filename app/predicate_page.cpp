/*
 * Assembles the predicate editor page: the item manager of kind 2, the channel panel and the
 * predicate inspector in the left tabs, then a toolbar of actions and view switches, the picture
 * with its strips, and a memo. The engine's predicate lifecycle (OPENPMADYNA, CREATEPMA, SHOWPMA,
 * CLOSEPMA and the others) receives hooks_. Through them it binds and fills the inspectors, draws
 * the predicate, and shows its tree and measures or the empty picture. The open predicate is
 * st_.GPMA, and ilu_ holds the shown picture and its selection. feedbackGraph_ keeps the last
 * scan's distance graph until the predicate or the geometry changes.
 */
#include "predicate_page.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>

#include "coords/coords.h"
#include "files/object_files.h"
#include "files/profiles.h"
#include "page_frame.h"
#include "predicates/predicate_structure.h"
#include "render/drawing.h"
#include "render/predicate_view.h"
#include "render/visualization_display.h"
#include "state/dialog_presets.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"
#include "view/analysis_parameters.h"
#include "view/channel_ops.h"
#include "view/navigation.h"

namespace stridula::app {

PredicatePage::PredicatePage(AppState& st, render::VisualizationDisplay& visualization, QWidget* parent)
    : QWidget(parent), st_(st), vis_(visualization) {
  render::INITILU(ilu_, st.geometry);

  // left column: the predicates, the predicate's window, its tolerances and tree
  tabs_ = new QTabWidget;
  items_ = new ItemManager(st, 2);
  channel_ = new ChannelProperties(st);
  channel_->setRestricted(true);
  inspector_ = new PredicateProperties(st);
  inspector_->setHooks(&hooks_);
  tabs_->addTab(items_, "Predicates");
  tabs_->addTab(scrolledPanel(channel_), "Visualization");
  tabs_->addTab(inspector_, "Properties");
  // Only the two panels that can be wide are measured; the item manager is not.
  keepTabsReadable(tabs_, {channel_, inspector_});

  // tool bar
  toolbar_ = new QToolBar;
  toolbar_->setMovable(false);
  // Each button's hint doubles as its object name, which button() looks up.
  auto addButton = [&](const char* text, const char* hint, auto slot) {
    auto* b = new QPushButton(text);
    b->setToolTip(hint);
    b->setObjectName(hint);
    // No toolbar button takes focus, so keys keep reaching the image, which holds the page's
    // focus.
    b->setFocusPolicy(Qt::NoFocus);
    toolbar_->addWidget(b);
    connect(b, &QPushButton::clicked, this, slot);
  };
  addButton("Apply", "Apply Predicate-Properties to Visualization", [this] {
    // Does nothing while a sound plays or when no predicate is open.
    if (st_.GPLY || !st_.GPMA) return;
    // With no cue on the visualization, a new one takes the predicate's whole channel. An existing
    // cue is redrawn only when APPLYCH2CUE reports that it applied something.
    if (!st_.GCUE) {
      vis_.INITCUE();
      st_.GCUE->CH = st_.GPMA->CH;
      vis_.SHOWCUE();
    } else if (APPLYCH2CUE(st_, st_.GPMA->CH)) {
      vis_.SHOWCUE();
    }
  });
  addButton("Goto Root", "Goto Root", [this] {
    if (st_.GPLY || !st_.GPMA) return;
    TCH ch;
    // Builds a cue from the predicate's ROOT, keeps the predicate's own start time and duration,
    // and passes it through AUTOCORRECT for the current geometry.
    if (!INITCH(st_, ch, st_.GPMA->CH.ROOT.str())) return;
    ch.T1 = st_.GPMA->ICOO.T1;
    ch.DT = st_.GPMA->ICOO.DT;
    AUTOCORRECT(ch, st_.geometry);
    vis_.INITCUE();
    st_.GCUE->CH = ch;
    vis_.SHOWCUE();
    // Of the toolbar actions, only this one reports visualizationChanged.
    if (visualizationChanged) visualizationChanged();
  });
  addButton("Apply Vis.", "Apply Visualization-Properties to Predicate", [this] {
    if (st_.GPLY) return;
    CUE2PREDICATE(st_, hooks_);
  });
  addButton("Time 0", "Set Time-Basis to Zero", [this] {
    if (!st_.GPR.OPEN || !st_.GPMA) return;
    // NORMALIZETIMEP works on the predicate itself, so the predicate is then marked edited and
    // redrawn.
    NORMALIZETIMEP(*st_.GPMA);
    PMAEDITED(st_);
    SHOWPMA(st_, hooks_);
  });
  addButton("Scan", "Scan Visualization", [this] { scanVisualization(); });
  toolbar_->addSeparator();
  reticule_ = new QCheckBox("Reticule");
  projection_ = new QCheckBox("Projection");
  // Projection on and Terminal-Palette chosen are the starting view.
  projection_->setChecked(true);
  hierarchy_ = new QRadioButton("Hierarchy");
  compression_ = new QRadioButton("Compression");
  terminalPalette_ = new QRadioButton("Terminal-Palette");
  terminalPalette_->setChecked(true);
  // The button group makes the three colourings exclusive. The view reads Terminal-Palette as on
  // when neither of the other two is checked.
  auto* colourings = new QButtonGroup(this);
  for (auto* r : {hierarchy_, compression_, terminalPalette_}) {
    colourings->addButton(r);
    r->setObjectName(r->text());
    r->setFocusPolicy(Qt::NoFocus);
  }
  for (auto* c : {reticule_, projection_}) {
    c->setObjectName(c->text());
    c->setFocusPolicy(Qt::NoFocus);
    toolbar_->addWidget(c);
    // clicked, unlike toggled, fires only on a user's click, so setting a box from code does not
    // redraw.
    connect(c, &QCheckBox::clicked, this, [this] { SHOWPMA(st_, hooks_); });
  }
  for (auto* r : {hierarchy_, compression_, terminalPalette_}) {
    toolbar_->addWidget(r);
    connect(r, &QRadioButton::clicked, this, [this] { SHOWPMA(st_, hooks_); });
  }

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

  // the engine's predicate lifecycle draws and fills through these
  hooks_.bindInspectors = [this](TPREDICATE* p) {
    // A null predicate unbinds both inspectors.
    channel_->bind(p ? &p->CH : nullptr);
    inspector_->bind(p);
  };
  hooks_.showInspectors = [this](const TPREDICATE& p) {
    // The channel as shown is kept so that channel_->apply can tell a real change from a redraw.
    shownChannel_ = p.CH;
    channel_->CH2I(p.CH);
    inspector_->PREDICATE2I(p);
  };
  hooks_.drawPredicate = [this](const TPREDICATE& p) {
    // Draws only when the predicate passed in is the open one, compared by address.
    if (st_.GPMA && st_.GPMA.get() == &p) drawPredicate(*st_.GPMA);
  };
  hooks_.showTree = [this](const std::vector<ConstituentNode>& roots) { inspector_->showTree(roots); };
  hooks_.showMeasures = [this](const std::vector<std::string>& lines) {
    QStringList l;
    // the file the predicate is saved as leads, as in the terminal editor's memo
    if (!lines.empty() && st_.GPMA) l << QString::fromStdString("Item: " + st_.GPMA->NAME) << QString();
    for (const auto& s : lines) l << QString::fromStdString(s);
    memo_->setPlainText(l.join('\n'));
  };
  hooks_.drawEmpty = [this] { drawEmpty(); };

  channel_->apply = [this] {  // the predicate's window or channel was set
    if (!st_.GPMA) return;
    const TCH& a = st_.GPMA->CH;
    const TCH& b = shownChannel_;
    // Marks the predicate edited only when the matrix, F1, F2, CSC or ECP differ from what was
    // shown; any other change just redraws.
    if (!sameMatrix(a, b) || a.F1 != b.F1 || a.F2 != b.F2 || a.CSC != b.CSC || !(a.ECP == b.ECP)) PMAEDITED(st_);
    SHOWPMA(st_, hooks_);
  };
  channel_->selection = [this] { return ilu_.sel; };
  inspector_->openTerminal = [this](const std::string& name) {
    if (openTerminal) openTerminal(name);
  };

  // item manager of kind 2
  items_->open = [this](const std::string& name) { openPredicate(toStoredSeparators(name)); };
  items_->create = [this] { createPredicate(); };
  items_->save = [this] { savePredicate(false); };
  items_->saveAs = [this] { savePredicate(true); };
  items_->revert = [this] {  // the changes are given up: nothing is asked
    if (!st_.GPMA) return;
    feedbackGraph_ = QImage();
    const std::string name = st_.GPMA->NAME;  // the predicate goes before the file is read
    OPENPMADYNA(st_, name, hooks_);
  };
  items_->closeObject = [this] { closePredicate(); };
  items_->batchProfile = [this] {
    if (openWizard) openWizard("Apply Profile to Predicates");
  };
  items_->openProfile = [this] { openProfile(); };
  items_->saveProfile = [this] { saveProfile(); };

  connect(image_, &ImageView::pressed, this, &PredicatePage::imagePressed);
  connect(image_, &ImageView::moved, this, [this](QPoint p, Qt::MouseButtons) { showReadout(p); });
  connect(image_, &ImageView::left, this, [this] { showPicture(); });
  connect(image_, &ImageView::keyPressed, this, [this](int k, Qt::KeyboardModifiers m) { handleKey(k, m); });
  // Redraws only when MX actually moved the start time T1.
  auto moveX = [this](QPoint p) {
    if (!st_.GPMA) return;
    const auto t1 = st_.GPMA->CH.T1;
    MX(st_.GPMA->CH, st_.geometry, p.x());
    if (st_.GPMA->CH.T1 != t1) SHOWPMA(st_, hooks_);
  };
  connect(stripX_, &ImageView::pressed, this, [moveX](QPoint p, Qt::MouseButton b, Qt::KeyboardModifiers) {
    if (b == Qt::LeftButton) moveX(p);
  });
  // Dragging with the left button moves the window. Moving without it restores the plain picture,
  // which drops any readout drawn over it.
  connect(stripX_, &ImageView::moved, this, [this, moveX](QPoint p, Qt::MouseButtons b) {
    if (b & Qt::LeftButton) {
      moveX(p);
    } else {
      showPicture();
    }
  });
  auto moveY = [this](QPoint p) {
    if (!st_.GPMA) return;
    const auto f1 = st_.GPMA->CH.F1;
    MY(st_.GPMA->CH, st_.geometry, p.y());
    if (st_.GPMA->CH.F1 != f1) SHOWPMA(st_, hooks_);
  };
  connect(stripY_, &ImageView::pressed, this, [moveY](QPoint p, Qt::MouseButton b, Qt::KeyboardModifiers) {
    if (b == Qt::LeftButton) moveY(p);
  });
  connect(stripY_, &ImageView::moved, this, [this, moveY](QPoint p, Qt::MouseButtons b) {
    if (b & Qt::LeftButton) {
      moveY(p);
    } else {
      showPicture();
    }
  });
  // The page starts with no predicate: CLOSEPMA resets the engine side, then the empty picture is
  // drawn.
  CLOSEPMA(st_, hooks_);
  drawEmpty();
}

// These lookups find controls by object name, which was set to the hint or caption when the
// control was made.
QPushButton* PredicatePage::button(const QString& hint) const { return toolbar_->findChild<QPushButton*>(hint); }
QCheckBox* PredicatePage::box(const QString& caption) const { return toolbar_->findChild<QCheckBox*>(caption); }
QRadioButton* PredicatePage::colouring(const QString& caption) const {
  return toolbar_->findChild<QRadioButton*>(caption);
}

render::PredicateView PredicatePage::view() const {
  render::PredicateView v;
  v.matrix = projection_->isChecked();
  v.reticule = reticule_->isChecked();
  v.hierarchy = hierarchy_->isChecked();
  v.compression = compression_->isChecked();
  return v;
}

void PredicatePage::drawPredicate(TPREDICATE& p) {
  // The palette falls back to the cue's ECP when a cue exists, and to ECP_RGB3 otherwise.
  const TECP fallback = st_.GCUE ? st_.GCUE->CH.ECP : ECP_RGB3();
  render::composePredicatePicture(ilu_, p, view(), feedbackGraph_, fallback, st_.options(), st_.geometry, st_.ui());
  showPicture();
}

void PredicatePage::drawEmpty() {
  feedbackGraph_ = QImage();
  render::INITILU(ilu_, st_.geometry);
  // With no predicate, a virtual cue for the current geometry supplies the picture's palette and
  // layout, drawn over a cleared bitmap.
  const TCH placeholder = VIRTUALCUE(st_.geometry);
  ilu_.VPALETTE = render::GENPALETTE(placeholder.ECP);
  render::CLEARBMP(ilu_.VPALETTE);
  render::ILUALL2IBMP(ilu_, placeholder, st_.geometry, render::viewOptionsFrom(st_.options()));
  showPicture();
}

void PredicatePage::showPicture() {
  image_->setImage(ilu_.IMG);
  stripX_->setImage(ilu_.PNIX);
  stripY_->setImage(ilu_.PNIY);
}

void PredicatePage::showReadout(QPoint pos) {
  if (!st_.GPMA) return;
  const render::ViewOptions opts = render::viewOptionsFrom(st_.options());
  // Outside the plot border, or with the reticule option off, the plain picture is shown instead
  // of a readout.
  if (!render::BORDERCHECK(pos.x(), pos.y(), st_.geometry) || !opts.reticule) {
    showPicture();
    return;
  }
  // Hovering gives the image the focus, so the arrow keys reach handleKey without a click.
  image_->setFocus();
  image_->setImage(render::SHOWXY(ilu_, pos.x(), pos.y(), st_.GPMA->CH, st_.geometry, opts, {}));
}

void PredicatePage::imagePressed(QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
  if (!st_.GPMA) return;
  auto& sel = ilu_.sel;
  // Ctrl with the left button sets SY2, and Ctrl with any other button sets SY1. A left click
  // right of GX0 sets SX1. Every other click, such as the right button or a left click on the
  // scale strip, sets SX2.
  if (mods & Qt::ControlModifier) {
    if (button == Qt::LeftButton) {
      sel.SY2 = pos.y();
    } else {
      sel.SY1 = pos.y();
    }
  } else if (button == Qt::LeftButton && pos.x() >= st_.geometry.GX0) {
    sel.SX1 = pos.x();
  } else {
    sel.SX2 = pos.x();
  }
  render::ILUIBMP2SCREEN(ilu_, st_.GPMA->CH, st_.geometry, render::viewOptionsFrom(st_.options()));
  showPicture();
}

bool PredicatePage::mayClose() { return MAYCLOSEPMA(st_, hooks_); }

void PredicatePage::closePredicate() {
  if (mayClose()) CLOSEPMA(st_, hooks_);
}

bool PredicatePage::openPredicate(const std::string& name) {
  // Opening and creating both check MAYCLOSEPMA first; if it refuses, the current predicate stays
  // open.
  if (!mayClose()) return false;
  // Drops the scan graph, which belongs to the predicate being replaced.
  feedbackGraph_ = QImage();
  return OPENPMADYNA(st_, name, hooks_);
}

void PredicatePage::createPredicate() {
  if (!mayClose()) return;
  feedbackGraph_ = QImage();
  CREATEPMA(st_, hooks_);
}

bool PredicatePage::savePredicate(bool askName) {
  if (!SAVEPMAQ(st_, askName, hooks_)) return false;
  // Refreshes the list so that a new or renamed file appears.
  items_->refresh();
  return true;
}

void PredicatePage::scanVisualization() {
  // There is nothing to scan without a predicate, or when its PISQ is empty.
  if (st_.GPLY || !st_.GPMA || st_.GPMA->PISQ.empty()) return;
  UNSELECTALL(st_);
  // The predicate is saved before the scan, and a failed save cancels it.
  if (!SAVEPMA(st_)) return;
  // work keeps the last feedback SCANSCREENP reports in feedback_. done then draws it over a copy
  // of the graph bitmap and redraws both pages.
  auto work = [this](AppState& st) {
    PredicateFeedback fb;
    const bool ok = st.GPMA && SCANSCREENP(st, *st.GPMA, [&fb](const PredicateFeedback& f) { fb = f; });
    feedback_ = std::move(fb);
    return ok;
  };
  auto done = [this] {
    QImage graph = ilu_.GBMP.copy();
    // Only when DRAWSAP draws something does the graph replace feedbackGraph_ and go to the
    // visualization.
    if (render::DRAWSAP(graph, feedback_, st_.geometry)) {
      feedbackGraph_ = graph;
      vis_.setDistanceGraph(graph);
    }
    SHOWPMA(st_, hooks_);
    vis_.SHOWCUE();
  };
  // Without runJob the scan runs inline, and the window waits until it ends.
  if (!runJob) {
    work(st_);
    done();
    return;
  }
  runJob(work, done);
}

void PredicatePage::projectChanged() {
  items_->refresh();
  // Closing the project also closes the open predicate.
  if (!st_.GPR.OPEN) CLOSEPMA(st_, hooks_);
}

void PredicatePage::geometryChanged() {
  feedbackGraph_ = QImage();  // its columns were those of the old picture
  if (st_.GPMA) {
    AUTOCORRECT(st_.GPMA->CH, st_.geometry);
    SHOWPMA(st_, hooks_);
  } else {
    drawEmpty();
  }
}

bool PredicatePage::handleKey(int key, Qt::KeyboardModifiers mods) {
  // Returning false leaves the key to other handlers.
  if (!st_.GPR.OPEN || st_.GPLY) return false;
  const bool ctrl = mods & Qt::ControlModifier;
  switch (key) {
    case Qt::Key_Escape:
      SHOWPMA(st_, hooks_);
      return true;
    // Ctrl+S saves under the current name, and a plain S zooms to the selection.
    case Qt::Key_S:
      if (ctrl) {
        savePredicate(false);
      } else {
        channel_->navigate("Zoom to selection");
      }
      return true;
    case Qt::Key_W:
      if (!ctrl || !st_.GPMA) return false;  // without a predicate the window closes the project
      closePredicate();
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      // navigationFor gives a value for all four arrows, so the dereference cannot see nullopt
      // here.
      channel_->navigate(*navigationFor(key, ctrl));
      return true;
    default:
      return false;
  }
}

void PredicatePage::openProfile() {
  if (!st_.GPMA) return;
  auto path = st_.ui().chooseFile(SETOD(st_, "Profile", ""));
  if (!path) return;
  const std::string set = st_.GPR.SETDIR.str();
  // A path inside the set directory loses that prefix. For example, a set of "/d/set/" and a path
  // of "/d/set/p/a.prdp" give "p/a.prdp".
  const std::string rel = path->rfind(set, 0) == 0 ? path->substr(set.size()) : *path;
  // Files ending in ".prdp" are read as predicate profiles and replace PH. Any other file is read
  // as a cue profile and applied to the channel.
  if (rel.size() > 5 && rel.compare(rel.size() - 5, 5, ".prdp") == 0) {
    TPH p;
    if (READPREDP(st_, rel, p) == ProfileRead::Read) {
      PREDP2PH(p, st_.GPMA->PH);
      PMAEDITED(st_);
    }
  } else {
    TCH p;
    READCUEP(st_, rel, p);
    // The predicate is marked edited only when CUEP2CH reports a change, but it is redrawn in
    // either case.
    if (CUEP2CH(p, st_.GPMA->CH, true, st_.geometry, st_.ui())) PMAEDITED(st_);
  }
  SHOWPMA(st_, hooks_);
}

void PredicatePage::saveProfile() {
  if (!st_.GPMA) return;
  auto path = st_.ui().chooseFile(SETSD(st_, "Profile", "New Profile.prdp"));
  if (!path) return;
  // Overwriting an existing file needs the user's confirmation.
  if (FILEEXISTS(*path) && !QQQ(st_.ui(), "ovr")) return;
  const std::string set = st_.GPR.SETDIR.str();
  // A path outside the set directory is reduced by EXTRACTCFN and given the ".prdp" extension.
  const std::string rel = path->rfind(set, 0) == 0 ? path->substr(set.size()) : EXTRACTCFN(*path) + ".prdp";
  WRITEPREDP(st_, rel, st_.GPMA->PH);
}

}  // namespace stridula::app
