// Predicates, sequences and predicate instances converted into each other.
#include "predicates/predicate_conversions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "call_fixtures.h"
#include "files/object_files.h"
#include "predicates/predicate_structure.h"
#include "predicates/resolution.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"
#include "terminals/scanning.h"

namespace fs = std::filesystem;
using namespace stridula;

namespace {

// Each test gets a new project P in a temporary folder and a recording at P/Waves/rec.wav;
// instances name it only as rec.wav, and the conversions read it to build a predicate's view.
struct ConversionFixture : ::testing::Test {
  stridula::testing::TempDir tmp;
  stridula::testing::ScriptedUI ui;
  AppState st{ui};
  // Its third value reappears as the predicate's PTTOL of 0.3 in the first test.
  TMFS mfs{0, 0, 0.3};

  void SetUp() override {
    ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    stridula::testing::writeCalls(tmp, "P/Waves/rec.wav");
  }

  // Builds an instance of terminal trm on channel 1 of rec.wav with ICOO {T1, DT, FTOP, DF} and
  // merge count nom; INITTINST runs first so every other field starts from its defaults.
  static TTINST inst(const std::string& trm, int t1, int dt, double ftop, double df, int nom = 1) {
    TTINST k;
    INITTINST(k);
    k.WAVE = "rec.wav";
    k.CCH = 1;
    k.TRMNAME = trm;
    k.ICOO = {t1, dt, ftop, df};
    k.PCI.NOM = nom;
    return k;
  }
};

TEST_F(ConversionFixture, SequenceBecomesFlatPredicateWithViewOfFourLengths) {
  // The instances end at 2300, 2700 and 3000, so together they cover 2000 .. 3000 (DT 1000). Their
  // bands 4000..5000, 6500..7000 and 6000..6500 give FTOP 7000 and DF 3000. The view starts at 0
  // and is four such lengths long.
  const TISQ isq = {inst("a\\x.trm", 2000, 300, 5000, 1000, 3), inst("y.trm", 2500, 200, 7000, 500, 1),
                    inst("y.trm", 2800, 200, 6500, 500, 0)};
  const TPREDICATE p = ISQ2PREDICATE(st, isq, mfs);
  ASSERT_EQ(p.PH.NOK, 3);
  ASSERT_EQ(p.PISQ.size(), 3u);
  EXPECT_EQ(p.CH.T1, 0);
  EXPECT_EQ(p.CH.DT, 4000);  // the sequence spans 2000 .. 3000
  EXPECT_EQ(p.CH.WH.DCSIZE, 4000);
  EXPECT_EQ(std::string(p.CH.ROOT.view()), "rec.wav");
  EXPECT_EQ(p.PH.NOM, 3);
  EXPECT_EQ(p.PH.ITOL, 0);
  EXPECT_DOUBLE_EQ(p.PH.PTTOL, 0.3);
  EXPECT_TRUE(p.NAME.empty());
  EXPECT_TRUE(p.TIL.empty());
  // The merge count 0 of the third instance comes out as 1 in the predicate.
  const int noms[] = {3, 1, 1};
  for (std::size_t i = 0; i < 3; ++i) {
    const TTINST& k = p.PISQ[i];
    EXPECT_TRUE(k.PCI.PARENT.view().empty()) << i;
    EXPECT_EQ(k.PCI.OP, 'A');
    EXPECT_TRUE(k.PCI.VISIBLE);
    EXPECT_EQ(k.PCI.NOM, noms[i]) << i;
    // Starts are relative to the earliest start, giving 0, 500 and 800.
    EXPECT_EQ(k.PCI.TRELATIVE, isq[i].ICOO.T1 - 2000) << i;
    EXPECT_TRUE(k.WAVE.empty());
  }
  // The ID drops the folder and the extension of a\x.trm and appends the instance's start.
  EXPECT_EQ(std::string(p.PISQ[0].PCI.ID.view()), "x@2000");
  EXPECT_EQ(p.ICOO, (TICOO{2000, 1000, 7000, 3000}));
  // 4/3 equals the raw merge counts 3 + 1 + 0 over three instances.
  EXPECT_FLOAT_EQ(compressionRate(isq), 4.0f / 3.0f);
}

TEST_F(ConversionFixture, EmptySequenceOrUnreadableRecordingGivesEmptyPredicate) {
  EXPECT_EQ(ISQ2PREDICATE(st, {}, mfs).PH.NOK, 0);
  TTINST k = inst("y.trm", 0, 10, 100, 10);
  k.WAVE = "missing.wav";
  // A constituent whose recording cannot be read also yields a predicate with no constituents.
  EXPECT_EQ(ISQ2PREDICATE(st, {k}, mfs).PH.NOK, 0);
}

TEST_F(ConversionFixture, ClassFilesAreNumberedByPositionInTheSet) {
  // The name holds the compression rate with two decimals and the class index, both padded.
  EXPECT_EQ(classFileName(2.0, 0), "cr  2.00 class  0.prd");
  // Index 1 is an empty sequence. It writes no file but keeps its number, so the files are class 0
  // and class 2, and the call returns 2 for the files written. The rates 2.00 and 1.00 follow the
  // single instances' merge counts.
  const TISQSET set = {{inst("y.trm", 0, 100, 5000, 100, 2)}, {}, {inst("y.trm", 50, 100, 5000, 100)}};
  EXPECT_EQ(ISQSET2PSET(st, "out\\", set, mfs), 2);
  const fs::path dir = fs::path(tmp.dir()) / "P" / "Predicates" / "out";
  EXPECT_TRUE(fs::exists(dir / "cr  2.00 class  0.prd"));
  EXPECT_TRUE(fs::exists(dir / "cr  1.00 class  2.prd"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);

  // Read back as a sequence: the constituents as stored, WAVE from the view.
  const TISQSET back = PSET2ISQSET(st, {"out\\cr  2.00 class  0.prd", "out\\nothing.prd"});
  // nothing.prd does not exist and adds no entry, so only one sequence comes back.
  ASSERT_EQ(back.size(), 1u);
  ASSERT_EQ(back[0].size(), 1u);
  EXPECT_EQ(back[0][0].WAVE, "rec.wav");
  EXPECT_EQ(back[0][0].PCI.NOM, 2);
  EXPECT_EQ(back[0][0].ICOO, (TICOO{0, 100, 5000, 100}));
}

TEST_F(ConversionFixture, InstanceBecomesItsPredicateWithConstituentsFromZero) {
  // Two constituents 400 frames apart. ITOL is set before writing, so the conversion below has to
  // take it from the file.
  TPREDICATE stored = ISQ2PREDICATE(st, {inst("y.trm", 0, 100, 5000, 100), inst("y.trm", 400, 100, 5000, 100)}, mfs);
  stored.PH.ITOL = 1;
  ASSERT_TRUE(WRITEPREDICATE(st, "pair.prd", stored));

  TPINST pi;
  pi.WAVE = "rec.wav";
  pi.CCH = 1;
  pi.PRDNAME = "pair.prd";
  // Found 390 frames before the placeholder, with FTOP 5100 instead of the stored 5000.
  TTINST found = inst("y.trm", 48000, 100, 5100, 100);
  TTINST placeholder = inst("y.trm", 48390, 100, 5000, 100);
  // The placeholder carries a virtual mode and a parent, and the resulting predicate drops both.
  placeholder.PCI.VMODE = 1;
  placeholder.PCI.PARENT = "y@0";
  // Listed placeholder first. The result sorts them by start, so 48000 becomes 0 and 48390 becomes
  // 390.
  pi.PISQ = {placeholder, found};
  const auto p = PI2PREDICATE(st, pi);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->NAME, "pair.prd");
  EXPECT_EQ(p->PH.ITOL, 1);
  EXPECT_EQ(p->PH.NOM, 1);
  ASSERT_EQ(p->PH.NOK, 2);
  EXPECT_EQ(p->PISQ[0].ICOO.T1, 0);  // sorted by start
  EXPECT_DOUBLE_EQ(p->PISQ[0].ICOO.FTOP, 5100);
  EXPECT_EQ(p->PISQ[1].ICOO.T1, 390);  // the placeholder at its expected place
  EXPECT_TRUE(p->PISQ[1].PCI.PARENT.view().empty());
  EXPECT_EQ(p->PISQ[1].PCI.VMODE, 0);

  pi.PRDNAME = "gone.prd";
  // A predicate file that is missing yields no value.
  EXPECT_FALSE(PI2PREDICATE(st, pi).has_value());
}

TEST_F(ConversionFixture, SequencesBecomeVirtualInstances) {
  TTINST a = inst("y.trm", 1000, 100, 5000, 100);
  TTINST b = inst("z.trm", 1300, 200, 6000, 2500);
  a.SIM = 0.2;
  b.SIM = 0.4;
  // Five stale entries, which the conversion result replaces.
  st.PISR.resize(5);
  // The empty inner sequence adds no instance.
  ISQSET2PISR(st, {{a, b}, {}});
  ASSERT_EQ(st.PISR.size(), 1u);
  const TPINST& pi = st.PISR[0];
  EXPECT_EQ(pi.PRDNAME, "virtual.prd");
  EXPECT_EQ(pi.WAVE, "rec.wav");
  // a covers 1000..1100 and 4900..5000, and b covers 1300..1500 and 3500..6000, so their union is
  // {1000, 500, 6000, 2500}.
  EXPECT_EQ(pi.ICOO, (TICOO{1000, 500, 6000, 2500}));
  EXPECT_EQ(pi.PISQ.size(), 2u);
  EXPECT_DOUBLE_EQ(pi.SIM, CUMULATEDSIM(pi.PISQ));
  ISQSET2PISR(st, {});
  EXPECT_EQ(st.PISR.size(), 1u);  // an empty set leaves the list alone
}

}  // namespace
