#pragma once
// The item manager TFIM of kind 0: the visualization folder as a tree with the
// object buttons. Opening, closing and saving go through the callbacks the
// visualization page sets.
#include <QWidget>
#include <functional>
#include <string>

#include "file_tree.h"
#include "state/app_state.h"

namespace stridula::app {

class ItemManager : public QWidget {
  Q_OBJECT
 public:
  ItemManager(AppState& st, int kind, QWidget* parent = nullptr);
  FileTree* tree() const { return tree_; }
  // MAKEFTREE of this kind.
  void refresh();

  std::function<void(const std::string& name)> open;  // a tree entry, relative to the folder
  std::function<void()> create, save, saveAs, revert, closeObject, batchProfile, openProfile, saveProfile;

 private:
  std::string folder() const;
  void deleteSelected();
  AppState& st_;
  int kind_;
  FileTree* tree_;
};

}  // namespace stridula::app
