// A batch command whose whole selection had to be refused (an object file that
// cannot be read, a table with a row that cannot be used, a recording that is
// not audio) ends `stridula batch` with status 1 and writes nothing, while the
// same command on the intact demo project ends with status 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "cli_runner.h"

namespace fs = std::filesystem;
using stridula::testing::CliRun;
using stridula::testing::runStridula;
using stridula::testing::TempDir;

namespace {

// How a case spoils the project before the command runs.
enum class Spoil {
  Garbage,  // the file's bytes replaced by text that is no object, table or audio file
  BadRow,   // a row naming a recording outside the audio folder appended to a table
};

struct Case {
  std::string command;
  std::vector<std::string> a, b, settings;
  std::string file;  // relative to the project folder
  Spoil spoil = Spoil::Garbage;
  std::string file2 = {};  // a second file spoiled the same way
};

// The files of a project but its runs' logs ("Logs/"), which every run that
// says something writes, refused or not.
std::set<std::string> filesOf(const std::string& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string rel = fs::relative(e.path(), folder).string();
    if (e.is_regular_file() && rel.rfind("Logs/", 0) != 0) out.insert(rel);
  }
  return out;
}

class CliRefusals : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base_ = new TempDir;
    const CliRun made = runStridula(*base_, {"demo", "create", base_->dir()});
    ASSERT_EQ(made.status, 0) << made.err;
    project_ = fs::path(made.out.substr(0, made.out.find('\n'))).parent_path().string();
    fs::remove_all(project_ + "/Waves/Field Recordings");
    // Predicates and a predicate table from the sequencer.
    const CliRun seq = runStridula(
        *base_, {"batch", "Terminal-Annotations Sequencer", "--project", srp(project_), "--a", "Soundscapes.csv",
                 "--yes", "--answer", "Directory Name=Seq", "--set", "dt max (ms)=1000", "dt min (ms)=0"});
    ASSERT_EQ(seq.status, 0) << seq.err;
    std::string prd;
    for (const auto& e : fs::recursive_directory_iterator(project_ + "/Predicates/Seq"))
      if (e.path().extension() == ".prd") prd = e.path().string();
    ASSERT_FALSE(prd.empty()) << "the sequencer made no predicate";
    fs::copy_file(prd, project_ + "/Predicates/Base.prd");
    fs::copy_file(prd, project_ + "/Predicates/Base2.prd");
    fs::remove_all(project_ + "/Predicates/Seq");
    const std::string pa = project_ + "/Annotations/Predicate-Annotations/";
    fs::remove_all(pa + "Seq");
    // A predicate table whose rows name the stored predicate.
    const CliRun scan =
        runStridula(*base_, {"batch", "Scan Audio Files (P)", "--project", srp(project_), "--a", "Base.prd", "--b",
                             "Soundscapes\\Meadow Crickets.wav", "--answer", "Directory Name=Scan"});
    ASSERT_EQ(scan.status, 0) << scan.err;
    fs::rename(pa + "Scan/Soundscapes/Meadow Crickets.csv", pa + "Base.csv");
    fs::remove_all(pa + "Scan");
    fs::copy_file(project_ + "/Terminals/Crickets/Chirp.trm", project_ + "/Terminals/Crickets/Chirp2.trm");
  }
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
  }
  static std::string srp(const std::string& folder) { return folder + "/Stridula Demo.srp"; }

  // The project as prepared, for the next run (the project file names its
  // folders by absolute path, so the project is put back in its place).
  static void reset() {
    const std::string pristine = base_->dir() + "pristine";
    if (!fs::exists(pristine)) fs::copy(project_, pristine, fs::copy_options::recursive);
    fs::remove_all(project_);
    fs::copy(pristine, project_, fs::copy_options::recursive);
  }

  CliRun run(const Case& c) {
    std::vector<std::string> args{"batch",
                                  c.command,
                                  "--project",
                                  srp(project_),
                                  "--yes",
                                  "--answer",
                                  "Directory Name=Out",
                                  "--answer",
                                  "Save Data-Table=Out.csv"};
    for (const auto& a : c.a) args.insert(args.end(), {"--a", a});
    for (const auto& b : c.b) args.insert(args.end(), {"--b", b});
    if (!c.settings.empty()) {
      args.push_back("--set");
      args.insert(args.end(), c.settings.begin(), c.settings.end());
    }
    return runStridula(*base_, args);
  }

  static TempDir* base_;
  static std::string project_;
};

