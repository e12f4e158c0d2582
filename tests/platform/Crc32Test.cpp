// CRC-32: the check value, the fast loop against the plain byte loop at every
// alignment and length, and the register carried across calls.
#include "platform/Crc32.h"
#include "platform/Crc32Clmul.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

uint32_t Crc(const void* data, uint32_t length) { return ~UpdateCrc32(kCrcInitial, data, length); }

// The definition itself: a bit at a time, no table.
uint32_t BitwiseCrc(const uint8_t* data, size_t length) {
  uint32_t crc = kCrcInitial;
  for (size_t i = 0; i < length; i++) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; bit++)
      crc = (crc & 1) ? (crc >> 1) ^ kCrcPolynomial : crc >> 1;
  }
  return ~crc;
}

// Runs first (tests run in declaration order within a file): the table is
// still unbuilt, and the first call must build it.
TEST(Crc32, FirstCallBuildsTableAndGivesCheckValue) {
  EXPECT_EQ(gCrcTable[1], 0u);
  EXPECT_EQ(Crc("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(gCrcTable[1], 0x77073096u);
  EXPECT_EQ(gCrcTable[255], 0x2D02EF8Du);
}

TEST(Crc32, KnownValues) {
  struct Case {
    const char* text;
    uint32_t crc;
  } cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"abc", 0x352441C2u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Crc(c.text, static_cast<uint32_t>(strlen(c.text))), c.crc) << c.text;
  }
}

TEST(Crc32, ZeroLengthLeavesRegisterUnchanged) {
  EXPECT_EQ(UpdateCrc32(0x12345678u, "x", 0), 0x12345678u);
  EXPECT_EQ(UpdateCrc32(kCrcInitial, nullptr, 0), kCrcInitial);
}

// Lengths up to 600 take the 64-byte folding loop several times and every
// tail of the 16-byte and 8-byte steps; the table loop alone must agree too.
TEST(Crc32, EqualsBitwiseAtEveryAlignmentAndLength) {
  std::vector<uint8_t> buffer(600 + 16);
  std::mt19937 random(7);
  for (uint8_t& b : buffer)
    b = static_cast<uint8_t>(random());
  for (size_t offset = 0; offset < 16; offset++) {
    for (size_t length = 0; length <= 600; length++) {
      const uint8_t* data = buffer.data() + offset;
      const uint32_t expected = BitwiseCrc(data, length);
      ASSERT_EQ(Crc(data, static_cast<uint32_t>(length)), expected)
          << "offset " << offset << " length " << length;
      ASSERT_EQ(~UpdateCrc32Portable(kCrcInitial, data, static_cast<uint32_t>(length)), expected)
          << "offset " << offset << " length " << length;
    }
  }
}

// The folding paths themselves, where the processor has them (the other
// tests then run through the widest one for every length it takes).
TEST(Crc32, CarrylessFoldingEqualsTheTableLoop) {
  struct Path {
    const char* what;
    bool present;
    uint32_t (*fold)(uint32_t, const uint8_t*, size_t);
    size_t minLength;
  } paths[] = {
      {"128-bit", CpuHasCarrylessMultiply(), FoldCrc32Carryless, 64},
      {"256-bit", CpuHasWideCarrylessMultiply(), FoldCrc32Wide, 128},
  };
  std::vector<uint8_t> data(4096 + 7);
  std::mt19937 random(3);
  for (uint8_t& b : data)
    b = static_cast<uint8_t>(random());
  for (const Path& path : paths) {
    if (!path.present) {
      std::printf("no %s carry-less multiplication here\n", path.what);
      continue;
    }
    SCOPED_TRACE(path.what);
    for (size_t length = path.minLength; length <= 4096; length += 16) {
      for (uint32_t crc : {kCrcInitial, 0u, 0x12345678u}) {
        ASSERT_EQ(path.fold(crc, data.data() + 7, length),
                  UpdateCrc32Portable(crc, data.data() + 7, static_cast<uint32_t>(length)))
            << length;
      }
    }
  }
}

TEST(Crc32, AllZeroAndAllOneBytes) {
  for (uint8_t fill : {0x00, 0xFF}) {
    const std::vector<uint8_t> data(1000, fill);
    EXPECT_EQ(Crc(data.data(), 1000), BitwiseCrc(data.data(), 1000)) << int(fill);
    EXPECT_EQ(UpdateCrc32(0, data.data(), 1000), UpdateCrc32Portable(0, data.data(), 1000));
  }
}

TEST(Crc32, RegisterCarriesAcrossPieces) {
  std::vector<uint8_t> data(5000);
  std::mt19937 random(11);
  for (uint8_t& b : data)
    b = static_cast<uint8_t>(random());
  const uint32_t whole = Crc(data.data(), static_cast<uint32_t>(data.size()));
  for (size_t piece : {1u, 3u, 7u, 8u, 9u, 64u, 1000u, 4999u}) {
    uint32_t crc = kCrcInitial;
    for (size_t at = 0; at < data.size(); at += piece) {
      size_t n = std::min(piece, data.size() - at);
      crc = UpdateCrc32(crc, data.data() + at, static_cast<uint32_t>(n));
    }
    EXPECT_EQ(~crc, whole) << "pieces of " << piece;
  }
}

TEST(Crc32, RebuildingKeepsResults) {
  const uint32_t before = Crc("123456789", 9);
  BuildCrcTable();
  EXPECT_EQ(Crc("123456789", 9), before);
}

}  // namespace
