#pragma once
// Object trees of the shell: a folder shown as a tree (folders first, then
// files, case-insensitively), multi-select, with the routines that turn the
// selection into paths relative to the tree's folder.
#include <QTreeWidget>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace stridula::app {

class FileTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit FileTree(QWidget* parent = nullptr);
  // MAKETREE: clears and fills the tree from folder (trailing separator);
  // an empty folder name leaves the tree empty. Links to folders are neither
  // shown nor entered (the command listings do not enter them either), and a
  // folder met a second time (a bind mount of an ancestor) is not entered
  // again. Entries and folders that cannot be read are left out and named,
  // with the reason, in one report through the problem reporter.
  void MAKETREE(const std::string& folder);
  void setProblemReporter(std::function<void(const std::string& text)> report) { report_ = std::move(report); }
  // Which files the tree shows and a selected folder stands for (all when
  // unset): a wizard's tree shows the objects its set can use.
  void setFileFilter(std::function<bool(const std::string& name)> accepts) { accepts_ = std::move(accepts); }
  const std::string& folder() const { return folder_; }
  // GETFILESTR: the node's path relative to the folder; a folder's ends with "/".
  static std::string GETFILESTR(const QTreeWidgetItem* node);
  // CREATEFILELIST: every selected file, and every file below a selected folder.
  std::vector<std::string> CREATEFILELIST() const;
  // The selected nodes' paths as GETFILESTR gives them.
  std::vector<std::string> selectedPaths() const;
  // Selects the node of a relative path; false when there is none.
  bool selectPath(const std::string& relPath);

 private:
  using FolderIds = std::set<std::pair<unsigned long long, unsigned long long>>;
  void FILLTREE(const std::string& folder, QTreeWidgetItem* parent, FolderIds& seen,
                std::vector<std::string>& problems);
  std::string folder_;
  std::function<bool(const std::string&)> accepts_;
  std::function<void(const std::string&)> report_;
};

// ISDIR: true when the name has no extension.
bool ISDIR(const std::string& name);
// SETII image index of a file name by its lower-cased extension (folders 4).
int SETII(const std::string& name, bool isFolder);

}  // namespace stridula::app
