/*
 * Builders shared by the editor pages. Each returns new unparented widgets, or lays them out on
 * the given page, for that page to own. makePictureArea and makeMemoColumn return small structs
 * holding the parts a page must wire up. makeEditorSplitter places the tab column, the toolbar
 * over the picture, and the memo column side by side. keepTabsReadable sizes the tab column once
 * its panels exist, and navigationFor maps arrow keys to navigation command strings.
 */
#include "page_frame.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "image_view.h"

namespace stridula::app {

QScrollArea* scrolledPanel(QWidget* panel) {
  auto* s = new QScrollArea;
  s->setWidget(panel);
  s->setWidgetResizable(true);
  // There is no horizontal bar: with widgetResizable the panel takes the viewport's width, and
  // keepTabsReadable keeps that width large enough.
  s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  s->setFrameShape(QFrame::NoFrame);
  return s;
}

void keepTabsReadable(QTabWidget* tabs, std::initializer_list<const QWidget*> panels) {
  int widest = 0;
  for (const QWidget* p : panels) widest = std::max(widest, p->minimumSizeHint().width());
  const int scrollBar = tabs->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int frame = 2 * tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  // Width is added for a vertical scroll bar, both frame sides and 8 px. For example, a 300 px
  // panel with a 15 px bar and a 1 px frame gives 300+15+2+8 = 325, unless the tab bar's width
  // plus 8 is larger.
  tabs->setMinimumWidth(std::max(widest + scrollBar + frame + 8, tabs->tabBar()->sizeHint().width() + 8));
}

PictureArea makePictureArea(int gx0) {
  PictureArea p;
  p.image = new ImageView;
  p.image->setFocusPolicy(Qt::StrongFocus);  // the page's focus holder
  p.stripX = new ImageView;
  p.stripY = new ImageView;
  auto* picture = new QWidget;
  auto* layout = new QVBoxLayout(picture);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* stripRow = new QHBoxLayout;
  stripRow->setSpacing(0);
  // Indenting the top strip by gx0 puts it over the matrix, which starts right of the scale strip
  // inside the image.
  stripRow->addSpacing(gx0);
  stripRow->addWidget(p.stripX);
  stripRow->addStretch();
  layout->addLayout(stripRow);
  auto* imageRow = new QHBoxLayout;
  imageRow->setSpacing(0);
  // AlignTop plus the trailing stretches keep the image and the vertical strip at their own sizes
  // in the top-left, rather than stretched to fill the area.
  imageRow->addWidget(p.image, 0, Qt::AlignTop);
  imageRow->addWidget(p.stripY, 0, Qt::AlignTop);
  imageRow->addStretch();
  layout->addLayout(imageRow);
  layout->addStretch();
  p.area = new QScrollArea;
  p.area->setFrameShape(QFrame::NoFrame);
  p.area->setWidgetResizable(true);
  p.area->setWidget(picture);
  return p;
}

MemoColumn makeMemoColumn(const QString& copyHint) {
  MemoColumn m;
  m.column = new QWidget;
  auto* layout = new QVBoxLayout(m.column);
  layout->setContentsMargins(0, 0, 0, 0);
  m.copy = new QPushButton("Copy");
  m.copy->setToolTip(copyHint);
  // NoFocus stops a click on Copy from taking the focus off the image.
  m.copy->setFocusPolicy(Qt::NoFocus);
  m.memo = new QPlainTextEdit;
  m.memo->setReadOnly(true);
  m.memo->setMinimumWidth(120);
  layout->addWidget(m.copy);
  layout->addWidget(m.memo);
  return m;
}

QSplitter* makeEditorSplitter(QWidget* page, QTabWidget* tabs, QToolBar* toolbar, QWidget* pictureArea,
                              QWidget* memoColumn) {
  auto* centre = new QWidget;
  auto* centreLayout = new QVBoxLayout(centre);
  centreLayout->setContentsMargins(0, 0, 0, 0);
  centreLayout->addWidget(toolbar);
  centreLayout->addWidget(pictureArea, 1);
  auto* split = new QSplitter(Qt::Horizontal);
  split->addWidget(tabs);
  split->addWidget(centre);
  split->addWidget(memoColumn);
  // Index 1 is the centre column, so only it grows when the window widens.
  split->setStretchFactor(1, 1);
  for (int i = 0; i < 3; ++i) split->setCollapsible(i, false);
  // Sets the starting widths. QSplitter spreads any difference from its real width in proportion
  // to these, so the centre gets most of it.
  split->setSizes({tabs->minimumWidth() + 20, 1000, 170});
  auto* layout = new QHBoxLayout(page);
  layout->addWidget(split);
  return split;
}

QComboBox* narrowCombo(const QStringList& items, bool editable) {
  auto* c = new QComboBox;
  c->addItems(items);
  c->setEditable(editable);
  // With a six-character minimum the box can shrink to about six characters, whatever its longest
  // item.
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c->setMinimumContentsLength(6);
  return c;
}

// Only the four arrow keys map to a command. Every other key gives nullopt, so a caller that
// dereferences the result must pass an arrow.
std::optional<std::string> navigationFor(int key, bool ctrl) {
  switch (key) {
    case Qt::Key_Left:
      return ctrl ? "Screen left" : "Step left";
    case Qt::Key_Right:
      return ctrl ? "Screen right" : "Step right";
    case Qt::Key_Up:
      return ctrl ? "Screen up" : "Step up";
    case Qt::Key_Down:
      return ctrl ? "Screen down" : "Step down";
    default:
      return std::nullopt;
  }
}

}  // namespace stridula::app
