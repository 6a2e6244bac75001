/*
 * Checks how wave headers are read: readWaveHeaderFile on RIFF files whose bytes are built in
 * memory, READWH on names resolved against the project's wave folder, FILEISWAVE on file names,
 * and a few real recordings. le16, le32, riffFile, fmtBody and extensibleFmt build the bytes, and
 * headerCases is one table of chunk layouts, each with the header fields it must give or the
 * message shown when the read fails. Further tests cover raw .DAT files that take their layout
 * from the project settings, a file rewritten in place with its old size and times, and missing
 * files or other extensions that fail without a message.
 */
#include "audio/wave_header.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scripted_ui.h"
#include "state/app_state.h"
#include "temp_dir.h"
#include "util/messages.h"

namespace stridula {
namespace {

using testing::ScriptedUI;
using testing::TempDir;

// Low byte first, as RIFF stores its numbers.
std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) {
  // The low 16 bits go first.
  return le16(static_cast<std::uint16_t>(v & 0xFFFF)) + le16(static_cast<std::uint16_t>(v >> 16));
}

struct Chunk {
  std::string id;
  std::string body;
  // The pad byte of an odd body is never counted in the size.
  std::optional<std::uint32_t> declaredSize;  // when the header lies about the body
};

// RIFF file from chunks; odd bodies get their pad byte.
std::string riffFile(const std::vector<Chunk>& chunks, const std::string& riffId = "RIFF") {
  std::string body = "WAVE";
  for (const auto& c : chunks) {
    body += c.id + le32(c.declaredSize.value_or(static_cast<std::uint32_t>(c.body.size()))) + c.body;
    // The pad byte follows the body but is not part of its size, as RIFF requires.
    if (c.body.size() % 2 == 1) body.push_back('\0');
  }
  // The RIFF size counts everything after its own 8 bytes, "WAVE" included.
  return riffId + le32(static_cast<std::uint32_t>(body.size())) + body;
}

std::string fmtBody(std::uint16_t code, std::uint16_t noc, std::uint32_t sps, std::uint16_t bits, bool cbSize = false) {
  // Block align is the bytes of one frame, and the byte rate is sps * align.
  const std::uint16_t align = static_cast<std::uint16_t>(noc * bits / 8);
  std::string b = le16(code) + le16(noc) + le32(sps) + le32(sps * align) + le16(align) + le16(bits);
  // cbSize adds two bytes, which makes the 18-byte fmt chunk.
  if (cbSize) b += le16(0);
  return b;
}

// WAVE_FORMAT_EXTENSIBLE body whose sub-format GUID starts with subFormat.
std::string extensibleFmt(std::uint16_t noc, std::uint32_t sps, std::uint16_t bits, std::uint16_t subFormat) {
  // Extensible form: code 65534, 22 extra bytes, valid bits, a channel mask of 0, then the
  // sub-format GUID.
  std::string b = fmtBody(65534, noc, sps, bits) + le16(22) + le16(bits) + le32(0);
  // Only the first two bytes of the GUID vary; the 14 after them are fixed.
  b += le16(subFormat) + std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  return b;
}

Chunk fmtChunk(std::string body) { return {"fmt ", std::move(body), std::nullopt}; }
Chunk fmtChunk(std::uint16_t code, std::uint16_t noc, std::uint32_t sps, std::uint16_t bits) {
  return fmtChunk(fmtBody(code, noc, sps, bits));
}
Chunk data(std::size_t bytes, std::optional<std::uint32_t> declared = std::nullopt) {
  // Samples filled with 0x11; `declared` lets the chunk header give a size other than the body's.
  return {"data", std::string(bytes, '\x11'), declared};
}
Chunk other(const std::string& id, std::size_t bytes) { return {id, std::string(bytes, 'x'), std::nullopt}; }

struct Expected {
  std::int32_t OFFSET, NOC, SPS, BPS, FORMATCODE;
  std::int64_t DCSIZE;
};

struct HeaderCase {
  const char* name;
  std::string bytes;
  std::optional<Expected> expected;  // nullopt: the read fails
  // It is compared after passing through K2S, so a case gives either a message key or the full
  // text it expects.
  std::string messageKey;            // message shown, "" for none
};

std::vector<HeaderCase> headerCases() {
  // Offsets follow the chunks: 12 bytes of RIFF and WAVE, 8 + 16 of fmt, 8 of the data header
  // gives 44; an 18-byte fmt gives 46; a 5-byte LIST with its pad byte adds 14, giving 58; data
  // first gives 20; extensible fmt is 40 bytes, giving 68. DCSIZE is whole frames, so 64 bytes of
  // 6-byte frames count as 10.
  const Chunk pcm16stereo = fmtChunk(1, 2, 44100, 16);
  const Chunk pcm16mono = fmtChunk(1, 1, 8000, 16);
  return {
      {"canonical 16-bit stereo", riffFile({pcm16stereo, data(1000)}), Expected{44, 2, 44100, 16, 1, 250}, ""},
      {"18-byte fmt chunk", riffFile({fmtChunk(fmtBody(1, 1, 8000, 16, true)), data(100)}),
       Expected{46, 1, 8000, 16, 1, 50}, ""},
      {"odd LIST chunk before the data is skipped with its pad byte",
       riffFile({pcm16mono, other("LIST", 5), data(400)}), Expected{58, 1, 8000, 16, 1, 200}, ""},
      {"trailing LIST and id3 chunks are not samples",
       riffFile({pcm16mono, data(400), other("LIST", 46), other("id3 ", 134)}), Expected{44, 1, 8000, 16, 1, 200}, ""},
      {"data before fmt", riffFile({data(400), pcm16mono}), Expected{20, 1, 8000, 16, 1, 200}, ""},
      {"data size 0 runs to the end", riffFile({pcm16mono, data(300, 0u)}), Expected{44, 1, 8000, 16, 1, 150}, ""},
      {"data size 0xFFFFFFFF runs to the end", riffFile({pcm16mono, data(300, 0xFFFFFFFFu)}),
       Expected{44, 1, 8000, 16, 1, 150}, ""},
      {"data size beyond the file is limited", riffFile({pcm16mono, data(300, 10000u)}),
       Expected{44, 1, 8000, 16, 1, 150}, ""},
      {"partial last frame is not counted", riffFile({fmtChunk(1, 2, 8000, 24), data(6 * 10 + 4)}),
       Expected{44, 2, 8000, 24, 1, 10}, ""},
      {"extensible 24-bit integer", riffFile({fmtChunk(extensibleFmt(2, 48000, 24, 1)), data(600)}),
       Expected{68, 2, 48000, 24, 1, 100}, ""},
      {"extensible 32-bit float", riffFile({fmtChunk(extensibleFmt(1, 96000, 32, 3)), data(400)}),
       Expected{68, 1, 96000, 32, 3, 100}, ""},
      {"plain 32-bit float", riffFile({fmtChunk(3, 1, 22050, 32), data(40)}), Expected{44, 1, 22050, 32, 3, 10}, ""},
      {"extensible fmt cut before its sub-format", riffFile({fmtChunk(fmtBody(65534, 1, 8000, 16, true)), data(10)}),
       std::nullopt, "wf"},
      {"8-bit", riffFile({fmtChunk(1, 1, 8000, 8), data(100)}), std::nullopt, "afnls"},
      {"64-bit float", riffFile({fmtChunk(3, 1, 8000, 64), data(80)}), std::nullopt, "afnls"},
      {"no RIFF id", riffFile({pcm16mono, data(100)}, "RIFX"), std::nullopt, "wf"},
      {"no WAVE id", "RIFF" + le32(4) + "AVI ", std::nullopt, "wf"},
      {"shorter than a RIFF header", "RIFF", std::nullopt, "wf"},
      {"no data chunk", riffFile({pcm16mono, other("LIST", 10)}), std::nullopt, "wf"},
      {"no fmt chunk", riffFile({other("LIST", 10), data(100)}), std::nullopt, "wf"},
      {"no channels", riffFile({fmtChunk(1, 0, 8000, 16), data(100)}), std::nullopt,
       "Wrong file format! case.wav: the header gives 0 channels"},
      {"no sample rate", riffFile({fmtChunk(1, 1, 0, 16), data(100)}), std::nullopt,
       "Wrong file format! case.wav: the header gives a sample rate of 0"},
      {"sample rate of 2^31", riffFile({fmtChunk(1, 1, 0x80000000u, 16), data(100)}), std::nullopt,
       "Wrong file format! case.wav: the header gives a sample rate of 2147483648"},
      {"format code 0", riffFile({fmtChunk(0, 1, 8000, 16), data(100)}), std::nullopt, "afnls"},
      {"ADPCM", riffFile({fmtChunk(2, 1, 8000, 16), data(100)}), std::nullopt, "afnls"},
      {"MPEG", riffFile({fmtChunk(0x55, 1, 8000, 16), data(100)}), std::nullopt, "afnls"},
      {"PCM with format code 7", riffFile({fmtChunk(7, 1, 8000, 16), data(100)}), std::nullopt, "afnls"},
      {"16-bit float", riffFile({fmtChunk(3, 1, 8000, 16), data(100)}), std::nullopt, "afnls"},
      {"extensible of an unknown sub-format", riffFile({fmtChunk(extensibleFmt(1, 8000, 16, 0x55)), data(100)}),
       std::nullopt, "afnls"},
      {"more than 10,000 chunks before the samples",
       [&] {
         std::vector<Chunk> chunks{pcm16mono};
         // resize counts the fmt chunk, so 10,000 JUNK chunks follow it and the data chunk is the
         // 10,002nd.
         chunks.resize(10001, other("JUNK", 0));
         chunks.push_back(data(100));
         return riffFile(chunks);
       }(),
       std::nullopt, "wf"},
  };
}

TEST(WaveHeader, ReadsChunkLayoutsOfWaveFiles) {
  for (const auto& c : headerCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The file is always named case.wav, the name the literal messages expect.
    const std::string path = dir.write("case.wav", c.bytes);
    ScriptedUI ui;
    TWH wh;
    wh.SPS = 1234;  // a failed read after the file was found clears the record
    const bool ok = readWaveHeaderFile(path, TPROJECT{}, wh, ui);
    if (c.messageKey.empty()) {
      EXPECT_TRUE(ui.messages.empty());
    } else {
      EXPECT_EQ(ui.messages, std::vector<std::string>{K2S(c.messageKey)});
    }
    if (!c.expected) {
      EXPECT_FALSE(ok);
      // A failed read leaves SPS at 0.
      EXPECT_EQ(wh.SPS, 0);
      continue;
    }
    ASSERT_TRUE(ok);
    const Expected& e = *c.expected;
    EXPECT_EQ(wh.OFFSET, e.OFFSET);
    EXPECT_EQ(wh.DCSIZE, e.DCSIZE);
    EXPECT_EQ(wh.NOC, e.NOC);
    EXPECT_EQ(wh.SPS, e.SPS);
    EXPECT_EQ(wh.BPS, e.BPS);
    EXPECT_EQ(wh.FORMATCODE, e.FORMATCODE);
    EXPECT_EQ(wh.FMAX, e.SPS / 2);
    // FSIZE is the whole file, trailing chunks included.
    EXPECT_EQ(wh.FSIZE, static_cast<std::int64_t>(c.bytes.size()));
    EXPECT_EQ(wh.FTYPE.str(), "MS PCM (.wav)");
  }
}

TEST(WaveHeader, AFileRewrittenInPlaceIsReadWithItsNewLayout) {
  // Headers are remembered between reads; a file rewritten with the same size
  // and modification time must still be read afresh.
  TempDir dir;
  const std::string before = riffFile({fmtChunk(1, 1, 8000, 16), data(400)});
  const std::string after = riffFile({fmtChunk(1, 2, 16000, 16), other("LIST", 10), data(382)});
  // Same size, so only the content tells the two files apart.
  ASSERT_EQ(before.size(), after.size());
  const std::string path = dir.write("same.wav", before);
  ScriptedUI ui;
  TWH wh;
  // The second read may come from the remembered header.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(readWaveHeaderFile(path, TPROJECT{}, wh, ui));
    EXPECT_EQ(wh.NOC, 1);
    EXPECT_EQ(wh.OFFSET, 44);
  }
  struct stat sb {};
  ASSERT_EQ(::stat(path.c_str(), &sb), 0);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.write(after.data(), static_cast<std::streamsize>(after.size()));
  }
  const timespec times[2] = {sb.st_atim, sb.st_mtim};
  // The old access and modification times are put back, so size and time both match the first
  // reads.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  ASSERT_TRUE(readWaveHeaderFile(path, TPROJECT{}, wh, ui));
  EXPECT_EQ(wh.NOC, 2);
  EXPECT_EQ(wh.SPS, 16000);
  // 12 + 24 for fmt, 18 for the LIST chunk and 8 for the data header gives 62, and 382 bytes of
  // 4-byte stereo frames are 95 frames.
  EXPECT_EQ(wh.OFFSET, 62);
  EXPECT_EQ(wh.DCSIZE, 382 / 4);
}

