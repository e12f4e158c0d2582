// Streams assembled by hand, field by field, from the format's own numbers,
// with their output worked out by hand. The writer's encoder shares the
// format tables with the decoder, so a misreading shared by both would pass
// every round trip; these fixtures share nothing with either.
//
// Every stream uses one of two small code tables, whose lengths are spelled
// out below as the bit-length symbols that store them:
// - T1: the main symbols 'A', 'B', 'a' to 'j', 256, 258 to 265, 271 and 298
//   at length 5; the distance slots 0, 10, 25, 35 and 59 at length 3; the
//   low-distance symbols 0, 5, 14, 15 and 16 at length 3; the repeat-length
//   slots 0, 1 and 3 at length 2.
// - T2: T1 given as changes to T1 ('a' dropped, 'x' added, the rest kept).
// Codes of one length are handed out in increasing symbol order, so each
// code below is the symbol's rank among those of its table.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MemoryFlow.h"
#include "decompress/LzDecoder.h"

namespace {

// Bits, most significant first, as the decoder reads them.
class BitStream {
public:
  void Put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; i--)
      PutBit((value >> i) & 1);
  }
  void Align() {
    while (bits_ % 8 != 0)
      PutBit(0);
  }
  std::vector<uint8_t> Bytes() {
    Align();
    return bytes_;
  }

private:
  void PutBit(uint32_t bit) {
    if (bits_ % 8 == 0)
      bytes_.push_back(0);
    if (bit != 0)
      bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
    bits_++;
  }
  std::vector<uint8_t> bytes_;
  size_t bits_ = 0;
};

// One step of the code lengths: a bit-length symbol and, for 16 to 19, its
// extra bits (3, 7, 3 and 7 of them): 16 repeats the last length 3 + extra
// times, 18 writes 3 + extra zeros, 19 writes 11 + extra zeros.
struct LengthStep {
  uint32_t symbol;
  uint32_t extra;
};

// Positions: main symbols 0-298, distance slots 299-358, low-distance
// symbols 359-375, repeat-length slots 376-403.
const std::vector<LengthStep> kT1 = {
    {19, 54},   // 0-64 zero
    {5, 0},     // 65 'A'
    {5, 0},     // 66 'B'
    {19, 19},   // 67-96 zero
    {5, 0},     // 97 'a'
    {16, 6},    // 98-106 'b' to 'j', as the one before
    {19, 127},  // 107-244 zero
    {19, 0},    // 245-255 zero
    {5, 0},     // 256 end of block
    {0, 0},     // 257 zero
    {5, 0},     // 258 the last match again
    {16, 4},    // 259-265 recent and short distances
    {18, 2},    // 266-270 zero
    {5, 0},     // 271 length slot 0
    {19, 15},   // 272-297 zero
    {5, 0},     // 298 length slot 27
    {3, 0},     // 299 distance slot 0
    {18, 6},    // 300-308 zero
    {3, 0},     // 309 slot 10
    {19, 3},    // 310-323 zero
    {3, 0},     // 324 slot 25
    {18, 6},    // 325-333 zero
    {3, 0},     // 334 slot 35
    {19, 12},   // 335-357 zero
    {3, 0},     // 358 slot 59
    {3, 0},     // 359 low 0
    {18, 1},    // 360-363 zero
    {3, 0},     // 364 low 5
    {18, 5},    // 365-372 zero
    {3, 0},     // 373 low 14
    {3, 0},     // 374 low 15
    {3, 0},     // 375 low 16
    {2, 0},     // 376 repeat slot 0
    {2, 0},     // 377 repeat slot 1
    {0, 0},     // 378 zero
    {2, 0},     // 379 repeat slot 3
    {19, 13},   // 380-403 zero
};

// T2 as changes: each symbol 0 to 15 is added to the length before, modulo
// 16; runs of zeros and repeats work as in an absolute table.
const std::vector<LengthStep> kT2FromT1 = {
    {19, 54},  {0, 0},  {0, 0}, {19, 19}, {11, 0},  // 97 'a': 5 + 11 = 16, so 0
    {0, 0},                                         // 98 'b' stays 5
    {16, 5},                                        // 99-106 as the one before
    {19, 2},                                        // 107-119 zero
    {5, 0},                                         // 120 'x': 0 + 5
    {19, 124},                                      // 121-255 zero
    {0, 0},    {0, 0},  {0, 0}, {16, 4},  {18, 2},  {0, 0},  {19, 15}, {0, 0},  // to 298, kept
    {0, 0},    {18, 6}, {0, 0}, {19, 3},  {0, 0},   {18, 6}, {0, 0},   {19, 12}, {0, 0},  // slots
    {0, 0},    {18, 1}, {0, 0}, {18, 5},  {0, 0},   {0, 0},  {0, 0},  // low distances
    {0, 0},    {0, 0},  {0, 0}, {0, 0},   {19, 13},                   // repeat lengths
};

