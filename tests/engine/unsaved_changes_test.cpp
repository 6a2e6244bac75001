// Unsaved changes of the terminal and the predicate open in the editors: what
// marks them, what clears the mark, and the question asked before they are
// closed with the project (close, open another, create a new one), with its
// three answers checked against the files on disk.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "call_fixtures.h"
#include "files/object_files.h"
#include "predicates/predicate_editing.h"
#include "predicates/predicate_structure.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"
#include "terminals/terminal_lifecycle.h"
#include "view/channel_ops.h"
#include "view/navigation.h"

using namespace stridula;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

struct UnsavedChanges : ::testing::Test {
  TempDir tmp;
  ScriptedUI ui;
  AppState st{ui};
  std::string srp;

  // A project with the calls recording, a terminal "call.trm" cut around the
  // first call and a predicate "pair.prd" of two of its constituents; the
  // recording open as the visualization.
  void SetUp() override {
    st.geometry.GX = 400;
    st.geometry.GY = 300;
    ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    srp = st.GPR.PRJFILE.str();
    stridula::testing::writeCalls(tmp, "P/Waves/calls.wav");
    openRecording();
    TTINST call;
    call.ICOO.T1 = 47000;  // the first call (1 s) with a little room
    call.ICOO.DT = 4800;
    call.ICOO.FTOP = 7000;
    call.ICOO.DF = 4000;
    ASSERT_TRUE(CREATEVMOD(st, call, "call.trm"));
    TPREDICATE p;
    ASSERT_TRUE(stridula::testing::pairPredicate(st, "call.trm", 24000, p));
    ASSERT_TRUE(WRITEPREDICATE(st, "pair.prd", p));
    ui.messages.clear();
  }

  void openRecording() {
    TCH ch;
    ASSERT_TRUE(INITCH(st, ch, "calls.wav"));
    ch.DT = 96000;
    AUTOCORRECT(ch, st.geometry);
    st.GCUE = std::make_unique<TCUE>();
    st.GCUE->CH = ch;
    st.GTFA.clear();
  }

  double storedThreshold() {
    TTERMINAL t;
    EXPECT_TRUE(READTERMINAL(st, "call.trm", "FLC", t));
    return t.MH.PRCTH;
  }
  std::int32_t storedItemTolerance() {
    TPREDICATE p;
    EXPECT_TRUE(READPREDICATE(st, "pair.prd", p));
    return p.PH.ITOL;
  }
};

TEST_F(UnsavedChanges, EditsMarkTheTerminalAndSavingOpeningOrClosingClearsIt) {
  ASSERT_TRUE(OPENTMADYNA(st, "call.trm"));
  EXPECT_FALSE(st.terminalModified);
  // the visualization moved and the model took its channel and matrix
  st.GCUE->CH.T1 += 4800;
  st.GTFA.clear();
  UPDATETMA(st);
  EXPECT_TRUE(st.terminalModified);
  const std::int64_t t1 = st.GTMA->CH.T1;

  std::vector<std::string> statistics;
  TerminalEditorHooks hooks;
  hooks.showStatistics = [&](const std::vector<std::string>& lines) { statistics = lines; };
  ASSERT_TRUE(SAVETMA(st, "moved", hooks));
  EXPECT_FALSE(st.terminalModified);
  EXPECT_EQ(st.GTMA->NAME, "moved.trm");
  EXPECT_FALSE(statistics.empty());  // the editor's memo is shown again
  TTERMINAL stored;
  ASSERT_TRUE(READTERMINAL(st, "moved.trm", "FLC", stored));
  EXPECT_EQ(stored.CH.T1, t1);

  TMAEDITED(st);
  EXPECT_TRUE(st.terminalModified);
  ASSERT_TRUE(OPENTMADYNA(st, "call.trm"));
  EXPECT_FALSE(st.terminalModified);
  TMAEDITED(st);
  CLOSETMA(st);
  EXPECT_FALSE(st.terminalModified);
  TMAEDITED(st);  // nothing open: nothing to mark
  EXPECT_FALSE(st.terminalModified);
  CREATETMA(st);  // a new model has never been saved
  EXPECT_TRUE(st.terminalModified);
  EXPECT_EQ(st.GTMA->NAME, kNewTerminalName);
}

