/*
 * Tests the channel operations on TCH records. INITCH opens a WAVE file into a fresh
 * visualization, and CHECKWAVEFILE tests a view against the file length. CUEP2CH applies a saved
 * profile either whole or only its colours, VIRTUALCUE builds a placeholder, and APPLYCH2CUE moves
 * a terminal's view onto the open visualization. The fixture writes four small WAVE files into a
 * temporary audio folder, points the project's WAVEDIR at it and sets an 800 x 600 geometry, and
 * the expected screen sizes and frames per column follow from that geometry. A refused operation
 * is checked by comparing the channel's encoded byte image before and after, and messages are read
 * back from the scripted UI.
 */
#include "view/channel_ops.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/record_layout.h"
#include "palette/palette.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"
#include "util/messages.h"
#include "view/navigation.h"

namespace stridula {
namespace {

// Takes only the low 16 bits of v and returns them as two chars, low byte first, so 0x1234 gives
// the bytes 0x34 then 0x12.
std::string le16(std::uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
// Joins the low and high 16-bit halves into four little-endian bytes.
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// Canonical 16-bit PCM WAVE file: the 44-byte header and silent frames.
std::string silentWave(std::uint32_t sps, std::uint16_t channels, std::uint32_t frames) {
  // Bytes per frame at 16 bits per sample: 2 for mono, 4 for stereo.
  const std::uint32_t align = channels * 2u;
  // For rec/stereo.wav this is 441000 * 4 = 1764000 data bytes.
  const std::uint32_t dataBytes = frames * align;
  // The RIFF size counts everything after its own 8 bytes, which is the 36 remaining header bytes
  // plus the data. The 16-byte fmt chunk gives format 1, the channel count, the rate, the byte
  // rate sps * align and the block align. The data starts at byte 44, which is the OFFSET the
  // tests expect.
  return "RIFF" + le32(36 + dataBytes) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(channels) + le32(sps) +
         le32(sps * align) + le16(align) + le16(16) + "data" + le32(dataBytes) + std::string(dataBytes, '\0');
}

// Byte image of a channel record, to see that a refused operation changed nothing.
std::array<std::uint8_t, layout::kTCHSize> bytesOf(const TCH& ch) {
  std::array<std::uint8_t, layout::kTCHSize> b{};
  // Comparing these arrays catches a change to any field the record layout encodes, not only the
  // fields a test names.
  layout::encode(ch, b);
  return b;
}

// A project whose audio folder holds
//   one_second.wav   48 kHz mono, 48000 frames
//   ten_seconds.wav  48 kHz mono, 480000 frames
//   rec/stereo.wav   44.1 kHz stereo, 441000 frames
//   broken.wav       not a RIFF file
class ChannelOps : public ::testing::Test {
 protected:
  // Members are built in declaration order (dir, ui, st), so ui exists before st takes it. The
  // files are written before any test body runs, and GX = 800 is the column count behind every
  // SCRX and SDT expectation.
  ChannelOps() : st(ui) {
    st.GPR.WAVEDIR = dir.dir();
    st.geometry.GX = 800;
    st.geometry.GY = 600;
    dir.write("one_second.wav", silentWave(48000, 1, 48000));
    dir.write("ten_seconds.wav", silentWave(48000, 1, 480000));
    dir.write("rec/stereo.wav", silentWave(44100, 2, 441000));
    dir.write("broken.wav", std::string(100, 'x'));
  }

  // INITCH followed by the correction step, as a shown visualization has it.
  TCH opened(const std::string& rel) {
    TCH ch;
    // EXPECT rather than ASSERT, so a failed open still hands back the channel and the calling
    // test can go on.
    EXPECT_TRUE(INITCH(st, ch, rel));
    // The first test shows that INITCH leaves SDT at 0. This step derives SDT and the other view
    // fields from the geometry before a test uses the channel.
    AUTOCORRECT(ch, st.geometry);
    return ch;
  }

  // Must stay declared before ui and st, because the constructor writes into it and st's WAVEDIR
  // points at it.
  stridula::testing::TempDir dir;
  stridula::testing::ScriptedUI ui;
  AppState st;
};

// DT is the file length or two seconds at SPS, whichever is smaller: 48000 vs 96000 gives 48000,
// 480000 vs 96000 gives 96000, and 441000 vs 88200 gives 88200. F2 and DF are half the sample
// rate.
TEST_F(ChannelOps, InitchSetsUpANewVisualizationOfTheFile) {
  const struct {
    const char* rel;
    const char* root;
    std::int32_t SPS, NOC;
    std::int64_t DCSIZE, DT;
  } cases[] = {
      {"one_second.wav", "one_second.wav", 48000, 1, 48000, 48000},     // shorter than two seconds: the whole file
      {"ten_seconds.wav", "ten_seconds.wav", 48000, 1, 480000, 96000},  // the first two seconds
      {"rec/stereo.wav", "rec\\stereo.wav", 44100, 2, 441000, 88200},   // stored with "\"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rel);
    TCH ch;
    // T1 and SDT are seeded with values other than the results, so the checks prove INITCH resets
    // them.
    ch.T1 = 777;
    ch.SDT = 3.5;
    ASSERT_TRUE(INITCH(st, ch, c.rel));
    EXPECT_EQ(ch.ROOT, c.root);
    EXPECT_EQ(ch.WH.SPS, c.SPS);
    EXPECT_EQ(ch.WH.NOC, c.NOC);
    EXPECT_EQ(ch.WH.DCSIZE, c.DCSIZE);
    EXPECT_EQ(ch.WH.OFFSET, 44);
    EXPECT_EQ(ch.T1, 0);
    EXPECT_EQ(ch.DT, c.DT);
    EXPECT_EQ(ch.F1, 0);
    EXPECT_EQ(ch.F2, c.SPS / 2);
    EXPECT_EQ(ch.DF, c.SPS / 2);
    EXPECT_EQ(ch.SCRX, 800);
    EXPECT_EQ(ch.SCRY, 600);
    EXPECT_EQ(ch.MODE, "DFT");
    EXPECT_EQ(ch.GAIN, 1.0);
    EXPECT_EQ(ch.CSC, 1.0);
    EXPECT_EQ(ch.LILO, 3);
    EXPECT_EQ(ch.WF, 5);
    EXPECT_EQ(ch.DFTWW, 512);
    EXPECT_EQ(ch.BWW, 512);
    EXPECT_EQ(ch.IWW, 64);
    EXPECT_EQ(ch.BMAX, 256);
    EXPECT_EQ(ch.CCH, 1);
    EXPECT_EQ(ch.ECP, ECP_RGB3());
    EXPECT_EQ(ch.SDT, 0.0);  // left for the correction step
  }
  // A successful open shows no message at all.
  EXPECT_TRUE(ui.messages.empty());
}

// A file that is not RIFF and a file that does not exist must fail the same way: false, the "wwf"
// message, and no byte of the channel touched.
TEST_F(ChannelOps, InitchOnAnUnreadableFileShowsWwfAndKeepsTheChannel) {
  for (const char* rel : {"broken.wav", "missing.wav"}) {
    SCOPED_TRACE(rel);
    // Cleared on each pass so back() is this case's message and not the previous one.
    ui.messages.clear();
    TCH ch;
    ch.T1 = 777;
    // A non-default MODE and T1 make the byte image differ from a fresh record, so a reset would
    // show up.
    ch.MODE = "TEA";
    const auto before = bytesOf(ch);
    EXPECT_FALSE(INITCH(st, ch, rel));
    EXPECT_EQ(bytesOf(ch), before);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back(), K2S("wwf"));
  }
}

// From the one-second cases (DCSIZE 48000), T1 and DT may each reach 48000 but not exceed it, and
// their sum is not limited, since 48000 + 100 passes. Unreadable and missing files are always
// false.
TEST_F(ChannelOps, CheckWaveFileComparesTheViewWithTheFileLength) {
  const struct {
    const char* rel;
    std::int64_t T1, DT;
    bool ok;
  } cases[] = {
      {"one_second.wav", 0, 48000, true},  {"one_second.wav", 48000, 100, true}, {"one_second.wav", 48001, 10, false},
      {"one_second.wav", 0, 48001, false}, {"broken.wav", 0, 10, false},         {"missing.wav", 0, 10, false},
  };
  for (const auto& c : cases) {
    TCH ch;
    ch.T1 = c.T1;
    ch.DT = c.DT;
    EXPECT_EQ(CHECKWAVEFILE(st, ch, c.rel), c.ok) << c.rel << " T1 " << c.T1 << " DT " << c.DT;
  }
}

// A profile saved from a stereo 48 kHz view: phases, Log10, a narrower band
// (1875..9375 Hz at 1024-sample windows), half a second, channel 2.
TCH stereoProfile() {
  // At 48000 Hz with 1024-sample windows a bin is 46.875 Hz, so F1 1875 and F2 9375 are bins 40
  // and 200, and DT 24000 is half a second.
  TCH p;
  p.WH.NOC = 2;
  p.WH.FMAX = 24000;
  p.MODE = "DFTP";
  p.GAIN = 2.0;
  p.CSC = 1.5;
  p.LILO = 0;
  p.ECP = ECP_BW1();
  p.WF = 3;
  p.WW = 7;
  p.DFTWW = 1024;
  p.BWW = 768;
  p.IWW = 128;
  p.BMAX = 512;
  p.F1 = 1875;
  p.F2 = 9375;
  p.DF = 7500;
  p.DT = 24000;
  p.T1 = 5;
  p.CCH = 2;
  return p;
}

// Colours only takes GAIN, CSC, LILO and ECP and corrects CCH. Putting those four fields back must
// give the exact bytes of the channel before the call.
TEST_F(ChannelOps, ProfileColoursOnlyTakesTheColoursAndTheChannel) {
  TCH ch = opened("ten_seconds.wav");
  const TCH before = ch;
  ASSERT_TRUE(CUEP2CH(stereoProfile(), ch, true, st.geometry, ui));
  EXPECT_EQ(ch.GAIN, 2.0);
  EXPECT_EQ(ch.CSC, 1.5);
  EXPECT_EQ(ch.LILO, 0);
  EXPECT_EQ(ch.ECP, ECP_BW1());
  // The check only passes because CCH is still 1 on the mono file, which is why CCH is not put
  // back before the byte comparison.
  EXPECT_EQ(ch.CCH, 1);  // channel 2 of a stereo profile on a mono file
  TCH coloursUndone = ch;
  coloursUndone.GAIN = before.GAIN;
  coloursUndone.CSC = before.CSC;
  coloursUndone.LILO = before.LILO;
  coloursUndone.ECP = before.ECP;
  EXPECT_EQ(bytesOf(coloursUndone), bytesOf(before));
}

// On a full apply, SDT comes out as 24000 frames / 800 columns = 30, and WW comes out equal to it
// rather than the profile's 7. LFB is 1875 / 46.875 = 40, HFB is 9375 / 46.875 = 200, and DB is
// 200 - 40 = 160. The channel's own T1 and ROOT stay.
TEST_F(ChannelOps, FullProfileTakesTheViewAndIsCorrected) {
  TCH ch = opened("ten_seconds.wav");
  ch.T1 = 10000;
  ASSERT_TRUE(CUEP2CH(stereoProfile(), ch, false, st.geometry, ui));
  EXPECT_EQ(ch.MODE, "DFTP");
  EXPECT_EQ(ch.WF, 3);
  EXPECT_EQ(ch.DFTWW, 1024);
  EXPECT_EQ(ch.BWW, 768);
  EXPECT_EQ(ch.IWW, 128);
  EXPECT_EQ(ch.BMAX, 512);
  EXPECT_EQ(ch.T1, 10000);  // the profile's T1 is not taken
  EXPECT_EQ(ch.DT, 24000);
  EXPECT_EQ(ch.SDT, 30.0);  // corrected: 24000 frames over 800 columns
  EXPECT_EQ(ch.WW, 30);
  EXPECT_EQ(ch.LFB, 40);  // 1875 Hz at 46.875 Hz per bin
  EXPECT_EQ(ch.HFB, 200);
  EXPECT_EQ(ch.DB, 160);
  EXPECT_EQ(ch.F1, 1875);
  EXPECT_EQ(ch.F2, 9375);
  EXPECT_EQ(ch.ROOT, "ten_seconds.wav");
  EXPECT_TRUE(ui.messages.empty());
}

// When the profile's DT is not below the file's DCSIZE of 48000, the view becomes the whole file:
// T1 goes to 0 and DT to DCSIZE - 1 = 47999, whatever T1 and DT were.
TEST_F(ChannelOps, ProfileLongerThanTheFileShowsTheWholeFile) {
  TCH ch = opened("one_second.wav");
  ch.T1 = 1000;
  ch.DT = 2000;
  TCH p = stereoProfile();
  p.DT = 48000;  // not below DCSIZE
  ASSERT_TRUE(CUEP2CH(p, ch, false, st.geometry, ui));
  EXPECT_EQ(ch.T1, 0);
  EXPECT_EQ(ch.DT, 47999);
}

// The profile's channel is kept only when it lies in 1..NOC of the opened file. 0 and 3 on stereo,
// and 2 on mono, all fall back to 1.
TEST_F(ChannelOps, ProfileChannelBeyondTheFileSelectsChannelOne) {
  const struct {
    const char* rel;
    std::int32_t profileCCH, CCH;
  } cases[] = {
      {"one_second.wav", 2, 1}, {"rec/stereo.wav", 2, 2}, {"rec/stereo.wav", 1, 1},
      {"rec/stereo.wav", 3, 1}, {"rec/stereo.wav", 0, 1},
  };
  for (const auto& c : cases) {
    TCH ch = opened(c.rel);
    TCH p = stereoProfile();
    p.CCH = c.profileCCH;
    ASSERT_TRUE(CUEP2CH(p, ch, true, st.geometry, ui));
    EXPECT_EQ(ch.CCH, c.CCH) << c.rel << " profile channel " << c.profileCCH;
  }
}

// A band of 0..300 Hz at 46.875 Hz per bin is 6.4 bins, which becomes 6 and is under the minimum
// of 8. The whole apply is refused with the "db < 8" message and no field changes.
TEST_F(ChannelOps, ProfileLeavingFewerThanEightBinsIsRefused) {
  TCH ch = opened("ten_seconds.wav");
  const auto before = bytesOf(ch);
  TCH p = stereoProfile();
  p.F1 = 0;
  p.F2 = 300;  // 6.4 bins of 46.875 Hz: 6 after the correction
  p.DF = 300;
  EXPECT_FALSE(CUEP2CH(p, ch, false, st.geometry, ui));
  EXPECT_EQ(bytesOf(ch), before);  // the colours are not taken either
  EXPECT_EQ(ui.messages, std::vector<std::string>{K2S("db < 8")});

  // Colours only never looks at the band.
  ui.messages.clear();
  // The same profile succeeds silently as colours only, because that path skips the band check.
  EXPECT_TRUE(CUEP2CH(p, ch, true, st.geometry, ui));
  EXPECT_TRUE(ui.messages.empty());
}

// The placeholder is one second of 16-bit mono at 48 kHz: 48000 frames and FSIZE 96000 bytes after
// a 44-byte header. Its LILO is 1, unlike INITCH's 3, and its view, band and ROOT are empty.
TEST_F(ChannelOps, VirtualCueIsAOneSecondPlaceholder) {
  const TCH ch = VIRTUALCUE(st.geometry);
  EXPECT_EQ(ch.WH.SPS, 48000);
  EXPECT_EQ(ch.WH.BPS, 16);
  EXPECT_EQ(ch.WH.NOC, 1);
  EXPECT_EQ(ch.WH.DCSIZE, 48000);
  EXPECT_EQ(ch.WH.FSIZE, 96000);
  EXPECT_EQ(ch.WH.OFFSET, 44);
  EXPECT_EQ(ch.WH.FMAX, 0);
  EXPECT_EQ(ch.WH.FTYPE, ".wav");
  EXPECT_EQ(ch.SCRX, 800);
  EXPECT_EQ(ch.SCRY, 600);
  EXPECT_EQ(ch.MODE, "DFT");
  EXPECT_EQ(ch.ECP, ECP_RGB3());
  EXPECT_EQ(ch.GAIN, 1.0);
  EXPECT_EQ(ch.CSC, 1.0);
  EXPECT_EQ(ch.LILO, 1);
  EXPECT_EQ(ch.WF, 5);
  EXPECT_EQ(ch.DFTWW, 512);
  EXPECT_EQ(ch.BWW, 512);
  EXPECT_EQ(ch.IWW, 64);
  EXPECT_EQ(ch.BMAX, 256);
  EXPECT_TRUE(ch.ROOT.empty());
  EXPECT_EQ(ch.T1, 0);
  EXPECT_EQ(ch.DT, 0);
  EXPECT_EQ(ch.F1, 0);
  EXPECT_EQ(ch.F2, 0);
  EXPECT_EQ(ch.DF, 0);
  EXPECT_EQ(ch.CCH, 1);
}

// A terminal cut from a 10 s file: a quarter-second view of 3750..7500 Hz at
// 1024-sample windows, Linear scale, black and white.
TCH terminalView() {
  // At 48 kHz with 1024-sample windows, 3750..7500 Hz is bins 80..160, and DT 12000 is a quarter
  // second. ROOT, NOC and CCH differ from the target, so the test can see they are not copied.
  TCH v;
  v.ROOT = "other.wav";
  v.WH.FMAX = 24000;
  v.WH.DCSIZE = 480000;
  v.WH.NOC = 2;
  v.CCH = 2;
  v.T1 = 123456;
  v.DT = 12000;
  v.F1 = 3750;
  v.F2 = 7500;
  v.DF = 3750;
  v.MODE = "CEP";
  v.GAIN = 3.0;
  v.CSC = 0.5;
  v.LILO = 4;
  v.WF = 2;
  v.DFTWW = 1024;
  v.BWW = 1024;
  v.IWW = 64;
  v.BMAX = 512;
  v.ECP = ECP_BW1();
  return v;
}

// The open view keeps its centre: 96000 + 96000 / 2 = 144000, and the new T1 is 144000 - 12000 / 2
// = 138000. SDT becomes 12000 / 800 = 15.
TEST_F(ChannelOps, TerminalViewKeepsTheVisualizationCentred) {
  st.GCUE = std::make_unique<TCUE>();
  st.GCUE->CH = opened("ten_seconds.wav");
  st.GCUE->CH.T1 = 96000;  // centre at 144000
  ASSERT_TRUE(APPLYCH2CUE(st, terminalView()));
  const TCH& ch = st.GCUE->CH;
  EXPECT_EQ(ch.T1, 138000);
  EXPECT_EQ(ch.DT, 12000);
  EXPECT_EQ(ch.F1, 3750);
  EXPECT_EQ(ch.F2, 7500);
  EXPECT_EQ(ch.LFB, 80);
  EXPECT_EQ(ch.HFB, 160);
  EXPECT_EQ(ch.MODE, "CEP");
  EXPECT_EQ(ch.GAIN, 3.0);
  EXPECT_EQ(ch.CSC, 0.5);
  EXPECT_EQ(ch.LILO, 4);
  EXPECT_EQ(ch.WF, 2);
  EXPECT_EQ(ch.DFTWW, 1024);
  EXPECT_EQ(ch.BMAX, 512);
  EXPECT_EQ(ch.ECP, ECP_BW1());
  EXPECT_EQ(ch.SDT, 15.0);
  // The visualization's own file, header and channel stay.
  EXPECT_EQ(ch.ROOT, "ten_seconds.wav");
  EXPECT_EQ(ch.WH.NOC, 1);
  EXPECT_EQ(ch.CCH, 1);
}

// APPLYCH2CUE is refused in three cases: with no GCUE, with a DT past the one-second file's 48000
// frames, and with a bandwidth other than the open file's.
TEST_F(ChannelOps, TerminalViewNeedsAnOpenCompatibleVisualization) {
  EXPECT_FALSE(APPLYCH2CUE(st, terminalView()));  // nothing open

  st.GCUE = std::make_unique<TCUE>();
  st.GCUE->CH = opened("one_second.wav");
  const auto before = bytesOf(st.GCUE->CH);
  TCH tooLong = terminalView();
  tooLong.DT = 48001;
  EXPECT_FALSE(APPLYCH2CUE(st, tooLong));
  TCH otherBandwidth = terminalView();
  otherBandwidth.WH.FMAX = 22050;
  EXPECT_FALSE(APPLYCH2CUE(st, otherBandwidth));
  // Neither refusal left any encoded byte of the open channel changed.
  EXPECT_EQ(bytesOf(st.GCUE->CH), before);
}

}  // namespace
}  // namespace stridula
