#pragma once
// The "Terminal Editor" page: the open terminal model (GTMA) as a picture of
// its matrix with the model rectangle M and the environment S drawn on it,
// the tool bar, the statistics memo, and the tabs "Terminals" (item manager
// of kind 1), "Visualization" (the model's channel inspector) and
// "Properties" (the model inspector). Mouse gestures on the picture drive the
// rectangle editor and the eraser; the engine's terminal lifecycle reaches
// the page through TerminalEditorHooks.
#include <QWidget>
#include <functional>
#include <optional>

#include "channel_properties.h"
#include "image_view.h"
#include "item_manager.h"
#include "model_properties.h"
#include "render/instance_drawing.h"
#include "render/view_layers.h"
#include "terminals/matching.h"
#include "terminals/rectangle_editor.h"
#include "terminals/terminal_lifecycle.h"

class QButtonGroup;
class QCheckBox;
class QDialog;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolBar;

namespace stridula::render {
class VisualizationDisplay;
}

namespace stridula::app {

class TerminalPage : public QWidget {
  Q_OBJECT
 public:
  TerminalPage(AppState& st, render::VisualizationDisplay& visualization, QWidget* parent = nullptr);

  const TerminalEditorHooks& hooks() const { return hooks_; }
  render::LayerSet& layers() { return ilu_; }
  ItemManager* itemManager() const { return items_; }
  ChannelProperties* channelInspector() const { return channel_; }
  ModelProperties* modelInspector() const { return model_; }
  ImageView* image() const { return image_; }
  QPlainTextEdit* memo() const { return memo_; }
  QTabWidget* tabs() const { return tabs_; }
  QSplitter* splitter() const { return splitter_; }
  QToolBar* toolbar() const { return toolbar_; }
  QDialog* eraserWindow() const { return eraser_; }
  QCheckBox* highlightBox() const { return highlight_; }
  QCheckBox* autoScanBox() const { return autoScan_; }
  // A tool bar button by its hint.
  QPushButton* button(const QString& hint) const;
  // The eraser button pressed (1..6), 0 none.
  int eraserMode() const;

  // Ctrl+S: saves the model under its name, or asks for one; true when saved.
  bool saveModel(bool askName);
  // True when the open model may be closed or replaced: unsaved changes are
  // offered for saving first (Cancel keeps the model: false).
  bool mayClose();
  // Closes the model after mayClose.
  void closeModel();
  // Opens a terminal file (relative to the Terminals folder) as the model,
  // after mayClose.
  bool openTerminal(const std::string& name);
  // CREATETMA: a new model from the open visualization, after mayClose.
  void createModel();
  void projectChanged();
  // The picture geometry changed: the open model is adapted to it (its
  // columns keep their time span; S, or M alone, is centred when the picture
  // narrowed), or closed when it no longer fits.
  void geometryChanged();
  // Keys of the page (Ctrl+S, Ctrl+W, arrows); true when handled.
  bool handleKey(int key, Qt::KeyboardModifiers mods);
  // Runs the screen scan with the open model as a job (progress and Stop);
  // set by the main window.
  // `done` runs on the GUI thread after the job.
  std::function<void(std::function<bool(AppState&)> work, std::function<void()> done)> runJob;
  // Asks the main window to open a wizard: command name.
  std::function<void(const std::string&)> openWizard;
  // The visualization changed under a job the page started.
  std::function<void()> visualizationChanged;

 private:
  void drawModel(const TMODEL& model, bool quick);
  // The markers of the model's measurement over its picture ("Show Markers").
  void drawMarkers();
  void drawEmpty(const TCH& placeholder);
  void showPicture();
  void scanVisualization();
  // DRAWSA of the last screen scan under the model picture and, with
  // "Distances" chosen, under the visualization.
  void showDistances();
  void imagePressed(QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods);
  void imageMoved(QPoint pos, Qt::MouseButtons buttons);
  void imageReleased(QPoint pos, Qt::MouseButton button);
  void rub(QPoint pos);
  void openProfile();
  void saveProfile();

  AppState& st_;
  render::VisualizationDisplay& vis_;
  TerminalEditorHooks hooks_;
  render::LayerSet ilu_;
  RectangleEditor editor_;
  DistanceCurves curves_;             // of the last screen scan (written by its job)
  std::optional<TMH> pressedHeader_;  // the header when the left button went down
  QImage distanceGraph_;
  QTabWidget* tabs_;
  QSplitter* splitter_;
  ItemManager* items_;
  ChannelProperties* channel_;
  ModelProperties* model_;
  QToolBar* toolbar_;
  QCheckBox *highlight_, *autoScan_;
  ImageView *image_, *stripX_, *stripY_;
  QPlainTextEdit* memo_;
  QDialog* eraser_;
  QButtonGroup* eraserButtons_;
};

}  // namespace stridula::app