TEST(WaveHeader, RawFilesTakeTheProjectSettings) {
  TempDir dir;
  ScriptedUI ui;
  AppState st(ui);
  st.GPR.WAVEDIR = dir.dir();
  st.GPR.FORMATCODE = 1;
  st.GPR.NOC = 2;
  st.GPR.BPS = 24;
  st.GPR.SPS = 96000;
  st.GPR.OFFSET = 10;
  // 10 header bytes, 100 frames of 2 channels at 3 bytes, and 4 trailing bytes that make no whole
  // frame.
  dir.write("raw/take 1.DAT", std::string(10 + 6 * 100 + 4, '\0'));

  TWH wh;
  // A backslash in the name still finds raw/take 1.DAT.
  ASSERT_TRUE(READWH(st, "raw\\take 1.DAT", wh));
  EXPECT_EQ(wh.FTYPE.str(), "PCM Raw Data (.dat)");
  EXPECT_EQ(wh.FSIZE, 614);
  EXPECT_EQ(wh.OFFSET, 10);
  EXPECT_EQ(wh.DCSIZE, 100);
  EXPECT_EQ(wh.NOC, 2);
  EXPECT_EQ(wh.BPS, 24);
  EXPECT_EQ(wh.SPS, 96000);
  EXPECT_EQ(wh.FORMATCODE, 1);
  EXPECT_EQ(wh.FMAX, 48000);

  st.GPR.BPS = 8;
  // 8-bit is refused for raw files too, with the same message as for wave files.
  EXPECT_FALSE(READWH(st, "raw/take 1.DAT", wh));
  EXPECT_EQ(ui.messages, std::vector<std::string>{K2S("afnls")});
}

