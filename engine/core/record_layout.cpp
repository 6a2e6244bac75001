/*
 * Serialises each stored record into a fixed-size, little-endian byte block and reads it back,
 * with one encode/decode pair per record kind sharing the same offsets. Most encoders clear their
 * whole block first, so padding between fields is stored as zeros, and then put each field at its
 * offset through le::. Composite records nest: TCH places its TWH block at 384 and its TECP block
 * at 448. decode copies the fields back without judging them, so readers run core/record_checks on
 * the result before use.
 */
#include "core/record_layout.h"

#include <algorithm>
#include <cassert>

#include "core/le.h"

namespace stridula::layout {
namespace {

using Out = std::span<std::uint8_t>;
using In = std::span<const std::uint8_t>;

// Copies the whole raw array, the length byte and every character slot, so the stored width does
// not depend on the string's length.
template <std::size_t N>
void putStr(Out out, std::size_t off, const ShortString<N>& s) {
  std::copy(s.raw.begin(), s.raw.end(), out.begin() + static_cast<std::ptrdiff_t>(off));
}
template <std::size_t N>
void getStr(In in, std::size_t off, ShortString<N>& s) {
  // Reads N + 1 bytes: the length byte followed by N character slots.
  std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(off), N + 1, s.raw.begin());
  // A length byte beyond the capacity cannot be represented; clamp it.
  if (s.raw[0] > N) s.raw[0] = static_cast<std::uint8_t>(N);
}

// Clears the first n bytes, so gaps between fields are stored as zeros and a block's bytes depend
// only on its field values.
void zero(Out out, std::size_t n) { std::fill_n(out.begin(), n, std::uint8_t{0}); }

}  // namespace

// The 64-bit fields sit at the 8-byte-aligned offsets 24 and 48; the FTYPE string takes the bytes
// before 24.
void encode(const TWH& r, Out o) {
  assert(o.size() >= kTWHSize);
  zero(o, kTWHSize);
  putStr(o, 0, r.FTYPE);
  le::putI64(o, 24, r.FSIZE);
  le::putI32(o, 32, r.FORMATCODE);
  le::putI32(o, 36, r.SPS);
  le::putI32(o, 40, r.NOC);
  le::putI32(o, 44, r.BPS);
  le::putI64(o, 48, r.DCSIZE);
  le::putI32(o, 56, r.OFFSET);
  le::putI32(o, 60, r.FMAX);
}
// Values are taken as stored; channelProblem later bounds SPS, NOC, BPS and the others.
void decode(In i, TWH& r) {
  assert(i.size() >= kTWHSize);
  getStr(i, 0, r.FTYPE);
  r.FSIZE = le::getI64(i, 24);
  r.FORMATCODE = le::getI32(i, 32);
  r.SPS = le::getI32(i, 36);
  r.NOC = le::getI32(i, 40);
  r.BPS = le::getI32(i, 44);
  r.DCSIZE = le::getI64(i, 48);
  r.OFFSET = le::getI32(i, 56);
  r.FMAX = le::getI32(i, 60);
}

// INV is a single byte at 0, and bytes 1..3 stay zero, so the six ints start at 4.
void encode(const TECP& r, Out o) {
  assert(o.size() >= kTECPSize);
  zero(o, kTECPSize);
  le::putBool(o, 0, r.INV);
  le::putI32(o, 4, r.RED1);
  le::putI32(o, 8, r.RED2);
  le::putI32(o, 12, r.GREEN1);
  le::putI32(o, 16, r.GREEN2);
  le::putI32(o, 20, r.BLUE1);
  le::putI32(o, 24, r.BLUE2);
}
void decode(In i, TECP& r) {
  assert(i.size() >= kTECPSize);
  r.INV = le::getBool(i, 0);
  r.RED1 = le::getI32(i, 4);
  r.RED2 = le::getI32(i, 8);
  r.GREEN1 = le::getI32(i, 12);
  r.GREEN2 = le::getI32(i, 16);
  r.BLUE1 = le::getI32(i, 20);
  r.BLUE2 = le::getI32(i, 24);
}

