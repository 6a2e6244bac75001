// Predicates from annotations: predicate files and audio snippets cut at the
// instances of a predicate-annotation table, predicates averaged over their
// instances, predicate profiles, and the open predicate grown from a scan of
// the visualization.
#include "predicates/predicate_building.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "batch/all_commands.h"
#include "call_fixtures.h"
#include "commands/registry.h"
#include "database/annotation_tables.h"
#include "files/object_files.h"
#include "files/profiles.h"
#include "predicates/predicate_conversions.h"
#include "predicates/predicate_scanning.h"
#include "predicates/predicate_structure.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"
#include "terminals/scanning.h"

namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::filesBelow;

namespace {

// A recording with calls at 1.0, 2.5 and 6.0 s and the predicate "pair.prd":
// a call followed 1.5 s later by a child call, one missing constituent
// allowed (ITOL 1). Its scan finds five instances, in start order: a
// placeholder root before the call at 1.0 s (starting before the recording),
// the full pair at 1.0 s, the calls at 2.5 and 6.0 s with placeholder
// children, and a placeholder root before the call at 6.0 s; the table
// "night\scan.csv" holds them.
struct PredicateBuildingFixture : ::testing::Test {
  stridula::testing::TempDir tmp;
  stridula::testing::ScriptedUI ui;
  AppState st{ui};
  JobContext job{st};
  TPISET scanned;

  void SetUp() override {
    ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    stridula::testing::writeCalls(tmp, "P/Waves/n1/rec.wav", 40, {1.0, 2.5, 6.0});
    ASSERT_TRUE(stridula::testing::writeCallTerminal(tmp, st));

    TPREDICATE p;
    ASSERT_TRUE(stridula::testing::pairPredicate(st, "call.trm", 72000, p));
    p.PH.ITOL = 1;
    ASSERT_TRUE(WRITEPREDICATE(st, "pair.prd", p));

    scanned = SCANFILEPIL(st, job, {"pair.prd"}, "n1\\rec.wav");
    ASSERT_EQ(scanned.size(), 5u);
    ASSERT_TRUE(ADDPISR2DB(st, "night\\scan.csv", scanned));
  }