TEST_F(UnsavedChanges, EditsMarkThePredicateButItsEditingMarksDoNot) {
  ASSERT_TRUE(OPENPMADYNA(st, "pair.prd"));
  EXPECT_FALSE(st.predicateModified);
  SELECTITEM(st, 0, MarkButton::Left);
  SELECTITEM(st, 1, MarkButton::Right);
  EXPECT_FALSE(st.predicateModified);
  const struct {
    const char* edit;
    std::function<void()> run;
  } edits[] = {
      {"view from the visualization", [&] { CUE2PREDICATE(st); }},
      {"marked constituents deleted", [&] { deleteMarkedConstituents(st); }},
      {"a change by the editor", [&] { PMAEDITED(st); }},
  };
  for (const auto& e : edits) {
    ASSERT_TRUE(OPENPMADYNA(st, "pair.prd"));
    SELECTITEM(st, 1, MarkButton::Right);
    e.run();
    EXPECT_TRUE(st.predicateModified) << e.edit;
    st.GPMA->NAME = "edited.prd";
    ASSERT_TRUE(SAVEPMA(st));
    EXPECT_FALSE(st.predicateModified) << e.edit;
  }
  // accepting the marks saves the predicate
  ASSERT_TRUE(OPENPMADYNA(st, "pair.prd"));
  PMAEDITED(st);
  SELECTITEM(st, 0, MarkButton::Left);
  ASSERT_TRUE(ACCEPTCONSTELLATION(st));
  EXPECT_FALSE(st.predicateModified);
  PMAEDITED(st);
  CLOSEPMA(st);
  EXPECT_FALSE(st.predicateModified);
  CREATEPMA(st);
  EXPECT_TRUE(st.predicateModified);
  EXPECT_EQ(st.GPMA->NAME, kNewPredicateName);
}

// Close, Open and New of a project, for an edited terminal and an edited
// predicate: Yes writes the edit, No leaves the file as it was, Cancel keeps
// the project and the edited object open.
TEST_F(UnsavedChanges, ClosingTheProjectAsksAboutEachEditedObject) {
  struct Object {
    const char* what;
    std::function<void()> openAndEdit;
    std::function<bool()> editOnDisk;
    std::function<bool()> editInMemory;
    std::string question;
  };
  const Object objects[] = {
      {"terminal",
       [&] {
         ASSERT_TRUE(OPENTMADYNA(st, "call.trm"));
         st.GTMA->MH.PRCTH = 0.375;  // "Use suggested threshold"
         TMAEDITED(st);
       },
       [&] { return storedThreshold() == 0.375; },
       [&] { return st.GTMA && st.GTMA->MH.PRCTH == 0.375 && st.terminalModified; },
       "The terminal call.trm has unsaved changes. Save them first?"},
      {"predicate",
       [&] {
         ASSERT_TRUE(OPENPMADYNA(st, "pair.prd"));
         st.GPMA->PH.ITOL = 7;
         PMAEDITED(st);
       },
       [&] { return storedItemTolerance() == 7; },
       [&] { return st.GPMA && st.GPMA->PH.ITOL == 7 && st.predicateModified; },
       "The predicate pair.prd has unsaved changes. Save them first?"},
  };
  int created = 0;
  const struct {
    const char* what;
    std::function<bool()> run;
  } closings[] = {
      {"Close", [&] { return CLOSEPROJECT(st); }},
      {"Open", [&] { return OPENPROJECTQ(st, srp); }},
      {"New",
       [&] {
         return CREATEPROJECT(st, {tmp.dir(), "New" + std::to_string(++created), "", ""});
       }},
  };
  const double threshold = storedThreshold();
  const std::int32_t tolerance = storedItemTolerance();
  for (const auto& o : objects)
    for (const auto& c : closings)
      for (const Answer a : {Answer::Yes, Answer::No, Answer::Cancel}) {
        const std::string label = std::string(o.what) + ", " + c.what + ", answer " + std::to_string(int(a));
        if (!st.GPR.OPEN || st.GPR.PRJFILE.str() != srp) ASSERT_TRUE(OPENPROJECTQ(st, srp)) << label;
        openRecording();
        o.openAndEdit();
        ui.questions.clear();
        ui.choices = {a};
        const bool closed = c.run();
        ASSERT_EQ(ui.questions, std::vector<std::string>{o.question}) << label;
        EXPECT_EQ(closed, a != Answer::Cancel) << label;
        if (a == Answer::Cancel) {
          EXPECT_TRUE(st.GPR.OPEN && st.GPR.PRJFILE.str() == srp) << label;
          EXPECT_TRUE(o.editInMemory()) << label;
          EXPECT_FALSE(o.editOnDisk()) << label;
          CLOSETMA(st);
          CLOSEPMA(st);
        } else {
          EXPECT_FALSE(st.GTMA || st.GPMA) << label;
          if (st.GPR.PRJFILE.str() != srp) ASSERT_TRUE(OPENPROJECTQ(st, srp)) << label;
          EXPECT_EQ(o.editOnDisk(), a == Answer::Yes) << label;
        }
        // the files as they were for the next case
        TTERMINAL t;
        ASSERT_TRUE(READTERMINAL(st, "call.trm", "FLC", t));
        t.MH.PRCTH = threshold;
        ASSERT_TRUE(WRITETERMINAL(st, "call.trm", t));
        TPREDICATE p;
        ASSERT_TRUE(READPREDICATE(st, "pair.prd", p));
        p.PH.ITOL = tolerance;
        ASSERT_TRUE(WRITEPREDICATE(st, "pair.prd", p));
      }
}

