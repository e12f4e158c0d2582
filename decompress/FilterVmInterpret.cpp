// The interpreter of parsed filter programs: every opcode with its operand
// sizes and flags, the stack in the top of the memory, and the limits.
//
// Each command first resolves its operands to cells (a memory operand reads
// its base register now, before the command changes any register), then
// reads the cells' values when it uses them. In byte mode a value is the
// byte at its cell; a register's cell is the register itself, and on this
// little-endian machine its first byte is its low byte.
//
// A counter starts at the smaller of the command limit and the entry's work
// left. Every command decrements it; only a control transfer tests it, so a
// run stops at the transfer that would be its limit-th command. A long run
// keeps the user interface alive on its way, as the data flow does between
// reads and writes, so that it can be cancelled.
#include "decompress/FilterVm.h"

#include <string.h>

#include "platform/UiCallbacks.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "byte-mode cells take a register's first byte as its low byte");

namespace {

// Commands between two keep-alive calls of a run: a fraction of a
// millisecond of interpretation, next to which the call costs nothing.
constexpr int32_t kCommandsBetweenKeepAlive = 1 << 16;

int32_t NextKeepAlive(int32_t counter) {
  return counter > kCommandsBetweenKeepAlive ? counter - kCommandsBetweenKeepAlive : 0;
}

uint32_t Load32(const uint8_t* cell) {
  uint32_t v;
  memcpy(&v, cell, sizeof(v));
  return v;
}

void Store32(uint8_t* cell, uint32_t v) { memcpy(cell, &v, sizeof(v)); }

uint32_t Get(const uint8_t* cell, bool byteMode) { return byteMode ? *cell : Load32(cell); }

void Put(uint8_t* cell, bool byteMode, uint32_t v) {
  if (byteMode)
    *cell = uint8_t(v);
  else
    Store32(cell, v);
}

// Z for a zero result, otherwise the sign bit.
uint32_t ZeroOrSign(uint32_t r) { return r == 0 ? kVmFlagZero : (r & kVmFlagSign); }

// The flags of a subtraction x - y, from the full 32-bit result.
uint32_t SubtractFlags(uint32_t x, uint32_t y, uint32_t r) {
  return r == 0 ? kVmFlagZero : (y > x ? kVmFlagCarry : 0) | (r & kVmFlagSign);
}

}  // namespace

bool FilterVm::FinishRun(int32_t limit, int32_t counter, bool normalEnd) {
  const uint32_t spent = uint32_t(limit - counter);
  workLeft -= spent < workLeft ? spent : workLeft;
  return normalEnd;
}

