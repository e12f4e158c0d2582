// Huffman decode tables and the bit input: the canonical order, damaged code
// lengths, and the first-level lookup against the format's limit search.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "decompress/BitReader.h"
#include "decompress/BitWindow.h"
#include "decompress/DecodeTable.h"
#include "decompress/LzDecoder.h"
#include "decompress/LzSlots.h"

namespace {

struct Decoded {
  uint32_t symbol;
  uint32_t length;
};

Decoded DecodeValue(const DecodeTable& t, uint32_t value) {
  uint32_t length = 0;
  uint32_t symbol = t.Decode(value, &length);
  return {symbol, length};
}

TEST(DecodeTable, CanonicalCodesAndDamagedLengths) {
  struct Case {
    const char* name;
    std::vector<uint8_t> lengths;
    uint32_t value;  // next 16 bits
    Decoded expected;
  };
  const std::vector<Case> cases = {
      {"shortest code first", {2, 1, 3, 3}, 0x0000, {1, 1}},
      {"second length", {2, 1, 3, 3}, 0x8000, {0, 2}},
      {"same length by value", {2, 1, 3, 3}, 0xC000, {2, 3}},
      {"last code", {2, 1, 3, 3}, 0xE000, {3, 3}},
      {"all lengths zero", std::vector<uint8_t>(20, 0), 0x1234, {0, 15}},
      {"single code, its bit", {0, 0, 0, 0, 0, 1, 0}, 0x0000, {5, 1}},
      {"single code, the other bit", {0, 0, 0, 0, 0, 1, 0}, 0x8000, {0, 15}},
      {"lengths taken modulo 16", {17, 16, 19, 19}, 0x0000, {0, 1}},
      {"over-full lengths stay in the table", {1, 1, 1, 1}, 0xFFFE, {1, 1}},
      {"a position past the table yields its first entry", {0, 2}, 0xFFFE, {1, 15}},
      {"15-bit codes", std::vector<uint8_t>(299, 15), 0x0100, {128, 15}},
  };
  for (const Case& c : cases) {
    DecodeTable t;
    t.Build(c.lengths.data(), int32_t(c.lengths.size()));
    Decoded d = DecodeValue(t, c.value);
    EXPECT_EQ(d.symbol, c.expected.symbol) << c.name;
    EXPECT_EQ(d.length, c.expected.length) << c.name;
  }
}

TEST(DecodeTable, ClearedTableDecodesSymbolZero) {
  DecodeTable t;
  t.Clear();
  for (uint32_t v : {0u, 0x7FFFu, 0xFFFFu}) {
    Decoded d = DecodeValue(t, v);
    EXPECT_EQ(d.symbol, 0u);
    EXPECT_EQ(d.length, 15u);
  }
}

// The lookup must give what the limit search gives for every 16-bit value,
// for complete, incomplete and over-full sets of lengths.
TEST(DecodeTable, LookupMatchesLimitSearchForEveryValue) {
  BuildDistanceSlots();
  std::mt19937 rng(7);
  for (int round = 0; round < 60; round++) {
    const int count = round % 3 == 0 ? 299 : round % 3 == 1 ? 60 : 20;
    std::vector<uint8_t> lengths(count);
    const int maxLen = 1 + round % 15;
    for (uint8_t& l : lengths)
      l = rng() % 3 == 0 ? 0 : uint8_t(1 + rng() % maxLen);
    DecodeTable t;
    t.Build(lengths.data(), count);
    // The same lengths with the decode loop's fields give each symbol's.
    const uint32_t* fields = count == 299 ? gMainFields : count == 60 ? gDistanceFields : nullptr;
    DecodeTable withFields;
    withFields.Build(lengths.data(), count, fields);
    // A narrower first-level lookup resolves more values through the
    // limits, with the same entries.
    DecodeTableOf<7> narrow;
    narrow.Build(lengths.data(), count, fields);
    for (uint32_t v = 0; v < 0x10000; v++) {
      uint32_t fastLen = 0, slowLen = 0;
      uint32_t fast = t.Decode(v, &fastLen);
      uint32_t slow = t.Resolve(v & 0xFFFE, &slowLen);
      ASSERT_EQ(fast, slow) << "round " << round << " value " << v;
      ASSERT_EQ(fastLen, slowLen) << "round " << round << " value " << v;
      if (fields != nullptr) {
        ASSERT_EQ(withFields.Lookup(v), fields[slow] + slowLen) << "round " << round << " " << v;
      }
      ASSERT_EQ(narrow.Lookup(v), withFields.Lookup(v)) << "round " << round << " value " << v;
    }
  }
  // A complete code of short lengths resolves every prefix at once.
  const std::vector<uint8_t> bytes(256, 8);
  DecodeTable t;
  t.Build(bytes.data(), 256);
  for (uint32_t prefix = 0; prefix < (1u << DecodeTable::kFastBits); prefix++)
    ASSERT_EQ(t.fast[prefix], DecodeTable::Fields(prefix >> (DecodeTable::kFastBits - 8), 0) | 8)
        << prefix;
}

// A joined recent-distance entry must decode as its two codes looked up in
// turn, whatever bits follow the lookup's; every other entry stays as it
// was. Complete, incomplete and over-full lengths for both tables.
TEST(DecodeTable, JoinedRecentEntriesDecodeAsTheirTwoCodes) {
  BuildDistanceSlots();
  std::mt19937 rng(11);
  uint32_t joined = 0;
  for (int round = 0; round < 40; round++) {
    std::vector<uint8_t> mainLengths(kMainSymbols), lengthLengths(kRepeatLengthSymbols);
    // Short recent-distance codes among long others, as the decode loop
    // meets them; random lengths can be incomplete or over-full.
    const int maxRecent = 1 + round % 10;
    const int minLength = 1 + round % kRepeatLengthLookupBits;
    for (uint8_t& l : mainLengths)
      l = rng() % 4 == 0 ? 0 : uint8_t(8 + rng() % 8);
    for (int k = 0; k < kRecentDistances; k++)
      mainLengths[kSymbolRecentDistance + k] = uint8_t(1 + rng() % maxRecent);
    for (uint8_t& l : lengthLengths)
      l = rng() % 3 == 0 ? 0 : uint8_t(minLength + rng() % (16 - minLength));
    DecodeTable plain, main;
    plain.Build(mainLengths.data(), kMainSymbols, gMainFields);
    main.Build(mainLengths.data(), kMainSymbols, gMainFields);
    DecodeTableOf<kRepeatLengthLookupBits> lengths;
    lengths.Build(lengthLengths.data(), kRepeatLengthSymbols, gRepeatLengthFields);
    JoinRecentLengths(main, lengths);
    for (uint32_t v = 0; v < 0x10000; v++) {
      const uint32_t entry = main.Lookup(v);
      const uint32_t first = plain.Lookup(v);
      if (DecodeTable::Value(entry) >> kMainSymbolBits == 0 ||
          (DecodeTable::Value(first) & kMainSymbolMask) < kSymbolRecentDistance ||
          (DecodeTable::Value(first) & kMainSymbolMask) >= kSymbolShortDistance) {
        ASSERT_EQ(entry, first) << "round " << round << " value " << v;
        continue;
      }
      joined++;
      const uint32_t used = DecodeTable::CodeLength(first);
      const uint32_t after = (v << used) & 0xFFFF;
      const uint32_t below = (1u << used) - 1;  // bits the 16 do not hold
      for (uint32_t next : {after, after | below}) {
        const uint32_t slot = lengths.Lookup(next);
        ASSERT_EQ(DecodeTable::Value(entry) & kMainSymbolMask,
                  DecodeTable::Value(first) & kMainSymbolMask);
        ASSERT_EQ(DecodeTable::Value(entry) >> kMainSymbolBits, DecodeTable::Value(slot))
            << "round " << round << " value " << v;
        ASSERT_EQ(DecodeTable::ExtraBits(entry), DecodeTable::ExtraBits(slot));
        ASSERT_EQ(DecodeTable::CodeLength(entry), used + DecodeTable::CodeLength(slot))
            << "round " << round << " value " << v;
      }
    }
  }
  EXPECT_GT(joined, 0u);
}

// The decode loop takes a second literal with the bits MarkLiteralBits gives
// its lookup index: exactly the literals whose codes the index determines,
// with their code lengths. Matches, records and longer codes give zero.
TEST(DecodeTable, LiteralBitsAreTheLiteralsTheLookupDetermines) {
  BuildDistanceSlots();
  std::mt19937 rng(5);
  uint32_t marked = 0, longLiterals = 0;
  for (int round = 0; round < 20; round++) {
    std::vector<uint8_t> lengths(kMainSymbols);
    for (uint8_t& l : lengths)
      l = rng() % 5 == 0 ? 0 : uint8_t(4 + round % 6 + rng() % 7);
    DecodeTable main;
    main.Build(lengths.data(), kMainSymbols, gMainFields);
    uint8_t bits[1 << DecodeTable::kFastBits];
    MarkLiteralBits(main, bits);
    for (uint32_t v = 0; v < 0x10000; v++) {
      const uint32_t entry = main.Lookup(v);
      const uint32_t taken = bits[v >> (16 - DecodeTable::kFastBits)];
      const bool literal = (DecodeTable::Value(entry) & kMainSymbolMask) < kLiteralSymbols;
      const uint32_t length = DecodeTable::CodeLength(entry);
      if (literal && length <= uint32_t(DecodeTable::kFastBits)) {
        ASSERT_EQ(taken, length) << "round " << round << " value " << v;
        marked++;
      } else {
        ASSERT_EQ(taken, 0u) << "round " << round << " value " << v;
        longLiterals += literal;
      }
    }
  }
  EXPECT_GT(marked, 0u);
  EXPECT_GT(longLiterals, 0u);
}

TEST(BitReader, PeeksAndSkips) {
  BitReader in;
  const uint8_t bytes[] = {0x01, 0xFF, 0x80, 0x5A, 0xC3};
  memcpy(in.buffer, bytes, sizeof(bytes));
  in.bitPos = 7;
  EXPECT_EQ(in.Peek16(), 0xFFC0u);  // last bit of byte 0, byte 1, seven bits of byte 2
  in.Skip(9);
  EXPECT_EQ(in.bytePos, 2);
  EXPECT_EQ(in.bitPos, 0);
  EXPECT_EQ(in.ReadBits(4), 0x8u);
  EXPECT_EQ(in.ReadBits(8), 0x05u);

  std::mt19937 rng(3);
  for (int i = 0; i < 200; i++)
    in.buffer[i] = uint8_t(rng());
  // The decode loop's word-sized bit input reads the same fields, refilled
  // when it must be and, now and then, with bits still left.
  for (uint32_t start = 0; start < 16; start++) {
    in.bytePos = int32_t(start / 8);
    in.bitPos = int32_t(start % 8);
    BitWindow window(in.buffer, in.bytePos, in.bitPos);
    uint32_t used = start % 8;
    for (uint32_t i = 0; in.bytePos < 180; i++) {
      const uint32_t n = (i * 7 + start) % 17;  // 0 to 16 bits
      if (used + n > BitWindow::kRefilled || i % 3 == 0) {
        window.Refill();
        used = 0;
      }
      used += n;
      ASSERT_EQ(window.Take(n), n == 0 ? 0 : in.ReadBits(int32_t(n))) << start << " " << i;
      ASSERT_EQ(window.Position(), uint32_t(in.bytePos) * 8 + uint32_t(in.bitPos));
    }
  }
}

TEST(LzSlots, DistanceSlotRows) {
  BuildDistanceSlots();
  const struct {
    int slot;
    uint32_t base;
    uint32_t bits;
  } rows[] = {{0, 0, 0},      {3, 3, 0},        {4, 4, 1},         {10, 32, 4},
              {26, 8192, 12}, {36, 262144, 16}, {48, 1048576, 18}, {59, 3932160, 18}};
  for (const auto& r : rows) {
    EXPECT_EQ(gDistanceBases[r.slot], r.base) << r.slot;
    EXPECT_EQ(gDistanceBits[r.slot], r.bits) << r.slot;
  }
  EXPECT_EQ(gDistanceBases[59] + (1u << gDistanceBits[59]), 4194304u);
}

// The lookup fields: a main symbol keeps its value in the low bits and a
// match's length or distance above; slots carry their minimum and the extra
// bits after their code, which a far distance slot's low part is not.
TEST(LzSlots, LookupFieldRows) {
  BuildDistanceSlots();
  const struct {
    uint32_t field;
    uint32_t value;
    uint32_t extraBits;
  } rows[] = {
      {gMainFields[65], 65, 0},
      {gMainFields[kSymbolEndOfBlock], kSymbolEndOfBlock, 0},
      {gMainFields[kSymbolRecentDistance + 3], kSymbolRecentDistance + 3, 0},
      {gMainFields[kSymbolShortDistance + 7], (193u << kMainSymbolBits) | 270, 6},
      {gMainFields[kSymbolLongMatch], (3u << kMainSymbolBits) | 271, 0},
      {gMainFields[kSymbolLongMatch + 27], (227u << kMainSymbolBits) | 298, 5},
      {gDistanceFields[0], 1, 0},
      {gDistanceFields[9], 25, 3},
      {gDistanceFields[10], 33, 0},
      {gDistanceFields[59], 3932161, 14},
      {gRepeatLengthFields[0], 2, 0},
      {gRepeatLengthFields[27], 226, 5},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(DecodeTable::Value(r.field), r.value) << r.value;
    EXPECT_EQ(DecodeTable::ExtraBits(r.field), r.extraBits) << r.value;
    EXPECT_EQ(DecodeTable::EntryBits(r.field), r.extraBits) << r.value;
    EXPECT_EQ(DecodeTable::CodeLength(r.field), 0u) << r.value;
  }
  // The decode loop tells a far slot by its value.
  for (uint32_t slot = 0; slot < uint32_t(kDistanceSymbols); slot++)
    EXPECT_EQ(DecodeTable::Value(gDistanceFields[slot]) > kLowDistanceSlotValue,
              slot >= kLowDistanceFirstSlot)
        << slot;
}

}  // namespace