  std::string predicates() const { return st.GPR.PREDDIR.str(); }
  std::string waves() const { return st.GPR.WAVEDIR.str(); }
};

TEST_F(PredicateBuildingFixture, ExtractPredicatesWritesOneFlatPredicatePerInstance) {
  // A table of a scanned-file marker beside the scan: its instance would be
  // readable (scanned.prd exists) but is never extracted.
  TPREDICATE marker;
  ASSERT_TRUE(READPREDICATE(st, "pair.prd", marker));
  ASSERT_TRUE(WRITEPREDICATE(st, kScannedPredicate, marker));
  TPINST mark = scanned[0];
  mark.PRDNAME = kScannedPredicate;
  ASSERT_TRUE(ADDPISR2DB(st, "night\\marks.csv", {mark}));
  st.TISR.resize(2);

  ui.inputs.push_back("Out");
  ASSERT_TRUE(EXTRACTPREDICATES(st, {"night\\scan.csv", "night\\marks.csv"}));
  EXPECT_EQ(ui.prompts.front(), "Output Directory |Directory Name|Found");
  EXPECT_TRUE(st.PISR.empty());
  EXPECT_TRUE(st.TISR.empty());

  std::vector<std::string> expected;
  for (const auto& pi : scanned) {
    char start[16];
    std::snprintf(start, sizeof start, "%8d", pi.ICOO.T1);
    expected.push_back(std::string("rec pair ch1 ") + start + ".prd");
    EXPECT_EQ(extractedPredicateName(pi), expected.back());
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(filesBelow(predicates() + "Out"), expected);

  // Every instance's two constituents, placed from 0 as in the table; a
  // missing child (VMODE 1 in the table) stands at its expected place, 72000
  // frames after its parent.
  int missingChildren = 0;
  for (const auto& pi : scanned) {
    ASSERT_EQ(pi.PISQ.size(), 2u);
    TPREDICATE p;
    ASSERT_TRUE(READPREDICATE(st, "Out\\" + extractedPredicateName(pi), p));
    ASSERT_EQ(p.PH.NOK, 2);
    EXPECT_EQ(p.PH.ITOL, 1);
    EXPECT_EQ(p.PISQ[0].ICOO.T1, 0);
    const int placed = pi.PISQ[1].ICOO.T1 - pi.PISQ[0].ICOO.T1;
    EXPECT_EQ(p.PISQ[1].ICOO.T1, placed) << pi.ICOO.T1;
    if (pi.PISQ[1].PCI.VMODE == 1) {
      ++missingChildren;
      EXPECT_EQ(placed, 72000) << pi.ICOO.T1;
    }
  }
  EXPECT_EQ(missingChildren, 2);

  // Cancel: nothing; no tables: not even the question.
  ui.inputs.push_back(std::nullopt);
  EXPECT_FALSE(EXTRACTPREDICATES(st, {"night\\scan.csv"}));
  const std::size_t asked = ui.prompts.size();
  EXPECT_FALSE(EXTRACTPREDICATES(st, {}));
  EXPECT_EQ(ui.prompts.size(), asked);
  ui.inputs.push_back("..\\Elsewhere");
  EXPECT_FALSE(EXTRACTPREDICATES(st, {"night\\scan.csv"}));
  EXPECT_EQ(ui.messages.back(), "Settings wrong!");
  EXPECT_FALSE(fs::exists(st.GPR.PRJDIR.str() + "Elsewhere"));
}

// Rows whose predicate cannot be read give nothing, and the table says why:
// a sequencer's table (every row "virtual.prd") extracts nothing and the run
// fails; in a table with other rows, the others are extracted.
TEST_F(PredicateBuildingFixture, ExtractPredicatesSaysWhyRowsGiveNothing) {
  const TPINST run1 = ISQ2PINST(scanned[1].PISQ), run2 = ISQ2PINST(scanned[2].PISQ);
  ASSERT_EQ(run1.PRDNAME, "virtual.prd");
  ASSERT_TRUE(ADDPISR2DB(st, "seq\\runs.csv", {run1, run2}));
  TPINST gone = scanned[0];
  gone.PRDNAME = "gone.prd";
  TPISET mixed = scanned;
  mixed.push_back(run1);
  mixed.push_back(gone);
  ASSERT_TRUE(ADDPISR2DB(st, "seq\\mixed.csv", mixed));
  const std::string sequences =
      "\"virtual.prd\", a sequence found by the Terminal-Annotations Sequencer, which has no predicate file (the "
      "sequencer writes the predicates of its sequences with \"Create Predicates\")";

  ui.inputs.push_back("FromRuns");
  EXPECT_FALSE(EXTRACTPREDICATES(st, {"seq\\runs.csv"}));
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back(), "Nothing extracted from seq\\runs.csv: 2 rows name " + sequences + ".");
  EXPECT_TRUE(filesBelow(predicates() + "FromRuns").empty());

  ui.inputs.push_back("FromMixed");
  const std::size_t said = ui.messages.size();
  EXPECT_TRUE(EXTRACTPREDICATES(st, {"seq\\mixed.csv"}));
  ASSERT_EQ(ui.messages.size(), said + 1);
  EXPECT_EQ(ui.messages.back(), "5 of 7 predicates extracted from seq\\mixed.csv: 1 row names " + sequences +
                                    "; 1 row names \"gone.prd\", a predicate that cannot be read.");
  EXPECT_EQ(filesBelow(predicates() + "FromMixed").size(), 5u);
}

TEST_F(PredicateBuildingFixture, SnippetsCoverTheInstanceAndStopBeforeTheRecordingEnds) {
  const TPINST full = scanned[1];
  ASSERT_EQ(full.PISQ[0].PCI.VMODE, 0);
  ASSERT_EQ(full.PISQ[1].PCI.VMODE, 0);
  const auto model = PI2PREDICATE(st, full);
  ASSERT_TRUE(model.has_value());
  const std::int64_t d = model->ICOO.DT;
  ASSERT_GT(d, 72000);
  TWH src;
  ASSERT_TRUE(READWH(st, "n1\\rec.wav", src));

  struct Case {
    std::int64_t t1;
    bool written;
  };
  // The start of the entry decides; the constituents travel with it.
  for (const Case c : {Case{-1, false}, Case{0, true}, Case{src.DCSIZE - d - 1, true}, Case{src.DCSIZE - d, false},
                       Case{src.DCSIZE, false}}) {
    TPINST moved = full;
    moved.ICOO.T1 = static_cast<std::int32_t>(c.t1);
    st.PISR = {moved};
    const std::string folder = "Cut " + std::to_string(c.t1);
    EXPECT_EQ(PISR2WAVES(st, folder + "\\", false), c.written ? 1 : 0) << c.t1;
    if (!c.written) continue;
    TWH snip;
    ASSERT_TRUE(READWH(st, folder + "\\pair fnd0.wav", snip)) << c.t1;
    EXPECT_EQ(snip.DCSIZE, d);
  }

  // An unreadable recording or predicate skips the entry; the numbers stay
  // those of the list.
  TPINST gone = full, noPredicate = full;
  gone.WAVE = "n1\\missing.wav";
  noPredicate.PRDNAME = "missing.prd";
  st.PISR = {gone, noPredicate, full};
  EXPECT_EQ(PISR2WAVES(st, "Mixed\\", true), 1);
  EXPECT_EQ(filesBelow(waves() + "Mixed"), std::vector<std::string>{"pair fnd2.wav"});
}

TEST_F(PredicateBuildingFixture, ExtractAudioFilesWritesOneSnippetPerInstanceUnderTheTableName) {
  st.PISR.resize(4);
  ui.inputs.push_back("Snips");
  ASSERT_TRUE(EXTRACTWAVESSLC(st, {"night\\scan.csv"}, {{"Filtered", "TRUE", {}}}));
  EXPECT_EQ(ui.prompts.front(), "Output Directory |Directory Name|Found");
  EXPECT_TRUE(st.PISR.empty());
  // The first instance starts before the recording: no snippet, and the
  // numbers stay those of the table.
  ASSERT_LT(scanned[0].ICOO.T1, 0);
  EXPECT_EQ(filesBelow(waves() + "Snips/scan"),
            (std::vector<std::string>{"pair fnd1.wav", "pair fnd2.wav", "pair fnd3.wav", "pair fnd4.wav"}));
  // Filtered to the constituents' band (about 4 .. 6 kHz): between the two
  // calls the broadband noise loses most of its energy.
  TWH src, snip;
  ASSERT_TRUE(READWH(st, "n1\\rec.wav", src));
  ASSERT_TRUE(READWH(st, "Snips\\scan\\pair fnd1.wav", snip));
  TLONGINTA a(static_cast<std::size_t>(snip.DCSIZE)), b(a.size());
  ASSERT_TRUE(READFROMTRACK(ui, waves() + "n1/rec.wav", a, 1, src, scanned[1].ICOO.T1, snip.DCSIZE));
  ASSERT_TRUE(READFROMTRACK(ui, waves() + "Snips/scan/pair fnd1.wav", b, 1, snip, 0, snip.DCSIZE));
  auto noiseEnergy = [](const TLONGINTA& x) {
    double sum = 0;
    for (std::size_t i = x.size() / 4; i < 3 * x.size() / 4; ++i) sum += static_cast<double>(x[i]) * x[i];
    return sum;
  };
  ASSERT_GT(noiseEnergy(a), 0);
  EXPECT_LT(noiseEnergy(b), 0.5 * noiseEnergy(a));

  ui.inputs.push_back("Plain");
  ASSERT_TRUE(EXTRACTWAVESSLC(st, {"night\\scan.csv"}, {{"Filtered", "FALSE", {}}}));
  ASSERT_TRUE(READFROMTRACK(ui, waves() + "Plain/scan/pair fnd1.wav", b, 1, snip, 0, snip.DCSIZE));
  EXPECT_EQ(a, b);

  ui.inputs.push_back(std::nullopt);
  EXPECT_FALSE(EXTRACTWAVESSLC(st, {"night\\scan.csv"}, {{"Filtered", "TRUE", {}}}));
}

// One instance of pair.prd whose child starts `child` frames after its root.
TPINST pairInstance(int t1, int child) {
  TPINST pi;
  pi.WAVE = "n1\\rec.wav";
  pi.CCH = 1;
  pi.PRDNAME = "pair.prd";
  for (int rel : {0, child}) {
    TTINST k;
    INITTINST(k);
    k.WAVE = pi.WAVE;
    k.CCH = 1;
    k.TRMNAME = "call.trm";
    k.ICOO = {t1 + rel, 2000, 6000, 2000};
    k.PCI.TRELATIVE = rel;
    pi.PISQ.push_back(k);
  }
  pi.ICOO = {t1, child + 2000, 6000, 2000};
  return pi;
}

TEST_F(PredicateBuildingFixture, MergedPredicatesAverageTheRelativeTimesOfTheirInstances) {
  // The stored pair (NOM 1, child at 72000) and one instance with its child at
  // 72501: the mean 72250.5 rounds to the even 72250.
  ASSERT_TRUE(ADDPISR2DB(st, "one.csv", {pairInstance(48000, 72501)}));
  TPREDICATE orphan;
  ASSERT_TRUE(READPREDICATE(st, "pair.prd", orphan));
  orphan.PISQ[1].TRMNAME = "gone.trm";
  ASSERT_TRUE(WRITEPREDICATE(st, "sub\\orphan.prd", orphan));

  ui.inputs.push_back("Avg");
  ASSERT_TRUE(EXTRACTMERGEDPREDICATES(st, {"pair.prd", "sub\\orphan.prd", "missing.prd"}, {"one.csv"}));
  EXPECT_EQ(ui.prompts.front(), "Output Directory |Directory Name|Merged Instances");
  EXPECT_EQ(ui.messages.back(), "1 of 3 items processed!");
  EXPECT_TRUE(st.PISR.empty());
  // The orphan's terminal is missing: "nf" and no file.
  EXPECT_NE(std::find(ui.messages.begin(), ui.messages.end(), "File cannot be found!"), ui.messages.end());
  EXPECT_EQ(filesBelow(predicates() + "Avg"), std::vector<std::string>{"nom  2 pair.prd"});
  TPREDICATE merged;
  ASSERT_TRUE(READPREDICATE(st, "Avg\\nom  2 pair.prd", merged));
  EXPECT_EQ(merged.PH.NOM, 2);
  ASSERT_EQ(merged.PISQ.size(), 2u);
  EXPECT_EQ(merged.PISQ[1].PCI.TRELATIVE, 72250);
  EXPECT_EQ(merged.PISQ[1].ICOO.T1 - merged.PISQ[0].ICOO.T1, 72250);

  // Two tables: NOM counts every instance of the predicate.
  ASSERT_TRUE(ADDPISR2DB(st, "two.csv", {pairInstance(10000, 71000), pairInstance(300000, 71000)}));
  ui.inputs.push_back("Avg");
  ASSERT_TRUE(EXTRACTMERGEDPREDICATES(st, {"pair.prd"}, {"one.csv", "two.csv"}));
  EXPECT_TRUE(fs::exists(predicates() + "Avg/nom  4 pair.prd"));

  const std::size_t asked = ui.prompts.size();
  EXPECT_FALSE(EXTRACTMERGEDPREDICATES(st, {"pair.prd"}, {}));
  EXPECT_FALSE(EXTRACTMERGEDPREDICATES(st, {}, {"one.csv"}));
  EXPECT_EQ(ui.prompts.size(), asked);
}

TEST_F(PredicateBuildingFixture, ProfilesChangeTolerancesAndColoursOnlyWhenChosen) {
  TPH tight;
  tight.PTTOL = 0.1;
  tight.ITOL = 0;
  ASSERT_TRUE(WRITEPREDP(st, "tight.prdp", tight));
  TPREDICATE stored;
  ASSERT_TRUE(READPREDICATE(st, "pair.prd", stored));
  TCH loud = stored.CH;
  loud.GAIN = 7;
  loud.LILO = 2;
  loud.DFTWW = 2048;  // not a colour field: stays
  ASSERT_TRUE(WRITECUEP(st, "loud.visp", loud));
  const std::string original = stridula::testing::readFileBytes(predicates() + "pair.prd");

  struct Case {
    const char* predicateProfile;
    const char* visualizationProfile;
    double pttol;
    int itol;
    double gain;
  };
  const double pttol0 = stored.PH.PTTOL, gain0 = stored.CH.GAIN;
  for (const Case c : {Case{"No change", "No change", pttol0, 1, gain0}, Case{"absent", "absent", pttol0, 1, gain0},
                       Case{"tight", "No change", 0.1, 0, gain0}, Case{"No change", "loud", pttol0, 1, 7},
                       Case{"tight", "loud", 0.1, 0, 7}}) {
    const std::string label = std::string(c.predicateProfile) + "/" + c.visualizationProfile;
    tmp.write("P/Predicates/pair.prd", original);
    ui.messages.clear();
    SettingsTable s{{"Visualization Profile", c.visualizationProfile, {}},
                    {"Predicate Profile", c.predicateProfile, {}}};
    ASSERT_TRUE(APPLYPREDP(st, {"pair.prd", "missing.prd"}, s));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"1 items processed!"}) << label;  // missing.prd is not
    TPREDICATE p;
    ASSERT_TRUE(READPREDICATE(st, "pair.prd", p));
    EXPECT_DOUBLE_EQ(p.PH.PTTOL, c.pttol) << label;
    EXPECT_EQ(p.PH.ITOL, c.itol) << label;
    EXPECT_DOUBLE_EQ(p.CH.GAIN, c.gain) << label;
    EXPECT_EQ(p.CH.DFTWW, stored.CH.DFTWW) << label;
    EXPECT_EQ(p.PISQ.size(), stored.PISQ.size()) << label;
    EXPECT_EQ(p.CH.LILO, c.gain == 7 ? 2 : stored.CH.LILO) << label;
    if (c.pttol == pttol0 && c.gain == gain0) {
      EXPECT_EQ(stridula::testing::readFileBytes(predicates() + "pair.prd"), original) << label;
    }
  }
}

