// The sequencer: runs of neighbouring instances by the chain and the tuple
// method on hand-built sequences, the two cleaning steps, and the batch
// command over terminal-annotation tables of a project.
#include "predicates/sequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <tuple>

#include "audio/wave_access.h"
#include "batch/all_commands.h"
#include "commands/registry.h"
#include "commands/settings_table.h"
#include "database/annotation_tables.h"
#include "files/object_files.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "sequences/instance_sequences.h"
#include "state/app_state.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::filesBelow;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

// kRate is the sample rate of every test recording, and ms() turns milliseconds into a truncated
// sample count at that rate. For example, ms(50) = 50 * 48000 / 1000 = 2400 and ms(20) = 960.
constexpr int kRate = 48000;
constexpr int ms(double v) { return static_cast<int>(v * kRate / 1000); }

// An instance of terminal "t.trm" in recording "r.wav"; `tag` goes into
// PCI.ID so that instances of equal start stay tellable apart.
TTINST at(int t1, double ftop = 5000, const std::string& tag = "") {
  // ICOO holds start, width, top frequency and height, in the order the CSV written further down
  // names its columns. The width is always 960 samples and the height 1000 Hz, so only the start
  // and the top frequency vary between instances.
  TTINST t;
  t.WAVE = "r.wav";
  t.CCH = 1;
  t.TRMNAME = "t.trm";
  t.ICOO = {t1, ms(20), ftop, 1000};
  t.PCI.ID = tag;
  return t;
}

// Builds the instances in the order the starts are given, with equal frequency, so only time
// decides which instances are neighbours.
TISQ run(std::initializer_list<double> startsMs) {
  TISQ isq;
  for (double s : startsMs) isq.push_back(at(ms(s)));
  return isq;
}

// Time limits are given in milliseconds and converted to samples, while LMIN is a plain instance
// count. DFMIN is always 0, and the default dfMax of 100000 equals the command's default "df max
// (Hz)".
TIFS limits(double dtMinMs, double dtMaxMs, int lmin, double dfMax = 100000) {
  TIFS f;
  f.LMIN = lmin;
  f.DTMIN = ms(dtMinMs);
  f.DTMAX = ms(dtMaxMs);
  f.DFMIN = 0;
  f.DFMAX = dfMax;
  return f;
}

using Starts = std::vector<std::vector<int>>;
// Keeps the order of the sequences and of the instances inside each one, so every comparison
// against an expected Starts value also checks order.
Starts startsOf(const TISQSET& set) {
  Starts out;
  for (const TISQ& isq : set) {
    out.emplace_back();
    for (const TTINST& t : isq) out.back().push_back(t.ICOO.T1);
  }
  return out;
}

std::vector<std::string> tagsOf(const TISQ& isq) {
  std::vector<std::string> out;
  for (const TTINST& t : isq) out.push_back(t.PCI.ID.str());
  return out;
}