TEST(WaveHeader, MissingFileOrOtherExtensionFailsSilently) {
  TempDir dir;
  ScriptedUI ui;
  AppState st(ui);
  st.GPR.WAVEDIR = dir.dir();
  dir.write("song.mp3", riffFile({fmtChunk(1, 1, 8000, 16), data(100)}));

  TWH wh;
  wh.SPS = 1234;
  wh.DCSIZE = 99;
  // An empty name fails like a missing file.
  EXPECT_FALSE(READWH(st, "", wh));
  EXPECT_FALSE(READWH(st, "gone.wav", wh));
  EXPECT_EQ(wh.SPS, 1234);  // untouched: the file was never found
  EXPECT_EQ(wh.DCSIZE, 99);
  // Even with RIFF contents, a .mp3 name is not read.
  EXPECT_FALSE(READWH(st, "song.mp3", wh));
  EXPECT_TRUE(ui.messages.empty());
}

TEST(WaveHeader, FileIsWaveByExtension) {
  // Only a final .wav or .dat, in any case, counts; .wave, a bare "wav" and .wav.bak do not.
  for (const auto& [name, wave] : std::vector<std::pair<std::string, bool>>{{"REC.WAV", true},
                                                                            {"x.dat", true},
                                                                            {"a\\b.Wav", true},
                                                                            {"x.wave", false},
                                                                            {"wav", false},
                                                                            {"x.wav.bak", false}}) {
    EXPECT_EQ(FILEISWAVE(name), wave) << name;
  }
}

