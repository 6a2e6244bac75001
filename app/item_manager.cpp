/*
 * Puts a grid of object buttons above a FileTree showing one project folder, chosen by kind. A
 * button with a member pointer calls the matching public callback, if it is set. The other buttons
 * are dispatched by their hint text to refresh, deleteSelected or the file manager.
 * Double-clicking a file hands its relative path to open.
 */
#include "item_manager.h"

#include <QGridLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "project/project.h"
#include "util/files.h"
#include "util/messages.h"

namespace stridula::app {

ItemManager::ItemManager(AppState& st, int kind, QWidget* parent) : QWidget(parent), st_(st), kind_(kind) {
  tree_ = new FileTree;
  tree_->setProblemReporter([this](const std::string& text) { st_.ui().message(text); });
  auto* grid = new QGridLayout;
  // action points at one of the public std::function members; nullptr marks a button that the
  // click lambda handles by its hint.
  struct B {
    const char* text;
    const char* hint;
    std::function<void()> ItemManager::*action;
  };
  const B buttons[] = {{"New", "Create New Object", &ItemManager::create},
                       {"Save", "Save Object", &ItemManager::save},
                       {"Save As", "Save Object As", &ItemManager::saveAs},
                       {"Files", "Open File Manager", nullptr},
                       {"Revert", "Revert to Saved", &ItemManager::revert},
                       {"Delete", "Delete Selected Objects", nullptr},
                       {"Close", "Close Object", &ItemManager::closeObject},
                       {"Batch", "Apply Profile to Objects", &ItemManager::batchProfile},
                       {"Open P.", "Open Profile", &ItemManager::openProfile},
                       {"Save P.", "Save Profile", &ItemManager::saveProfile},
                       {"Refresh", "Refresh", nullptr}};
  int i = 0;
  for (const auto& b : buttons) {
    auto* tb = new QToolButton;
    tb->setText(b.text);
    tb->setToolTip(b.hint);
    // The hint also becomes the button's object name, and the click lambda compares it, so
    // changing a hint's text changes both.
    tb->setObjectName(b.hint);
    tb->setFocusPolicy(Qt::NoFocus);
    const std::string hint = b.hint;
    auto member = b.action;
    connect(tb, &QToolButton::clicked, this, [this, hint, member] {
      if (member) {
        // An unset callback is skipped, so a button clicked before its page wires it does nothing.
        if (auto& f = this->*member) f();
      } else if (hint == "Refresh") {
        refresh();
      } else if (hint == "Delete Selected Objects") {
        deleteSelected();
      } else if (hint == "Open File Manager") {
        auto sel = tree_->selectedPaths();
        // With nothing selected the folder itself is opened; otherwise the first selected path
        // below it is opened.
        st_.ui().openInFileManager(folder() + (sel.empty() ? std::string() : sel.front()));
      }
    });
    // Four buttons go on each row, so the eleven buttons fill rows 0 to 2, with three on the last
    // row.
    grid->addWidget(tb, i / 4, i % 4);
    ++i;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addLayout(grid);
  layout->addWidget(tree_);
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // Folder nodes carry true under Qt::UserRole and are not opened.
    if (item->data(0, Qt::UserRole).toBool()) return;
    if (open) open(FileTree::GETFILESTR(item));
  });
}

std::string ItemManager::folder() const {
  // With no open project this gives an empty name, which MAKETREE treats as an empty tree.
  if (!st_.GPR.OPEN) return {};
  switch (kind_) {
    case 1:
      return st_.GPR.MODDIR.str();
    case 2:
      return st_.GPR.PREDDIR.str();
    default:
      return st_.GPR.CUEDIR.str();
  }
}

void ItemManager::refresh() { tree_->MAKETREE(folder()); }

void ItemManager::deleteSelected() {
  if (tree_->selectedItems().isEmpty() || !QQQ(st_.ui(), "df")) return;
  // The open object is closed before anything is removed.
  if (closeObject) closeObject();
  const std::string root = folder();
  std::vector<std::string> folders;
  for (const auto& rel : tree_->selectedPaths()) {
    const std::string abs = root + rel;
    // GETFILESTR ends folder paths with "/", and that is how folders are told apart here.
    if (!rel.empty() && rel.back() == '/') {
      folders.push_back(abs);
    } else if (FILEEXISTS(abs)) {
      std::error_code ec;
      // Removal errors are caught in ec and ignored.
      std::filesystem::remove(abs, ec);
    }
  }
  // Folders are handled after all files, and a folder is skipped when ISPDIR holds for it.
  for (const auto& f : folders)
    if (!ISPDIR(st_, f)) DELETEDIR(st_.ui(), f);
  refresh();
}

}  // namespace stridula::app
