// Terminal model building and merging through `stridula batch`: a scan table
// of a recording with four planted calls, terminals and snippets cut at its
// hits, the cut terminals merged into classes.
#include <gtest/gtest.h>

#include <filesystem>

#include "call_fixtures.h"
#include "cli_runner.h"
#include "files/object_files.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"

namespace fs = std::filesystem;
using stridula::testing::CliRun;
using stridula::testing::filesBelow;
using stridula::testing::runStridula;
using stridula::testing::TempDir;

namespace {

TEST(CliModelBuilding, CutsAtEveryHitAndMergesTheCuts) {
  TempDir tmp;
  std::string srp, terminals, waves;
  {
    stridula::testing::ScriptedUI ui;
    stridula::AppState st(ui);
    ASSERT_TRUE(stridula::CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    srp = st.GPR.PRJFILE.str();
    terminals = st.GPR.MODDIR.str();
    waves = st.GPR.WAVEDIR.str();
    stridula::testing::writeCalls(tmp, "P/Waves/calls.wav");
    stridula::TTERMINAL t = stridula::testing::callTerminal(waves, "calls.wav", "crickets\\call.trm");
    ASSERT_TRUE(stridula::WRITETERMINAL(st, "crickets\\call.trm", t));
  }
  auto batch = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "batch");
    args.insert(args.end(), {"--project", srp});
    return runStridula(tmp, args);
  };

  CliRun scan =
      batch({"Scan Audio Files (T)", "--a", "crickets", "--b", "calls.wav", "--answer", "Directory Name=Scan"});
  ASSERT_EQ(scan.status, 0) << scan.err;

  CliRun cut = batch({"Extract Terminals", "--a", "Scan", "--answer", "Directory Name=Found"});
  ASSERT_EQ(cut.status, 0) << cut.err;
  // The automatic scan wrote its table as Scan\Waves\calls.csv: the cuts go to
  // the table's folder name and base name.
  ASSERT_TRUE(fs::exists(tmp.dir() + "P/Annotations/Terminal-Annotations/Scan/Waves/calls.csv"));
  // the cuts, and the record of the run that made them
  auto found = filesBelow(terminals + "Found/Waves/calls");
  EXPECT_EQ(std::erase(found, "Run settings.txt"), 1u);
  EXPECT_EQ(found.size(), 4u) << "one terminal per planted call" << cut.out << cut.err << scan.out;
  for (auto& f : filesBelow(tmp.dir())) std::cerr << f << "\n";
  for (const auto& name : found) EXPECT_EQ(name.rfind("call ch1 ", 0), 0u) << name;

  CliRun snips =
      batch({"Extract Audio Files (T)", "--a", "Scan", "--set", "Filtered=TRUE", "--answer", "Directory Name=Snips"});
  ASSERT_EQ(snips.status, 0) << snips.err;
  EXPECT_EQ(filesBelow(waves + "Snips/calls"),
            (std::vector<std::string>{"Run settings.txt", "call_F0.wav", "call_F1.wav", "call_F2.wav", "call_F3.wav"}));

  CliRun avg =
      batch({"Extract Merged Terminals", "--a", "crickets\\call.trm", "--b", "Scan", "--answer", "Directory Name=Avg"});
  ASSERT_EQ(avg.status, 0) << avg.err;
  EXPECT_TRUE(fs::exists(terminals + "Avg/nom  5 call.trm"));

  // The four cuts share their header and rectangles: every pass puts each in
  // exactly one class, and the class counts add up to four.
  CliRun merge =
      batch({"Merge Terminals", "--a", "Found", "--set", "Max. Distance=0.2", "--answer", "Directory Name=Merged"});
  ASSERT_EQ(merge.status, 0) << merge.err;
  for (const char* pass : {"sim 0.10", "sim 0.20"}) {
    const auto classes = filesBelow(terminals + "Merged/" + pass);
    ASSERT_FALSE(classes.empty()) << pass;
    int members = 0;
    for (const auto& c : classes) members += std::stoi(c.substr(3, 3));
    EXPECT_EQ(members, 4) << pass;
  }
  EXPECT_FALSE(fs::exists(terminals + "Merged/sim 0.30"));
}

}  // namespace