TEST_F(PredicateBuildingFixture, TruncatedProfilesAreRefusedAndChangeNothing) {
  tmp.write("P/Settings/cut.prdp", std::string(10, '\x01'));
  tmp.write("P/Settings/cut.visp", std::string(240, '\x01'));
  const std::string original = stridula::testing::readFileBytes(predicates() + "pair.prd");
  for (const auto& [row, name] : {std::pair{"Predicate Profile", "cut"}, std::pair{"Visualization Profile", "cut"}}) {
    ui.messages.clear();
    SettingsTable s{{"Visualization Profile", "No change", {}}, {"Predicate Profile", "No change", {}}};
    s.set(row, name);
    EXPECT_FALSE(APPLYPREDP(st, {"pair.prd"}, s)) << row;
    const std::string file = std::string(name) + (std::string(row) == "Predicate Profile" ? ".prdp" : ".visp");
    EXPECT_EQ(ui.messages, std::vector<std::string>{"File read error! " + file}) << row;
    EXPECT_EQ(stridula::testing::readFileBytes(predicates() + "pair.prd"), original) << row;
  }
}

TEST_F(PredicateBuildingFixture, RegisteredCommandsWithTheirSetsAndDefaults) {
  TPH ph;
  ASSERT_TRUE(WRITEPREDP(st, "tight.prdp", ph));
  struct Case {
    const char* name;
    int wizard;
    ObjectSet a, b;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"Extract Predicates", 1, ObjectSet::SLDatasets, ObjectSet::None, {}},
      {"Extract Merged Predicates", 3, ObjectSet::Predicates, ObjectSet::SLDatasets, {}},
      {"Extract Audio Files (P)", 2, ObjectSet::SLDatasets, ObjectSet::None, {"Filtered=TRUE"}},
      {"Apply Profile to Predicates",
       2,
       ObjectSet::Predicates,
       ObjectSet::None,
       {"Visualization Profile=No change", "Predicate Profile=No change"}},
  };
  for (const Case& c : cases) {
    const BatchCommand* cmd = commandRegistry().find(c.name);
    ASSERT_NE(cmd, nullptr) << c.name;
    EXPECT_EQ(cmd->wizard, c.wizard) << c.name;
    EXPECT_EQ(cmd->setA, c.a) << c.name;
    EXPECT_EQ(cmd->setB, c.b) << c.name;
    std::vector<std::string> rows;
    const SettingsTable table = cmd->settings ? cmd->settings(st, CommandInput{}) : SettingsTable{};
    for (const auto& r : table.rows()) rows.push_back(r.key + "=" + r.value);
    EXPECT_EQ(rows, c.rows) << c.name;
  }
  const SettingsTable s = commandRegistry().find("Apply Profile to Predicates")->settings(st, CommandInput{});
  const auto& picks = s.find("Predicate Profile")->picks;
  EXPECT_EQ(picks.front(), "No change");
  EXPECT_NE(std::find(picks.begin(), picks.end(), "tight"), picks.end());
}