TEST(Sequencer, RunsByChainAndTupleMethod) {
  struct Case {
    const char* what;
    TISQ isq;
    TIFS ifs;
    bool chain;
    Starts expected;
  };
  // The top frequency steps from 5000 to 9000 Hz between 100 and 150 ms. That 4000 Hz jump is
  // larger than a df max of 1000 but equal to a df max of 4000, and the expected results show that
  // equality still joins.
  const TISQ jump{at(ms(0), 5000),   at(ms(50), 5000),  at(ms(100), 5000),
                  at(ms(150), 9000), at(ms(200), 9000), at(ms(250), 9000)};
  // Worked numbers: starts 50 ms apart are 2400 samples apart, and limits(10, 100, ...) allows 480
  // to 4800 samples. A dt max of 40 ms (1920 samples) or a dt min of 60 ms (2880 samples) excludes
  // that step. The call at 500 ms is 400 ms after the one at 100 ms, so it has no neighbour.
  const Case cases[] = {
      {"three calls 50 ms apart", run({0, 50, 100}), limits(10, 100, 3), true, {{0, ms(50), ms(100)}}},
      {"dt max below the spacing", run({0, 50, 100}), limits(10, 40, 3), true, {}},
      {"dt min above the spacing", run({0, 50, 100}), limits(60, 100, 3), true, {}},
      {"a lone call stays out", run({0, 50, 100, 500}), limits(10, 100, 3), true, {{0, ms(50), ms(100)}}},
      {"a frequency jump breaks the run",
       jump,
       limits(10, 100, 3, 1000),
       true,
       {{0, ms(50), ms(100)}, {ms(150), ms(200), ms(250)}}},
      {"the jump allowed by df max", jump, limits(10, 100, 3, 4000), true,
       Starts{{0, ms(50), ms(100), ms(150), ms(200), ms(250)}}},
      // 0 has three neighbours; the run follows the first and never branches.
      {"a run does not branch", run({0, 30, 60, 90}), limits(10, 100, 2), true, Starts{{0, ms(30), ms(60), ms(90)}}},
      {"Length min below 1 stops at the last instance", run({0, 500}), limits(10, 100, 0), true,
       Starts{{0}, {ms(500)}}},
      {"one neighbouring pair is never connected", run({0, 50, 500}), limits(10, 100, 2), false, {}},
      {"overlapping pairs join", run({0, 50, 100, 150}), limits(10, 100, 2), false,
       Starts{{0, ms(50), ms(100), ms(150)}}},
      {"the pair after count - LMIN is not formed", run({0, 50, 100, 150}), limits(10, 100, 3), false,
       Starts{{0, ms(50), ms(100)}}},
      {"pairs that share nothing stay apart", run({0, 50, 500, 550}), limits(10, 100, 2), false,
       Starts{{0, ms(50)}, {ms(500), ms(550)}}},
  };
  for (const Case& c : cases) {
    // The chain flag picks between the two sequencing methods, and c.what names the case in any
    // failure message.
    const TISQSET found = c.chain ? SEQUENCERCHAINS(c.isq, c.ifs) : SEQUENCERTUPLES(c.isq, c.ifs);
    EXPECT_EQ(startsOf(found), c.expected) << c.what;
  }
}

