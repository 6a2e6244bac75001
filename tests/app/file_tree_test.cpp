// The project's file trees with links a user made by hand: a link to the
// folder itself, one to its parent and a link that points at itself. The
// project opens, the trees show each file once and the unreadable entry is
// named in a message.
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "annotations_window.h"
#include "demo_window.h"
#include "file_tree.h"
#include "item_manager.h"
#include "terminal_page.h"

using namespace stridula;
namespace fs = std::filesystem;

namespace {

// Every path of the tree as GETFILESTR gives it, depth first.
void collect(const QTreeWidgetItem* node, std::vector<std::string>& out) {
  out.push_back(app::FileTree::GETFILESTR(node));
  for (int i = 0; i < node->childCount(); ++i) collect(node->child(i), out);
}

std::vector<std::string> paths(const app::FileTree* tree) {
  std::vector<std::string> out;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) collect(tree->topLevelItem(i), out);
  return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

class FileTreeTest : public QObject {
  Q_OBJECT

 private slots:
  void projectWithLoopingLinksOpens() {
    testing::DemoWindow<> demo;
    QVERIFY(demo.start());
    const fs::path root = fs::path(demo.srp).parent_path();
    const fs::path crickets = root / "Terminals" / "Crickets";
    fs::create_directories(crickets);
    std::ofstream(crickets / "Chirp.trm") << "c";
    fs::create_directory_symlink(".", crickets / "self");
    fs::create_directory_symlink("..", root / "Annotations" / "Terminal-Annotations" / "up");
    fs::create_symlink("ring", crickets / "ring");  // resolves to itself: its type cannot be read
    demo.ui.messages.clear();

    QVERIFY(demo.w->openProject(demo.srp));

    const auto terminals = paths(demo.w->terminalPage()->itemManager()->tree());
    QVERIFY(has(terminals, "Crickets/Chirp.trm"));
    QVERIFY(!has(terminals, "Crickets/self/"));
    QVERIFY(!has(terminals, "Crickets/ring"));
    QCOMPARE(std::count_if(terminals.begin(), terminals.end(),
                           [](const std::string& p) { return p.find("Chirp.trm") != std::string::npos; }),
             1);
    const auto tables = paths(demo.w->annotationsWindow()->tree());
    QVERIFY(has(tables, "Terminal-Annotations/"));
    QVERIFY(!has(tables, "Terminal-Annotations/up/"));
    QVERIFY(std::none_of(tables.begin(), tables.end(),
                         [](const std::string& p) { return p.find("/up/") != std::string::npos; }));

    const bool named = std::any_of(demo.ui.messages.begin(), demo.ui.messages.end(), [](const std::string& m) {
      return m.find("are not shown") != std::string::npos && m.find("Crickets/ring") != std::string::npos;
    });
    QVERIFY2(named, "the unreadable link is not reported");
  }
};

QTEST_MAIN(FileTreeTest)
#include "file_tree_test.moc"
