#pragma once
// The "Visualization Editor" page: the left column (item manager
// "Visualizations" and channel inspector "Properties"), the toolbar, the
// navigation strips, the visualization image, and the memo with its
// copy-to-clipboard button. It owns the display pipeline of the current
// visualization, whose matrices are computed on the display's worker thread
// (the picture follows from the event loop), and turns keys and mouse
// gestures into engine calls; its PlaybackController plays what it shows.
#include <QWidget>
#include <memory>

#include "channel_properties.h"
#include "image_view.h"
#include "item_manager.h"
#include "playback_controller.h"
#include "render/visualization_display.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;

namespace stridula::app {

class VisualizationPage : public QWidget {
  Q_OBJECT
 public:
  VisualizationPage(AppState& st, QWidget* parent = nullptr);

  render::VisualizationDisplay& display() { return *display_; }
  ChannelProperties* inspector() const { return inspector_; }
  ItemManager* itemManager() const { return items_; }
  ImageView* image() const { return image_; }
  ImageView* stripX() const { return stripX_; }
  ImageView* stripY() const { return stripY_; }
  QPlainTextEdit* memo() const { return memo_; }
  QComboBox* graphSelector() const { return graphs_; }
  QTabWidget* leftTabs() const { return tabs_; }
  QSplitter* splitter() const { return splitter_; }
  QToolBar* toolbar() const { return toolbar_; }
  // BMon, driven by the main window's MonitoringControl.
  QPushButton* monitorButton() const { return monitor_; }
  PlaybackController* playback() const { return playback_; }

  // The picture area: the views' geometry is taken from its size
  // (render::geometryForArea) a moment after it last changed, or at once
  // here. While deferred (a command runs and reads the geometry) the fit
  // waits and is made when the deferral ends.
  QSize pictureAreaSize() const;
  void fitPictureToArea();
  void setFitDeferred(bool deferred);
  // After the views took a new geometry (the terminal editor adapts its model).
  std::function<void()> geometryChanged;

  // Opens a recording (relative to the audio folder) at its initial view.
  bool openRecording(const std::string& audioRel);
  // Caps Lock as the last key event told it (letters then annotate without Shift).
  void setCapsLock(bool on) { capsLock_ = on; }
  // Keys of the page; true when handled. Only with an open project.
  bool handleKey(int key, Qt::KeyboardModifiers mods);
  // Mouse down on the image at x, y (image pixels).
  void imagePressed(QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods);
  // Saves the open visualization (Ctrl+S): under its name, or asks for one.
  void saveVisualization(bool askName);
  // Before the open visualization is replaced or closed: a new one that was
  // never saved is offered for saving ("… is not saved. Save it first?").
  // True when the caller may go on (saved, or the user chose not to save);
  // false when the user cancelled or the save was cancelled, and the
  // visualization stays open.
  bool mayDiscard();
  // Called when the project opens or closes.
  void projectChanged();

  bool eventFilter(QObject* watched, QEvent* e) override;

  // Asks the main window to open a wizard: command name.
  std::function<void(const std::string&)> openWizard;
  // "+": the current hits go into the annotations database ("+TA").
  std::function<void()> plusKey;
  // Ctrl+W without a visualization: the main window closes the project.
  std::function<void()> closeProjectRequested;

 private:
  void showPicture();
  void showReadout(QPoint pos);
  void createFromRecording();
  void openProfile();
  void saveProfile();

  AppState& st_;
  std::unique_ptr<render::VisualizationDisplay> display_;
  QTabWidget* tabs_;
  QSplitter* splitter_;
  QToolBar* toolbar_;
  QScrollArea* pictureArea_;
  QTimer* fitTimer_;
  bool fitDeferred_ = false, fitPending_ = false;
  bool capsLock_ = false;
  ItemManager* items_;
  ChannelProperties* inspector_;
  ImageView *image_, *stripX_, *stripY_;
  QPlainTextEdit* memo_;
  QComboBox *graphs_, *speed_;
  QCheckBox *highlight_, *projection_;
  QPushButton* monitor_;
  PlaybackController* playback_;
};

}  // namespace stridula::app