// All three instances share one frequency; a and b both start at sample 100, and c starts 50
// samples later. DTMAX is 100 samples and DFMAX 10 Hz, so the start difference alone decides
// neighbourhood.
TEST(Sequencer, SameStartInstancesAreNeighboursOnlyWithDtMinZeroAndInListOrder) {
  const TISQ isq{at(100, 5000, "a"), at(100, 5000, "b"), at(150, 5000, "c")};
  TIFS ifs;
  ifs.LMIN = 2;
  ifs.DTMAX = 100;
  ifs.DFMAX = 10;

  // DTMIN 0: a leads to b (never b back to a), so b opens no run of its own.
  EXPECT_TRUE(NEIGHBOURI(isq[0], isq[1], ifs));
  // With equal starts, the neighbour that NEXTI returns follows list order: index 0 goes to 1, and
  // 1 goes on to 2 because 150 - 100 = 50 lies within DTMAX.
  EXPECT_EQ(NEXTI(0, isq, ifs), 1);
  EXPECT_EQ(NEXTI(1, isq, ifs), 2);
  EXPECT_FALSE(FIRSTI(1, isq, ifs));
  TISQSET chains = SEQUENCERCHAINS(isq, ifs);
  ASSERT_EQ(chains.size(), 1u);
  EXPECT_EQ(tagsOf(chains[0]), (std::vector<std::string>{"a", "b", "c"}));

  // DTMIN 1: a and b are no neighbours; each opens a run to c.
  ifs.DTMIN = 1;
  EXPECT_FALSE(NEIGHBOURI(isq[0], isq[1], ifs));
  EXPECT_EQ(NEXTI(0, isq, ifs), 2);
  EXPECT_TRUE(FIRSTI(1, isq, ifs));
  chains = SEQUENCERCHAINS(isq, ifs);
  ASSERT_EQ(chains.size(), 2u);
  EXPECT_EQ(tagsOf(chains[0]), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(tagsOf(chains[1]), (std::vector<std::string>{"b", "c"}));

  // A later instance never leads back to an earlier one, whatever the limits.
  EXPECT_FALSE(TNEIGHBOURI(isq[2], isq[0], limits(-100, 100, 2)));
}

TEST(Sequencer, TuplesAndConnectionInOnePassPerSequence) {
  const TISQ isq = run({0, 50, 100, 500});
  const TIFS ifs = limits(10, 100, 2);
  // TUPLE(i, n, ...) gives the n instances that start at index i. From 50 ms only 50 and 100
  // follow each other, because 500 ms is 400 ms away, so a length of 3 fails.
  EXPECT_EQ(startsOf({TUPLE(0, 3, isq, ifs)}), (Starts{{0, ms(50), ms(100)}}));
  EXPECT_TRUE(TUPLE(1, 3, isq, ifs).empty());  // the run from 50 ms has two instances
  // Index 3 is the last instance, so no pair can start there.
  EXPECT_TRUE(TUPLE(3, 2, isq, ifs).empty());

  // CONNECTTUPLES takes no limits; it joins tuples only through the instances they share.
  const TTINST a = at(0), b = at(10), c = at(20), d = at(30);
  EXPECT_TRUE(CONNECTTUPLES({{a, b}}).empty());
  // [a, b] shares nothing with [c, d] when it is tried; it is not retried
  // after [b, c] has joined, and makes a sequence of its own.
  EXPECT_EQ(startsOf(CONNECTTUPLES({{c, d}, {a, b}, {b, c}})), (Starts{{10, 20, 30}, {0, 10}}));
}

// Joining tuples into sequences gives what uniting them one by one with
// CONNECTISQ gives, on random tables that include equal starts, repeated rows
// and rows of the same start that differ in other fields.
TEST(Sequencer, ConnectedTuplesEqualOneByOneUnions) {
  // Each round seeds a sequence with the first remaining tuple and lets CONNECTISQ absorb each
  // later tuple that it joins. Tuples it does not join wait for a later round, so nothing is
  // retried against a grown sequence. Fewer than two tuples give nothing, as at the CONNECTTUPLES
  // check above.
  auto reference = [](const TISQSET& tuples) {
    TISQSET connected;
    if (tuples.size() < 2) return connected;
    TISQSET remaining = tuples;
    while (!remaining.empty()) {
      TISQ sequence = remaining.front();
      TISQSET next;
      for (std::size_t j = 1; j < remaining.size(); ++j)
        if (!CONNECTISQ(remaining[j], sequence)) next.push_back(remaining[j]);
      connected.push_back(sequence);
      remaining = next;
    }
    return connected;
  };
  // Name, start and similarity together tell apart instances that share a start, so the comparison
  // also sees which of those instances was kept and where.
  auto fields = [](const TISQSET& set) {
    std::vector<std::vector<std::string>> out;
    for (const TISQ& isq : set) {
      out.emplace_back();
      for (const TTINST& t : isq)
        out.back().push_back(t.TRMNAME + "@" + std::to_string(t.ICOO.T1) + "~" + std::to_string(t.SIM));
    }
    return out;
  };
  // A fixed seed makes each round's table the same on every run.
  std::mt19937 random(42);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const bool ties = round % 2 == 1;  // odd rounds: few distinct starts
    // On odd rounds 60 starts are drawn from 31 values, so equal starts are certain and repeated
    // rows are likely.
    std::uniform_int_distribution<int> start(0, ties ? 30 : 100000), name(0, 2), step(1, 3);
    TISQ isq;
    for (int i = 0; i < 60; ++i) {
      TTINST t = at(start(random));
      // Names 'a' to 'c' and SIM values of 0, 0.25 or 0.5 produce rows that share a start but
      // differ in these fields.
      t.TRMNAME = std::string(1, static_cast<char>('a' + name(random)));
      t.SIM = name(random) * 0.25;
      isq.push_back(t);
    }
    // std::sort is not stable, so instances of equal start end up in any order. Both joining
    // methods receive the same tuples, so the comparison does not depend on that order.
    std::sort(isq.begin(), isq.end(), [](const TTINST& x, const TTINST& y) { return x.ICOO.T1 < y.ICOO.T1; });
    TISQSET tuples;
    // i + 3 < size keeps i + step in range: the largest i is size - 4, and a step of at most 3
    // reaches size - 1.
    for (std::size_t i = 0; i + 3 < isq.size(); ++i) tuples.push_back({isq[i], isq[i + step(random)]});
    EXPECT_EQ(fields(CONNECTTUPLES(tuples)), fields(reference(tuples)));
  }
}

