#pragma once
// What the editor pages share: a left column of tabs that never clips its
// panels' labels, the picture area (the image with the horizontal strip above
// it and the vertical one at its right, in a frameless scroll area), the memo
// column with its copy button, the splitter that holds the three, combo boxes
// that may get narrow, and the navigation keys of the inspectors.
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <string>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QToolBar;
class QWidget;

namespace stridula::app {

class ImageView;

// A panel in a scroll area that scrolls vertically only (the column's width
// is the panel's).
QScrollArea* scrolledPanel(QWidget* panel);
// The tabs are at least as wide as the widest panel's minimum (with a
// vertical scroll bar) and as their tab bar.
void keepTabsReadable(QTabWidget* tabs, std::initializer_list<const QWidget*> panels);

struct PictureArea {
  QScrollArea* area;
  ImageView *image, *stripX, *stripY;
};
// gx0: the width of the scale strip left of the matrix (the horizontal
// strip starts above the matrix). The image takes the keyboard focus.
PictureArea makePictureArea(int gx0);

struct MemoColumn {
  QWidget* column;
  QPlainTextEdit* memo;  // read-only
  QPushButton* copy;     // "Copy" with the given hint; its click is the page's
};
MemoColumn makeMemoColumn(const QString& copyHint);

// The page's splitter: tabs | tool bar over the picture area | memo column,
// none collapsible, the centre taking the extra width; laid out on page.
QSplitter* makeEditorSplitter(QWidget* page, QTabWidget* tabs, QToolBar* toolbar, QWidget* pictureArea,
                              QWidget* memoColumn);

// A combo box that shrinks to a few characters in a narrow column.
QComboBox* narrowCombo(const QStringList& items, bool editable = false);

// The inspector navigation of a key: arrows step, Ctrl+arrows move a screen.
std::optional<std::string> navigationFor(int key, bool ctrl);

}  // namespace stridula::app
