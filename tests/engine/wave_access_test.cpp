/*
 * Checks reading and writing of interleaved wave samples in 16-, 24- and 32-bit integer and 32-bit
 * float formats, all on a common signed 32-bit scale. The cursor functions SETMP, SETPADO, SETP,
 * READSMP and WRITESMP act as the reference: readSmpRun walks one channel with them, and
 * expectBlockMatchesReadSmp holds readChannelBlock to that walk bit for bit. Whole-track transfers
 * (WRITEFULLTRACK, READFROMTRACK) go through real files made by INITWAVEFILE or WRITEWH and are
 * checked on the file bytes, on the header read back and through MappedFile. Errors are seen
 * either as a StridulaError or as messages collected by ScriptedUI. Two tests need the
 * STRIDULA_RECORDINGS folder of recordings.
 */
#include "audio/wave_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "audio/wave_header.h"
#include "core/le.h"
#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"
#include "util/messages.h"

namespace stridula {
namespace {

using stridula::testing::readFileBytes;
using stridula::testing::ScriptedUI;
using stridula::testing::TempDir;

// Extremes of the 32-bit scale that every format is read into, used as samples that must saturate
// or clamp.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Every sample of a channel through READSMP, from frame `first` on.
std::vector<std::int32_t> readSmpRun(const std::uint8_t* view, const TWH& wh, int channel, std::int64_t first,
                                     std::int64_t count) {
  // For 3 channels of 24 bits, MP1 is 9, the bytes of one whole frame (see
  // CursorArithmeticOfInterleavedFrames).
  const FrameStep mp = SETMP(wh);
  // The cursor starts at this channel's sample inside frame `first`, counted from the header's
  // OFFSET.
  const std::uint8_t* cursor = view + SETPADO(wh, channel, first, mp.MP1);
  std::vector<std::int32_t> out;
  // READSMP both returns the sample and moves the cursor on by one frame, so the loop yields
  // consecutive frames of the same channel.
  for (std::int64_t i = 0; i < count; ++i) out.push_back(READSMP(cursor, wh, mp.MP2));
  return out;
}

// readChannelBlock must give float(READSMP) * gain bit for bit.
void expectBlockMatchesReadSmp(const std::uint8_t* view, const TWH& wh, int channel, std::int64_t first,
                               std::int64_t count, float gain) {
  const std::vector<std::int32_t> expected = readSmpRun(view, wh, channel, first, count);
  // The odd fill value makes any slot the block reader leaves unwritten show as a mismatch.
  std::vector<float> block(static_cast<std::size_t>(count), -12345.0f);
  readChannelBlock(view, wh, channel, first, count, gain, block.data());
  std::size_t k = 0;
  while (k < block.size() && block[k] == static_cast<float>(expected[k]) * gain) ++k;
  if (k < block.size())
    ADD_FAILURE() << "channel " << channel << " frame " << first + static_cast<std::int64_t>(k) << " gain " << gain
                  << ": " << block[k] << " instead of " << static_cast<float>(expected[k]) * gain;
}

// Header for a byte buffer in memory: OFFSET 0 puts frame 0 at the buffer start.
TWH memoryHeader(std::int32_t code, std::int32_t noc, std::int32_t bps) {
  TWH wh = canonicalWaveHeader(code, 8000, noc, bps, 0);
  // canonicalWaveHeader can change the code (65534 comes back as 1 in CanonicalHeader), so the
  // code under test is put back to reach READSMP unchanged.
  wh.FORMATCODE = code;  // as a header reader may hand it over
  wh.OFFSET = 0;
  return wh;
}

// A common sample written in each format and what reads back.
struct RoundTrip {
  std::int32_t written;
  // What each format reads back, on the 32-bit scale, after `written` has been stored.
  std::int32_t as16, as24, as32, asFloat;
};

// 16-bit rounds to the nearest step of 65536, e.g. 123456789 / 65536 = 1883.8 gives 1884 * 65536 =
// 123469824, and kMax would round to 32768 steps, so it saturates to 0x7FFF0000. 24-bit truncates
// towards minus infinity to a step of 256: 123456789 / 256 = 482253.08 gives 123456768, and
// -123456789 gives -482254 * 256. Float keeps 24 mantissa bits, so 123456789 becomes the nearest
// float, 123456792.
const std::vector<RoundTrip> kRoundTrips = {
    {0, 0, 0, 0, 0},
    {196608, 196608, 196608, 196608, 196608},
    {32767, 0, 32512, 32767, 32767},
    {32768, 0, 32768, 32768, 32768},  // 0.5 of a 16-bit step: ties to even
    {98304, 131072, 98304, 98304, 98304},
    {-32768, 0, -32768, -32768, -32768},
    {-1, 0, -256, -1, -1},                       // 24-bit keeps the upper three bytes
    {kMax, 2147418112, 2147483392, kMax, kMax},  // 16-bit saturates; float 1.0 stays in range
    {kMin, kMin, kMin, kMin, kMin},
    {123456789, 123469824, 123456768, 123456789, 123456792},
    {-123456789, -123469824, -123457024, -123456789, -123456792},
};

struct Format {
  std::int32_t code, bps;
  // Pointer to the RoundTrip column this format should read back.
  std::int32_t RoundTrip::*expected;
};

const std::vector<Format> kFormats = {
    {1, 16, &RoundTrip::as16},
    {1, 24, &RoundTrip::as24},
    {1, 32, &RoundTrip::as32},
    {3, 32, &RoundTrip::asFloat},
};

// Written with WRITEFULLTRACK into a file made by INITWAVEFILE; each channel
// holds the values rotated by its number so that a wrong channel shows.
TEST(WaveAccess, WriteAndReadBackEveryFormat) {
  const auto n = static_cast<std::int64_t>(kRoundTrips.size());
  // A fractional and a negative gain as well as 1, to check the scaling step of the block reader.
  const float gains[] = {1.0f, 0.37f, -2.5f};
  for (const Format& f : kFormats) {
    // Mono, and an odd channel count where channel 2 sits in the middle of each frame.
    for (const int noc : {1, 3}) {
      SCOPED_TRACE("BPS " + std::to_string(f.bps) + " code " + std::to_string(f.code) + " NOC " + std::to_string(noc));
      TempDir dir;
      ScriptedUI ui;
      const std::string path = dir.dir() + "out.wav";
      const TWH wh = canonicalWaveHeader(f.code, 8000, noc, f.bps, n);
      ASSERT_TRUE(INITWAVEFILE(path, wh));
      // INITWAVEFILE writes the 44-byte header and zero-filled samples; with the 11 rows, 3
      // channels and 16 bits that is 44 + 66 = 110 bytes.
      EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(44 + n * noc * f.bps / 8));

      // Channel c starts at row c - 1 and wraps, so channel 1 reads rows 0..10 and channel 2 rows
      // 1..10 then 0; a swapped channel gives a different order.
      auto rotated = [&](int channel, std::int32_t RoundTrip::*field) {
        TLONGINTA t;
        for (std::int64_t i = 0; i < n; ++i) t.push_back(kRoundTrips[(i + channel - 1) % n].*field);
        return t;
      };
      // Each call writes a single channel of the existing file, so the later calls must leave the
      // earlier channels in place.
      for (int c = 1; c <= noc; ++c) ASSERT_TRUE(WRITEFULLTRACK(ui, path, rotated(c, &RoundTrip::written), c, wh));

      TWH back;
      // The header is read back from the file rather than reusing wh, so the written header is
      // checked as well.
      ASSERT_TRUE(readWaveHeaderFile(path, TPROJECT{}, back, ui));
      EXPECT_EQ(back.OFFSET, 44);
      EXPECT_EQ(back.DCSIZE, n);
      for (int c = 1; c <= noc; ++c) {
        TLONGINTA track(static_cast<std::size_t>(n));
        // Reads n frames of channel c from frame 0; the track was sized to n beforehand.
        ASSERT_TRUE(READFROMTRACK(ui, path, track, c, back, 0, n));
        EXPECT_EQ(track, rotated(c, f.expected)) << "channel " << c;
      }

      const MappedFile view = MappedFile::openRead(path);
      for (int c = 1; c <= noc; ++c) {
        for (const float g : gains) {
          expectBlockMatchesReadSmp(view.data(), back, c, 0, n, g);
          // A start that is not frame 0 and a run that stops one frame short of the end, frames
          // 2..9 of 11.
          expectBlockMatchesReadSmp(view.data(), back, c, 2, n - 3, g);
        }
      }
      // None of the transfers may have raised a message.
      EXPECT_TRUE(ui.messages.empty());
    }
  }
}

TEST(WaveAccess, FloatSamplesClampAndRound) {
  struct Case {
    float stored;
    std::int32_t read;
  };
  // A float is read as value * 2^31, rounded to even and clamped: 0.5 gives 2^30, 1.0 would be
  // 2^31 and clamps to kMax, NaN gives 0. At 2^-32 the product is 0.5, a tie that goes to 0; 3 *
  // 2^-32 gives 1.5 -> 2, 5 * 2^-32 gives 2.5 -> 2, and 1.25 * 2^-31 gives 1.25 -> 1.
  const Case cases[] = {
      {0.5f, 1073741824},
      {-1.0f, kMin},
      {1.0f, kMax},
      {1.5f, kMax},
      {-3.0f, kMin},
      {std::nanf(""), 0},
      {std::ldexp(1.0f, -32), 0},  // half a step: ties to even
      {std::ldexp(3.0f, -32), 2},
      {std::ldexp(-3.0f, -32), -2},
      {std::ldexp(5.0f, -32), 2},
      {std::ldexp(1.0f, -31) * 1.25f, 1},
  };
  // Mono 32-bit float with OFFSET 0, so sample i lies at byte i * 4.
  const TWH wh = memoryHeader(3, 1, 32);
  std::vector<std::uint8_t> bytes(std::size(cases) * 4);
  for (std::size_t i = 0; i < std::size(cases); ++i) le::putF32(bytes, i * 4, cases[i].stored);

  const std::vector<std::int32_t> read = readSmpRun(bytes.data(), wh, 1, 0, std::ssize(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(read[i], cases[i].read) << "stored " << cases[i].stored;
  // The same values through the block reader with several gains, including a very small one.
  for (const float g : {1.0f, 0.37f, 3.0e-5f}) expectBlockMatchesReadSmp(bytes.data(), wh, 1, 0, std::ssize(cases), g);
}

// 24- and 32-bit with a code other than integer or float are silence and are
// never written; 16-bit takes any code.
TEST(WaveAccess, UnknownFormatCodes) {
  struct Case {
    std::int32_t code, bps;
    // 16-bit reads the first two bytes, 0x8000, and places them in the top half of the 32-bit
    // scale.
    std::int32_t read;  // of the stored bytes 00 80 FF 7F
    bool written;
  };
  const Case cases[] = {
      {65534, 16, static_cast<std::int32_t>(0x80000000u), true},
      {7, 16, static_cast<std::int32_t>(0x80000000u), true},
      {65534, 24, 0, false},
      {3, 24, 0, false},
      {65534, 32, 0, false},
      {2, 32, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " BPS " + std::to_string(c.bps));
    const TWH wh = memoryHeader(c.code, 2, c.bps);
    const FrameStep mp = SETMP(wh);
    // Two whole frames, so that a cursor moved on by one frame still points inside the buffer.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(mp.MP1 * 2), 0);
    std::memcpy(bytes.data(), "\x00\x80\xFF\x7F", 4);
    // Kept to tell whether WRITESMP changed any byte.
    const std::vector<std::uint8_t> before = bytes;

    const std::uint8_t* in = bytes.data();
    EXPECT_EQ(READSMP(in, wh, mp.MP2), c.read);
    // The cursor moves on by a whole frame even when the sample reads as silence.
    EXPECT_EQ(in, bytes.data() + mp.MP1);
    float block = 1.0f;
    readChannelBlock(bytes.data(), wh, 1, 0, 1, 0.5f, &block);
    EXPECT_EQ(block, static_cast<float>(c.read) * 0.5f);

    std::uint8_t* out = bytes.data();
    // A non-zero value, so a format that does write must change the zeroed or stored bytes.
    WRITESMP(out, wh, 0x12345678, mp.MP2);
    EXPECT_EQ(out, bytes.data() + mp.MP1);
    EXPECT_EQ(bytes != before, c.written);
  }
}

TEST(WaveAccess, CursorArithmeticOfInterleavedFrames) {
  TWH wh = canonicalWaveHeader(1, 8000, 3, 24, 20);
  const FrameStep mp = SETMP(wh);
  // MP1 is the frame size: 3 channels of 3 bytes.
  EXPECT_EQ(mp.MP1, 9);
  EXPECT_EQ(mp.MP2, 7);
  // Channel 2 starts one 3-byte sample into each frame, after the 44-byte header.
  EXPECT_EQ(SETPADO(wh, 2, 0, mp.MP1), 44 + 3);
  EXPECT_EQ(SETPADO(wh, 2, 5, mp.MP1), 44 + 3 + 5 * 9);
  EXPECT_EQ(SETPADO(wh, 3, 1, mp.MP1), 44 + 6 + 9);

  // Channel 2 of frames 5 and 6 hold 0x010203 and -2 (as 24-bit values).
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(wh.FSIZE), 0);
  const std::uint8_t frame5[] = {0x03, 0x02, 0x01};
  const std::uint8_t frame6[] = {0xFE, 0xFF, 0xFF};
  std::memcpy(bytes.data() + 44 + 3 + 5 * 9, frame5, 3);
  std::memcpy(bytes.data() + 44 + 3 + 6 * 9, frame6, 3);
  const std::uint8_t* cursor = bytes.data() + SETPADO(wh, 2, 5, mp.MP1);
  // The three stored bytes are read little-endian as 0x010203 and placed in the top three bytes of
  // the 32-bit scale.
  EXPECT_EQ(READSMP(cursor, wh, mp.MP2), 0x01020300);
  EXPECT_EQ(cursor - bytes.data(), 44 + 3 + 6 * 9);
  // FE FF FF is -2 as a 24-bit value, and -2 * 256 = -512.
  EXPECT_EQ(READSMP(cursor, wh, mp.MP2), -512);

  // Columns: round(i * SDT) frames after T1, ties to even.
  TCH ch;
  ch.WH = wh;
  ch.CCH = 2;
  // T1 is the first frame and SDT the frames per column, so column 3 is at frame 10 + round(7.5) =
  // 18.
  ch.T1 = 10;
  ch.SDT = 2.5;
  // Half-frame ties go to even: 2.5 -> 2, 7.5 -> 8, 12.5 -> 12, 17.5 -> 18.
  const std::pair<std::int64_t, std::int64_t> columns[] = {{0, 0}, {1, 2}, {3, 8}, {5, 12}, {7, 18}};
  for (const auto& [column, frames] : columns)
    EXPECT_EQ(SETP(ch, column, mp.MP1), 44 + 3 + (10 + frames) * 9) << "column " << column;
}

TEST(WaveAccess, CanonicalHeader) {
  const TWH wh = canonicalWaveHeader(65534, 48000, 2, 24, 100);
  EXPECT_EQ(wh.FTYPE.str(), "MS PCM (.wav)");
  // Format code 65534 is written as plain code 1.
  EXPECT_EQ(wh.FORMATCODE, 1);
  EXPECT_EQ(wh.OFFSET, 44);
  EXPECT_EQ(wh.DCSIZE, 100);
  // 100 frames of 2 channels at 3 bytes after the 44-byte header.
  EXPECT_EQ(wh.FSIZE, 44 + 100 * 2 * 3);
  // FMAX is half the sample rate.
  EXPECT_EQ(wh.FMAX, 24000);

  TempDir dir;
  // The directory sub does not exist yet in the fresh TempDir, so INITWAVEFILE must create it.
  const std::string path = dir.dir() + "sub/new.wav";
  ASSERT_TRUE(INITWAVEFILE(path, wh));
  const std::string file = readFileBytes(path);
  ASSERT_EQ(file.size(), 644u);
  const std::span<const std::uint8_t> b(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  EXPECT_EQ(file.substr(0, 4), "RIFF");
  // The RIFF size is the file size less its 8-byte id and size: 644 - 8 = 636.
  EXPECT_EQ(le::getU32(b, 4), 600u + 36);
  EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le::getU32(b, 16), 16u);
  EXPECT_EQ(le::getU16(b, 20), 1);
  EXPECT_EQ(le::getU16(b, 22), 2);
  EXPECT_EQ(le::getU32(b, 24), 48000u);
  // Byte rate is the sample rate times the 6-byte frame.
  EXPECT_EQ(le::getU32(b, 28), 48000u * 6);
  // The frame is 2 channels * 3 bytes.
  EXPECT_EQ(le::getU16(b, 32), 6);
  EXPECT_EQ(le::getU16(b, 34), 24);
  EXPECT_EQ(file.substr(36, 4), "data");
  EXPECT_EQ(le::getU32(b, 40), 600u);
  // All 600 sample bytes start as zero.
  EXPECT_EQ(file.substr(44), std::string(600, '\0'));

  ScriptedUI ui;
  TWH back;
  ASSERT_TRUE(readWaveHeaderFile(path, TPROJECT{}, back, ui));
  EXPECT_EQ(back.OFFSET, 44);
  EXPECT_EQ(back.DCSIZE, 100);
  EXPECT_EQ(back.NOC, 2);
  EXPECT_EQ(back.BPS, 24);
  EXPECT_EQ(back.SPS, 48000);
  EXPECT_EQ(back.FORMATCODE, 1);
  EXPECT_EQ(back.FSIZE, 644);
}

TEST(WaveAccess, HeaderWriterKeepsSamplesAndRefusesWhatDoesNotFit) {
  TempDir dir;
  const std::string samples(56, '\xAB');
  // 44 placeholder bytes stand for an old header; the 56 bytes behind them are the 28 mono 16-bit
  // frames that wh describes.
  const std::string path = dir.write("old.wav", std::string(44, 'h') + samples);
  TWH wh = canonicalWaveHeader(1, 8000, 1, 16, 28);

  // WRITEWH replaces only the first 44 bytes; the samples after them must stay as they were.
  ASSERT_TRUE(WRITEWH(path, wh));
  std::string file = readFileBytes(path);
  EXPECT_EQ(file.size(), 100u);
  EXPECT_EQ(file.substr(0, 4), "RIFF");
  EXPECT_EQ(file.substr(44), samples);

  // 2^31 stereo 16-bit frames are 8 GiB of samples: no 32-bit size holds them.
  const TWH huge = canonicalWaveHeader(1, 8000, 2, 16, std::int64_t{1} << 31);
  EXPECT_FALSE(WRITEWH(path, huge));
  // A refused header leaves the file byte for byte as before.
  EXPECT_EQ(readFileBytes(path), file);
  EXPECT_FALSE(INITWAVEFILE(dir.dir() + "huge.wav", huge));
  // A refused INITWAVEFILE leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.dir() + "huge.wav"));

  // WRITEWH does not create a file that is not there.
  EXPECT_FALSE(WRITEWH(dir.dir() + "missing.wav", wh));
  EXPECT_FALSE(std::filesystem::exists(dir.dir() + "missing.wav"));
}

TEST(WaveAccess, MappedFileErrorsAndWrites) {
  TempDir dir;
  // Runs `open` and requires a StridulaError with exactly this text.
  const auto expectError = [](auto open, const char* text) {
    try {
      open();
      ADD_FAILURE() << "no error";
    } catch (const StridulaError& e) {
      EXPECT_STREQ(e.what(), text);
    }
  };
  const std::string missing = dir.dir() + "missing.wav";
  expectError([&] { MappedFile::openRead(missing); }, "File cannot be opened!");
  expectError([&] { MappedFile::openWrite(missing); }, "File cannot be opened!");
  EXPECT_FALSE(std::filesystem::exists(missing));
  // A directory can be opened but not mapped, which gives a different text.
  expectError([&] { MappedFile::openRead(dir.dir()); }, "Filemapping Error!");

  const MappedFile empty = MappedFile::openRead(dir.write("empty.wav", ""));
  EXPECT_EQ(empty.size(), 0u);
  // An empty file maps to size 0 and a null data pointer.
  EXPECT_EQ(empty.data(), nullptr);

  const std::string path = dir.write("a.wav", "abcd");
  {
    MappedFile w = MappedFile::openWrite(path);
    ASSERT_EQ(w.size(), 4u);
    w.writableData()[1] = 'X';
    MappedFile r = MappedFile::openRead(path);
    // A mapping opened for reading hands out no writable pointer.
    EXPECT_EQ(r.writableData(), nullptr);
    EXPECT_EQ(r.data()[1], 'X');  // one shared mapping of the file
  }
  // Once both mappings are gone, the change made through the writable one is on disk.
  EXPECT_EQ(readFileBytes(path), "aXcd");
}

// A stereo 16-bit file of 10 frames whose samples are their frame and channel.
struct SmallStereoFile {
  TempDir dir;
  std::string path = dir.dir() + "s.wav";
  TWH wh = canonicalWaveHeader(1, 8000, 2, 16, 10);
  SmallStereoFile() {
    ScriptedUI ui;
    EXPECT_TRUE(INITWAVEFILE(path, wh));
    for (int c = 1; c <= 2; ++c) {
      TLONGINTA t;
      // Each sample is a whole 16-bit step, so frame i of channel c stores 100 * c + i exactly,
      // e.g. channel 2 frame 7 reads as 207 * 65536.
      for (std::int32_t i = 0; i < 10; ++i) t.push_back((100 * c + i) * 65536);
      EXPECT_TRUE(WRITEFULLTRACK(ui, path, t, c, wh));
    }
  }
};

TEST(WaveAccess, TrackTransfersRefuseBadRequests) {
  SmallStereoFile f;
  // Kept to show that every refused write leaves the file unchanged.
  const std::string original = readFileBytes(f.path);

  struct ReadCase {
    const char* name;
    std::size_t length;
    int channel;
    std::int64_t first, count;
    bool ok;
  };
  // The file has 10 frames and 2 channels: first + count must not pass frame 10 (8 + 3 = 11 does),
  // the track length must equal count, first may not be negative, and the channel must lie in
  // 1..NOC.
  const ReadCase reads[] = {
      {"last three frames", 3, 2, 7, 3, true},    {"length differs from count", 5, 1, 0, 4, false},
      {"past the last frame", 3, 1, 8, 3, false}, {"negative first frame", 2, 1, -1, 2, false},
      {"channel 0", 2, 0, 0, 2, false},           {"channel beyond NOC", 2, 3, 0, 2, false},
  };
  for (const ReadCase& c : reads) {
    SCOPED_TRACE(c.name);
    ScriptedUI ui;
    // Filled with 7 so that a refused read can be seen to leave the track untouched.
    TLONGINTA track(c.length, 7);
    EXPECT_EQ(READFROMTRACK(ui, f.path, track, c.channel, f.wh, c.first, c.count), c.ok);
    if (c.ok) {
      EXPECT_EQ(track, (TLONGINTA{207 * 65536, 208 * 65536, 209 * 65536}));
      EXPECT_TRUE(ui.messages.empty());
    } else {
      EXPECT_EQ(track, TLONGINTA(c.length, 7));
      // Each refused request gives exactly one message.
      EXPECT_EQ(ui.messages, std::vector<std::string>{K2S("ws")});
    }
  }

  // A header that promises more frames than the file holds.
  TWH stale = f.wh;
  // The file still holds 10 frames, so this header asks for one frame more than there is.
  stale.DCSIZE = 11;
  struct WriteCase {
    const char* name;
    std::size_t length;
    int channel;
    TWH wh;
  };
  // A write needs a track of exactly DCSIZE frames, a channel within NOC, and a file as long as
  // the header says.
  const WriteCase writes[] = {
      {"track shorter than DCSIZE", 9, 1, f.wh},
      {"track longer than DCSIZE", 11, 1, f.wh},
      {"channel beyond NOC", 10, 3, f.wh},
      {"file shorter than the header says", 11, 2, stale},
  };
  for (const WriteCase& c : writes) {
    SCOPED_TRACE(c.name);
    ScriptedUI ui;
    EXPECT_FALSE(WRITEFULLTRACK(ui, f.path, TLONGINTA(c.length, kMax), c.channel, c.wh));
    EXPECT_EQ(ui.messages, std::vector<std::string>{K2S("ws")});
    EXPECT_EQ(readFileBytes(f.path), original);
  }

  ScriptedUI ui;
  TLONGINTA track(11);
  // The stale header is refused on reading too.
  EXPECT_FALSE(READFROMTRACK(ui, f.path, track, 1, stale, 0, 11));
  EXPECT_EQ(ui.messages, std::vector<std::string>{K2S("ws")});
  TLONGINTA full(10);
  // A missing file raises an error instead of returning false with a message.
  EXPECT_THROW(READFROMTRACK(ui, f.dir.dir() + "gone.wav", full, 1, f.wh, 0, 10), StridulaError);
}

TEST(WaveAccess, CompatibleFileNeedsSameBandwidthAndEnoughFrames) {
  SmallStereoFile f;  // 8000 Hz, 10 frames
  ScriptedUI ui;
  AppState st(ui);
  st.GPR.WAVEDIR = f.dir.dir();
  f.dir.write("junk.wav", "not a wave file");
  std::filesystem::create_directories(f.dir.path() / "sub");
  // A copy in a subdirectory, reached below with a backslash in its name.
  std::filesystem::copy_file(f.path, f.dir.path() / "sub" / "s.wav");

  TCH ch;
  // 4000 is half the file's 8000 Hz, so the bandwidths agree.
  ch.WH.FMAX = 4000;
  EXPECT_TRUE(COMPATIBLEWFILECH(st, "s.wav", ch, 10));
  // The file has 10 frames, so asking for 11 fails without a message.
  EXPECT_FALSE(COMPATIBLEWFILECH(st, "s.wav", ch, 11));
  // A missing file fails without a message.
  EXPECT_FALSE(COMPATIBLEWFILECH(st, "gone.wav", ch, 0));
  EXPECT_TRUE(ui.messages.empty());

  ch.WH.FMAX = 22050;
  EXPECT_FALSE(COMPATIBLEWFILECH(st, "sub\\s.wav", ch, 1));
  // A bandwidth mismatch names the file as given and its own bandwidth; the message shows the copy
  // was found and read.
  EXPECT_EQ(ui.messages, std::vector<std::string>{"File sub\\s.wav has a bandwidth of 4000 Hz!"});

  // An unreadable file counts as FMAX 0 and no frames.
  ui.messages.clear();
  EXPECT_FALSE(COMPATIBLEWFILECH(st, "junk.wav", ch, 0));
  // The read failure gives its own message before the bandwidth one.
  EXPECT_EQ(ui.messages, (std::vector<std::string>{K2S("wf"), "File junk.wav has a bandwidth of 0 Hz!"}));
  ch.WH.FMAX = 0;
  ui.messages.clear();
  // With FMAX 0 an unreadable file matches, but only when no frames are needed.
  EXPECT_TRUE(COMPATIBLEWFILECH(st, "junk.wav", ch, 0));
  EXPECT_FALSE(COMPATIBLEWFILECH(st, "junk.wav", ch, 1));
}

TEST(WaveAccess, BlockReaderAgreesOnRealRecordings) {
  const char* folder = std::getenv("STRIDULA_RECORDINGS");
  // The test fails outright when the recordings folder is not given.
  ASSERT_NE(folder, nullptr) << "STRIDULA_RECORDINGS is not set";
  for (const char* name : {"tad_Cir106-2008-Pass1-Tron3-Chiro_extr.wav", "maad_spinetail.wav",
                           "oss_great_plains_toad.wav", "oss_rugr_drum.wav"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(folder) + "/" + name;
    ScriptedUI ui;
    TWH wh;
    ASSERT_TRUE(readWaveHeaderFile(path, TPROJECT{}, wh, ui));
    const MappedFile view = MappedFile::openRead(path);
    std::vector<std::int32_t> peaks;
    for (int c = 1; c <= wh.NOC; ++c) {
      // The whole of each channel with a gain of 2^-16, and below a run from a third of the way in
      // over half the frames, so it ends before the last frame.
      expectBlockMatchesReadSmp(view.data(), wh, c, 0, wh.DCSIZE, 1.0f / 65536);
      expectBlockMatchesReadSmp(view.data(), wh, c, wh.DCSIZE / 3, wh.DCSIZE / 2, 0.3f);
      std::int32_t peak = 0;
      for (const std::int32_t s : readSmpRun(view.data(), wh, c, 0, wh.DCSIZE))
        peak = std::max(peak, s == kMin ? kMax : std::abs(s));
      peaks.push_back(peak);
    }
    // Channel 1 must hold some signal.
    EXPECT_GT(peaks[0], 0);
    // The bat survey has its calls on channel 1; channel 2 is nearly silent.
    if (wh.NOC == 2) {
      EXPECT_GT(peaks[0], 4 * peaks[1]);
    }
  }
}

}  // namespace
}  // namespace stridula