bool FilterVm::Interpret(VmCommand* commands, int32_t count) {
  if (count <= 0)
    return true;
  const int32_t limit = workLeft < uint32_t(kVmCommandLimit) ? int32_t(workLeft) : kVmCommandLimit;
  int32_t counter = limit;
  int32_t keepAliveAt = NextKeepAlive(counter);
  uint32_t ip = 0;
  uint32_t& sp = R[kVmStackRegister];
  bool normalEnd = true;
  for (;;) {
    if (ip >= uint32_t(count))
      break;
    VmCommand& c = commands[ip];
    uint8_t* a = Cell(c.op1);
    uint8_t* b = Cell(c.op2);
    const bool bm = c.byteMode;
    bool jump = false;
    bool popTarget = false;  // a Ret that continues takes its target off the stack
    uint32_t target = 0;
    switch (c.opcode) {
      case VmOpcode::Mov:
        Put(a, bm, Get(b, bm));
        break;
      case VmOpcode::Cmp: {
        uint32_t x = Get(a, bm), y = Get(b, bm);
        flags = SubtractFlags(x, y, x - y);
        break;
      }
      case VmOpcode::Add: {
        uint32_t x = Get(a, bm), r = x + Get(b, bm);
        if (bm) {
          r &= 0xFF;
          flags =
              (r < x ? kVmFlagCarry : 0) | (r == 0 ? kVmFlagZero : (r & 0x80 ? kVmFlagSign : 0));
        } else {
          flags = (r < x ? kVmFlagCarry : 0) | ZeroOrSign(r);
        }
        Put(a, bm, r);
        break;
      }
      case VmOpcode::Sub: {
        uint32_t x = Get(a, bm), y = Get(b, bm);
        flags = SubtractFlags(x, y, x - y);
        Put(a, bm, x - y);
        break;
      }
      case VmOpcode::Jz:
        jump = (flags & kVmFlagZero) != 0;
        break;
      case VmOpcode::Jnz:
        jump = (flags & kVmFlagZero) == 0;
        break;
      case VmOpcode::Inc: {
        uint32_t r = Get(a, bm) + 1;
        if (bm)
          r &= 0xFF;
        Put(a, bm, r);
        flags = ZeroOrSign(r);
        break;
      }
      case VmOpcode::Dec: {
        uint32_t r = Get(a, bm) - 1;
        Put(a, bm, r);
        flags = ZeroOrSign(r);
        break;
      }
      case VmOpcode::Jmp:
        jump = true;
        break;
      case VmOpcode::Xor: {
        uint32_t r = Get(a, bm) ^ Get(b, bm);
        flags = ZeroOrSign(r);
        Put(a, bm, r);
        break;
      }
      case VmOpcode::And: {
        uint32_t r = Get(a, bm) & Get(b, bm);
        flags = ZeroOrSign(r);
        Put(a, bm, r);
        break;
      }
      case VmOpcode::Or: {
        uint32_t r = Get(a, bm) | Get(b, bm);
        flags = ZeroOrSign(r);
        Put(a, bm, r);
        break;
      }
      case VmOpcode::Test:
        flags = ZeroOrSign(Get(a, bm) & Get(b, bm));
        break;
      case VmOpcode::Js:
        jump = (flags & kVmFlagSign) != 0;
        break;
      case VmOpcode::Jns:
        jump = (flags & kVmFlagSign) == 0;
        break;
      case VmOpcode::Jb:
        jump = (flags & kVmFlagCarry) != 0;
        break;
      case VmOpcode::Jbe:
        jump = (flags & (kVmFlagCarry | kVmFlagZero)) != 0;
        break;
      case VmOpcode::Ja:
        jump = (flags & (kVmFlagCarry | kVmFlagZero)) == 0;
        break;
      case VmOpcode::Jae:
        jump = (flags & kVmFlagCarry) == 0;
        break;
      case VmOpcode::Push:
        sp -= 4;
        Store32(memory + (sp & kVmMemoryMask), Load32(a));
        break;
      case VmOpcode::Pop: {
        uint32_t v = Load32(memory + (sp & kVmMemoryMask));
        Store32(a, v);
        sp += 4;
        break;
      }
      case VmOpcode::Call:
        sp -= 4;
        Store32(memory + (sp & kVmMemoryMask), ip + 1);
        jump = true;
        break;
      case VmOpcode::Ret:
        if (sp >= kVmMemorySize)
          return FinishRun(limit, counter, true);
        target = Load32(memory + (sp & kVmMemoryMask));
        jump = popTarget = true;
        break;
      case VmOpcode::Not:
        Put(a, bm, ~Get(a, bm));
        break;
      case VmOpcode::Shl:
      case VmOpcode::Shr:
      case VmOpcode::Sar: {
        uint32_t x = Get(a, bm), y = Get(b, bm), n = y & 31, back = (y - 1) & 31, r;
        bool carry;
        if (c.opcode == VmOpcode::Shl) {
          r = x << n;
          carry = ((x << back) & 0x80000000) != 0;
        } else {
          r = c.opcode == VmOpcode::Shr ? x >> n : uint32_t(int32_t(x) >> n);
          carry = ((x >> back) & 1) != 0;
        }
        flags = (carry ? kVmFlagCarry : 0) | ZeroOrSign(r);
        Put(a, bm, r);
        break;
      }
      case VmOpcode::Neg: {
        uint32_t r = 0 - Get(a, bm);
        flags = r == 0 ? kVmFlagZero : kVmFlagCarry | (r & kVmFlagSign);
        Put(a, bm, r);
        break;
      }
      case VmOpcode::Pusha:
        for (uint32_t k = 0; k < kVmRegisters; k++)
          Store32(memory + ((sp - 4 * (k + 1)) & kVmMemoryMask), R[k]);
        sp -= 4 * kVmRegisters;
        break;
      case VmOpcode::Popa: {
        const uint32_t base = sp;
        for (uint32_t k = 0; k < kVmRegisters; k++)
          R[kVmRegisters - 1 - k] = Load32(memory + ((base + 4 * k) & kVmMemoryMask));
        break;
      }
      case VmOpcode::Pushf:
        sp -= 4;
        Store32(memory + (sp & kVmMemoryMask), flags);
        break;
      case VmOpcode::Popf:
        flags = Load32(memory + (sp & kVmMemoryMask));
        sp += 4;
        break;
      case VmOpcode::Movzx:
        Store32(a, *b);
        break;
      case VmOpcode::Movsx:
        Store32(a, uint32_t(int32_t(int8_t(*b))));
        break;
      case VmOpcode::Xchg: {
        uint32_t x = Get(a, bm), y = Get(b, bm);
        Put(a, bm, y);
        Put(b, bm, x);
        break;
      }
      case VmOpcode::Mul:
        Put(a, bm, Get(a, bm) * Get(b, bm));
        break;
      case VmOpcode::Div: {
        uint32_t y = Get(b, bm);
        if (y != 0)
          Put(a, bm, Get(a, bm) / y);
        break;
      }
      case VmOpcode::Adc:
      case VmOpcode::Sbb: {
        uint32_t x = Get(a, bm), y = Get(b, bm), carry = flags & kVmFlagCarry;
        uint32_t r = c.opcode == VmOpcode::Adc ? x + y + carry : x - y - carry;
        if (bm)
          r &= 0xFF;
        bool out = c.opcode == VmOpcode::Adc ? r < x : r > x;
        flags = (out || (r == x && carry) ? kVmFlagCarry : 0) | ZeroOrSign(r);
        Put(a, bm, r);
        break;
      }
      case VmOpcode::Standard: {
        // A built-in filter walks its block once: the walk is its work.
        const int32_t work =
            R[kVmRegisterBlockLength] < kVmMaxBlock ? int32_t(R[kVmRegisterBlockLength]) : 0;
        if (counter <= work)
          return FinishRun(limit, 0, false);
        counter -= work;
        RunStandardFilter(c.op1.data);
        break;
      }
      default:  // Nop, and opcodes the parser never produces
        break;
    }
    if (!jump) {
      ip++;
      counter--;
      continue;
    }
    // A conditional jump, Jmp and Call go to op1's value; Ret to the
    // word it found on the stack.
    if (!popTarget)
      target = Load32(a);
    if (target >= uint32_t(count))
      break;
    if (--counter <= keepAliveAt) {
      if (counter <= 0) {
        normalEnd = false;
        break;
      }
      KeepUiAlive();
      keepAliveAt = NextKeepAlive(counter);
    }
    if (popTarget)
      sp += 4;
    ip = target;
  }
  return FinishRun(limit, counter, normalEnd);
}
