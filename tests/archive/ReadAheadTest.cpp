// The read-ahead over the archive file: the bytes and counts of every read
// are those of the file read directly, whatever the order of reads and
// seeks; small reads and seeks within a block cost no file call; large
// reads go to the file directly; a reopened file is read afresh; failures
// reach the caller.
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <vector>

#include "archive/ReadAhead.h"
#include "tests/support/BytesAt.h"

namespace {

// A file in memory that counts its calls; reads fail while failReads is set.
struct CountingFile : ReadAheadFile {
  int32_t ReadHere(void* buffer, int32_t count) override {
    reads++;
    return failReads ? -1 : ReadBytesAt(bytes, position, buffer, count);
  }
  void SeekHere(int64_t to) override {
    seeks++;
    position = to;
  }

  std::vector<uint8_t> bytes;
  int64_t position = 0;
  int reads = 0;
  int seeks = 0;
  bool failReads = false;
};

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; i++)
    bytes[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 8));
  return bytes;
}

TEST(ReadAhead, ServesExactlyTheFilesBytesInAnyOrderOfReadsAndSeeks) {
  const int64_t size = 5 * kReadAheadSize + 123;
  CountingFile file;
  file.bytes = Pattern(static_cast<size_t>(size), 1);
  ReadAhead buffered(file);
  std::mt19937 random(7);
  int64_t expected = 0;
  std::vector<uint8_t> got(3 * kReadAheadSize);
  for (int step = 0; step < 4000; step++) {
    if (random() % 4 == 0) {
      // Anywhere, also at and past the end.
      expected = static_cast<int64_t>(random() % (size + 100));
      buffered.Seek(expected);
    }
    const int32_t count =
        static_cast<int32_t>(random() % 3 == 0 ? random() % got.size() : random() % 200);
    const int32_t n = buffered.Read(got.data(), count);
    const int64_t left = expected < size ? size - expected : 0;
    ASSERT_EQ(n, left < count ? left : count) << "step " << step;
    ASSERT_EQ(0, memcmp(got.data(), file.bytes.data() + expected, static_cast<size_t>(n)))
        << "step " << step;
    expected += n;
    ASSERT_EQ(buffered.Tell(), expected);
  }
}

TEST(ReadAhead, SmallReadsAndSeeksWithinABlockCostNoFileCall) {
  CountingFile file;
  file.bytes = Pattern(8 * kReadAheadSize, 2);
  ReadAhead buffered(file);
  uint8_t header[40];
  // A walk of small blocks: a header in two reads, a seek over data.
  for (int64_t at = 0; at + 100 <= 8 * kReadAheadSize; at += 100) {
    buffered.Seek(at);
    ASSERT_EQ(buffered.Read(header, 7), 7);
    ASSERT_EQ(buffered.Read(header + 7, 33), 33);
    ASSERT_EQ(header[0], file.bytes[at]);
  }
  // One read of a block for every 81 headers, and a seek with it: the walk
  // steps over the file's own position.
  EXPECT_EQ(file.reads, 8);
  EXPECT_EQ(file.seeks, 8);
}

TEST(ReadAhead, ALargeReadTakesTheBufferedBytesThenReadsTheFileDirectly) {
  CountingFile file;
  file.bytes = Pattern(4 * kReadAheadSize, 3);
  ReadAhead buffered(file);
  std::vector<uint8_t> got(3 * kReadAheadSize);
  ASSERT_EQ(buffered.Read(got.data(), 50), 50);
  ASSERT_EQ(buffered.Read(got.data(), static_cast<int32_t>(got.size())),
            static_cast<int32_t>(got.size()));
  EXPECT_EQ(0, memcmp(got.data(), file.bytes.data() + 50, got.size()));
  // The direct read goes on where the block's read left the file.
  EXPECT_EQ(file.reads, 2);
  EXPECT_EQ(file.seeks, 1);
}

TEST(ReadAhead, AReopenedFileIsReadAfresh) {
  CountingFile file;
  file.bytes = Pattern(1000, 4);
  ReadAhead buffered(file);
  uint8_t byte = 0;
  buffered.Seek(500);
  ASSERT_EQ(buffered.Read(&byte, 1), 1);
  file.bytes = Pattern(1000, 99);
  file.position = 0;
  buffered.Forget();
  EXPECT_EQ(buffered.Tell(), 0);
  ASSERT_EQ(buffered.Read(&byte, 1), 1);
  EXPECT_EQ(byte, file.bytes[0]);
}

TEST(ReadAhead, FailuresReachTheCallerAndTheFileIsPositionedAgain) {
  CountingFile file;
  file.bytes = Pattern(3 * kReadAheadSize, 5);
  ReadAhead buffered(file);
  std::vector<uint8_t> got(2 * kReadAheadSize);
  file.failReads = true;
  EXPECT_EQ(buffered.Read(got.data(), 10), -1);
  EXPECT_EQ(buffered.Read(got.data(), static_cast<int32_t>(got.size())), -1);
  EXPECT_EQ(buffered.Tell(), 0);
  file.failReads = false;
  file.position = 77;  // wherever the failed read left it
  ASSERT_EQ(buffered.Read(got.data(), 10), 10);
  EXPECT_EQ(0, memcmp(got.data(), file.bytes.data(), 10));

  // A position before the start is the file's to refuse at once.
  const int seeks = file.seeks;
  buffered.Seek(-5);
  EXPECT_EQ(file.seeks, seeks + 1);
  EXPECT_EQ(file.position, -5);
}

}  // namespace