TEST(Sequencer, CleaningByLengthAndByCommonParts) {
  const TTINST a = at(0), b = at(10), c = at(20), d = at(30), e = at(40), f = at(50);
  struct Case {
    const char* what;
    TISQSET set;
    int lmin;
    Starts afterLength, afterIdenticals;
  };
  const Case cases[] = {
      {"short runs dropped", {{a, b}, {a, b, c}, {d}}, 3, {{0, 10, 20}}, {{0, 10, 20}}},
      {"[a,b,c],[b,c,d] become [b,c]", {{a, b, c}, {b, c, d}}, 2, {{0, 10, 20}, {10, 20, 30}}, {{10, 20}}},
      {"[b,c] is then shorter than LMIN", {{a, b, c}, {b, c, d}}, 3, {{0, 10, 20}, {10, 20, 30}}, {}},
      {"common parts are taken again until none is left",
       {{a, b, c, d}, {b, c, d, e}, {c, d, e, f}},
       2,
       {{0, 10, 20, 30}, {10, 20, 30, 40}, {20, 30, 40, 50}},
       {{20, 30}}},
      {"one shared instance keeps both",
       {{a, b, c}, {c, d, e}},
       3,
       {{0, 10, 20}, {20, 30, 40}},
       {{0, 10, 20}, {20, 30, 40}}},
      {"only neighbours are compared",
       {{a, b}, {d, e}, {a, b}},
       2,
       {{0, 10}, {30, 40}, {0, 10}},
       {{0, 10}, {30, 40}, {0, 10}}},
  };
  for (const Case& k : cases) {
    TISQSET set = k.set;
    CLEANISQSET_LENGTH(set, k.lmin);
    EXPECT_EQ(startsOf(set), k.afterLength) << k.what;
    CLEANISQSET_IDENTICALS(set, k.lmin);
    EXPECT_EQ(startsOf(set), k.afterIdenticals) << k.what;
  }
  // A set of one sequence is not touched, not even by its length.
  TISQSET single{{a, b}};
  CLEANISQSET_IDENTICALS(single, 3);
  EXPECT_EQ(single.size(), 1u);
}

// --- the batch command ------------------------------------------------------------

struct SequencerCommand : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  // The state reports through the scripted UI, so prompts, messages and cursors can be read back,
  // and queued inputs answer its questions.
  AppState st{ui};
  const std::string wave = "site\\rec.wav";
  // Table names are relative to the terminal-annotation folder, as the bad.csv test shows by
  // writing under TISRDIR and passing only the file name. Recording names are stored with
  // backslashes.
  const std::string table = "Scan\\site\\rec.csv";

  void SetUp() override {
    ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    ASSERT_TRUE(INITWAVEFILE(st.GPR.WAVEDIR.str() + "site/rec.wav", canonicalWaveHeader(1, kRate, 1, 16, 5 * kRate)));
    // A run of three calls 50 ms apart, a lone call, a run of two.
    TISQ rows;
    // Under the defaults (dt 10..100 ms, Length min 3), only 1000/1050/1100 forms a run. The call
    // at 3000 ms is alone, and 4000/4050 has two instances, so exactly one predicate is expected.
    for (double s : {1000.0, 1050.0, 1100.0, 3000.0, 4000.0, 4050.0}) {
      TTINST t = at(ms(s));
      t.WAVE = wave;
      t.SIM = 0.1;
      rows.push_back(t);
    }
    ASSERT_TRUE(ADDTISR2DB(st, table, rows));
  }

  SettingsTable defaults() {
    // A missing command fails the EXPECT and returns an empty table rather than dereferencing
    // null.
    const BatchCommand* cmd = commandRegistry().find("Terminal-Annotations Sequencer");
    EXPECT_NE(cmd, nullptr);
    return cmd ? cmd->settings(st, {}) : SettingsTable{};
  }

  std::vector<std::string> predicates() const { return filesBelow(st.GPR.PREDDIR.str()); }
  std::vector<std::string> predicateTables() const { return filesBelow(st.GPR.PISRDIR.str()); }
};

TEST_F(SequencerCommand, SettingsRowsAndDefaultsAsTheWizardShowsThem) {
  const SettingsTable s = defaults();
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& r : s.rows()) rows.emplace_back(r.key, r.value);
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"Create Predicate-Annotations", "TRUE"},
                                                                    {"Create Predicates", "TRUE"},
                                                                    {"Sequencer", "Tuple"},
                                                                    {"df max (Hz)", "100000"},
                                                                    {"df min (Hz)", "0"},
                                                                    {"dt max (ms)", "100"},
                                                                    {"dt min (ms)", "10"},
                                                                    {"Length min", "3"}}));
  EXPECT_EQ(s.find("Sequencer")->picks, (std::vector<std::string>{"Chain", "Tuple"}));
  EXPECT_EQ(commandRegistry().find("Terminal-Annotations Sequencer")->setA, ObjectSet::Datasets);
}