// Objects without unsaved changes are closed without a question; a new one
// that was never saved is asked about, and Yes asks for its name.
TEST_F(UnsavedChanges, ANewObjectIsSavedUnderTheNameChosenAndAnUnchangedOneIsNotAskedAbout) {
  ASSERT_TRUE(OPENTMADYNA(st, "call.trm"));
  ASSERT_TRUE(OPENPMADYNA(st, "pair.prd"));
  EXPECT_TRUE(CLOSEPROJECT(st));
  EXPECT_TRUE(ui.questions.empty());

  ASSERT_TRUE(OPENPROJECTQ(st, srp));
  openRecording();
  CREATETMA(st);
  CREATEPMA(st);
  // Yes, then the save dialog cancelled: nothing closes
  ui.answers = {true};
  EXPECT_FALSE(CLOSEPROJECT(st));
  EXPECT_EQ(ui.questions, std::vector<std::string>{"The new terminal is not saved. Save it first?"});
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_TRUE(st.GPR.OPEN && st.GTMA && st.GPMA);
  // Yes with names from the dialogs: both are written under them
  ui.answers = {true, true};
  ui.files = {st.GPR.MODDIR.str() + "sub/new call.trm", st.GPR.PREDDIR.str() + "new pair.prd"};
  EXPECT_TRUE(CLOSEPROJECT(st));
  EXPECT_EQ(ui.questions.back(), "The new predicate is not saved. Save it first?");
  ASSERT_TRUE(OPENPROJECTQ(st, srp));
  TTERMINAL t;
  EXPECT_TRUE(READTERMINAL(st, "sub\\new call.trm", "FLC", t));
  TPREDICATE p;
  EXPECT_TRUE(READPREDICATE(st, "new pair.prd", p));
  // a predicate name outside the Predicates folder is refused and the predicate stays
  CREATEPMA(st);
  ui.answers = {true};
  ui.files = {tmp.dir() + "elsewhere.prd"};
  EXPECT_FALSE(CLOSEPROJECT(st));
  EXPECT_TRUE(st.GPMA);
  EXPECT_EQ(st.GPMA->NAME, kNewPredicateName);
  ui.answers = {false};
  EXPECT_TRUE(CLOSEPROJECT(st));
}

}  // namespace
