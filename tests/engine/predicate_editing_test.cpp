// The open predicate GPMA in a project with terminals on disk: opening and
// closing, marks and their acceptance as parent links (checked against the
// file), scan hits added to the predicate, the view taken from the
// visualization, the constituent tree and the measures.
#include <gtest/gtest.h>

#include "analytics/predicate_measures.h"
#include "call_fixtures.h"
#include "files/object_files.h"
#include "predicates/predicate_editing.h"
#include "predicates/predicate_structure.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"
#include "terminals/scanning.h"

using namespace stridula;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

// One stored constituent for writePredicate: the terminal file, the ID, the parent ID, the start
// frame and the mark saved in PCI.STATE.
struct Part {
  const char* trm;
  const char* id;
  const char* parent;
  int t1;
  // Opening clears it, so a stored mark does not survive into the editor.
  int state = 0;
};

// What the editor page was asked to show.
struct EditorLog {
  int draws = 0;
  int emptyDraws = 0;
  int inspectorsShown = 0;
  // The predicate last given to bindInspectors. Closing binds nullptr.
  const TPREDICATE* bound = nullptr;
  std::vector<ConstituentNode> tree;
  std::vector<std::string> measures;

  // Each hook only records what it receives, so tests can compare counts, the last tree and the
  // last measures after a call.
  PredicateEditorHooks hooks() {
    PredicateEditorHooks h;
    h.bindInspectors = [this](TPREDICATE* p) { bound = p; };
    h.showInspectors = [this](const TPREDICATE&) { ++inspectorsShown; };
    h.drawPredicate = [this](const TPREDICATE&) { ++draws; };
    h.showTree = [this](const std::vector<ConstituentNode>& t) { tree = t; };
    h.showMeasures = [this](const std::vector<std::string>& m) { measures = m; };
    h.drawEmpty = [this] { ++emptyDraws; };
    return h;
  }
};

// "text(image)[children]" of a tree, for comparing whole trees at once.
std::string render(const std::vector<ConstituentNode>& nodes) {
  std::string s;
  for (const auto& n : nodes) {
    // The number in parentheses is the node's image, which the tree derives from the constituent's
    // mark.
    s += n.text + "(" + std::to_string(n.image) + ")";
    if (!n.children.empty()) s += "[" + render(n.children) + "]";
    s += " ";
  }
  return s;
}

// PCI.STATE per constituent. The click tests show 0 as unmarked, 1 as selected and 2 as marked.
std::vector<int> states(const TPREDICATE& p) {
  return stridula::testing::constituentFields(p, [](const TTINST& k) { return k.PCI.STATE; });
}

std::vector<std::string> parents(const TPREDICATE& p) {
  return stridula::testing::constituentFields(p, [](const TTINST& k) { return k.PCI.PARENT.str(); });
}

std::vector<std::int32_t> relatives(const TPREDICATE& p) {
  return stridula::testing::constituentFields(p, [](const TTINST& k) { return k.PCI.TRELATIVE; });
}