// Gaps stay zero: the MODE string ends before WW at 316, and bytes 340..343 lie between LILO and
// SDT.
void encode(const TCH& r, Out o) {
  assert(o.size() >= kTCHSize);
  zero(o, kTCHSize);
  putStr(o, 0, r.ROOT);
  le::putI32(o, 256, r.SCRX);
  le::putI32(o, 260, r.SCRY);
  le::putI64(o, 264, r.T1);
  le::putI64(o, 272, r.DT);
  le::putF64(o, 280, r.F1);
  le::putF64(o, 288, r.F2);
  le::putF64(o, 296, r.DF);
  putStr(o, 304, r.MODE);
  le::putI32(o, 316, r.WW);
  le::putF64(o, 320, r.GAIN);
  le::putF64(o, 328, r.CSC);
  le::putI32(o, 336, r.LILO);
  le::putF64(o, 344, r.SDT);
  le::putI32(o, 352, r.WF);
  le::putI32(o, 356, r.DFTWW);
  le::putI32(o, 360, r.BWW);
  le::putI32(o, 364, r.IWW);
  le::putI32(o, 368, r.HFB);
  le::putI32(o, 372, r.LFB);
  le::putI32(o, 376, r.DB);
  le::putI32(o, 380, r.BMAX);
  // Nested blocks are written into subspans of exactly their own size, so the inner zeroing cannot
  // spill past 448 or 476.
  encode(r.WH, o.subspan(384, kTWHSize));
  encode(r.ECP, o.subspan(448, kTECPSize));
  le::putI32(o, 476, r.CCH);
}
void decode(In i, TCH& r) {
  assert(i.size() >= kTCHSize);
  getStr(i, 0, r.ROOT);
  r.SCRX = le::getI32(i, 256);
  r.SCRY = le::getI32(i, 260);
  r.T1 = le::getI64(i, 264);
  r.DT = le::getI64(i, 272);
  r.F1 = le::getF64(i, 280);
  r.F2 = le::getF64(i, 288);
  r.DF = le::getF64(i, 296);
  getStr(i, 304, r.MODE);
  r.WW = le::getI32(i, 316);
  r.GAIN = le::getF64(i, 320);
  r.CSC = le::getF64(i, 328);
  r.LILO = le::getI32(i, 336);
  r.SDT = le::getF64(i, 344);
  r.WF = le::getI32(i, 352);
  r.DFTWW = le::getI32(i, 356);
  r.BWW = le::getI32(i, 360);
  r.IWW = le::getI32(i, 364);
  r.HFB = le::getI32(i, 368);
  r.LFB = le::getI32(i, 372);
  r.DB = le::getI32(i, 376);
  r.BMAX = le::getI32(i, 380);
  decode(i.subspan(384, kTWHSize), r.WH);
  decode(i.subspan(448, kTECPSize), r.ECP);
  r.CCH = le::getI32(i, 476);
}

void encode(const TMH& r, Out o) {
  assert(o.size() >= kTMHSize);
  zero(o, kTMHSize);
  // The array order fixes the stored offsets, NOM at 0 through MAXIMA at 52; reordering it changes
  // the file layout.
  const std::int32_t ints[] = {r.NOM, r.SW, r.SH, r.ST, r.SL, r.SR, r.SB, r.MW, r.MH, r.ML, r.MT, r.MR, r.MB, r.MAXIMA};
  for (std::size_t k = 0; k < std::size(ints); ++k) le::putI32(o, 4 * k, ints[k]);
  le::putF64(o, 56, r.THP);
  le::putF64(o, 64, r.THN);
  le::putI32(o, 72, r.XINC);
  le::putI32(o, 76, r.YINC);
  le::putI32(o, 80, r.PP);
  le::putI32(o, 84, r.NP);
  le::putI32(o, 88, r.YP);
  le::putI32(o, 92, r.XRADIUS);
  le::putI32(o, 96, r.YRADIUS);
  le::putI32(o, 100, r.SMOOTH);
  le::putI32(o, 104, r.CORR);
  le::putI32(o, 108, r.BGND);
  le::putF64(o, 112, r.PRCCP);
  le::putF64(o, 120, r.PRCCN);
  le::putF64(o, 128, r.PRCTH);
  le::putF64(o, 136, r.CSIM);
  le::putF64(o, 144, r.DY);
}
void decode(In i, TMH& r) {
  assert(i.size() >= kTMHSize);
  // The pointer list follows the same order as encode, so each field reads back from its own
  // offset.
  std::int32_t* ints[] = {&r.NOM, &r.SW, &r.SH, &r.ST, &r.SL, &r.SR, &r.SB,
                          &r.MW,  &r.MH, &r.ML, &r.MT, &r.MR, &r.MB, &r.MAXIMA};
  for (std::size_t k = 0; k < std::size(ints); ++k) *ints[k] = le::getI32(i, 4 * k);
  r.THP = le::getF64(i, 56);
  r.THN = le::getF64(i, 64);
  r.XINC = le::getI32(i, 72);
  r.YINC = le::getI32(i, 76);
  r.PP = le::getI32(i, 80);
  r.NP = le::getI32(i, 84);
  r.YP = le::getI32(i, 88);
  r.XRADIUS = le::getI32(i, 92);
  r.YRADIUS = le::getI32(i, 96);
  r.SMOOTH = le::getI32(i, 100);
  r.CORR = le::getI32(i, 104);
  r.BGND = le::getI32(i, 108);
  r.PRCCP = le::getF64(i, 112);
  r.PRCCN = le::getF64(i, 120);
  r.PRCTH = le::getF64(i, 128);
  r.CSIM = le::getF64(i, 136);
  r.DY = le::getF64(i, 144);
}

