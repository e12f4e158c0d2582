// A parsed filter program: its commands with their operands bound to cells,
// its static and global data, and the inputs and outputs of one run.
//
// Every operand is bound to the 32-bit cell it stands for, as a real
// pointer: a register of the machine, the operand's own data (immediates,
// and memory operands without a base), or the base register of a memory
// operand. Cells into a command's own operands are bound only once the list
// is complete, so the list never moves under them; queued instances run
// their definition's list through altCommands instead of copying it.
#pragma once

#include <stdint.h>

#include "decompress/FilterFormat.h"
#include "platform/GrowableArray.h"

// Opcodes 0 to 39 in their encoding order.
// clang-format off
enum class VmOpcode : uint32_t {
  Mov, Cmp, Add, Sub, Jz, Jnz, Inc, Dec,
  Jmp, Xor, And, Or, Test, Js, Jns, Jb,
  Jbe, Ja, Jae, Push, Pop, Call, Ret, Not,
  Shl, Shr, Sar, Neg, Pusha, Popa, Pushf, Popf,
  Movzx, Movsx, Xchg, Mul, Div, Adc, Sbb, Nop,
  Standard,  // a built-in filter; never encoded
};
// clang-format on

constexpr int32_t kVmEncodableOpcodes = 40;

enum class VmOperandKind : uint32_t { Register = 0, Immediate = 1, Memory = 2, None = 3 };

struct VmOperand {
  VmOperandKind kind;
  // The register number, the immediate value, or 0 for a memory operand
  // without a base; for Standard the filter kind.
  uint32_t data;
  uint32_t displacement;  // memory operands only
  // The cell: the register, the own data, or a memory operand's base.
  uint32_t* address;
};

struct VmCommand {
  VmOpcode opcode;
  bool byteMode;
  VmOperand op1;
  VmOperand op2;
};

struct VmProgram {
  GrowableArray<VmCommand> commands;
  VmCommand* altCommands = nullptr;  // a definition's list that a run uses instead
  int32_t commandCount = 0;
  ByteBuffer globalData;  // copied to the global area before a run, replaced after it
  ByteBuffer staticData;
  uint32_t initialRegisters[kVmInitialRegisters] = {};
  uint8_t* filteredData = nullptr;  // inside the machine's memory
  uint32_t filteredSize = 0;
};