constexpr int kMainBits = 5;
constexpr int kSlotBits = 3;
constexpr int kLowBits = 3;
constexpr int kRepeatBits = 2;

struct Code {
  uint32_t symbol;
  uint32_t code;
};

const Code kT1Main[] = {{'A', 0},  {'B', 1},  {'a', 2},  {'b', 3},  {'c', 4},  {'d', 5},
                        {'e', 6},  {'f', 7},  {'g', 8},  {'h', 9},  {'i', 10}, {'j', 11},
                        {256, 12}, {258, 13}, {259, 14}, {260, 15}, {261, 16}, {262, 17},
                        {263, 18}, {264, 19}, {265, 20}, {271, 21}, {298, 22}};
const Code kSlots[] = {{0, 0}, {10, 1}, {25, 2}, {35, 3}, {59, 4}};
const Code kLows[] = {{0, 0}, {5, 1}, {14, 2}, {15, 3}, {16, 4}};
const Code kRepeats[] = {{0, 0}, {1, 1}, {3, 2}};
// In T2 'a' is gone, so 'b' to 'j' move down one code and 'x' takes 11.
const Code kT2Main[] = {{'b', 2}, {'x', 11}};

template <size_t n>
uint32_t CodeOf(const Code (&codes)[n], uint32_t symbol) {
  for (const Code& c : codes) {
    if (c.symbol == symbol)
      return c.code;
  }
  ADD_FAILURE() << "no code for " << symbol;
  return 0;
}

// A stream in the making, with the fields of the format as its words.
struct Stream {
  BitStream bits;

  // A block start: byte aligned, LZ (0), absolute (0) or changes (1), the
  // 20 bit-length lengths (all 5: symbol S is the 5-bit number S), then the
  // steps.
  void Tables(bool changes, const std::vector<LengthStep>& steps) {
    bits.Align();
    bits.Put(0, 1);
    bits.Put(changes ? 1 : 0, 1);
    for (int i = 0; i < 20; i++)
      bits.Put(5, 4);
    static const int kExtraBits[] = {3, 7, 3, 7};
    for (const LengthStep& step : steps) {
      bits.Put(step.symbol, 5);
      if (step.symbol >= 16)
        bits.Put(step.extra, kExtraBits[step.symbol - 16]);
    }
  }
  void Sym(uint32_t symbol) { bits.Put(CodeOf(kT1Main, symbol), kMainBits); }
  void Literals(const std::string& text) {
    for (char c : text)
      Sym(static_cast<uint8_t>(c));
  }
  void Slot(uint32_t slot) { bits.Put(CodeOf(kSlots, slot), kSlotBits); }
  void Low(uint32_t low) { bits.Put(CodeOf(kLows, low), kLowBits); }
  void Repeat(uint32_t slot) { bits.Put(CodeOf(kRepeats, slot), kRepeatBits); }

  // Symbol 271 (length 3 before the distance's additions) at distance
  // base + 1 + high x 16 + low, for a slot of more than 4 extra bits.
  void Match3(uint32_t slot, uint32_t high, int highBits, uint32_t low) {
    Sym(271);
    Slot(slot);
    bits.Put(high, highBits);
    Low(low);
  }
  // The last byte `times` x `length` times more: symbol 298 (length
  // 227 + 5 bits) at distance slot 0 (distance 1), then symbol 258.
  void RunOfLastByte(uint32_t length, int times) {
    Sym(298);
    bits.Put(length - 227, 5);
    Slot(0);
    for (int i = 1; i < times; i++)
      Sym(258);
  }
  // Symbol 256 and its two bits: the entry ends; the next solid entry keeps
  // the tables (0) or reads new ones (1).
  void EndOfEntry(bool newTables) {
    Sym(256);
    bits.Put(0, 1);
    bits.Put(newTables ? 1 : 0, 1);
  }
};

std::string Run(char c, size_t n) { return std::string(n, c); }

struct Entry {
  std::vector<uint8_t> packed;
  std::string expected;
  bool solid;
};