// A project with the terminals a, b and c: model rectangles 40 columns of 10
// frames (400 frames) between bins 32 and 64 at 48 kHz (3 to 6 kHz), inside an
// environment one column and one bin wider on each side.
struct PredicateEditing : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};
  EditorLog log;
  // Built after log because members initialize in declaration order; its lambdas keep a pointer to
  // log.
  PredicateEditorHooks hooks = log.hooks();

  void SetUp() override {
    ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    for (const char* name : {"a.trm", "b.trm", "c.trm"}) {
      TTERMINAL t;
      t.CH.WH.SPS = 48000;
      t.CH.WH.FMAX = 24000;
      t.CH.BMAX = 256;
      t.CH.SDT = 10;
      t.CH.SCRX = 100;
      // With 24000 Hz over 256 bins, each bin is 93.75 Hz, so bins 32 and 64 are 3000 and 6000 Hz.
      // 40 columns of SDT 10 make the 400 frames.
      t.MH.ML = 0, t.MH.MR = 41, t.MH.MW = 40;
      t.MH.MB = 32, t.MH.MT = 64, t.MH.MH = 31;
      t.MH.SL = -1, t.MH.SR = 42, t.MH.SW = 42;
      t.MH.SB = 31, t.MH.ST = 65, t.MH.SH = 33;
      ASSERT_TRUE(WRITETERMINAL(st, name, t));
    }
  }

  // Writes a predicate whose view shows one second (48000 frames at 48 kHz)
  // from 0; the stored constituents carry the given marks.
  void writePredicate(const std::string& name, const std::vector<Part>& parts) {
    // Only view and spectrum settings are filled in here. Constituents get their real extents only
    // when the terminals are loaded on opening.
    TPREDICATE p;
    p.CH.WH.SPS = 48000;
    p.CH.WH.FMAX = 24000;
    p.CH.WH.DCSIZE = 480000;
    p.CH.DT = 48000;
    p.CH.DFTWW = 512;
    p.CH.BMAX = 256;
    p.CH.F2 = p.CH.DF = 24000;
    for (const Part& x : parts) {
      TTINST k;
      INITTINST(k);
      k.TRMNAME = x.trm;
      k.ICOO = {x.t1, 1, 1, 1};  // DT, FTOP and DF come from the terminal on opening
      k.PCI.ID = x.id;
      k.PCI.PARENT = x.parent;
      k.PCI.STATE = x.state;
      p.PISQ.push_back(k);
    }
    p.PH.NOK = static_cast<std::int32_t>(parts.size());
    INITPH(p.PH);
    SETTBOUNDARIES(p);
    ASSERT_TRUE(WRITEPREDICATE(st, name, p));
  }

  TPREDICATE onDisk(const std::string& name) {
    TPREDICATE p;
    // Failure is reported with EXPECT rather than ASSERT, because ASSERT cannot return from a
    // function that returns a value. On failure the result is a default predicate.
    EXPECT_TRUE(READPREDICATE(st, name, p));
    return p;
  }

  void openCue(std::int64_t t1, std::int64_t dt, std::int32_t sps = 48000) {
    // Replaces any open visualization with a new cue of the given start, length and rate.
    st.GCUE = std::make_unique<TCUE>();
    st.GCUE->CH.T1 = t1;
    st.GCUE->CH.DT = dt;
    st.GCUE->CH.WH.SPS = sps;
  }
};

TEST_F(PredicateEditing, OpeningLoadsTerminalsClearsMarksAndShowsEverything) {
  // b spans 0..400 and a spans 600..1000, which gives the box {0, 1000} with bands 3000..6000. Two
  // constituents in 1000 frames at 48 kHz make 96 per second.
  writePredicate("p.prd", {{"b.trm", "b@0", "", 0, 1}, {"a.trm", "a@600", "b@0", 600, 2}});
  // A stale result entry, which opening clears.
  st.PISR.emplace_back();
  ASSERT_TRUE(OPENPMADYNA(st, "p.prd", hooks));
  ASSERT_TRUE(st.GPMA);
  const TPREDICATE& p = *st.GPMA;
  EXPECT_EQ(p.NAME, "p.prd");
  // Two distinct terminals are loaded.
  EXPECT_EQ(p.TIL.size(), 2u);
  EXPECT_EQ(p.PISQ[1].ICOO, (TICOO{600, 400, 6000, 3000}));
  EXPECT_EQ(p.ICOO, (TICOO{0, 1000, 6000, 3000}));
  EXPECT_EQ(states(p), (std::vector<int>{0, 0}));
  EXPECT_TRUE(st.PISR.empty());

  EXPECT_EQ(log.bound, st.GPMA.get());
  EXPECT_EQ(log.draws, 1);
  EXPECT_EQ(log.inspectorsShown, 1);
  EXPECT_EQ(render(log.tree), "b@0(0)[a@600(0) ] ");
  EXPECT_EQ(log.measures,
            (std::vector<std::string>{"Number of merged: 1", "Constituents total: 2", "Constituents per second: 96.00",
                                      "Overall compression rate: 1.00"}));
  EXPECT_TRUE(ui.messages.empty());

  // Closing unbinds the inspectors, empties the tree and the measures, and draws the empty page
  // once. With nothing open, SAVEPMA fails.
  CLOSEPMA(st, hooks);
  EXPECT_FALSE(st.GPMA);
  EXPECT_EQ(log.bound, nullptr);
  EXPECT_TRUE(log.tree.empty());
  EXPECT_TRUE(log.measures.empty());
  EXPECT_EQ(log.emptyDraws, 1);
  EXPECT_FALSE(SAVEPMA(st));
}

