// The decoder object: packed input refills, the spare bytes behind the input,
// capped output and window ranges, the early stop, the window flush margin,
// versions it does not decode, the hand-over to PPM blocks, and a malformed
// filter record.
#include <gtest/gtest.h>

#include <numeric>

#include "MemoryFlow.h"
#include "TestData.h"
#include "decompress/LzDecoder.h"
#include "tools/writer/ppm/PpmStreamEncoder.h"

using lztest::Bytes;

namespace {

struct Fixture {
  MemoryFlow flow;
  LzDecoder decoder{&flow};
  explicit Fixture(Bytes packed = lztest::RandomBytes(100000, 1), int32_t chunk = 1 << 30)
      : flow(std::move(packed), chunk) {
    decoder.PrepareWindow();
  }
};

TEST(LzDecoder, OtherVersionsWriteNothing) {
  for (uint8_t version : {0, 20, 26, 30, 37}) {
    Fixture f(lztest::EncodeLzForTest(lztest::RealText(5000)));
    f.decoder.outputLimit = 5000;
    f.decoder.Decompress(version, false);
    EXPECT_EQ(f.flow.readCalls, 0) << int(version);
    EXPECT_EQ(f.flow.writeCalls, 0) << int(version);
  }
}

TEST(LzDecoder, RefillMovesOnlyPastHalfTheBuffer) {
  struct Case {
    int32_t bytePos, fillEnd;
    int32_t expectPos, expectRequest;
  };
  const Case cases[] = {
      {16384, 20000, 16384, (32768 - 20000) & ~15},  // nothing moves, appends
      {16385, 20000, 0, (32768 - 3615) & ~15},       // the unread bytes move first
      {0, 100, 0, 32656},                            // 32,668 rounded down to 16
  };
  for (const Case& c : cases) {
    Fixture f;
    for (int i = 0; i < c.fillEnd; i++)
      f.decoder.bitReader.buffer[i] = uint8_t(i * 7);
    f.decoder.bitReader.bytePos = c.bytePos;
    f.decoder.inputFillEnd = c.fillEnd;
    const uint8_t next = f.decoder.bitReader.buffer[c.bytePos];
    ASSERT_TRUE(f.decoder.RefillInput());
    EXPECT_EQ(f.decoder.bitReader.bytePos, c.expectPos);
    EXPECT_EQ(f.flow.lastRequest, c.expectRequest);
    EXPECT_EQ(f.decoder.bitReader.buffer[f.decoder.bitReader.bytePos], next);
    EXPECT_EQ(f.decoder.inputBorder, f.decoder.inputFillEnd - 30);
  }
}

TEST(LzDecoder, RefillAtTheEndOfTheInputAndOnErrors) {
  Fixture f(Bytes(10, 0x11));
  ASSERT_TRUE(f.decoder.RefillInput());
  EXPECT_EQ(f.decoder.inputFillEnd, 10);
  EXPECT_TRUE(f.decoder.RefillInput());  // no data left is not a failure
  EXPECT_EQ(f.decoder.inputFillEnd, 10);
  f.decoder.bitReader.bytePos = 11;  // the reader ran past the valid bytes
  EXPECT_FALSE(f.decoder.RefillInput());
  EXPECT_EQ(f.decoder.inputFillEnd, 10);

  Fixture failing;
  failing.flow.failAt = 0;
  EXPECT_FALSE(failing.decoder.RefillInput());
}

// Peeks near the end of the valid input read a few bytes past it: those are
// spare bytes, zero however the flow left its last block.
TEST(LzDecoder, InputPastTheValidBytesReadsZero) {
  Fixture f(Bytes(40000, 0xFF));
  f.flow.scribble = true;
  ASSERT_TRUE(f.decoder.RefillInput());
  ASSERT_EQ(f.decoder.inputFillEnd, 32768);
  f.decoder.bitReader.bytePos = 32767;
  f.decoder.bitReader.bitPos = 0;
  EXPECT_EQ(f.decoder.bitReader.Peek16(), 0xFF00u);
  for (int i = 32768; i < 32768 + kInputSpare; i++)
    ASSERT_EQ(f.decoder.bitReader.buffer[i], 0) << i;

  Fixture shortRead(Bytes(5, 0xFF));
  shortRead.flow.scribble = true;  // the flow changes bytes 5 to 15
  ASSERT_TRUE(shortRead.decoder.RefillInput());
  for (int i = 5; i < 32768 + kInputSpare; i++)
    ASSERT_EQ(shortRead.decoder.bitReader.buffer[i], 0) << i;
}

TEST(LzDecoder, WriteCappedCountsEveryOfferedByte) {
  struct Case {
    uint64_t limit, writtenBefore;
    int32_t n;
    size_t expectPassed;
    uint64_t expectWritten;
  };
  const Case cases[] = {
      {100, 0, 60, 60, 60},   {100, 60, 60, 40, 120},  // crosses the limit: capped, counted in full
      {100, 100, 10, 0, 110},  // a flush that ended exactly at the limit before
      {100, 150, 10, 0, 160}, {100, 100, 0, 0, 100},
  };
  const Bytes data(100, 0x42);
  for (const Case& c : cases) {
    Fixture f;
    f.decoder.outputLimit = c.limit;
    f.decoder.written = c.writtenBefore;
    f.decoder.WriteCapped(data.data(), c.n);
    EXPECT_EQ(f.flow.output.size(), c.expectPassed);
    EXPECT_EQ(f.decoder.written, c.expectWritten);
  }
}

TEST(LzDecoder, WindowRangeWrapsAround) {
  Fixture f;
  for (uint32_t i = 0; i < kWindowSize; i++)
    f.decoder.window[i] = uint8_t(i * 13 + (i >> 8));
  f.decoder.outputLimit = 1000;
  f.decoder.WriteWindowRange(4194000, 100);
  ASSERT_EQ(f.flow.output.size(), 404u);
  EXPECT_TRUE(
      std::equal(f.flow.output.begin(), f.flow.output.begin() + 304, f.decoder.window + 4194000));
  EXPECT_TRUE(std::equal(f.flow.output.begin() + 304, f.flow.output.end(), f.decoder.window));
}

// A stream longer than its entry stops at the first flush past the limit,
// also when an earlier flush ended exactly on the limit.
TEST(LzDecoder, StopsEarlyOnceOutputPassesTheLimit) {
  const Bytes data = lztest::RealText(3 * kWindowSize);
  const Bytes packed = lztest::EncodeLzForTest(data);
  MemoryFlow probe(packed);
  {
    LzDecoder d(&probe);
    d.PrepareWindow();
    d.outputLimit = data.size();
    d.Decompress(29, false);
  }
  ASSERT_EQ(probe.output, data);
  ASSERT_GT(probe.writeSizes.size(), 2u);
  const uint64_t flush = uint64_t(probe.writeSizes[0]);
  for (uint64_t limit : {flush - 1, flush, flush + 1, uint64_t(1000)}) {
    MemoryFlow flow(packed);
    LzDecoder d(&flow);
    d.PrepareWindow();
    d.outputLimit = limit;
    d.Decompress(29, false);
    EXPECT_EQ(flow.output, Bytes(data.begin(), data.begin() + int64_t(limit))) << limit;
    EXPECT_GT(d.written, limit) << limit;
    EXPECT_LT(flow.packedRead(), packed.size() * 3 / 4) << limit;
  }
}

// The window nearly full of unflushed bytes when a match of the longest
// length starts: the copy must not reach the unflushed data, or the full
// window would read as empty and its bytes would be lost.
TEST(LzDecoder, LongestMatchAtTheFlushMarginKeepsTheWindow) {
  for (uint32_t free : {260u, 261u, 287u, 288u, 289u}) {
    const Bytes data = lztest::TrailingMatch(kWindowSize - free, 260, 300000, free);
    lzwriter::LzEncodeOptions o;
    o.firstMatchAt = data.size() - 260;
    lzwriter::LzEncoder encoder(o);
    const Bytes packed = encoder.Encode(data.data(), data.size(), false);
    ASSERT_EQ(encoder.stats().longMatches, 1u) << free;
    lztest::Decoded out = lztest::Unpack(packed, data.size());
    EXPECT_EQ(out.output.size(), data.size()) << free;
    EXPECT_TRUE(out.output == data) << free;
  }
}

// Wide copies may run past a match's end; the bytes there are the oldest of
// the window, which the next match reads back at the full window distance.
TEST(LzDecoder, CopiesKeepTheOldestBytesBehindTheMatch) {
  for (uint32_t length : {5u, 20u, 31u, 32u, 33u, 40u}) {
    Bytes data = lztest::RandomBytes(kWindowSize + 10000, length);
    const size_t matchAt = data.size();
    for (uint32_t i = 0; i < length; i++)
      data.push_back(data[data.size() - 5000]);
    for (uint32_t i = 0; i < 40; i++)
      data.push_back(data[data.size() - kWindowSize]);
    lzwriter::LzEncodeOptions o;
    o.firstMatchAt = matchAt;
    lzwriter::LzEncoder encoder(o);
    const Bytes packed = encoder.Encode(data.data(), data.size(), false);
    ASSERT_EQ(encoder.stats().longMatches, 2u) << length;
    lztest::Decoded out = lztest::Unpack(packed, data.size());
    EXPECT_TRUE(out.output == data) << length;
  }
}

TEST(LzDecoder, PpmBlockStartHandsOverToTheModel) {
  // A PPM header that continues a model, before any model exists: refused,
  // nothing is decoded.
  Fixture atStart(Bytes{0x85, 0x00, 0x12, 0x34, 0x56, 0x78, 0, 0});
  atStart.decoder.outputLimit = 1000;
  atStart.decoder.Decompress(29, false);
  EXPECT_TRUE(atStart.flow.output.empty());

  // A later block start that opens a PPM block: the model goes on from there.
  const Bytes data = lztest::RealText(200000);
  for (size_t at : {size_t(0), size_t(1), size_t(150000)}) {
    ppmwriter::Segment lz, ppm;
    lz.coder = ppmwriter::SegmentCoder::kLz;
    lz.length = at;
    ppmwriter::PpmStreamEncoder encoder;
    const Bytes packed = encoder.Encode(data.data(), data.size(), false, {lz, ppm});
    EXPECT_EQ(encoder.stats().lzToPpm, 1u);
    lztest::Decoded out = lztest::Unpack(packed, data.size());
    EXPECT_TRUE(out.output == data) << at;
  }
}

TEST(LzDecoder, MalformedFilterRecordEndsTheEntry) {
  // A one-byte record that defines filter 0 without its code.
  const Bytes data = lztest::RealText(200000);
  for (uint64_t at : {uint64_t(0), uint64_t(99999), uint64_t(199999)}) {
    lzwriter::LzEncodeOptions o;
    o.filterRecords = {{at, {0x00, 0x00}}};
    o.blockBytes = 64 * 1024;
    const Bytes packed = lzwriter::EncodeLz(data.data(), data.size(), o);
    lztest::Decoded out = lztest::Unpack(packed, data.size());
    EXPECT_EQ(out.output, Bytes(data.begin(), data.begin() + at)) << at;
    EXPECT_NE(out.crc, lztest::Crc(data)) << at;
  }
}

TEST(LzDecoder, NonSolidEntryStartsAfresh) {
  const Bytes first = lztest::RealText(300000);
  const Bytes second = lztest::RandomBytes(5000, 9);
  MemoryFlow flow(lztest::EncodeLzForTest(first));
  LzDecoder d(&flow);
  d.PrepareWindow();
  d.outputLimit = first.size();
  d.Decompress(36, false);
  EXPECT_EQ(d.windowPos, first.size() % kWindowSize);
  flow.SetPacked(lztest::EncodeLzForTest(second));
  flow.ClearOutput();
  d.outputLimit = second.size();
  d.Decompress(36, false);
  EXPECT_EQ(flow.output, second);
  EXPECT_EQ(d.windowPos, second.size());
}

}  // namespace
