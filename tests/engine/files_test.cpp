/*
 * Exercises the file helpers against real folders made in a TempDir: recursive and flat listings,
 * name extraction, copies and deletes, whole-file replacement under abrupt kills, recording write
 * locks, the output-folder dialog, desktop and data folder lookup, and file-dialog presets per
 * mode. The FileListing fixture builds a fresh tree before each of its tests, so those tests do
 * not affect each other. ScriptedUI feeds scripted answers and records prompts and messages, which
 * lets tests check that nothing was shown. EnvGuard remembers each environment variable the first
 * time it is set and puts it back when the test ends.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "scripted_ui.h"
#include "state/app_state.h"
#include "state/dialog_presets.h"
#include "temp_dir.h"
#include "util/files.h"
#include "util/messages.h"

namespace stridula {
namespace {

namespace fs = std::filesystem;
using testing::readFileBytes;
using testing::ScriptedUI;
using testing::TempDir;
using Names = std::vector<std::string>;

// A folder with dot-files, a dot-folder, a fifo, links to a file and to an
// ancestor folder, and sub-folders whose names sort differently with and
// without letter case.
class FileListing : public ::testing::Test {
 protected:
  // The names are chosen so that listing order shows the rules: folders come after files and in
  // case-insensitive order ("dir.wav" before "Sub1" before "sub2", which byte order would put
  // differently), "empty" adds nothing, and a folder named like a wave file must not count as one.
  void SetUp() override {
    t.write("b.wav", "b");
    t.write("A.wav", "a");
    t.write(".hidden.wav", "h");
    t.write("notes.txt", "n");
    t.write("sub2/x.wav", "x");
    t.write("Sub1/y.wav", "y");
    t.write("Sub1/deep/z.wav", "z");
    t.write(".git/config", "c");
    t.write("dir.wav/inner.wav", "i");
    fs::create_directory(t.path() / "empty");
    // A fifo named like a wave file checks that only regular files and links to them are listed;
    // the ASSERT stops SetUp if mkfifo fails.
    ASSERT_EQ(::mkfifo((t.path() / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink("A.wav", t.path() / "link.wav");
    // This link points from inside Sub1 back at the root, so a listing that followed folder links
    // would recurse without end.
    fs::create_directory_symlink(t.path(), t.path() / "Sub1" / "loop");
    root = t.path().string();
  }
  TempDir t;
  std::string root;  // without trailing separator
};

TEST_F(FileListing, AllFilesListsFilesBeforeSubFoldersAndSkipsDotFolders) {
  Names list{"kept"};
  // The list is appended to, not cleared, so "kept" must stay in front. Files of a folder come
  // first (dot-files and the file link included, the fifo left out), then each sub-folder's tree
  // depth-first; ".git" is skipped and "Sub1/loop" is not entered.
  GETALLFILES0(root, list);
  const std::string r = root + "/";
  EXPECT_EQ(list, (Names{"kept", r + ".hidden.wav", r + "A.wav", r + "b.wav", r + "link.wav", r + "notes.txt",
                         r + "dir.wav/inner.wav", r + "Sub1/y.wav", r + "Sub1/deep/z.wav", r + "sub2/x.wav"}));

  Names missing;
  // A folder that does not exist adds nothing and raises no error.
  GETALLFILES0(root + "/nothing-here", missing);
  EXPECT_TRUE(missing.empty());
}

TEST_F(FileListing, AllFilesRelativeToRootUseStoredSeparators) {
  Names list;
  // The root carries the trailing separator and the sub-folder is given with a backslash; each
  // result is relative to the root and keeps backslashes throughout, also for the deeper level.
  GETALLFILES(root + "/", "Sub1\\", list);
  EXPECT_EQ(list, (Names{"Sub1\\y.wav", "Sub1\\deep\\z.wav"}));
}

TEST_F(FileListing, FlatListingMatchesTheMaskOnFileNamesOnly) {
  Names list;
  // The mask compares without regard to case, so "*.WAV" finds ".wav" names. The folder "dir.wav"
  // and the fifo "pipe.wav" are not files and stay out, as does anything in sub-folders.
  GETALLFILESFLAT(root + "/*.WAV", list);
  EXPECT_EQ(list, (Names{".hidden.wav", "A.wav", "b.wav", "link.wav"}));

  Names viaStored;
  // A backslash before the mask works like a slash. "?" stands for exactly one character, so
  // ".hidden.wav" and "link.wav" drop out.
  GETALLFILESFLAT(root + "\\?.wav", viaStored);
  EXPECT_EQ(viaStored, (Names{"A.wav", "b.wav"}));

  Names clean;
  // The clean-name variant returns names without their extension, e.g. "notes.txt" becomes "notes"
  // and ".hidden.wav" becomes ".hidden"; folders are still left out.
  GETALLFILESFLATCFN(root + "/*", clean);
  EXPECT_EQ(clean, (Names{".hidden", "A", "b", "link", "notes"}));
}

// The loops a user makes by hand in a project: a link to the folder itself and
// one to its parent, both relative. Folder links are not entered, so each file
// is listed once, from the root as from the folder that holds the link.
TEST(FolderLoops, LinksToTheFolderItselfOrItsParentAreNotEntered) {
  TempDir t;
  t.write("Terminals/Crickets/Chirp.trm", "c");
  t.write("Annotations/Terminal-Annotations/t.csv", "t");
  // Relative links: "." points at the folder itself and ".." at its parent, so following either
  // would list the same files again without end.
  fs::create_directory_symlink(".", t.path() / "Terminals" / "Crickets" / "self");
  fs::create_directory_symlink("..", t.path() / "Annotations" / "Terminal-Annotations" / "up");
  const std::string r = t.path().string() + "/";

  Names all;
  GETALLFILES0(t.path().string(), all);
  EXPECT_EQ(all, (Names{r + "Annotations/Terminal-Annotations/t.csv", r + "Terminals/Crickets/Chirp.trm"}));

  Names crickets;
  // The sub-folder is given without a trailing separator; the helper adds a backslash before the
  // file name.
  GETALLFILES(r + "Terminals/", "Crickets", crickets);
  EXPECT_EQ(crickets, Names{"Crickets\\Chirp.trm"});
  Names tables;
  GETALLFILES(r + "Annotations/", "Terminal-Annotations", tables);
  EXPECT_EQ(tables, Names{"Terminal-Annotations\\t.csv"});
}

// EXTRACTCFN returns the text between the last separator and the last dot, and "" when there is no
// dot in the final name ("ab", "C:\\a.b\\noext") or nothing after it ("rec."). EXTRACTLASTSUBDIR
// returns the name of the folder holding the file, and "" for a file at a root or one with no
// folder. Both accept slashes and backslashes.
TEST(FileNames, CleanNameAndLastSubFolder) {
  const struct {
    const char* path;
    const char* cfn;
    const char* lastSubdir;
  } cases[] = {
      {"C:\\a\\rec.wav", "rec", "a"},
      {"C:\\p\\Waves\\x.wav", "x", "Waves"},
      {"C:\\x.wav", "x", ""},
      {"/x.wav", "x", ""},
      {"/p/Waves/2024 05 17.wav", "2024 05 17", "Waves"},
      {"Terminals\\Grylli\\call.trm", "call", "Grylli"},
      {"ab.c", "ab", ""},
      {"a.c", "a", ""},
      {"ab", "", ""},
      {"noext", "", ""},
      {"rec.", "", ""},
      {"C:\\a.b\\noext", "", "a.b"},
      {"arch.tar.gz", "arch.tar", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EXTRACTCFN(c.path), c.cfn) << c.path;
    EXPECT_EQ(EXTRACTLASTSUBDIR(c.path), c.lastSubdir) << c.path;
  }
}

TEST(FileCopies, InitEmptyFileAndCopyFileReplaceExistingFiles) {
  TempDir t;
  const std::string f = t.write("old.dat", "previous contents that are longer");
  // The old, longer contents must be gone: the file is cut to exactly 5 bytes, each zero.
  ASSERT_TRUE(INITEMPTYFILE(f, 5));
  EXPECT_EQ(readFileBytes(f), std::string(5, '\0'));

  const std::string nested = t.dir() + "new/deeper/empty.dat";
  // Missing parent folders are created, and a size of zero is accepted.
  ASSERT_TRUE(INITEMPTYFILE(nested, 0));
  EXPECT_TRUE(FILEEXISTS(nested));
  EXPECT_EQ(fs::file_size(nested), 0u);

  // The length is passed so the embedded NUL survives; the NUL and CR LF bytes show that the copy
  // is binary, with no line-end translation.
  const std::string src = t.write("src.bin", std::string("a\0b\r\n", 5));
  const std::string dst = t.write("dst.bin", "will be overwritten");
  ASSERT_TRUE(MYCOPYFILE(src, dst));
  EXPECT_EQ(readFileBytes(dst), std::string("a\0b\r\n", 5));
  // A missing source returns false.
  EXPECT_FALSE(MYCOPYFILE(t.dir() + "missing.bin", dst));
}

TEST(FileCopies, CopyDirNeverOverwrites) {
  TempDir t;
  ScriptedUI ui;
  t.write("Settings/Init.visp", "init");
  t.write("Settings/GnuPlot/plot.gp", "plot");
  const std::string src = t.dir() + "Settings/";

  // A new destination becomes the copy.
  ASSERT_TRUE(COPYDIR(ui, src, t.dir() + "Fresh"));
  // The destination did not exist, so the contents of "Settings" land directly in "Fresh",
  // sub-folders included.
  EXPECT_EQ(readFileBytes(t.dir() + "Fresh/Init.visp"), "init");
  EXPECT_EQ(readFileBytes(t.dir() + "Fresh/GnuPlot/plot.gp"), "plot");

  // Into an existing folder the tree goes under its own name; where that name
  // is taken by a folder the trees merge, and taken file names get " (2)".
  t.write("Project/Settings/Init.visp", "edited");
  // An existing folder receives the tree under its own name "Settings", even though the source was
  // given with a trailing separator. The file that is already there keeps its edit and the copy
  // takes the next free " (n)" name.
  ASSERT_TRUE(COPYDIR(ui, src, t.dir() + "Project/"));
  EXPECT_EQ(readFileBytes(t.dir() + "Project/Settings/Init.visp"), "edited");
  EXPECT_EQ(readFileBytes(t.dir() + "Project/Settings/Init (2).visp"), "init");
  EXPECT_EQ(readFileBytes(t.dir() + "Project/Settings/GnuPlot/plot.gp"), "plot");

  // The same copy without a trailing separator behaves alike; numbering continues at " (3)" for
  // Init and starts at " (2)" for plot, because each name is numbered separately.
  ASSERT_TRUE(COPYDIR(ui, src, t.dir() + "Project"));
  EXPECT_EQ(readFileBytes(t.dir() + "Project/Settings/Init (3).visp"), "init");
  EXPECT_EQ(readFileBytes(t.dir() + "Project/Settings/GnuPlot/plot (2).gp"), "plot");

  // A file in the way of a folder makes the folder copy take a new name.
  t.write("Other/Settings", "a file");
  // The file named "Settings" stays unchanged, and the folder copy takes " (2)".
  ASSERT_TRUE(COPYDIR(ui, src, t.dir() + "Other"));
  EXPECT_EQ(readFileBytes(t.dir() + "Other/Settings"), "a file");
  EXPECT_EQ(readFileBytes(t.dir() + "Other/Settings (2)/Init.visp"), "init");

  // A missing source returns false, no destination folder is created, and across all these calls
  // the UI got no message.
  EXPECT_FALSE(COPYDIR(ui, t.dir() + "NoSuchFolder", t.dir() + "Somewhere"));
  EXPECT_FALSE(DIREXISTS(t.dir() + "Somewhere"));
  EXPECT_TRUE(ui.messages.empty());
}

TEST(FileCopies, DeleteDirRemovesTheTreeSilently) {
  TempDir t;
  ScriptedUI ui;
  t.write("Out/a/b/c.csv", "x");
  // A trailing backslash is accepted. The second call finds nothing to delete and returns quietly.
  DELETEDIR(ui, t.dir() + "Out\\");
  EXPECT_FALSE(fs::exists(t.path() / "Out"));
  DELETEDIR(ui, t.dir() + "Out");  // already gone: nothing to report
  EXPECT_TRUE(ui.messages.empty());
}

// A writer killed at any moment leaves the old contents or the new ones under
// the name, never a mix or a cut file.
TEST(AtomicSaves, AWriterKilledAtRandomLeavesTheOldFileOrTheNewOne) {
  stridula::testing::TempDir dir;
  const std::string folder = dir.dir() + "Crickets/";
  const std::string path = folder + "chirp.trm";
  // The two contents differ in byte and in length, so a cut or mixed file cannot be mistaken for
  // either whole one.
  const std::vector<std::uint8_t> a(300'000, 'A');
  const std::vector<std::uint8_t> b(200'000, 'B');
  ASSERT_TRUE(stridula::replaceFile(path, a));
  // A fixed seed makes the kill delays repeat identically from run to run.
  std::mt19937 random(20261214);
  std::uniform_int_distribution<int> delayUs(0, 20000);
  int interrupted = 0;  // kills that left a save's temporary file behind
  for (int run = 0; run < 200; ++run) {
    // The child writes one byte after its first full save, so the kill delay starts only once the
    // child is saving.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      stridula::replaceFile(path, b);
      const char one = 1;
      // _exit leaves the child without running the test framework's exit handling in the forked
      // copy.
      if (::write(ready[1], &one, 1) != 1) ::_exit(1);
      // Alternating saves without pause means the kill can land in any phase of a save.
      for (;;) {
        stridula::replaceFile(path, a);
        stridula::replaceFile(path, b);
      }
    }
    ::close(ready[1]);
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1) << run;
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(delayUs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child must have died from the signal; any other exit would mean the kill did not
    // interrupt the loop.
    ASSERT_TRUE(WIFSIGNALED(status)) << run;
    const std::string now = stridula::testing::readFileBytes(path);
    const bool isA = now == std::string(a.begin(), a.end());
    const bool isB = now == std::string(b.begin(), b.end());
    ASSERT_TRUE(isA || isB) << "run " << run << ": " << now.size() << " bytes";
    bool leftOver = false;
    // Any other entry in the folder is a temporary file left by an interrupted save. It is removed
    // so the next run starts clean, and remove's true result counts the run.
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.path().filename() != "chirp.trm") leftOver = std::filesystem::remove(e.path());
    interrupted += leftOver ? 1 : 0;
  }
  // Kills did land in the middle of saves.
  EXPECT_GT(interrupted, 0);
}

// The rename replaces the name: a link in the folder is replaced by a file,
// its target outside is untouched; a replaced file keeps its permissions.
TEST(AtomicSaves, ReplacingALinkOrAFileKeepsTargetsAndPermissions) {
  // Two separate folders, so the link's target lies outside the folder being written.
  stridula::testing::TempDir inside, outside;
  const std::string target = outside.write("victim.trm", "precious");
  const std::string link = inside.dir() + "link.trm";
  std::filesystem::create_symlink(target, link);
  // The link itself is replaced by a regular file; writing through it would have changed the
  // target.
  ASSERT_TRUE(stridula::replaceFile(link, {'n', 'e', 'w'}));
  EXPECT_EQ(stridula::testing::readFileBytes(target), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(stridula::testing::readFileBytes(link), "new");

  const std::string file = inside.write("private.tab", "x");
  ::chmod(file.c_str(), 0600);
  ASSERT_TRUE(stridula::replaceFile(file, {'y'}));
  struct stat sb {};
  ASSERT_EQ(::stat(file.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
  // Only the two names remain, so the replacement left no temporary file behind.
  EXPECT_EQ(stridula::testing::filesBelow(inside.dir()), (std::vector<std::string>{"link.trm", "private.tab"}));
}

TEST(FileInUse, TrueOnlyWhileAWriterHoldsTheLock) {
  TempDir t;
  const std::string f = t.write("Monitoring/rec.wav", "RIFF");
  EXPECT_FALSE(FILEINUSE(f));
  // A file that does not exist is reported as not in use.
  EXPECT_FALSE(FILEINUSE(t.dir() + "Monitoring/missing.wav"));
  {
    RecordingWriteLock lock(f);
    ASSERT_TRUE(lock.locked());
    EXPECT_TRUE(FILEINUSE(f));
    // A second lock on a file already locked fails, and its destruction must not drop the first
    // lock.
    RecordingWriteLock second(f);
    EXPECT_FALSE(second.locked());
    EXPECT_TRUE(FILEINUSE(f));  // the failed second lock released nothing
  }
  // The lock went when its object left the scope.
  EXPECT_FALSE(FILEINUSE(f));
  EXPECT_EQ(readFileBytes(f), "RIFF");  // locking neither truncates nor writes
}

TEST(OutputFolderDialog, AppendsSeparatorOnOkAndKeepsNameOnCancel) {
  ScriptedUI ui;
  // Inputs are consumed in order: the first dialog gets a name, the second a cancel (nullopt).
  ui.inputs = {std::string("My Sounds"), std::nullopt};
  std::string folder = "unchanged";
  EXPECT_TRUE(OUTDIRDLG(ui, "Sounds", folder));
  // On OK a backslash is appended to the name typed.
  EXPECT_EQ(folder, "My Sounds\\");
  folder = "unchanged";
  EXPECT_FALSE(OUTDIRDLG(ui, "Merged", folder));
  EXPECT_EQ(folder, "unchanged");
  // Each prompt is "title |label|default", with the given default name in the last field.
  EXPECT_EQ(ui.prompts, (Names{"Output Directory |Directory Name|Sounds", "Output Directory |Directory Name|Merged"}));
}

// Sets environment variables for one test and restores them afterwards.
class EnvGuard {
 public:
  // Only the first set of a name records its old value, so the destructor restores the value from
  // before the test, however often the test sets it.
  void set(const char* name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // nullopt records that the variable was unset, so the destructor unsets it again instead of
      // setting it empty.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // Restores each saved variable: the old value is set back, or the variable is unset if it had
  // none.
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(SpecialFolders, DesktopFromUserDirsElseHome) {
  TempDir home;
  EnvGuard env;
  // HOME points at a fresh folder and the XDG variables are cleared, so results depend only on
  // what the test writes there.
  env.set("HOME", home.path().string());
  env.set("XDG_CONFIG_HOME", std::nullopt);
  env.set("XDG_DESKTOP_DIR", std::nullopt);
  env.set("XDG_DATA_HOME", std::nullopt);

  // Without a user-dirs.dirs file the desktop falls back to HOME.
  EXPECT_EQ(GETDEFPATH(), home.path().string());  // no user-dirs.dirs
  // The desktop entry uses $HOME, which must be replaced by the HOME value.
  home.write(".config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  // A desktop folder that is named but does not exist is ignored.
  EXPECT_EQ(GETDEFPATH(), home.path().string());  // named, but not there
  fs::create_directory(home.path() / "Schreibtisch");
  // The result carries no trailing separator.
  EXPECT_EQ(GETDEFPATH(), home.dir() + "Schreibtisch");

  fs::create_directory(home.path() / "Elsewhere");
  // XDG_DESKTOP_DIR takes precedence over the file, and its trailing slash is dropped.
  env.set("XDG_DESKTOP_DIR", home.dir() + "Elsewhere/");
  EXPECT_EQ(GETDEFPATH(), home.dir() + "Elsewhere");

  // With XDG_DATA_HOME unset, the data folder is ".local/share" under HOME.
  EXPECT_EQ(GETLAPPPATH(), home.dir() + ".local/share");
  env.set("XDG_DATA_HOME", "/var/data/");
  // XDG_DATA_HOME wins when set, again without its trailing slash.
  EXPECT_EQ(GETLAPPPATH(), "/var/data");
}

// Each mode selects its start folder from the GPR fields. "DB" uses the project folder plus
// "Annotations/", not a field of its own. A mode that has no preset for the direction asked, or is
// written in the wrong case, gives empty folder, title, filter and extension.
TEST(DialogPresets, FolderTitleFilterAndExtensionByMode) {
  ScriptedUI ui;
  AppState st(ui);
  st.GPR.PRJDIR = "/p/Proj/";
  st.GPR.WAVEDIR = "/rec/Waves/";
  st.GPR.CUEDIR = "/p/Proj/Visualizations/";
  st.GPR.MODDIR = "/p/Proj/Terminals/";
  st.GPR.PREDDIR = "/p/Proj/Predicates/";
  st.GPR.EXPORTDIR = "/out/Export/";
  st.GPR.SETDIR = "/p/Proj/Settings/";

  const struct {
    bool save;
    const char* mode;
    const char* dir;
    const char* title;
    const char* filter;
    const char* ext;
  } cases[] = {
      {false, "W", "/rec/Waves/", "Open Audio File", "Audio Files|*.wav;*.dat", ""},
      {false, "Profile", "/p/Proj/Settings/", "Open Profile",
       "Visualization Profiles|*.visp|Terminal-Profiles|*.trmp|Predicate-Profiles|*.prdp", ""},
      {false, "VIS", "", "", "", ""},  // save-only mode
      {true, "W", "/rec/Waves/", "Save Audio File", "Audio Files|*.wav", "*.wav"},
      {true, "VIS", "/p/Proj/Visualizations/", "Save Visualization", "Visualizations|*.vis", "*.vis"},
      {true, "T", "/p/Proj/Terminals/", "Save Terminal", "Terminals|*.trm", "*.trm"},
      {true, "P", "/p/Proj/Predicates/", "Save Predicate", "Predicates|*.prd", "*.prd"},
      {true, "DB", "/p/Proj/Annotations/", "Save Data-Table", "Data-Tables|*.csv", "*.csv"},
      {true, "B", "/out/Export/", "Save Bitmap", "Bitmaps|*.bmp|PNG Pictures|*.png", "*.bmp"},
      {true, "Profile", "/p/Proj/Settings/", "Save Profile",
       "Visualization-Profiles|*.visp|Terminal-Profiles|*.trmp|Predicate-Profiles|*.prdp", "*.visp; *.trmp; *.prdp"},
      {true, "db", "", "", "", ""},  // modes are case-sensitive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.save ? "save " : "open ") + c.mode);
    // The file name passes through unchanged in every case, including the unknown ones.
    const FileDialogSpec d = c.save ? SETSD(st, c.mode, "name.x") : SETOD(st, c.mode, "name.x");
    EXPECT_EQ(d.save, c.save);
    EXPECT_EQ(d.fileName, "name.x");
    EXPECT_EQ(d.initialDir, c.dir);
    EXPECT_EQ(d.title, c.title);
    EXPECT_EQ(d.filter, c.filter);
    EXPECT_EQ(d.defaultExt, c.ext);
  }
}

}  // namespace
}  // namespace stridula