TEST_F(PredicateEditing, NamesThatCannotBeOpenedLeaveNoPredicateOpen) {
  writePredicate("p.prd", {{"a.trm", "a@0", "", 0}});
  writePredicate("lost.prd", {{"a.trm", "a@0", "", 0}, {"gone.trm", "gone@500", "a@0", 500}});
  tmp.write("P/Predicates/short.prd", "too short for a predicate");
  writePredicate("loop.prd", {{"a.trm", "a@0", "b@500", 0}, {"b.trm", "b@500", "a@0", 500}});
  // lost.prd names a terminal that does not exist. missing.prd, a path leaving the Predicates
  // folder and a terminal name fail without a message, while a truncated file and a parent cycle
  // report the reason.
  struct Case {
    const char* name;
    std::vector<std::string> messages;
  } cases[] = {
      {"lost.prd", {"File cannot be found!"}},
      {"missing.prd", {}},
      {"short.prd", {"File read error! short.prd: shorter than its header"}},
      {"loop.prd", {"File read error! loop.prd: the tree above \"a@0\" is a cycle or deeper than 64"}},
      {"../Predicates/p.prd", {}},  // the file exists, but the name leaves the folder
      {"a.trm", {}},
  };
  // Each case first opens p.prd, so a failed open must also leave no predicate open and no
  // inspectors bound.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OPENPMADYNA(st, "p.prd", hooks));
    // Messages from the successful open are cleared, so each case sees only its own.
    ui.messages.clear();
    EXPECT_FALSE(OPENPMADYNA(st, c.name, hooks));
    EXPECT_FALSE(st.GPMA);
    EXPECT_EQ(log.bound, nullptr);
    EXPECT_EQ(ui.messages, c.messages);
  }
}

TEST_F(PredicateEditing, OptionApplyVisualizationPropertiesSetsTheViewWhenAVisualizationIsOpen) {
  writePredicate("p.prd", {{"a.trm", "a@0", "", 0}});
  struct Case {
    bool option, cue;
    std::int64_t t1, dt;
  } cases[] = {{true, true, 0, 96000}, {true, false, 7000, 48000}, {false, true, 7000, 48000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.option) + std::to_string(c.cue));
    // The file is rewritten in each round, so every case starts from T1 7000.
    TPREDICATE p = onDisk("p.prd");
    p.CH.T1 = 7000;
    ASSERT_TRUE(WRITEPREDICATE(st, "p.prd", p));
    ASSERT_TRUE(st.options().set("CBAAVO", c.option ? "TRUE" : "FALSE"));
    st.GCUE.reset();
    if (c.cue) openCue(24000, 96000);
    ASSERT_TRUE(OPENPMADYNA(st, "p.prd", hooks));
    EXPECT_EQ(st.GPMA->CH.T1, c.t1);
    EXPECT_EQ(st.GPMA->CH.DT, c.dt);
  }
}

TEST_F(PredicateEditing, LeftClicksMoveTheSelectionAndRightClicksToggleMarks) {
  writePredicate("p.prd", {{"a.trm", "a@0", "", 0}, {"b.trm", "b@500", "", 500}, {"c.trm", "c@900", "", 900}});
  using B = MarkButton;
  struct Click {
    int n;
    B button;
  };
  struct Case {
    const char* name;
    std::vector<Click> clicks;
    std::vector<int> states;
  } cases[] = {
      {"left selects", {{1, B::Left}}, {0, 1, 0}},
      {"left on the selected one unselects it", {{1, B::Left}, {1, B::Left}}, {0, 0, 0}},
      {"left on another one moves the selection", {{1, B::Left}, {2, B::Left}}, {0, 0, 1}},
      {"left on a marked one selects it", {{0, B::Right}, {0, B::Left}}, {1, 0, 0}},
      {"right marks and unmarks", {{0, B::Right}, {2, B::Right}, {2, B::Right}}, {2, 0, 0}},
      {"right on the selected one marks it", {{1, B::Left}, {1, B::Right}}, {0, 2, 0}},
      {"marks stay when the selection moves", {{0, B::Right}, {1, B::Left}, {2, B::Left}}, {2, 0, 1}},
      {"middle and out of range do nothing", {{1, B::Middle}, {3, B::Left}, {-1, B::Right}}, {0, 0, 0}},
  };
  // Each case starts from a freshly opened p.prd with no marks and replays its clicks. At most one
  // constituent is selected (1), and marks (2) toggle independently. A right click on the selected
  // one turns it into a mark.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OPENPMADYNA(st, "p.prd", hooks));
    for (const Click& k : c.clicks) SELECTITEM(st, k.n, k.button);
    EXPECT_EQ(states(*st.GPMA), c.states);
  }
  // another STATE (a display mark) becomes marked
  st.GPMA->PISQ[0].PCI.STATE = 4;
  SELECTITEM(st, 0, B::Right);
  EXPECT_EQ(st.GPMA->PISQ[0].PCI.STATE, 2);
  // UNSELECTALL clears selections and marks alike.
  UNSELECTALL(st);
  EXPECT_EQ(states(*st.GPMA), (std::vector<int>{0, 0, 0}));
}