TEST(WaveHeader, RealRecordings) {
  const char* folder = std::getenv("STRIDULA_RECORDINGS");
  ASSERT_NE(folder, nullptr) << "STRIDULA_RECORDINGS is not set";
  struct Recording {
    const char* file;
    std::int32_t SPS, NOC, OFFSET;
    std::int64_t DCSIZE;
    double seconds;  // duration as listed with the recordings
  };
  const Recording recordings[] = {
      {"maad_spinetail.wav", 44100, 1, 44, 861799, 19.5},
      {"oss_great_plains_toad.wav", 44100, 1, 44, 1965596, 44.6},  // LIST and id3 after the samples
      {"oss_rugr_drum.wav", 32000, 1, 44, 320000, 10.0},
      {"tad_Cir106-2008-Pass1-Tron3-Chiro_extr.wav", 44100, 2, 46, 228967, 5.2},  // 18-byte fmt
  };
  ScriptedUI ui;
  AppState st(ui);
  st.GPR.WAVEDIR = std::string(folder) + "/";
  for (const auto& r : recordings) {
    SCOPED_TRACE(r.file);
    TWH wh;
    // The name is resolved against WAVEDIR, which ends in a slash.
    ASSERT_TRUE(READWH(st, r.file, wh));
    EXPECT_EQ(wh.SPS, r.SPS);
    EXPECT_EQ(wh.NOC, r.NOC);
    EXPECT_EQ(wh.BPS, 16);
    EXPECT_EQ(wh.FORMATCODE, 1);
    EXPECT_EQ(wh.OFFSET, r.OFFSET);
    EXPECT_EQ(wh.DCSIZE, r.DCSIZE);
    // Duration within 0.05 s of the listed one.
    EXPECT_NEAR(static_cast<double>(wh.DCSIZE) / wh.SPS, r.seconds, 0.05);
  }
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace stridula
