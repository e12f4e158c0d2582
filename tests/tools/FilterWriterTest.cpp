// The writer's filter side against the format as written down: the standard
// codes against the lengths and CRC-32 values of the format's table (with a
// bitwise CRC of this test's own), record framing, bytecode and forward
// transforms against encodings and examples worked out by hand.
#include <gtest/gtest.h>

#include "tools/writer/filter/FilterCodes.h"
#include "tools/writer/filter/FilterRecord.h"
#include "tools/writer/filter/ForwardFilters.h"
#include "tools/writer/filter/VmAssembler.h"

using Bytes = std::vector<uint8_t>;
using namespace filterwriter;

namespace {

uint32_t BitwiseCrc(const Bytes& bytes) {
  uint32_t c = 0xFFFFFFFF;
  for (uint8_t b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; k++)
      c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
  }
  return ~c;
}

TEST(FilterWriter, StandardCodesHaveTheListedLengthAndCrc) {
  struct Row {
    StandardFilter filter;
    size_t length;
    uint32_t crc;
  };
  const Row rows[] = {
      {StandardFilter::E8, 53, 0xAD576887},       {StandardFilter::E8E9, 57, 0x3CD7E57E},
      {StandardFilter::Itanium, 120, 0x3769893F}, {StandardFilter::Delta, 29, 0x0E06077D},
      {StandardFilter::Rgb, 149, 0x1C2C5DC8},     {StandardFilter::Audio, 216, 0xBC85E701},
      {StandardFilter::UpCase, 40, 0x46B9C560},
  };
  for (const Row& r : rows) {
    const Bytes& code = StandardCode(r.filter);
    ASSERT_EQ(code.size(), r.length);
    EXPECT_EQ(BitwiseCrc(code), r.crc);
    uint8_t check = 0;
    for (size_t i = 1; i < code.size(); i++)
      check ^= code[i];
    EXPECT_EQ(code[0], check);
  }
}

TEST(FilterWriter, SolveCrcReachesAnyValueAndKeepsTheCheckByte) {
  for (uint32_t target : {0u, 0xFFFFFFFFu, 0x12345678u}) {
    Bytes code(20, 0x5A);
    SetCheckByte(code);
    ASSERT_TRUE(SolveCrc(code, {3, 4, 5, 6, 7}, target));
    EXPECT_EQ(BitwiseCrc(code), target);
    uint8_t check = 0;
    for (size_t i = 1; i < code.size(); i++)
      check ^= code[i];
    EXPECT_EQ(code[0], check);
  }
  Bytes tooFew(20, 1);
  SetCheckByte(tooFew);
  EXPECT_FALSE(SolveCrc(tooFew, {3, 4}, 0x12345678));  // 16 free bits for 32 equations
}

TEST(FilterWriter, RecordFraming) {
  // N = 1: 00 0001; start 5: 00 0101; length 0x100: 10 and 16 bits; then
  // two zero bits: 0x04 0x58 0x04 0x00 under flags 0x80 | 0x20 | (4 - 1).
  RecordFields f;
  f.number = 1;
  f.start = 5;
  f.blockLength = 0x100;
  EXPECT_EQ(FrameRecord(f), (Bytes{0xA3, 0x04, 0x58, 0x04, 0x00}));
  f.lengthForm = LengthForm::kWord;
  EXPECT_EQ(FrameRecord(f), (Bytes{0xA7, 0x00, 0x04, 0x04, 0x58, 0x04, 0x00}));
  f.lengthForm = LengthForm::kByte;
  f.padTo = 7;
  EXPECT_EQ(FrameRecord(f), (Bytes{0xA6, 0x00, 0x04, 0x58, 0x04, 0x00, 0, 0, 0}));
  // Start 260 ahead: 2 is written under 0x40. Registers R1 and R6: mask
  // 0100001 (read R0 first from its last bit), then 3 and 4.
  RecordFields g;
  g.start = 260;
  g.startAhead = true;
  g.registerMask = 0x42;
  g.registers[1] = 3;
  g.registers[6] = 4;
  // 00 0010 | 1000010 | 00 0011 | 00 0100 | 0000000
  EXPECT_EQ(FrameRecord(g), (Bytes{0x53, 0x0A, 0x10, 0x62, 0x00}));
}

TEST(FilterWriter, BytecodeEncodings) {
  struct Case {
    const char* name;
    std::function<void(VmAssembler&)> program;
    Bytes code;
  };
  const Case cases[] = {
      // 0 | 0000 0 1000 1001 | 00
      {"mov r0, r1", [](VmAssembler& a) { a.Emit(Op::Mov, R(0), R(1)); }, {0x26, 0x02, 0x24}},
      // 0 | 100000 00 10 0000000100000000 | 00000: absolute index 0
      {"jmp 256",
       [](VmAssembler& a) { a.JumpValue(Op::Jmp, 256); },
       {0x20, 0x40, 0x40, 0x20, 0x00}},
      // 1 000000 10101011 | 0
      {"static data", [](VmAssembler& a) { a.StaticData({0xAB}); }, {0xD7, 0x81, 0x56}},
      // 0 | 0000 1 0110011 0100010000 00 00000111 | 0000000
      {"byte mov [r3+16], 7",
       [](VmAssembler& a) { a.Emit(Op::Mov, Mem(3, 16), Imm(7), true); },
       {0x3C, 0x05, 0x9A, 0x20, 0x03, 0x80}},
  };
  for (const Case& c : cases) {
    VmAssembler a;
    c.program(a);
    EXPECT_EQ(a.Finish(), c.code) << c.name;
  }
}

TEST(FilterWriter, ForwardTransformsUndoTheWorkedExamples) {
  // The decoder's E8 example at offset 10 turns 0x1000 into 0xFF6 and
  // 0xFFFFFFF8 into 0x00FFFFF8; the forward transform goes back.
  for (auto [original, stored] : {std::pair{0xFF6u, 0x1000u}, std::pair{0x00FFFFF8u, 0xFFFFFFF8u},
                                  std::pair{0x01000000u, 0x01000000u}}) {
    Bytes block(16, 0x90);
    block[9] = 0xE8;
    for (int i = 0; i < 4; i++)
      block[size_t(10 + i)] = uint8_t(original >> (8 * i));
    ASSERT_TRUE(ForwardE8(block, 0, false));
    uint32_t v = 0;
    for (int i = 0; i < 4; i++)
      v |= uint32_t(block[size_t(10 + i)]) << (8 * i);
    EXPECT_EQ(v, stored) << original;
  }
  EXPECT_EQ(ForwardUpCase({'A', 'b', 2}), (Bytes{2, 'a', 'b', 2, 2}));
  EXPECT_EQ(ForwardDelta({1, 2, 3, 4, 5, 6}, 3), (Bytes{0xFF, 0xFD, 0xFE, 0xFD, 0xFD, 0xFD}));
}

}  // namespace