TEST_F(PredicateEditing, DeletingMarkedConstituentsChangesOnlyThePredicateInMemory) {
  writePredicate("p.prd", {{"a.trm", "a@0", "", 0}, {"b.trm", "b@500", "", 500}, {"c.trm", "c@900", "", 900}});
  const std::string before = stridula::testing::readFileBytes(tmp.dir() + "P/Predicates/p.prd");
  ASSERT_TRUE(OPENPMADYNA(st, "p.prd", hooks));
  // One constituent is selected and one is marked, and both are deleted. That leaves b@500, whose
  // box 500..900 becomes the predicate's ICOO.
  SELECTITEM(st, 0, MarkButton::Left);
  SELECTITEM(st, 2, MarkButton::Right);
  const int drawsBefore = log.draws;
  deleteMarkedConstituents(st, hooks);
  ASSERT_EQ(st.GPMA->PISQ.size(), 1u);
  EXPECT_EQ(st.GPMA->PISQ[0].PCI.ID, "b@500");
  EXPECT_EQ(st.GPMA->ICOO, (TICOO{500, 400, 6000, 3000}));
  EXPECT_EQ(log.draws, drawsBefore + 1);
  EXPECT_EQ(render(log.tree), "b@500(0) ");
  // The file stays byte for byte as before, because deleting does not save.
  EXPECT_EQ(stridula::testing::readFileBytes(tmp.dir() + "P/Predicates/p.prd"), before);
}

