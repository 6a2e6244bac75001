/*
 * Builds a tree widget from a folder on disk and turns its selection back into paths relative to
 * that folder. MAKETREE clears the widget and calls FILLTREE, which reads one folder, sorts its
 * entries, adds a node per entry and recurses into each subfolder. Unreadable entries go into one
 * problem list that MAKETREE reports at the end. Each node keeps its name as text and a folder
 * flag under Qt::UserRole. GETFILESTR rebuilds a relative path by walking up the parent nodes, and
 * CREATEFILELIST, selectedPaths and selectPath build on it; the file filter applies both when
 * filling the tree and when expanding selected folders.
 */
#include "file_tree.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>

#include "util/files.h"
#include "util/paths.h"

namespace stridula::app {

namespace fs = std::filesystem;

// Judged by the name alone and never by the disk: "recordings" gives true and "song.wav" gives
// false.
bool ISDIR(const std::string& name) { return QFileInfo(QString::fromStdString(name)).suffix().isEmpty(); }

// The extension is compared in lower case, so "Song.WAV" gives 0; isFolder wins over any
// extension, and an unlisted extension gives 7.
int SETII(const std::string& name, bool isFolder) {
  if (isFolder) return 4;
  const QString ext = QFileInfo(QString::fromStdString(name)).suffix().toLower();
  if (ext == "vis" || ext == "wav" || ext == "dat") return 0;
  if (ext == "trm") return 2;
  if (ext == "prd" || ext == "srp") return 3;
  if (ext == "csv") return 6;
  return 7;
}

namespace {

// Only 0, 4 and 6 have their own theme icon; every other index, 2, 3 and 7 included, falls back to
// the generic text icon.
const char* iconName(int index) {
  switch (index) {
    case 0:
      return "audio-x-generic";
    case 4:
      return "folder";
    case 6:
      return "x-office-spreadsheet";
    default:
      return "text-x-generic";
  }
}

}  // namespace

FileTree::FileTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void FileTree::MAKETREE(const std::string& folder) {
  // folder_ is set before the checks, so folder() returns the requested folder even when the tree
  // stays empty.
  clear();
  folder_ = folder;
  if (folder.empty() || !DIREXISTS(folder)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::vector<std::string> problems;
  // One set of device and inode pairs serves the whole walk, so a folder reached twice by
  // different paths is entered only once.
  FolderIds seen;
  try {
    FILLTREE(folder, nullptr, seen, problems);
  } catch (const std::exception& e) {  // the tree keeps what was read so far
    problems.push_back(e.what());
  }
  QApplication::restoreOverrideCursor();
  // Nothing is reported when every entry was read or when no reporter was set.
  if (problems.empty() || !report_) return;
  std::string text = "Some files of " + folder + " are not shown:";
  for (const auto& p : problems) text += "\n" + p;
  report_(text);
}

void FileTree::FILLTREE(const std::string& folder, QTreeWidgetItem* parent, FolderIds& seen,
                        std::vector<std::string>& problems) {
  struct stat sb {};
  if (::stat(folder.c_str(), &sb) != 0) {
    problems.push_back(folder + ": " + std::strerror(errno));
    return;
  }
  // insert gives false for a device and inode pair already seen; that folder then adds no nodes at
  // all.
  if (!seen.insert({sb.st_dev, sb.st_ino}).second) return;
  std::vector<std::pair<std::string, bool>> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code sec;
    // is_symlink looks at the entry itself, while status follows the link, so a link to a folder
    // gives link true and a folder status and is skipped below.
    const bool link = it->is_symlink(sec);
    const fs::file_status st = it->status(sec);
    if (sec && st.type() != fs::file_type::not_found) {  // a dangling link is shown as a file
      problems.push_back(it->path().string() + ": " + sec.message());
      continue;
    }
    const bool isDir = fs::is_directory(st);
    if (isDir && link) continue;
    entries.emplace_back(it->path().filename().string(), isDir);
  }
  // An iteration error ends the loop early; the entries read before it are still shown.
  if (ec) problems.push_back(folder + ": " + ec.message());
  // Folders (no extension) first, then by text, case-insensitively.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    // The order is decided by ISDIR on the names, not by the stored folder flag.
    const bool da = ISDIR(a.first), db = ISDIR(b.first);
    if (da != db) return da;
    return QString::fromStdString(a.first).compare(QString::fromStdString(b.first), Qt::CaseInsensitive) < 0;
  });
  for (const auto& [name, isDir] : entries) {
    // The filter applies to files only; folders are always added, even when none of their files
    // pass it.
    if (!isDir && accepts_ && !accepts_(name)) continue;
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    node->setText(0, QString::fromStdString(name));
    node->setData(0, Qt::UserRole, isDir);
    node->setIcon(0, QIcon::fromTheme(iconName(SETII(name, isDir))));
    if (isDir) {
      // The new node is passed as the parent, so the subfolder's entries hang below it; each
      // nesting level uses one more stack frame.
      FILLTREE((fs::path(folder) / name).string(), node, seen, problems);
      node->setExpanded(false);
    }
  }
}

std::string FileTree::GETFILESTR(const QTreeWidgetItem* node) {
  std::string path;
  for (auto* n = node; n; n = n->parent()) {
    const std::string part = n->text(0).toStdString();
    // Every ancestor gets a trailing "/", but the node itself gets one only when its text has no
    // extension. Example: file "b.wav" under folder "a" gives "a/b.wav", and folder "a" alone
    // gives "a/".
    const bool dir = n != node || ISDIR(part);
    path = part + (dir ? "/" : "") + path;
  }
  return path;
}

std::vector<std::string> FileTree::selectedPaths() const {
  std::vector<std::string> out;
  for (auto* n : selectedItems()) out.push_back(GETFILESTR(n));
  return out;
}

std::vector<std::string> FileTree::CREATEFILELIST() const {
  std::vector<std::string> list;
  for (auto* n : selectedItems()) {
    const std::string rel = GETFILESTR(n);
    if (n->data(0, Qt::UserRole).toBool()) {
      std::vector<std::string> below;
      // rel ends with "/", and dropping that last character turns "a/" into "a" for GETALLFILES.
      // The files it returns pass through the same filter as the tree.
      GETALLFILES(folder_, rel.substr(0, rel.size() - 1), below);
      for (auto& f : below)
        if (!accepts_ || accepts_(f)) list.push_back(std::move(f));
    } else if (FILEEXISTS(folder_ + rel)) {
      list.push_back(toStoredSeparators(rel));
    }
  }
  // Sorting and then applying unique removes the duplicates that arise when a folder and a file
  // below it are both selected.
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

bool FileTree::selectPath(const std::string& relPath) {
  // Empty parts are skipped, so "a//b/" matches like "a/b"; each part must equal a node's text
  // exactly, case included.
  const QStringList parts = QString::fromStdString(relPath).split('/', Qt::SkipEmptyParts);
  QTreeWidgetItem* node = nullptr;
  for (const auto& part : parts) {
    QTreeWidgetItem* next = nullptr;
    const int count = node ? node->childCount() : topLevelItemCount();
    for (int i = 0; i < count && !next; ++i) {
      auto* c = node ? node->child(i) : topLevelItem(i);
      if (c->text(0) == part) next = c;
    }
    if (!next) return false;
    node = next;
  }
  // An empty path, or one made only of slashes, selects nothing and gives false.
  if (!node) return false;
  clearSelection();
  node->setSelected(true);
  setCurrentItem(node);
  return true;
}

}  // namespace stridula::app
