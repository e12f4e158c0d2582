// The filter side of the packed format as the writer produces it: record
// flags, the filter machine's opcodes with their operand counts, the number
// forms, and the lengths and CRC-32 values of the standard filters' codes.
// The writer keeps its own copy of these numbers, apart from the decoder's,
// so that a fixture states the format as written down.
#pragma once

#include <cstdint>

namespace filterwriter {

// Record flags: the low three bits are the length form, the rest switches.
namespace RecordFlags {
enum : uint8_t {
  Number = 0x80,
  StartAhead = 0x40,  // the start is 258 more than the number written
  Length = 0x20,
  Registers = 0x10,
  GlobalData = 0x08,
};
}
constexpr uint32_t kStartAheadBias = 258;
constexpr int kLengthFormByte = 6;  // flags & 7: an 8-bit length + 7 follows
constexpr int kLengthFormWord = 7;  // flags & 7: a 16-bit length follows
constexpr uint32_t kMaxDirectLength = 6;
constexpr uint32_t kMaxByteFormLength = 255 + 7;
constexpr uint32_t kMaxFilterNumber = 1024;
constexpr uint32_t kMaxGlobalData = 8128;

// The forms of a variable-length number: 2 bits, then 4, 8, 8 (a negative
// byte), 16 or 32 bits.
enum class NumberForm { kAuto, k4, k8, kNegative8, k16, k32 };

// Opcodes of the filter machine, in their encoding order.
// clang-format off
enum class Op : uint8_t {
  Mov, Cmp, Add, Sub, Jz, Jnz, Inc, Dec,
  Jmp, Xor, And, Or, Test, Js, Jns, Jb,
  Jbe, Ja, Jae, Push, Pop, Call, Ret, Not,
  Shl, Shr, Sar, Neg, Pusha, Popa, Pushf, Popf,
  Movzx, Movsx, Xchg, Mul, Div, Adc, Sbb, Nop,
};
// clang-format on
constexpr int kOpcodeCount = 40;

// Per opcode: how many operands follow, whether a byte-mode bit follows,
// and whether an immediate first operand is a command index.
struct OpInfo {
  uint8_t operands;
  bool byteMode;
  bool transfer;
};
extern const OpInfo kOpInfo[kOpcodeCount];

// Standard filters, numbered as the decoder's built-in code numbers them.
enum class StandardFilter : uint8_t {
  E8 = 1,
  E8E9 = 2,
  Itanium = 3,
  Rgb = 4,
  Audio = 5,
  Delta = 6,
  UpCase = 7,
};
struct StandardCodeId {
  StandardFilter filter;
  uint32_t length;
  uint32_t crc;
};
extern const StandardCodeId kStandardCodeIds[7];

// The memory map the standard filters and programs see.
constexpr uint32_t kVmMemorySize = 0x40000;
constexpr uint32_t kVmGlobalBase = 0x3C000;
constexpr uint32_t kVmOutputSize = kVmGlobalBase + 0x1C;
constexpr uint32_t kVmOutputStart = kVmGlobalBase + 0x20;
constexpr uint32_t kVmExecCount = kVmGlobalBase + 0x2C;
constexpr uint32_t kVmKeptSize = kVmGlobalBase + 0x30;
constexpr uint32_t kVmGlobalData = kVmGlobalBase + 0x40;

}  // namespace filterwriter