TEST_F(PredicateEditing, SelectedAndMarkedConstituentsBecomeParentAndChildrenInTheFile) {
  writePredicate("p.prd", {{"a.trm", "a@100", "", 100}, {"b.trm", "b@600", "", 600}, {"c.trm", "c@1500", "", 1500}});
  ASSERT_TRUE(OPENPMADYNA(st, "p.prd", hooks));
  // b becomes the parent of the marked a and c.
  SELECTITEM(st, 1, MarkButton::Left);
  SELECTITEM(st, 0, MarkButton::Right);
  SELECTITEM(st, 2, MarkButton::Right);
  ASSERT_TRUE(ACCEPTCONSTELLATION(st, hooks));
  ASSERT_TRUE(st.GPMA);
  EXPECT_EQ(parents(*st.GPMA), (std::vector<std::string>{"b@600", "", "b@600"}));
  // Children count from their parent b@600, so 100-600=-500 and 1500-600=900. The root b counts
  // from the predicate start 100, giving 500.
  EXPECT_EQ(relatives(*st.GPMA), (std::vector<std::int32_t>{-500, 500, 900}));
  EXPECT_EQ(states(*st.GPMA), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(render(log.tree), "b@600(0)[a@100(0) c@1500(0) ] ");
  EXPECT_EQ(log.bound, st.GPMA.get());

  // The accepted tree was saved: the file holds the same links, offsets and box.
  const TPREDICATE stored = onDisk("p.prd");
  EXPECT_EQ(parents(stored), parents(*st.GPMA));
  EXPECT_EQ(relatives(stored), relatives(*st.GPMA));
  EXPECT_EQ(stored.ICOO, st.GPMA->ICOO);
}

TEST_F(PredicateEditing, ASelectedConstituentWithoutMarkedOnesBecomesARoot) {
  writePredicate("p.prd",
                 {{"a.trm", "a@0", "", 0}, {"b.trm", "b@500", "a@0", 500}, {"c.trm", "c@1200", "b@500", 1200}});
  ASSERT_TRUE(OPENPMADYNA(st, "p.prd", hooks));
  // b was a child of a. Selected with no marks, it is cut loose as a root, while c stays under b.
  // Offsets are a 0 and b 500 from the predicate start, and c is 1200-500=700 from b.
  SELECTITEM(st, 1, MarkButton::Left);
  ASSERT_TRUE(ACCEPTCONSTELLATION(st, hooks));
  EXPECT_EQ(parents(*st.GPMA), (std::vector<std::string>{"", "", "b@500"}));
  EXPECT_EQ(relatives(*st.GPMA), (std::vector<std::int32_t>{0, 500, 700}));
  EXPECT_EQ(parents(onDisk("p.prd")), parents(*st.GPMA));

  // without a selection the tree stays as it is, and is still saved
  SELECTITEM(st, 2, MarkButton::Right);
  ASSERT_TRUE(ACCEPTCONSTELLATION(st, hooks));
  EXPECT_EQ(parents(*st.GPMA), (std::vector<std::string>{"", "", "b@500"}));
}

TEST_F(PredicateEditing, GroundingMakesEveryConstituentARootRelativeToThePredicateStart) {
  writePredicate(
      "p.prd", {{"a.trm", "a@500", "", 500}, {"b.trm", "b@1500", "a@500", 1500}, {"c.trm", "c@2600", "b@1500", 2600}});
  ASSERT_TRUE(OPENPMADYNA(st, "p.prd", hooks));
  // Grounding ignores selection and marks, and afterwards every constituent is unmarked.
  SELECTITEM(st, 0, MarkButton::Left);
  SELECTITEM(st, 2, MarkButton::Right);
  ASSERT_TRUE(GROUNDALL(st, hooks));
  EXPECT_EQ(parents(*st.GPMA), (std::vector<std::string>{"", "", ""}));
  // All offsets count from the predicate start 500, giving 0, 1000 and 2100.
  EXPECT_EQ(relatives(*st.GPMA), (std::vector<std::int32_t>{0, 1000, 2100}));
  EXPECT_EQ(st.GPMA->ICOO.T1, 500);
  EXPECT_EQ(states(*st.GPMA), (std::vector<int>{0, 0, 0}));
  const TPREDICATE stored = onDisk("p.prd");
  EXPECT_EQ(parents(stored), parents(*st.GPMA));
  EXPECT_EQ(relatives(stored), relatives(*st.GPMA));
}

TEST_F(PredicateEditing, AcceptingNeedsAnOpenPredicateWithConstituents) {
  // With nothing open, both refuse.
  EXPECT_FALSE(ACCEPTCONSTELLATION(st, hooks));
  EXPECT_FALSE(GROUNDALL(st, hooks));
  writePredicate("empty.prd", {});
  const std::string before = stridula::testing::readFileBytes(tmp.dir() + "P/Predicates/empty.prd");
  ASSERT_TRUE(OPENPMADYNA(st, "empty.prd", hooks));
  st.GPMA->PH.ITOL = 3;  // an unsaved change that accepting would write
  EXPECT_FALSE(ACCEPTCONSTELLATION(st, hooks));
  EXPECT_FALSE(GROUNDALL(st, hooks));
  // An empty predicate is refused too. The file stays unchanged, and the predicate stays open.
  EXPECT_EQ(stridula::testing::readFileBytes(tmp.dir() + "P/Predicates/empty.prd"), before);
  EXPECT_TRUE(st.GPMA);
}

TEST_F(PredicateEditing, ScanHitsStrictlyInsideTheViewAreAddedOnce) {
  writePredicate("p.prd", {});
  ASSERT_TRUE(OPENPMADYNA(st, "p.prd", hooks));
  st.GPMA->CH.T1 = 1000;
  st.GPMA->CH.DT = 10000;  // the view runs from 1000 to 11000 after the visualization's start
  // The cue starts at 50000, so the view covers the absolute frames 51000 .. 61000.
  openCue(50000, 96000);
  auto hit = [](const char* trm, std::int32_t t1, double ftop, std::int32_t dt = 400) {
    TTINST h;
    INITTINST(h);
    h.WAVE = "rec.wav";
    h.CCH = 1;
    h.TRMNAME = trm;
    h.SIM = 0.3;
    h.ICOO = {t1, dt, ftop, 2000};
    return h;
  };
  // The hits of b end at the view's end, so the view does not widen.
  st.TISR = {hit("a.trm", 51000, 6000),    hit("a.trm", 51001, 6000), hit("b.trm", 60999, 5000, 1),
             hit("b.trm", 61000, 5000, 1), hit("a.trm", 51001, 6000),  // the same hit again
             hit("a.trm", 51001, 7000),                                // another frequency: another constituent
             hit("c.trm", 40000, 6000)};
  // The hits at 51000 and 61000 start on the view's edges, and c at 40000 lies before it, so all
  // three are left out. The repeated a hit at 51001 with FTOP 6000 is added once. The a hit at
  // 7000 differs only in frequency and is kept, which leaves three constituents.
  const int drawsBefore = log.draws;
  TISR2PREDICATE(st, hooks);
  const TPREDICATE& p = *st.GPMA;
  ASSERT_EQ(p.PISQ.size(), 3u);
  EXPECT_EQ(p.PH.NOK, 3);
  EXPECT_EQ(p.TIL.size(), 3u);
  // Positions become relative to the cue start, so 51001 - 50000 = 1001. The similarity is reset
  // and the recording is kept.
  EXPECT_EQ(p.PISQ[0].ICOO, (TICOO{1001, 400, 6000, 2000}));
  EXPECT_EQ(p.PISQ[0].PCI.ID, "a@1001");
  EXPECT_EQ(p.PISQ[0].SIM, 0);
  EXPECT_EQ(p.PISQ[0].WAVE, "rec.wav");
  EXPECT_EQ(p.PISQ[1].ICOO.T1, 10999);
  EXPECT_EQ(p.PISQ[2].ICOO.FTOP, 7000);
  // Offsets count from the predicate start 1001, so b at 10999 gives 9998.
  EXPECT_EQ(relatives(p), (std::vector<std::int32_t>{0, 9998, 0}));
  // b ends at 11000, so DT is 9999. The bands run from 3000 (b) to 7000 (the second a hit), so DF
  // is 4000.
  EXPECT_EQ(p.ICOO, (TICOO{1001, 9999, 7000, 4000}));
  // The view keeps its DT of 10000 because no hit reaches past its end.
  EXPECT_EQ(p.CH.DT, 10000);
  EXPECT_EQ(log.draws, drawsBefore + 1);

  TISR2PREDICATE(st, hooks);  // the same hits again add nothing
  EXPECT_EQ(st.GPMA->PISQ.size(), 3u);
}

TEST_F(PredicateEditing, TheViewTakesTheVisualizationsLengthFromZero) {
  writePredicate("p.prd", {{"a.trm", "a@0", "", 0}});
  ASSERT_TRUE(OPENPMADYNA(st, "p.prd", hooks));
  st.GPMA->CH.T1 = 5000;
  CUE2PREDICATE(st, hooks);  // no visualization: nothing
  EXPECT_EQ(st.GPMA->CH.T1, 5000);

  struct Case {
    std::int32_t cueSps;
    std::int64_t cueDt, dt;
  } cases[] = {{48000, 96000, 96000}, {24000, 48000, 96000}, {48000, 100, 512}};  // the last: at least DFTWW
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cueDt);
    st.GPMA->CH.T1 = 5000;
    openCue(24000, c.cueDt, c.cueSps);
    const int drawsBefore = log.draws;
    CUE2PREDICATE(st, hooks);
    // The view restarts at 0 rather than at the cue's start of 24000.
    EXPECT_EQ(st.GPMA->CH.T1, 0);
    EXPECT_EQ(st.GPMA->CH.DT, c.dt);
    EXPECT_EQ(st.GPMA->CH.SCRX, st.geometry.GX);  // corrected for the picture
    EXPECT_EQ(log.draws, drawsBefore + 1);
  }
}