void encode(const TPH& r, Out o) {
  assert(o.size() >= kTPHSize);
  // Bytes 20..23 after ITOL stay zero.
  zero(o, kTPHSize);
  le::putI32(o, 0, r.NOK);
  le::putI32(o, 4, r.NOM);
  le::putF64(o, 8, r.PTTOL);
  le::putI32(o, 16, r.ITOL);
}
void decode(In i, TPH& r) {
  assert(i.size() >= kTPHSize);
  r.NOK = le::getI32(i, 0);
  r.NOM = le::getI32(i, 4);
  r.PTTOL = le::getF64(i, 8);
  r.ITOL = le::getI32(i, 16);
}

// There is no zeroing step, because the four fields fill all 24 bytes.
void encode(const TICOO& r, Out o) {
  assert(o.size() >= kTICOOSize);
  le::putI32(o, 0, r.T1);
  le::putI32(o, 4, r.DT);
  le::putF64(o, 8, r.FTOP);
  le::putF64(o, 16, r.DF);
}
void decode(In i, TICOO& r) {
  assert(i.size() >= kTICOOSize);
  r.T1 = le::getI32(i, 0);
  r.DT = le::getI32(i, 4);
  r.FTOP = le::getF64(i, 8);
  r.DF = le::getF64(i, 16);
}

// ID and PARENT take 256 bytes each. OP is one raw byte at 521, and 522..523 stay zero before NOM
// at 524.
void encode(const TPCI& r, Out o) {
  assert(o.size() >= kTPCISize);
  zero(o, kTPCISize);
  putStr(o, 0, r.ID);
  putStr(o, 256, r.PARENT);
  le::putI32(o, 512, r.VMODE);
  le::putI32(o, 516, r.STATE);
  le::putBool(o, 520, r.VISIBLE);
  o[521] = static_cast<std::uint8_t>(r.OP);
  le::putI32(o, 524, r.NOM);
  le::putI32(o, 528, r.TRELATIVE);
}
void decode(In i, TPCI& r) {
  assert(i.size() >= kTPCISize);
  getStr(i, 0, r.ID);
  getStr(i, 256, r.PARENT);
  r.VMODE = le::getI32(i, 512);
  r.STATE = le::getI32(i, 516);
  r.VISIBLE = le::getBool(i, 520);
  // Any byte value is accepted as OP.
  r.OP = static_cast<char>(i[521]);
  r.NOM = le::getI32(i, 524);
  r.TRELATIVE = le::getI32(i, 528);
}

// The three fields fill all 16 bytes, so no zeroing is needed.
void encode(const TPF& r, Out o) {
  assert(o.size() >= kTPFSize);
  le::putI32(o, 0, r.X);
  le::putI32(o, 4, r.Y);
  le::putF64(o, 8, r.Z);
}
void decode(In i, TPF& r) {
  assert(i.size() >= kTPFSize);
  r.X = le::getI32(i, 0);
  r.Y = le::getI32(i, 4);
  r.Z = le::getF64(i, 8);
}

void encode(const TPROJECT& r, Out o) {
  assert(o.size() >= kTPROJECTSize);
  zero(o, kTPROJECTSize);
  le::putBool(o, 0, r.OPEN);
  const Str255* dirs[] = {&r.PRJDIR,  &r.PRJFILE, &r.EXPORTDIR, &r.WAVEDIR, &r.MODDIR,
                          &r.PREDDIR, &r.CUEDIR,  &r.TISRDIR,   &r.PISRDIR, &r.SETDIR};
  // The ten strings sit at a 256-byte stride from offset 1, after the one-byte OPEN. The bytes up
  // to 2563 stay zero, so FORMATCODE starts at 2564.
  for (std::size_t k = 0; k < std::size(dirs); ++k) putStr(o, 1 + 256 * k, *dirs[k]);
  le::putI32(o, 2564, r.FORMATCODE);
  le::putI32(o, 2568, r.NOC);
  le::putI32(o, 2572, r.BPS);
  le::putI32(o, 2576, r.SPS);
  le::putI32(o, 2580, r.OFFSET);
}
void decode(In i, TPROJECT& r) {
  assert(i.size() >= kTPROJECTSize);
  r.OPEN = le::getBool(i, 0);
  Str255* dirs[] = {&r.PRJDIR,  &r.PRJFILE, &r.EXPORTDIR, &r.WAVEDIR, &r.MODDIR,
                    &r.PREDDIR, &r.CUEDIR,  &r.TISRDIR,   &r.PISRDIR, &r.SETDIR};
  // getStr clamps an oversized length byte; the folder names are otherwise taken as stored.
  for (std::size_t k = 0; k < std::size(dirs); ++k) getStr(i, 1 + 256 * k, *dirs[k]);
  r.FORMATCODE = le::getI32(i, 2564);
  r.NOC = le::getI32(i, 2568);
  r.BPS = le::getI32(i, 2572);
  r.SPS = le::getI32(i, 2576);
  r.OFFSET = le::getI32(i, 2580);
}

}  // namespace stridula::layout