TEST_F(SequencerCommand, ChainWritesOnePredicateAndOneTableRowPerRun) {
  SettingsTable s = defaults();
  ASSERT_TRUE(s.set("Sequencer", "Chain"));
  // The queued input answers the folder prompt with "Seq".
  ui.inputs.push_back("Seq");
  ASSERT_TRUE(SEQUENCER(st, {table}, s));
  EXPECT_EQ(ui.prompts, (std::vector<std::string>{"Output Directory |Directory Name|Sequences"}));
  EXPECT_EQ(ui.cursors, (std::vector<char>{'H', 'D'}));

  // The table's folder, its name, then the recording's name as stored.
  EXPECT_EQ(predicates(), (std::vector<std::string>{"Seq/site/rec/site/rec.wav/cr  1.00 class  0.prd"}));
  TPREDICATE p;
  ASSERT_TRUE(READPREDICATE(st, "Seq\\site\\rec\\site\\rec.wav\\cr  1.00 class  0.prd", p));
  ASSERT_EQ(p.PISQ.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // Predicate instance starts are 0, 2400 and 4800, measured from the run's first instance
    // rather than from ms(1000) = 48000 in the recording.
    EXPECT_EQ(p.PISQ[static_cast<std::size_t>(i)].ICOO.T1, ms(50) * i);
    EXPECT_EQ(p.PISQ[static_cast<std::size_t>(i)].TRMNAME, "t.trm");
  }
  EXPECT_EQ(p.CH.ROOT.str(), wave);
  // PTTOL takes the rows' similarity of 0.1.
  EXPECT_DOUBLE_EQ(p.PH.PTTOL, 0.1);
  EXPECT_EQ(p.PH.ITOL, 0);

  EXPECT_EQ(predicateTables(), (std::vector<std::string>{"Seq/rec.csv"}));
  TPISET rows;
  EXTRACTPISRBYNAME(st, "Seq\\rec.csv", rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].WAVE, wave);
  // The annotation row sits at the run's first start in the recording, ms(1000) = 48000, and
  // carries all three instances.
  EXPECT_EQ(rows[0].PRDNAME, "virtual.prd");
  EXPECT_EQ(rows[0].ICOO.T1, ms(1000));
  EXPECT_EQ(rows[0].PISQ.size(), 3u);
  // The command writes its rows to the table file only and leaves none in the state's PISR.
  EXPECT_TRUE(st.PISR.empty());
}

TEST_F(SequencerCommand, RecordingsOfTheSameNameInOtherFoldersKeepTheirOwnTables) {
  // Recorders name files by time: "other\rec.wav" holds a run too.
  ASSERT_TRUE(INITWAVEFILE(st.GPR.WAVEDIR.str() + "other/rec.wav", canonicalWaveHeader(1, kRate, 1, 16, 5 * kRate)));
  TISQ rows;
  for (double s : {2000.0, 2050.0, 2100.0}) {
    TTINST t = at(ms(s));
    t.WAVE = "other\\rec.wav";
    rows.push_back(t);
  }
  ASSERT_TRUE(ADDTISR2DB(st, "Scan\\other\\rec.csv", rows));
  SettingsTable s = defaults();
  ASSERT_TRUE(s.set("Sequencer", "Chain"));
  ui.inputs.push_back("Seq");
  ASSERT_TRUE(SEQUENCER(st, {table, "Scan\\other\\rec.csv"}, s));

  // A second output table that would have the same name gets " (2)" before its extension, so
  // neither table overwrites the other.
  EXPECT_EQ(predicateTables(), (std::vector<std::string>{"Seq/rec (2).csv", "Seq/rec.csv"}));
  for (const auto& [name, wave, start] : {std::tuple{"Seq\\rec.csv", wave, 1000.0},
                                          std::tuple{"Seq\\rec (2).csv", std::string("other\\rec.wav"), 2000.0}}) {
    TPISET read;
    EXTRACTPISRBYNAME(st, name, read);
    ASSERT_EQ(read.size(), 1u) << name;
    EXPECT_EQ(read[0].WAVE, wave);
    EXPECT_EQ(read[0].ICOO.T1, ms(start));
  }
}