TEST_F(PredicateEditing, TheTreeIsSortedByTextAndShowsMarks) {
  // Two roots and a nested chain, with IDs in mixed case.
  writePredicate("p.prd", {{"c.trm", "c@0", "", 0},
                           {"b.trm", "B@900", "c@0", 900},
                           {"a.trm", "a@300", "c@0", 300},
                           {"a.trm", "a@700", "", 700},
                           {"c.trm", "c@800", "B@900", 800}});
  ASSERT_TRUE(OPENPMADYNA(st, "p.prd", hooks));
  // Marks 2 and 1 and a display mark 5 are set directly in memory.
  st.GPMA->PISQ[1].PCI.STATE = 2;
  st.GPMA->PISQ[3].PCI.STATE = 1;
  st.GPMA->PISQ[4].PCI.STATE = 5;  // a display mark: no image
  // The siblings a@300 and B@900 come in that order, although B precedes a in plain character
  // codes, so the sort does not follow raw bytes. Images are 0 for plain, 1 for selected, 2 for
  // marked and -1 for the display mark.
  EXPECT_EQ(render(SHOWTVPKL(st, hooks)), "a@700(1) c@0(0)[a@300(0) B@900(2)[c@800(-1) ] ] ");
  // SHOWTVPKL sends the same tree that PREDICATETREE builds.
  EXPECT_EQ(render(log.tree), render(PREDICATETREE(*st.GPMA)));
  EXPECT_TRUE(ui.messages.empty());
}

