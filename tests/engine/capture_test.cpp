// Capture of sound events without a device: the format from the options, the
// trigger and overdrive tests, chunk collection, and the writer thread that
// turns chunks into recordings.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "coords/coords.h"
#include "core/le.h"
#include "sound/capture.h"
#include "state/options.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace stridula;
using stridula::testing::TempDir;

namespace {

constexpr double kCal = 0.00005;

CaptureFormat smallFormat() {
  CaptureFormat f;  // 10 buffers of 200 samples, easy levels
  f.sampleRate = 1000;
  f.chunkMs = 2000;
  f.bufferBytes = 800;
  f.activationLevel = 1000;
  f.maximumLevel = 100000;
  return f;
}

std::vector<std::int32_t> buffer(std::int32_t fill, std::int64_t loudAt = -1, std::int32_t loud = 0) {
  std::vector<std::int32_t> b(200, fill);
  if (loudAt >= 0) b[static_cast<std::size_t>(loudAt)] = loud;
  return b;
}

}  // namespace

TEST(Capture, FormatFromTheOptions) {
  struct Case {
    const char *channels, *rate, *chunk;
    std::int32_t bytes;
  } cases[] = {
      {"1", "48000", "2000", 38400},  // 9600 samples, 200 ms
      {"2", "44100", "1000", 35280},
      {"1", "22500", "2000", 18000},  // 22500 is kept, not 22050
      {"2", "384000", "1500", 460800},
  };
  for (const auto& c : cases) {
    Options o;
    o.set("CBMNOC", c.channels);
    o.set("CBMSPS", c.rate);
    o.set("CBMCL", c.chunk);
    const CaptureFormat f = captureFormatFromOptions(o, kCal);
    EXPECT_EQ(f.bufferBytes, c.bytes) << c.rate;
    EXPECT_EQ(f.chunkBytes(), 10LL * c.bytes);
    EXPECT_EQ(f.sampleRate, std::stoi(c.rate));
  }
  const CaptureFormat f = captureFormatFromOptions(Options{}, kCal);
  EXPECT_NEAR(f.activationLevel, 35.57e6, 0.01e6);  // 65 dB
  EXPECT_NEAR(f.maximumLevel, 1.1247e9, 0.001e9);   // 95 dB
  EXPECT_DOUBLE_EQ(f.activationLevel, DB2E(65, kCal));
}

TEST(Capture, TriggerAndOverdriveTests) {
  const std::vector<std::int32_t> quiet = buffer(10), loud = buffer(10, 50, 2000), negative = buffer(10, 50, -2000),
                                  clipped = buffer(10, 50, 2000);
  EXPECT_FALSE(triggersCapture(quiet.data(), 200, 1000, 100000));
  EXPECT_TRUE(triggersCapture(loud.data(), 200, 1000, 100000));
  EXPECT_FALSE(triggersCapture(negative.data(), 200, 1000, 100000));  // signed, not its magnitude
  auto loudAndClipped = loud;
  loudAndClipped[150] = -100000;  // a magnitude at the maximum vetoes the trigger
  EXPECT_FALSE(triggersCapture(loudAndClipped.data(), 200, 1000, 100000));

  // samples 96 .. n - 96 are examined, the edges are not
  struct Case {
    std::int64_t n, at;
    bool accepted;
  } cases[] = {{1000, 95, true}, {1000, 96, false}, {1000, 904, false}, {1000, 905, true}, {191, 100, true}};
  for (const auto& c : cases) {
    std::vector<std::int32_t> d(static_cast<std::size_t>(c.n), 0);
    d[static_cast<std::size_t>(c.at)] = -100000;
    EXPECT_EQ(OVERDRIVEMON32(d.data(), c.n, 100000), c.accepted) << c.n << " " << c.at;
  }
}

TEST(Capture, ChunksHoldThePreTriggerBufferAndNineMore) {
  using O = ChunkCollector::Outcome;
  const CaptureFormat f = smallFormat();
  {  // silence never completes; the collector holds the latest quiet buffer only
    ChunkCollector c(f);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(c.add(buffer(i).data(), 200), O::Waiting);
    EXPECT_EQ(c.heldSamples(), 200);
    EXPECT_EQ(c.buffersAdded(), 0);
  }
  {  // quiet buffer 7, trigger, eight more: a chunk of exactly ten buffers starting with buffer 7
    ChunkCollector c(f);
    c.add(buffer(7).data(), 200);
    EXPECT_EQ(c.add(buffer(11, 0, 5000).data(), 200), O::Collecting);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(c.add(buffer(20 + i).data(), 200), O::Collecting);
    ASSERT_EQ(c.add(buffer(99).data(), 200), O::Completed);
    ASSERT_EQ(c.chunk().size(), 2000u);
    EXPECT_EQ(c.chunk()[0], 7);
    EXPECT_EQ(c.chunk()[200], 5000);
    EXPECT_EQ(c.chunk()[1999], 99);
    EXPECT_EQ(c.buffersAdded(), 0);  // waiting again
  }
  {  // the very first buffer triggers: ten triggered buffers
    ChunkCollector c(f);
    EXPECT_EQ(c.add(buffer(1, 0, 5000).data(), 200), O::Collecting);
    for (int i = 0; i < 8; ++i) c.add(buffer(2).data(), 200);
    EXPECT_EQ(c.add(buffer(3).data(), 200), O::Completed);
    EXPECT_EQ(c.chunk().front(), 5000);
  }
  // clipping rejects a chunk, except within its first 96 samples (here in the
  // pre-trigger buffer, which was too loud to trigger itself)
  struct Clip {
    std::size_t buffer, at;
    O outcome;
  } clips[] = {{4, 150, O::Rejected},
               {0, 96, O::Rejected},
               {0, 90, O::Completed},
               {9, 104, O::Rejected},
               {9, 105, O::Completed}};
  for (const auto& clip : clips) {
    std::vector<std::vector<std::int32_t>> chunk(10, buffer(0));
    chunk[1][199] = 5000;  // the trigger
    chunk[clip.buffer][clip.at] = -200000;
    ChunkCollector c(f);
    O last = O::Waiting;
    for (const auto& b : chunk) last = c.add(b.data(), 200);
    EXPECT_EQ(last, clip.outcome) << clip.buffer << " " << clip.at;
  }
}