struct HandCase {
  const char* label;
  std::vector<Entry> entries;  // decoded one after another by one decoder
};

// 259 to 262 take recent distance k = 0 to 3 and move it to the front;
// repeat-length slot m gives m's base + 2 with no addition for the distance.
Entry RecentDistances() {
  Stream s;
  s.Tables(false, kT1);
  s.Literals("abcdefghij");
  s.Sym(264), s.bits.Put(0, 2);  // distance 4 + 1 + 0 = 5: "fg"; history 5
  s.Sym(265), s.bits.Put(0, 3);  // 8 + 1 + 0 = 9: "de"; 9 5
  s.Sym(264), s.bits.Put(2, 2);  // 4 + 1 + 2 = 7: "hi"; 7 9 5
  s.Sym(263), s.bits.Put(2, 2);  // 0 + 1 + 2 = 3: "eh"; 3 7 9 5
  s.Sym(259), s.Repeat(3);       // 3, length 3 + 2: "iehie"; history unchanged
  s.Sym(261), s.Repeat(1);       // 9, length 3: "hie"; 9 3 7 5
  s.Sym(262), s.Repeat(0);       // 5, length 2: "ie"; 5 9 3 7
  s.Sym(260), s.Repeat(3);       // 9, length 5: "ehieh"; 9 5 3 7
  s.Sym(258);                    // 5 at 9 again: "ieiee"
  s.Sym(259), s.Repeat(1);       // 9, length 3: "hie"
  s.EndOfEntry(false);
  return {s.bits.Bytes(),
          "abcdefghij"
          "fg"
          "de"
          "hi"
          "eh"
          "iehie"
          "hie"
          "ie"
          "ehieh"
          "ieiee"
          "hie",
          false};
}

// A match of at least 8,192 is one byte longer than its length symbol says,
// one of at least 262,144 two bytes; a recent-distance match is not.
// Distance 8,191 is slot 25 (base 6,144, 11 bits: 7 high and the low 4)
// with 127 x 16 + 14; 8,192 the same with low 15; 262,143 and 262,144 are
// slot 35 (base 196,608, 16 bits) with 4,095 x 16 + 14 and + 15.
Entry LengthAdditions() {
  Stream s;
  s.Tables(false, kT1);
  s.Literals("BabcdefgA");
  s.RunOfLastByte(256, 22), s.RunOfLastByte(255, 10);    // 8,182 'A': 8,191 bytes
  s.Match3(25, 127, 7, 14);                              // 8,191: "Bab"
  s.Match3(25, 127, 7, 15);                              // 8,192: 4 bytes from 2, "bcde"
  s.Sym(259), s.Repeat(1);                               // 8,192, 3 bytes from 6: "fgA"
  s.RunOfLastByte(258, 797), s.RunOfLastByte(257, 188);  // 253,942 'A': 262,143 bytes
  s.Match3(35, 4095, 12, 14);                            // 262,143: 4 bytes, "Babc"
  s.Match3(35, 4095, 12, 15);                            // 262,144: 5 bytes from 3, "cdefg"
  s.Sym(259), s.Repeat(1);                               // 262,144, 3 bytes from 8
  s.EndOfEntry(false);
  return {s.bits.Bytes(),
          "BabcdefgA" + Run('A', 8182) + "Bab" + "bcde" + "fgA" + Run('A', 253942) + "Babc" +
              "cdefg" + "AAA",
          false};
}

// Distance 4,194,304, the window's size: slot 59 (base 3,932,160, 18 bits)
// with 16,383 x 16 + 15. Before anything was written there the window reads
// zero; after the window wrapped it gives the byte written 4 MiB earlier.
Entry WindowSizeBeforeTheWrap() {
  Stream s;
  s.Tables(false, kT1);
  s.Literals("a");
  s.Match3(59, 16383, 14, 15);  // 3 + 2 bytes of a window never written
  s.EndOfEntry(false);
  return {s.bits.Bytes(), "a" + std::string(5, '\0'), false};
}

Entry WindowSizeAfterTheWrap() {
  Stream s;
  s.Tables(false, kT1);
  s.Literals("BabcdefgA");
  s.RunOfLastByte(258, 16246), s.RunOfLastByte(257, 11);  // 4,194,295 'A': 4 MiB
  s.Match3(59, 16383, 14, 15);                            // the first 5 bytes again
  s.EndOfEntry(false);
  return {s.bits.Bytes(), "BabcdefgA" + Run('A', 4194295) + "Babcd", false};
}