// Files with such trees are refused by the reader; a tree built in memory
// may still hold them.
TEST_F(PredicateEditing, ATreeWithoutRootIsReportedAndRepeatedIdsEndTheWalk) {
  writePredicate("p.prd", {{"a.trm", "a@0", "", 0}, {"b.trm", "b@500", "a@0", 500}});
  ASSERT_TRUE(OPENPMADYNA(st, "p.prd", hooks));
  // a and b now name each other as parent, so no constituent is a root.
  st.GPMA->PISQ[0].PCI.PARENT = "b@500";
  ui.messages.clear();
  EXPECT_TRUE(SHOWTVPKL(st, hooks).empty());
  EXPECT_TRUE(log.tree.empty());
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Warning: Predicate has no Root!"}));

  // two constituents with one ID, the second its own parent's namesake
  TPREDICATE twins;
  for (const char* parent : {"", "x@0"}) {
    TTINST k;
    INITTINST(k);
    k.PCI.ID = "x@0";
    k.PCI.PARENT = parent;
    twins.PISQ.push_back(k);
  }
  // The second twin appears once under the first, and the walk stops there instead of repeating.
  EXPECT_EQ(render(PREDICATETREE(twins)), "x@0(0)[x@0(0) ] ");
}

TEST_F(PredicateEditing, MeasuresOfThePredicate) {
  writePredicate("p.prd", {{"a.trm", "a@0", "", 0}, {"b.trm", "b@500", "", 500}, {"c.trm", "c@23600", "", 23600}});
  ASSERT_TRUE(OPENPMADYNA(st, "p.prd", hooks));
  // The merge counts 4 and 3 and the default 1 sum to 8. Over three constituents, 8/3 rounds to
  // 2.67.
  st.GPMA->PH.NOM = 4;
  st.GPMA->PISQ[0].PCI.NOM = 4;
  st.GPMA->PISQ[1].PCI.NOM = 3;
  // 3 constituents in 24000 frames (0.5 s); merge counts 4, 3, 1
  EXPECT_EQ(PMAPMES(st, hooks),
            (std::vector<std::string>{"Number of merged: 4", "Constituents total: 3", "Constituents per second: 6.00",
                                      "Overall compression rate: 2.67"}));
  EXPECT_EQ(log.measures, PMAPMES(st));

  TPREDICATE empty;
  empty.PH.NOM = 2;
  // With no constituents, the counts and rates are 0, while NOM is copied from the header.
  const TPMES none = PRED2PMES(empty);
  EXPECT_EQ(none.IT, 0);
  EXPECT_EQ(none.NOM, 2);
  EXPECT_EQ(none.IPS, 0);
  EXPECT_EQ(none.CR, 0);
  TPREDICATE instant = *st.GPMA;
  // A zero span gives 0 per second rather than a division by zero. The compression rate does not
  // depend on the span.
  instant.ICOO.DT = 0;
  EXPECT_EQ(PRED2PMES(instant).IPS, 0);
  EXPECT_DOUBLE_EQ(PRED2PMES(instant).CR, 8.0 / 3);

  CLOSEPMA(st, hooks);
  // With nothing open, there are no measures.
  EXPECT_TRUE(PMAPMES(st).empty());
}

}  // namespace