TEST(Capture, WriterRenamesCompleteRecordingsNamedByTheirEndTime) {
  TempDir tmp;
  CaptureFormat f = captureFormatFromOptions(Options{}, kCal);  // 48 kHz mono, 2 s chunks
  std::vector<std::string> written;
  CaptureWriter w(f, tmp.dir());
  w.onRecording = [&](const std::string& name) { written.push_back(name); };
  w.startThread();
  std::vector<std::int32_t> quiet(9600, 1000), loud(9600, 1000);
  loud[4800] = 50'000'000;  // above 65 dB
  auto clippedLater = quiet;
  clippedLater[100] = 2'000'000'000;
  timespec before{};
  clock_gettime(CLOCK_REALTIME, &before);
  w.push(quiet.data(), 9600);
  w.push(loud.data(), 9600);
  for (int i = 0; i < 8; ++i) w.push(quiet.data(), 9600);  // first chunk complete
  w.push(loud.data(), 9600);
  for (int i = 0; i < 9; ++i) w.push(i == 4 ? clippedLater.data() : quiet.data(), 9600);  // rejected
  w.push(loud.data(), 9600);  // a chunk begun when capture stops: dropped
  w.stop();
  EXPECT_EQ(w.counters().written.load(), 1);
  EXPECT_EQ(w.counters().rejected.load(), 1);
  EXPECT_EQ(w.counters().overruns.load(), 0);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(stridula::testing::filesBelow(tmp.dir()), std::vector<std::string>{written[0]});  // no temporary file left
  // "yyyy mm dd - hh nn ss.zzz.wav" of the moment the chunk's last buffer arrived
  std::tm t{};
  localtime_r(&before.tv_sec, &t);
  char year[8];
  std::snprintf(year, sizeof year, "%04d ", t.tm_year + 1900);
  EXPECT_EQ(written[0].rfind(year, 0), 0u);
  EXPECT_EQ(written[0].size(), std::string("2019 06 30 - 21 15 02.417.wav").size());
  const std::string bytes = stridula::testing::readFileBytes(tmp.dir() + written[0]);
  ASSERT_EQ(bytes.size(), 384044u);  // 2 s, 96000 frames
  const std::span<const std::uint8_t> b(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(le::get<std::uint32_t>(b, 4), 384036u);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le::get<std::uint16_t>(b, 20), 1);
  EXPECT_EQ(le::get<std::uint32_t>(b, 24), 48000u);
  EXPECT_EQ(le::get<std::uint32_t>(b, 28), 192000u);
  EXPECT_EQ(le::get<std::uint16_t>(b, 32), 4);
  EXPECT_EQ(le::get<std::uint16_t>(b, 34), 32);
  EXPECT_EQ(le::get<std::uint32_t>(b, 40), 384000u);
  EXPECT_EQ(le::get<std::int32_t>(b, 44), 1000);                            // the pre-trigger buffer first
  EXPECT_EQ(le::get<std::int32_t>(b, 44 + 4 * (9600 + 4800)), 50'000'000);  // then the trigger buffer
}

TEST(Capture, AFullRingCountsOverrunsInsteadOfBlocking) {
  TempDir tmp;
  const CaptureFormat f = smallFormat();
  CaptureWriter w(f, tmp.dir(), 4);  // holds 3 buffers until the writer runs
  const auto b = buffer(0);
  for (int i = 0; i < 5; ++i) w.push(b.data(), 200);
  EXPECT_EQ(w.counters().buffers.load(), 5);
  EXPECT_EQ(w.counters().overruns.load(), 2);
  w.startThread();
  w.stop();
  EXPECT_EQ(w.counters().overruns.load(), 2);
}

TEST(Capture, RecordingNames) {
  timespec t{};
  std::tm local{};
  local.tm_year = 2019 - 1900;
  local.tm_mon = 5;
  local.tm_mday = 30;
  local.tm_hour = 21;
  local.tm_min = 15;
  local.tm_sec = 2;
  local.tm_isdst = -1;
  t.tv_sec = mktime(&local);
  t.tv_nsec = 417'900'000;  // milliseconds are truncated
  EXPECT_EQ(recordingFileName(t), "2019 06 30 - 21 15 02.417.wav");
}