TempDir* CliRefusals::base_ = nullptr;
std::string CliRefusals::project_;

void spoil(const std::string& path, Spoil how) {
  if (how == Spoil::Garbage) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "not what the name promises\n";
  } else {
    std::ofstream(path, std::ios::binary | std::ios::app)
        << "\"..\\\\elsewhere.wav\",\"1\",\"Crickets\\\\Chirp.trm\",0.5,\"0\",\"100\",\"5000\",\"1000\"\r\n";
  }
}

TEST_F(CliRefusals, NothingProcessedEndsWithStatusOneAndWritesNothing) {
  const std::string meadow = "Soundscapes\\Meadow Crickets.wav";
  const std::string terminals = "Terminals/Crickets/Chirp.trm";
  const std::string table = "Annotations/Terminal-Annotations/Soundscapes.csv";
  const std::string ptable = "Annotations/Predicate-Annotations/Base.csv";
  const std::string bad = "Waves/Soundscapes/Meadow Crickets.wav";
  const std::vector<std::string> clone = {"Top Frequency Hz=8000", "Bottom Frequency Hz=2000", "% Overlap=50"};
  const std::vector<Case> cases = {
      {"Scan Audio Files (T)", {"Crickets\\Chirp.trm"}, {meadow}, {}, terminals},
      {"Scan Audio Files (T)", {"Crickets\\Chirp.trm"}, {meadow}, {"Save Mode=Single Table"}, terminals},
      {"Scan Audio Files (T)", {"Crickets\\Chirp.trm"}, {meadow}, {}, bad},
      {"Scan Audio Files (P)", {"Base.prd"}, {meadow}, {}, "Predicates/Base.prd"},
      {"Scan Audio Files (P)", {"Base.prd"}, {meadow}, {}, bad},
      {"Clone Terminals", {"Crickets\\Chirp.trm"}, {}, clone, terminals},
      {"Normalize Terminals", {"Crickets\\Chirp.trm"}, {}, {}, terminals},
      {"Extract Terminals", {"Soundscapes.csv"}, {}, {}, table, Spoil::BadRow},
      {"Extract Audio Files (T)", {"Soundscapes.csv"}, {}, {}, table, Spoil::BadRow},
      {"Extract Merged Terminals", {"Crickets\\Chirp.trm"}, {"Soundscapes.csv"}, {}, terminals},
      {"Merge Terminals",
       {"Crickets\\Chirp.trm", "Crickets\\Chirp2.trm"},
       {},
       {},
       terminals,
       Spoil::Garbage,
       "Terminals/Crickets/Chirp2.trm"},
      {"Merge Predicates", {"Base.prd", "Base2.prd"}, {}, {}, "Predicates/Base.prd"},
      {"Clean up Predicates", {"Base.prd"}, {}, {}, "Predicates/Base.prd"},
      {"Extract Predicates", {"Base.csv"}, {}, {}, ptable, Spoil::BadRow},
      {"Extract Audio Files (P)", {"Base.csv"}, {}, {}, ptable, Spoil::BadRow},
      {"Extract Merged Predicates", {"Base.prd"}, {"Base.csv"}, {}, "Predicates/Base.prd"},
      {"Terminal-Annotations Sequencer", {"Soundscapes.csv"}, {}, {}, table, Spoil::BadRow},
      {"Create Visualizations", {meadow}, {}, {}, bad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " with " + c.file + (c.spoil == Spoil::BadRow ? " (bad row)" : " (garbage)"));
    reset();
    const CliRun ok = run(c);  // the intact project: the command runs and succeeds
    EXPECT_EQ(ok.status, 0) << ok.err;
    reset();
    spoil(project_ + "/" + c.file, c.spoil);
    if (!c.file2.empty()) spoil(project_ + "/" + c.file2, c.spoil);
    const auto before = filesOf(project_);
    const CliRun refused = run(c);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_FALSE(refused.err.empty()) << "no word of what went wrong";
    EXPECT_EQ(filesOf(project_), before);
  }
}

}  // namespace