TEST_F(PredicateBuildingFixture, InterpreteVisualizationScansTheSelectionOrTheWholeView) {
  TWH wh;
  ASSERT_TRUE(READWH(st, "n1\\rec.wav", wh));
  st.geometry.GX = 1000;
  st.geometry.GX0 = 40;
  auto openView = [&] {
    st.GCUE = std::make_unique<TCUE>();
    st.GCUE->CH = stridula::testing::viewOf(wh, 0, wh.DCSIZE, 1000);
    st.GCUE->CH.ROOT = "n1\\rec.wav";
  };
  struct Case {
    ViewSelection selection;
    std::vector<double> seconds;  // starts of the hits handed over
  };
  // 480 frames a pixel: the first 400 pixels of the picture reach 4 s.
  const Case cases[] = {
      {{}, {1.0, 2.5, 6.0}},
      {{40, 440, 0, 10}, {1.0, 2.5}},
      {{240, 1240, 0, 10}, {1.0, 2.5, 6.0}},  // a selection as wide as the picture is none
      {{440, 40, 0, 10}, {1.0, 2.5, 6.0}},
  };
  for (const Case& c : cases) {
    openView();
    st.GPMA = std::make_unique<TPREDICATE>();
    std::vector<double> handed;
    ui.cursors.clear();
    ASSERT_TRUE(INTERPRETESCREEN(st, {"call.trm"}, c.selection, [&](AppState& s) {
      for (const auto& hit : s.TISR) handed.push_back(hit.ICOO.T1 / 48000.0);
    }));
    ASSERT_EQ(handed.size(), c.seconds.size()) << c.selection.SX2;
    std::sort(handed.begin(), handed.end());
    for (std::size_t i = 0; i < handed.size(); ++i) EXPECT_NEAR(handed[i], c.seconds[i], 0.05);
    EXPECT_TRUE(st.TISR.empty());
    EXPECT_TRUE(st.TISA.empty());
    EXPECT_EQ(ui.cursors, (std::vector<char>{'H', 'D'}));
  }

  // Without an open predicate or visualization nothing happens.
  bool called = false;
  st.GPMA.reset();
  EXPECT_FALSE(INTERPRETESCREEN(st, {"call.trm"}, {}, [&](AppState&) { called = true; }));
  st.GPMA = std::make_unique<TPREDICATE>();
  st.GCUE.reset();
  EXPECT_FALSE(INTERPRETESCREEN(st, {"call.trm"}, {}, [&](AppState&) { called = true; }));
  EXPECT_FALSE(called);
}

}  // namespace
