// stridula predicate info on a predicate written into a project.
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "files/object_files.h"
#include "predicates/predicate_structure.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "terminals/scanning.h"

using namespace stridula;
using stridula::testing::CliRun;
using stridula::testing::runStridula;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

namespace {

struct CliPredicate : ::testing::Test {
  TempDir tmp;
  std::string srp;

  // Each test gets a fresh temporary directory and a project "P" made through the command line, so
  // no state carries over between tests.
  void SetUp() override {
    CliRun made = runStridula(tmp, {"project", "create", tmp.dir(), "P"});
    ASSERT_EQ(made.status, 0) << made.err;
    // `project create` prints the project file's path on its first output line; the later runs
    // pass it to --project.
    srp = made.out.substr(0, made.out.find('\n'));
  }

  // A root "calls\chirp one.trm" at 1200 and a NAND child "b.trm" 4800
  // frames later.
  void writePair(const std::string& name) {
    ScriptedUI ui;
    AppState st(ui);
    // The predicate is written in-process through the project the command line made, so `predicate
    // info` reads a file it did not write itself.
    ASSERT_TRUE(OPENPROJECTQ(st, srp));
    TPREDICATE p;
    const struct {
      const char* trm;
      std::int32_t t1, dt;
      double ftop, df;
    } parts[] = {{"calls\\chirp one.trm", 1200, 2400, 6500.5, 2000}, {"b.trm", 6000, 960, 9000, 1500}};
    for (const auto& x : parts) {
      TTINST k;
      INITTINST(k);
      k.TRMNAME = x.trm;
      k.ICOO = {x.t1, x.dt, x.ftop, x.df};
      // Appending gives each constituent its ID from the terminal's base name and start, such as
      // "chirp one@1200".
      APPENDTINST2PRED(st, k, 0, p);
    }
    // Set after both appends, because the parent is named by the root's ID; the child's TRELATIVE
    // then comes out as 6000 − 1200 = 4800.
    p.PISQ[1].PCI.PARENT = p.PISQ[0].PCI.ID;
    p.PISQ[1].PCI.OP = 'N';
    INITPH(p.PH);
    p.PH.NOM = 3;
    p.PH.PTTOL = 0.3;
    p.PH.ITOL = 1;
    // The box spans the constituents: T1 1200, DT 6000 + 960 − 1200 = 5760, FTOP 9000, DF 9000 −
    // (6500.5 − 2000) = 4499.5.
    SETTBOUNDARIES(p);
    SETFBOUNDARIES(p);
    ASSERT_TRUE(WRITEPREDICATE(st, name, p));
  }
};

TEST_F(CliPredicate, InfoPrintsTheHeaderTheBoxAndEveryConstituent) {
  writePair("songs\\pair.prd");
  CliRun r = runStridula(tmp, {"predicate", "info", "songs\\pair.prd", "--project", srp});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "NOK: 2\n"
            "NOM: 3\n"
            "PTTOL: 0.3\n"
            "ITOL: 1\n"
            "ICOO: T1=1200 DT=5760 FTOP=9000 DF=4499.5\n"
            "PISQ[0]: ID=\"chirp one@1200\" PARENT=\"\" OP=A TRMNAME=\"calls\\chirp one.trm\" TRELATIVE=0 "
            "ICOO.T1=1200 ICOO.DT=2400 ICOO.FTOP=6500.5 ICOO.DF=2000\n"
            "PISQ[1]: ID=\"b@6000\" PARENT=\"chirp one@1200\" OP=N TRMNAME=\"b.trm\" TRELATIVE=4800 "
            "ICOO.T1=6000 ICOO.DT=960 ICOO.FTOP=9000 ICOO.DF=1500\n");
  EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST_F(CliPredicate, MissingUnreadableAndOutsideNamesAreErrors) {
  writePair("pair.prd");
  // A text file with a .prd name, to reach the read failure rather than the lookup failure.
  tmp.write("P/Predicates/short.prd", "not a predicate");
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"none.prd", "File cannot be found! none.prd"},
      {"short.prd", "Predicate cannot be read: short.prd"},
      {"../Predicates/pair.prd", "File cannot be found! ../Predicates/pair.prd"},
      {"pair.trm", "File cannot be found! pair.trm"},
  };
  // A path leaving the folder and a wrong extension are both reported as not found; every case
  // exits with status 1 and prints nothing on stdout.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliRun r = runStridula(tmp, {"predicate", "info", c.name, "--project", srp});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(runStridula(tmp, {"predicate", "info", "pair.prd"}).status, 2);  // --project is required
}

}  // namespace