// End-of-block records: 1 (new tables within the entry, here given as
// changes), 0 1 (the entry ends and the next reads new tables), 0 0 (the
// next continues with these), through three solid entries in one window.
std::vector<Entry> EndOfBlockRecordsAndChangedTables() {
  Stream first;
  first.Tables(false, kT1);
  first.Literals("ab");
  first.Sym(256), first.bits.Put(1, 1);  // new tables follow
  first.Tables(true, kT2FromT1);
  first.bits.Put(CodeOf(kT2Main, 'b'), kMainBits);
  first.bits.Put(CodeOf(kT2Main, 'x'), kMainBits);
  first.EndOfEntry(true);  // 256 has code 12 in T2 too

  Stream second;
  second.Tables(false, kT1);
  second.Literals("c");
  second.EndOfEntry(false);

  Stream third;  // no block start: T1 goes on
  third.Literals("d");
  third.Sym(264), third.bits.Put(1, 2);  // distance 4 + 1 + 1 = 6: the first entry's "ab"
  third.EndOfEntry(false);
  return {{first.bits.Bytes(), "abbx", false},
          {second.bits.Bytes(), "c", true},
          {third.bits.Bytes(), "dab", true}};
}

// Low-distance symbol 16 repeats the last low part for the next 15 matches
// of slot 10 or more, which read no low symbol meanwhile. A solid entry that
// keeps its tables keeps that count too: only a block start clears it.
// Slot 10 has base 32 and 4 bits, all of them the low part: 32 + 1 + 5 = 38.
std::vector<Entry> LowDistanceRepeatIntoASolidEntry() {
  Stream first;
  first.Tables(false, kT1);
  first.Literals("abcdefghijabcdefghijabcdefghijabcdefghij");
  first.Sym(271), first.Slot(10), first.Low(5);   // 38: "cde"
  first.Sym(271), first.Slot(10), first.Low(16);  // 38 again, 15 repeats follow: "fgh"
  first.Sym(271), first.Slot(10);                 // 38, no low symbol: "ija"
  first.EndOfEntry(false);

  Stream second;
  second.Sym(271), second.Slot(10);  // still repeating: 38, "bcd"
  second.EndOfEntry(false);
  return {{first.bits.Bytes(),
           "abcdefghijabcdefghijabcdefghijabcdefghij"
           "cde"
           "fgh"
           "ija",
           false},
          {second.bits.Bytes(), "bcd", true}};
}

// The first differing byte, or the sizes when one is a prefix of the other.
std::string Difference(const std::vector<uint8_t>& got, const std::string& expected) {
  for (size_t i = 0; i < got.size() && i < expected.size(); i++) {
    if (got[i] != static_cast<uint8_t>(expected[i])) {
      return "byte " + std::to_string(i) + " is " + std::to_string(got[i]) + ", expected " +
             std::to_string(static_cast<uint8_t>(expected[i]));
    }
  }
  if (got.size() != expected.size()) {
    return std::to_string(got.size()) + " bytes, expected " + std::to_string(expected.size());
  }
  return "";
}

TEST(LzHandFixtures, DecodeToTheBytesWorkedOutByHand) {
  const HandCase cases[] = {
      {"recent distances", {RecentDistances()}},
      {"length additions at 8,192 and 262,144", {LengthAdditions()}},
      {"window-size distance before the wrap", {WindowSizeBeforeTheWrap()}},
      {"window-size distance after the wrap", {WindowSizeAfterTheWrap()}},
      {"end-of-block records and changed tables", EndOfBlockRecordsAndChangedTables()},
      {"low-distance repeat into a solid entry", LowDistanceRepeatIntoASolidEntry()},
  };
  for (uint8_t version : {29, 36}) {
    for (const HandCase& c : cases) {
      SCOPED_TRACE(std::string(c.label) + ", version " + std::to_string(version));
      MemoryFlow flow;
      LzDecoder decoder(&flow);
      decoder.PrepareWindow();
      for (size_t i = 0; i < c.entries.size(); i++) {
        const Entry& entry = c.entries[i];
        flow.SetPacked(entry.packed);
        flow.ClearOutput();
        decoder.outputLimit = entry.expected.size();
        decoder.Decompress(version, entry.solid);
        EXPECT_EQ(Difference(flow.output, entry.expected), "") << "entry " << i;
      }
    }
  }
}

}  // namespace
