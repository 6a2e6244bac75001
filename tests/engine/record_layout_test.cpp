// Stored layouts of the records: every record is encoded from values that are
// all different, then read back at the documented offsets with le::get, so a
// field at the wrong place, of the wrong width or in the wrong order shows.
#include "core/record_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/le.h"

namespace stridula {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An expected value at a byte offset of an encoded record; I64At and F64At are the same for 64-bit
// integers and doubles.
struct I32At {
  std::size_t off;
  std::int32_t value;
};
struct I64At {
  std::size_t off;
  std::int64_t value;
};
struct F64At {
  std::size_t off;
  double value;
};

// Each expected value is read back little-endian at its offset and compared exactly; the offset
// goes into the failure text so a moved field is easy to find. The 64-bit and double lists may be
// left empty.
void expectFields(const Bytes& b, std::initializer_list<I32At> i32, std::initializer_list<I64At> i64 = {},
                  std::initializer_list<F64At> f64 = {}) {
  for (const auto& f : i32) EXPECT_EQ(le::get<std::int32_t>(b, f.off), f.value) << "int32 at " << f.off;
  for (const auto& f : i64) EXPECT_EQ(le::get<std::int64_t>(b, f.off), f.value) << "int64 at " << f.off;
  for (const auto& f : f64) EXPECT_EQ(le::get<double>(b, f.off), f.value) << "double at " << f.off;
}

// The buffer starts as 0xAB, so a padding byte only reads zero if the encoder writes it.
void expectZero(const Bytes& b, std::size_t from, std::size_t count) {
  for (std::size_t k = from; k < from + count; ++k) EXPECT_EQ(b[k], 0) << "padding byte " << k;
}

// A short string is a length byte followed by its characters: "DFTP" at 304 is b[304] == 4 and
// characters at 305 to 308.
std::string textAt(const Bytes& b, std::size_t off) {
  return std::string(reinterpret_cast<const char*>(b.data() + off + 1), b[off]);
}

template <typename R>
Bytes encoded(const R& r, std::size_t size) {
  // Filled with a marker so that a byte the encoder never writes shows up.
  Bytes b(size, 0xAB);
  layout::encode(r, b);
  return b;
}

TWH sampleWH() {
  TWH wh;
  wh.FTYPE = "MS PCM (.wav)";
  wh.FSIZE = 0x1122334455LL;
  wh.FORMATCODE = 3;
  wh.SPS = 48000;
  wh.NOC = 2;
  wh.BPS = 24;
  wh.DCSIZE = 0x66778899AALL;
  wh.OFFSET = 44;
  wh.FMAX = 24000;
  return wh;
}

// Positional: the boolean, then six distinct integers, which land at 448 and at 452 to 472 in the
// channel record.
TECP sampleECP() { return TECP{true, 101, 102, 103, 104, 105, 106}; }

TCH sampleCH() {
  TCH ch;
  ch.ROOT = "Crickets\\night.wav";
  ch.SCRX = 1001;
  ch.SCRY = 1002;
  ch.T1 = 0x100000003LL;
  ch.DT = 0x100000004LL;
  ch.F1 = 5.5;
  ch.F2 = 6.5;
  ch.DF = 7.5;
  ch.MODE = "DFTP";
  ch.WW = 1008;
  ch.GAIN = 9.25;
  ch.CSC = 10.25;
  ch.LILO = 1011;
  ch.SDT = 12.125;
  ch.WF = 1013;
  ch.DFTWW = 1014;
  ch.BWW = 1015;
  ch.IWW = 1016;
  ch.HFB = 1017;
  ch.LFB = 1018;
  ch.DB = 1019;
  ch.BMAX = 1020;
  ch.WH = sampleWH();
  ch.ECP = sampleECP();
  ch.CCH = 1021;
  return ch;
}

TEST(RecordLayout, ChannelParametersAtTheirOffsets) {
  const Bytes b = encoded(sampleCH(), layout::kTCHSize);
  // The sizes add up: ROOT spans 0 to 255 (length byte plus 255), MODE 304 to 314 (capacity 10),
  // one padding byte at 315 brings WW to 316, and CCH at 476 ends the record at 480.
  ASSERT_EQ(layout::kTCHSize, 480u);
  EXPECT_EQ(textAt(b, 0), "Crickets\\night.wav");
  EXPECT_EQ(textAt(b, 304), "DFTP");
  expectFields(b,
               {{256, 1001},
                {260, 1002},
                {316, 1008},
                {336, 1011},
                {352, 1013},
                {356, 1014},
                {360, 1015},
                {364, 1016},
                {368, 1017},
                {372, 1018},
                {376, 1019},
                {380, 1020},
                {476, 1021}},
               {{264, 0x100000003LL}, {272, 0x100000004LL}},
               {{280, 5.5}, {288, 6.5}, {296, 7.5}, {320, 9.25}, {328, 10.25}, {344, 12.125}});
  expectZero(b, 315, 1);
  expectZero(b, 340, 4);  // gap after LILO

  // The audio header sits at 384, the palette at 448.
  EXPECT_EQ(textAt(b, 384), "MS PCM (.wav)");
  // FTYPE has capacity 20 and fills 384 to 404; three zero bytes at 405 to 407 bring FSIZE to
  // 8-byte alignment at 408, which is 384 + 24.
  expectFields(b, {{384 + 32, 3}, {384 + 36, 48000}, {384 + 40, 2}, {384 + 44, 24}, {384 + 56, 44}, {384 + 60, 24000}},
               {{384 + 24, 0x1122334455LL}, {384 + 48, 0x66778899AALL}});
  expectZero(b, 384 + 21, 3);
  // The palette's boolean is stored as the single byte 1, then three padding bytes before its
  // first integer at 452.
  EXPECT_EQ(b[448], 1);
  expectZero(b, 449, 3);
  expectFields(b, {{452, 101}, {456, 102}, {460, 103}, {464, 104}, {468, 105}, {472, 106}});
}

TEST(RecordLayout, TerminalHeaderAtItsOffsets) {
  TMH mh;
  std::int32_t* ints[] = {&mh.NOM, &mh.SW, &mh.SH, &mh.ST, &mh.SL, &mh.SR, &mh.SB,
                          &mh.MW,  &mh.MH, &mh.ML, &mh.MT, &mh.MR, &mh.MB, &mh.MAXIMA};
  // The fourteen integers are packed from offset 0 to 55, so THP, the first double, sits at 56.
  for (std::int32_t k = 0; k < 14; ++k) *ints[k] = 200 + k;
  mh.THP = 0.5;
  mh.THN = 1.5;
  mh.XINC = 272;
  mh.YINC = 276;
  mh.PP = 280;
  mh.NP = 284;
  mh.YP = 288;
  mh.XRADIUS = 292;
  mh.YRADIUS = 296;
  mh.SMOOTH = 300;
  mh.CORR = 304;
  mh.BGND = 308;
  mh.PRCCP = 2.5;
  mh.PRCCN = 3.5;
  mh.PRCTH = 4.5;
  mh.CSIM = 5.5;
  mh.DY = -6.5;
  const Bytes b = encoded(mh, layout::kTMHSize);
  ASSERT_EQ(layout::kTMHSize, 152u);
  for (std::int32_t k = 0; k < 14; ++k) EXPECT_EQ(le::get<std::int32_t>(b, 4 * k), 200 + k) << "field " << k;
  expectFields(
      b,
      {{72, 272}, {76, 276}, {80, 280}, {84, 284}, {88, 288}, {92, 292}, {96, 296}, {100, 300}, {104, 304}, {108, 308}},
      {}, {{56, 0.5}, {64, 1.5}, {112, 2.5}, {120, 3.5}, {128, 4.5}, {136, 5.5}, {144, -6.5}});
}

TEST(RecordLayout, SmallRecordsAtTheirOffsets) {
  {
    // Positional: int 7 at 0, int 8 at 4, the double at 8 and int 9 at 16; four trailing zero
    // bytes round the record to 24.
    const Bytes b = encoded(TPH{7, 8, 0.25, 9}, layout::kTPHSize);
    ASSERT_EQ(b.size(), 24u);
    expectFields(b, {{0, 7}, {4, 8}, {16, 9}}, {}, {{8, 0.25}});
    expectZero(b, 20, 4);
  }
  {
    const Bytes b = encoded(TICOO{-11, 12, 13.5, 14.5}, layout::kTICOOSize);
    ASSERT_EQ(b.size(), 24u);
    expectFields(b, {{0, -11}, {4, 12}}, {}, {{8, 13.5}, {16, 14.5}});
  }
  {
    const Bytes b = encoded(TPF{-3, 4, 0.125}, layout::kTPFSize);
    ASSERT_EQ(b.size(), 16u);
    expectFields(b, {{0, -3}, {4, 4}}, {}, {{8, 0.125}});
  }
  {
    // Two short strings of capacity 255 each take 256 bytes, so the numbers start at 512; VISIBLE
    // and OP are single bytes at 520 and 521, and two padding bytes put NOM at 524.
    TPCI pci;
    pci.ID = "1.2";
    pci.PARENT = "1";
    pci.VMODE = 3;
    pci.STATE = 5;
    pci.VISIBLE = true;
    pci.OP = 'N';
    pci.NOM = 17;
    pci.TRELATIVE = -19;
    const Bytes b = encoded(pci, layout::kTPCISize);
    ASSERT_EQ(b.size(), 532u);
    EXPECT_EQ(textAt(b, 0), "1.2");
    EXPECT_EQ(textAt(b, 256), "1");
    expectFields(b, {{512, 3}, {516, 5}, {524, 17}, {528, -19}});
    EXPECT_EQ(b[520], 1);
    EXPECT_EQ(b[521], 'N');
    expectZero(b, 522, 2);
  }
}

TEST(RecordLayout, ProjectRecordAtItsOffsets) {
  TPROJECT p;
  p.OPEN = true;
  // OPEN takes byte 0 and the ten folders take 256 bytes each from offset 1, ending at 2561; three
  // padding bytes align the five integers to 2564 to 2583, 2584 bytes in all.
  Str255* dirs[] = {&p.PRJDIR,  &p.PRJFILE, &p.EXPORTDIR, &p.WAVEDIR, &p.MODDIR,
                    &p.PREDDIR, &p.CUEDIR,  &p.TISRDIR,   &p.PISRDIR, &p.SETDIR};
  for (std::size_t k = 0; k < 10; ++k) *dirs[k] = "/p/dir" + std::to_string(k) + "/";
  p.FORMATCODE = 1;
  p.NOC = 2;
  p.BPS = 16;
  p.SPS = 22050;
  p.OFFSET = 128;
  const Bytes b = encoded(p, layout::kTPROJECTSize);
  ASSERT_EQ(layout::kTPROJECTSize, 2584u);
  EXPECT_EQ(b[0], 1);
  for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(textAt(b, 1 + 256 * k), "/p/dir" + std::to_string(k) + "/");
  expectZero(b, 2561, 3);
  expectFields(b, {{2564, 1}, {2568, 2}, {2572, 16}, {2576, 22050}, {2580, 128}});
}

// Random bytes decoded and encoded again come back unchanged, except padding
// (written as zeros) and booleans (written as 0/1): short-string bytes after
// the current length included.
struct RoundTripCase {
  // Name for the trace, stored size, then the offsets the encoder normalises: padding written as
  // zero, booleans written as 1.
  const char* record;
  std::size_t size;
  std::vector<std::size_t> padding;
  std::vector<std::size_t> booleans;
  // Offset of each short-string length byte and its capacity, used to keep random lengths small.
  std::vector<std::pair<std::size_t, std::uint8_t>> lengthBytes;  // offset, capacity
  // A roundTrip instantiation for the record type, so one table can drive every record.
  void (*roundTrip)(std::span<const std::uint8_t>, std::span<std::uint8_t>);
};

template <typename R>
void roundTrip(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  // A fresh record is filled only from the input bytes; any byte decode drops comes back out as
  // whatever encode writes by itself.
  R r;
  layout::decode(in, r);
  layout::encode(r, out);
}

std::vector<std::size_t> range(std::size_t from, std::size_t n) {
  std::vector<std::size_t> v;
  for (std::size_t k = 0; k < n; ++k) v.push_back(from + k);
  return v;
}

TEST(RecordLayout, DecodeThenEncodeKeepsEveryStoredByte) {
  // The channel padding is gathered here: 315, 340 to 343, 405 to 407 in the audio header and 449
  // to 451 after the palette boolean.
  auto chPad = range(315, 1);
  for (auto k : range(340, 4)) chPad.push_back(k);
  for (auto k : range(384 + 21, 3)) chPad.push_back(k);
  for (auto k : range(449, 3)) chPad.push_back(k);

  const RoundTripCase cases[] = {
      {"TCH", layout::kTCHSize, chPad, {448}, {{0, 255}, {304, 10}, {384, 20}}, roundTrip<TCH>},
      {"TWH", layout::kTWHSize, range(21, 3), {}, {{0, 20}}, roundTrip<TWH>},
      {"TECP", layout::kTECPSize, range(1, 3), {0}, {}, roundTrip<TECP>},
      {"TMH", layout::kTMHSize, {}, {}, {}, roundTrip<TMH>},
      {"TPH", layout::kTPHSize, range(20, 4), {}, {}, roundTrip<TPH>},
      {"TICOO", layout::kTICOOSize, {}, {}, {}, roundTrip<TICOO>},
      {"TPCI", layout::kTPCISize, range(522, 2), {520}, {{0, 255}, {256, 255}}, roundTrip<TPCI>},
      {"TPF", layout::kTPFSize, {}, {}, {}, roundTrip<TPF>},
      {"TPROJECT", layout::kTPROJECTSize, range(2561, 3), {0}, {}, roundTrip<TPROJECT>},
  };
  // A fixed seed keeps the random records the same from run to run.
  std::mt19937 rng(12345);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    Bytes in(c.size);
    for (auto& byte : in) byte = static_cast<std::uint8_t>(rng());
    // Bytes the encoder normalises are set to what it writes beforehand, so only genuine losses
    // make the comparison fail.
    for (auto k : c.padding) in[k] = 0;
    for (auto k : c.booleans) in[k] = 1;
    // Short lengths, so that the tail after them carries random bytes too.
    for (auto [off, cap] : c.lengthBytes) in[off] = static_cast<std::uint8_t>(in[off] % (cap / 2 + 1));
    // 0xCD marks bytes the encoder never writes, so a skipped byte shows as a difference.
    Bytes out(c.size, 0xCD);
    c.roundTrip(in, out);
    // Equality holds only if decode keeps each string's bytes past its current length and encode
    // writes them back, besides every field landing where it came from.
    EXPECT_EQ(out, in);
  }
}

TEST(RecordLayout, ShortStringTailSurvivesDecodeAndEncode) {
  TCH ch;
  ch.ROOT = "a.wav";
  // raw starts at the length byte, so raw[200] of ROOT at offset 0 is byte 200 of the record, well
  // past the five characters of a.wav.
  ch.ROOT.raw[200] = 0x5A;  // left over from a longer name
  Bytes b(layout::kTCHSize);
  layout::encode(ch, b);
  EXPECT_EQ(b[200], 0x5A);
  TCH back;
  layout::decode(b, back);
  EXPECT_EQ(back.ROOT.str(), "a.wav");
  // The whole buffer is compared, the leftover byte included, not just the visible text.
  EXPECT_EQ(back.ROOT.raw, ch.ROOT.raw);
}

}  // namespace
}  // namespace stridula