TEST_F(SequencerCommand, OutputsFollowTheirSwitchesAndAnUnknownMethodFindsNothing) {
  struct Case {
    const char* sequencer;
    const char* predicates;
    const char* annotations;
    std::size_t predicateFiles, tables;
  };
  const Case cases[] = {
      {"Tuple", "TRUE", "TRUE", 1, 1},
      {"Chain", "FALSE", "TRUE", 0, 1},
      {"Chain", "TRUE", "FALSE", 1, 0},
      {"Ladder", "TRUE", "TRUE", 0, 0},
  };
  for (const Case& c : cases) {
    // Every case answers "Seq", so the output from the previous case is removed before file counts
    // are taken.
    fs::remove_all(st.GPR.PREDDIR.str() + "Seq");
    fs::remove_all(st.GPR.PISRDIR.str() + "Seq");
    // The table is built in full rather than from defaults(); the empty braces give a row with no
    // picks.
    SettingsTable s{{"Create Predicate-Annotations", c.annotations, {}},
                    {"Create Predicates", c.predicates, {}},
                    {"Sequencer", c.sequencer, {}},
                    {"df max (Hz)", "100000", {}},
                    {"df min (Hz)", "0", {}},
                    {"dt max (ms)", "100", {}},
                    {"dt min (ms)", "10", {}},
                    {"Length min", "3", {}}};
    ui.inputs.push_back("Seq");
    EXPECT_TRUE(SEQUENCER(st, {table}, s)) << c.sequencer;
    EXPECT_EQ(predicates().size(), c.predicateFiles) << c.sequencer << c.predicates;
    EXPECT_EQ(predicateTables().size(), c.tables) << c.sequencer << c.annotations;
  }
}

TEST_F(SequencerCommand, WrongSettingsAreRefusedBeforeTheFolderIsAsked) {
  // The values cover a fraction, an empty value, words, a decimal comma, nan, inf and an integer
  // too large for an int.
  const std::pair<const char*, const char*> wrong[] = {
      {"Length min", "3.5"}, {"Length min", ""},     {"dt min (ms)", "ten"}, {"dt max (ms)", "1,5"},
      {"df min (Hz)", "x"},  {"df max (Hz)", "nan"}, {"dt max (ms)", "inf"}, {"Length min", "99999999999"},
  };
  for (const auto& [key, value] : wrong) {
    SettingsTable s = defaults();
    ASSERT_TRUE(s.set(key, value));
    ui.messages.clear();
    ui.prompts.clear();
    EXPECT_FALSE(SEQUENCER(st, {table}, s)) << key << "=" << value;
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Settings wrong!"})) << key << "=" << value;
    EXPECT_TRUE(ui.prompts.empty());
  }
  // Cancel and a folder that leaves the predicate folder end the command too.
  ui.messages.clear();
  // The first call gets a cancelled prompt and the second a folder with "..". Together the two
  // refusals leave only one "Settings wrong!" message.
  ui.inputs = {std::nullopt, std::string("..\\out")};
  EXPECT_FALSE(SEQUENCER(st, {table}, defaults()));
  EXPECT_FALSE(SEQUENCER(st, {table}, defaults()));
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Settings wrong!"}));
  EXPECT_TRUE(predicates().empty());
  EXPECT_TRUE(predicateTables().empty());
}

TEST_F(SequencerCommand, RecordingNamesCannotLeadOutOfTheirFolders) {
  // A table edited by hand names a recording outside the audio folder, which
  // exists there so that its header can be read.
  ASSERT_TRUE(INITWAVEFILE(tmp.dir() + "P/escape.wav", canonicalWaveHeader(1, kRate, 1, 16, 5 * kRate)));
  {
    // Binary mode keeps the "\r\n" line ends as written. The width of 960 is ms(20), the same
    // width that at() gives.
    std::ofstream out(st.GPR.TISRDIR.str() + "bad.csv", std::ios::binary);
    out << "\"Soundfile\",\"Channel\",\"Classifier\",\"Similarity\",\"Left Smp\",\"Width Smp\",\"Top Hz\","
           "\"Height Hz\"\r\n";
    for (double s : {1000.0, 1050.0, 1100.0})
      out << "\"..\\escape.wav\",\"1\",\"t.trm\",0.1,\"" << ms(s) << "\",\"960\",5000,1000\r\n";
  }
  SettingsTable s = defaults();
  ASSERT_TRUE(s.set("Sequencer", "Chain"));
  ui.inputs.push_back("Seq");
  // The command still returns true after one of its tables is refused.
  EXPECT_TRUE(SEQUENCER(st, {"bad.csv", table}, s));
  // The reader refuses the table at its first row.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("bad.csv, line 2: Name not valid: ..\\escape.wav"), std::string::npos)
      << ui.messages[0];
  // The good table after it is still sequenced; nothing lands elsewhere.
  EXPECT_EQ(predicates(), (std::vector<std::string>{"Seq/site/rec/site/rec.wav/cr  1.00 class  0.prd"}));
  EXPECT_EQ(predicateTables(), (std::vector<std::string>{"Seq/rec.csv"}));
}

}  // namespace
