// The batch scan of the call train with the scan benchmark's ten terminals,
// end to end ("Scan Audio Files (T)": reading, matrix, matching, the best hit
// per gap, the table), against the table the straightforward matcher wrote:
// every hit, similarity and byte of the table must stay as they were however
// the matching is computed.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>

#include "call_train.h"
#include "commands/settings_table.h"
#include "files/object_files.h"
#include "project/project.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"
#include "terminals/scanning.h"

using namespace stridula;
namespace fs = std::filesystem;

namespace {

std::uint64_t fnv1a(const std::string& bytes, std::uint64_t h = 14695981039346656037ull) {
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Headers the terminals are scanned with. As cut, the noise between the calls
// stays below PRCTH: the whole recording is one run per terminal. The others
// put the threshold below the noise or inside it (a thousand short runs).
// The expected hit counts and hashes were recorded with the matcher that
// summed every point at every offset.
struct Variant {
  const char* name;
  double prcth;  // 0: as cut
  int smooth, corr;
  double csim, dy;
  const char* hitGap;  // option "EHitGap"
  std::size_t hits;
  std::uint64_t table, bits;
};

const Variant kVariants[] = {
    {"as cut", 0, 3, 0, 1.0, 0.0, "-1", 9, 10230303047371375304ull, 7529108003698726551ull},
    {"pruned distances, unsmoothed, every run", 0.05, 1, 1, 1.0, 0.0, "0", 12, 6458483588124325442ull,
     798013780098063895ull},
    {"threshold inside the noise, smoothed over 9, every run", 0.16, 9, 0, 1.0, 0.0, "0", 1058, 12073326935562538882ull,
     14758635276824605596ull},
    {"below the noise, scaled and shifted", 0.1, 2, 0, 2.0, -0.2, "-1", 15, 6673631287796428785ull,
     9632747347829199119ull},
};

struct GoldenScan : ::testing::Test {
  stridula::testing::TempDir tmp;
  stridula::testing::ScriptedUI ui;
  AppState st{ui};
  JobContext job{st};
  TTIL group;

  void SetUp() override {
    ASSERT_TRUE(CREATEPROJECT(st, {tmp.dir(), "P", "", ""}));
    stridula::testing::writeCallTrain(st.GPR.WAVEDIR.str() + "train.wav", 20.0);
    group = stridula::testing::callTrainTerminals(st.GPR.WAVEDIR.str(), "train.wav", st.geometry);
  }
};

TEST_F(GoldenScan, TenTerminalsGiveTheRecordedTables) {
  st.jobs = 1;
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    ASSERT_TRUE(st.options().set("EHitGap", v.hitGap));
    std::vector<std::string> names;
    for (const auto& t : group) {
      TTERMINAL c = *t;
      if (v.prcth > 0) c.MH.PRCTH = v.prcth;
      c.MH.SMOOTH = v.smooth;
      c.MH.CORR = v.corr;
      c.MH.CSIM = v.csim;
      c.MH.DY = v.dy;
      names.push_back(std::string("train\\") + v.name + "\\" + c.NAME);
      ASSERT_TRUE(WRITETERMINAL(st, names.back(), c));
    }
    const std::string folder = "Golden " + std::to_string(&v - kVariants);
    ui.inputs.push_back(folder);
    SettingsTable s;
    s.add({"Save Mode", "Automatic", {"Single Table", "Automatic"}});
    ASSERT_TRUE(CREATETISR(st, job, names, {"train.wav"}, s));
    std::vector<std::string> tables;
    for (const auto& e : fs::recursive_directory_iterator(st.GPR.TISRDIR.str() + folder))
      if (e.is_regular_file()) tables.push_back(e.path().string());
    ASSERT_EQ(tables.size(), 1u);
    const std::string table = stridula::testing::readFileBytes(tables.front());

    // The similarities and places to the last bit (the table rounds SIM).
    const TISQ hits = SCANFILESTIL(st, job, names, {"train.wav"});
    std::uint64_t bits = fnv1a("");
    for (const TTINST& h : hits)
      bits = fnv1a(h.TRMNAME + ' ' + std::to_string(std::bit_cast<std::uint64_t>(h.SIM)) + ' ' +
                       std::to_string(h.ICOO.T1) + '\n',
                   bits);
    EXPECT_EQ(hits.size(), v.hits);
    EXPECT_EQ(fnv1a(table), v.table);
    EXPECT_EQ(bits, v.bits);
  }
}

}  // namespace
