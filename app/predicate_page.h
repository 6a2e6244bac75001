#pragma once
// The "Predicate Editor" page: the open predicate (GPMA) as a picture of its
// window with its constituents drawn over a white view, the strips, the tool
// bar (the five buttons and the colouring switches), the measures memo, and
// the tabs "Predicates" (item manager of kind 2), "Visualization" (the
// predicate's channel inspector, restricted to its window) and "Properties"
// (the predicate inspector). The engine's predicate lifecycle reaches the
// page through PredicateEditorHooks. GUI thread only.
#include <QImage>
#include <QWidget>
#include <functional>
#include <string>

#include "channel_properties.h"
#include "image_view.h"
#include "item_manager.h"
#include "predicate_properties.h"
#include "predicates/predicate_editing.h"
#include "predicates/predicate_scanning.h"
#include "render/predicate_drawing.h"
#include "render/view_layers.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QToolBar;

namespace stridula::render {
class VisualizationDisplay;
}

namespace stridula::app {

class PredicatePage : public QWidget {
  Q_OBJECT
 public:
  PredicatePage(AppState& st, render::VisualizationDisplay& visualization, QWidget* parent = nullptr);

  const PredicateEditorHooks& hooks() const { return hooks_; }
  render::LayerSet& layers() { return ilu_; }
  ItemManager* itemManager() const { return items_; }
  ChannelProperties* channelInspector() const { return channel_; }
  PredicateProperties* predicateInspector() const { return inspector_; }
  ImageView* image() const { return image_; }
  ImageView* stripX() const { return stripX_; }
  QPlainTextEdit* memo() const { return memo_; }
  QTabWidget* tabs() const { return tabs_; }
  QSplitter* splitter() const { return splitter_; }
  QToolBar* toolbar() const { return toolbar_; }
  // A tool bar button by its hint.
  QPushButton* button(const QString& hint) const;
  // A switch by its caption: "Reticule", "Projection"; the colourings
  // "Hierarchy", "Compression", "Terminal-Palette".
  QCheckBox* box(const QString& caption) const;
  QRadioButton* colouring(const QString& caption) const;
  // The switches of the picture as they stand.
  render::PredicateView view() const;

  // True when the open predicate may be closed or replaced: unsaved changes
  // are offered for saving first (Cancel keeps the predicate: false).
  bool mayClose();
  // Closes the predicate after mayClose.
  void closePredicate();
  // Opens a predicate file (relative to the Predicates folder), after mayClose.
  bool openPredicate(const std::string& name);
  // A new predicate of the open visualization's view, after mayClose.
  void createPredicate();
  // Ctrl+S: saves the predicate under its name, or asks for one; true when saved.
  bool savePredicate(bool askName);
  // "Scan Visualization": unless playback runs or the predicate has no
  // constituents, clears the marks, saves the predicate and scans the
  // visualization's window for it; the scan's feedback is drawn under both
  // pictures.
  void scanVisualization();
  void projectChanged();
  // The picture geometry changed: the predicate is drawn at the new size.
  void geometryChanged();
  // Keys of the page (Ctrl+S, Ctrl+W, Esc, arrows); true when handled.
  bool handleKey(int key, Qt::KeyboardModifiers mods);

  // Runs a long piece of work as a job (progress and Stop); set by the main
  // window. `done` runs on the GUI thread after the job.
  std::function<void(std::function<bool(AppState&)> work, std::function<void()> done)> runJob;
  std::function<void(const std::string&)> openWizard;
  // The visualization was opened or moved by the page: show its page.
  std::function<void()> visualizationChanged;
  // "Goto Root" of the inspector: the terminal opens in the terminal editor.
  std::function<void(const std::string&)> openTerminal;

 private:
  void drawPredicate(TPREDICATE& p);
  void drawEmpty();
  void showPicture();
  void imagePressed(QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods);
  void showReadout(QPoint pos);
  void openProfile();
  void saveProfile();

  AppState& st_;
  render::VisualizationDisplay& vis_;
  PredicateEditorHooks hooks_;
  render::LayerSet ilu_;
  PredicateFeedback feedback_;  // of the last screen scan (written by its job)
  QImage feedbackGraph_;
  TCH shownChannel_;  // the predicate's channel as the inspector last showed it
  QTabWidget* tabs_;
  QSplitter* splitter_;
  ItemManager* items_;
  ChannelProperties* channel_;
  PredicateProperties* inspector_;
  QToolBar* toolbar_;
  QCheckBox *reticule_, *projection_;
  QRadioButton *hierarchy_, *compression_, *terminalPalette_;
  ImageView *image_, *stripX_, *stripY_;
  QPlainTextEdit* memo_;
};

}  // namespace stridula::app
