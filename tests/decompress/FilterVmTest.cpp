// The filter machine: the number and operand encodings, jump targets, every
// opcode with its flags and byte mode, the stack, addressing at the top of
// the memory, the command limit, the output range and the kept data, static
// data, the check byte and the recognition of the standard filters.
// Expected values are worked out by hand from the format.
#include <gtest/gtest.h>

#include <functional>

#include "FilterTestSupport.h"
#include "tools/writer/filter/FilterCodes.h"
#include "tools/writer/filter/NumberWriter.h"
#include "tools/writer/filter/VmAssembler.h"

using filtertest::Bytes;
using filtertest::Machine;
using filterwriter::Abs;
using filterwriter::Imm;
using filterwriter::Mem;
using filterwriter::Op;
using filterwriter::R;
using filterwriter::VmAssembler;

namespace {

// Short names let flag expectations read as C | Z.
constexpr uint32_t C = kVmFlagCarry, Z = kVmFlagZero, S = kVmFlagSign;

// Bytes of a string of '0' and '1' (other characters are skipped), padded
// with zero bits.
Bytes BitString(const char* bits) {
  lzwriter::BitWriter out;
  for (const char* p = bits; *p; p++)
    if (*p == '0' || *p == '1')
      out.Write(*p == '1', 1);
  return out.Finish();
}

TEST(FilterVm, NumberForms) {
  struct Case {
    const char* bits;
    uint32_t value;
    int32_t length;
  };
  // The cases show four forms chosen by the first two bits: 00 takes 4 more bits, 01 takes 8, 10
  // takes 16 and 11 takes 32, giving lengths 6, 10, 18 and 34. Under 01, a first nibble of 0000
  // marks a 14-bit form whose byte is filled with ones above: 10000000 gives 0xFFFFFF80.
  const Case cases[] = {
      {"00 0101", 5, 6},
      {"01 00010000", 16, 10},
      {"01 11111111", 255, 10},
      {"01 0000 10000000", 0xFFFFFF80, 14},  // the byte minus 256
      {"01 0000 00000000", 0xFFFFFF00, 14},
      {"10 0001001000110100", 0x1234, 18},
      {"11 1101111010101101 1011111011101111", 0xDEADBEEF, 34},
  };
  for (const Case& c : cases) {
    BitReader in;
    const Bytes bytes = BitString(c.bits);
    // The reader starts at bit 0 of its buffer, so the bits it moved past equal the form's length.
    std::copy(bytes.begin(), bytes.end(), in.buffer);
    EXPECT_EQ(FilterVm::ReadNumber(in), c.value) << c.bits;
    EXPECT_EQ(in.bytePos * 8 + in.bitPos, c.length) << c.bits;
    // The writer picks the same shortest form.
    lzwriter::BitWriter out;
    filterwriter::WriteNumber(out, c.value);
    EXPECT_EQ(out.BitCount(), uint64_t(c.length)) << c.bits;
    EXPECT_EQ(out.Finish(), bytes) << c.bits;
  }
}

TEST(FilterVm, JumpTargetsAtCommandTen) {
  struct Case {
    uint32_t v;
    uint32_t target;
  };
  // For a jump at command 10: 7 lands at 17, 8 at 2 (ten minus eight), 16 at 18 (ten plus eight),
  // and 136 lands before the start at -118. 300 lands at 44 (300 minus 256), and uint32_t(-3)
  // lands at 7, three commands back.
  const Case cases[] = {
      {7, 17},  {8, 2},   {16, 18},  {135, 137},        {136, uint32_t(-118)},
      {255, 1}, {256, 0}, {300, 44}, {uint32_t(-3), 7},
  };
  for (const Case& c : cases) {
    VmAssembler a;
    for (int i = 0; i < 10; i++)
      a.Emit(Op::Nop);
    a.JumpValue(Op::Jmp, c.v);
    Machine m;
    m.Load(a.Finish());
    ASSERT_GE(m.program.commandCount, 11);
    EXPECT_EQ(m.program.commands.data[10].op1.data, c.target) << c.v;
    // Only targets at 0 or later can be written back. The writer's relative value equals v exactly
    // in the cases with v below 256, and differs for 256, 300 and the wrapped negative.
    if (int32_t(c.target) >= 0) {
      EXPECT_EQ(filterwriter::RelativeJumpValue(10, int(c.target)) == c.v, c.v < 256) << c.v;
    }
  }
}

TEST(FilterVm, OpcodesAndOperandsParse) {
  VmAssembler a;
  // Each opcode gets register op & 7 and, when it takes two operands, [R2 + 0x123]. Byte mode is
  // set on the even opcodes that allow it, so both settings are checked across the list.
  for (int op = 0; op < filterwriter::kOpcodeCount; op++) {
    const filterwriter::OpInfo& info = filterwriter::kOpInfo[op];
    filterwriter::Operand x = info.operands >= 1 ? R(uint32_t(op) & 7) : filterwriter::Operand();
    filterwriter::Operand y = info.operands == 2 ? Mem(2, 0x123) : filterwriter::Operand();
    a.Emit(Op(op), x, y, info.byteMode && op % 2 == 0);
  }
  // These two land at indices 40 and 41, so the checks below rely on kOpcodeCount being 40.
  a.Emit(Op::Mov, Imm(300), Mem(5));
  a.Emit(Op::Mov, Abs(0x3C000), Imm(0xAB), true);
  Machine m;
  m.Load(a.Finish());
  const VmCommand* c = m.program.commands.data;
  for (int op = 0; op < filterwriter::kOpcodeCount; op++) {
    SCOPED_TRACE(op);
    EXPECT_EQ(uint32_t(c[op].opcode), uint32_t(op));
    const filterwriter::OpInfo& info = filterwriter::kOpInfo[op];
    EXPECT_EQ(c[op].byteMode, info.byteMode && op % 2 == 0);
    if (info.operands >= 1) {
      EXPECT_EQ(c[op].op1.kind, VmOperandKind::Register);
      EXPECT_EQ(c[op].op1.address, &m.vm.R[op & 7]);
    } else {
      EXPECT_EQ(c[op].op1.kind, VmOperandKind::None);
    }
    if (info.operands == 2) {
      EXPECT_EQ(c[op].op2.kind, VmOperandKind::Memory);
      EXPECT_EQ(c[op].op2.address, &m.vm.R[2]);
      EXPECT_EQ(c[op].op2.displacement, 0x123u);
    }
  }
  const VmCommand& imm = c[40];
  EXPECT_EQ(imm.op1.kind, VmOperandKind::Immediate);
  EXPECT_EQ(imm.op1.data, 300u);
  // An immediate's address points at its own data field, which is why a write to it lasts across
  // runs (see WritesToImmediatesLastAcrossRuns).
  EXPECT_EQ(imm.op1.address, &imm.op1.data);
  EXPECT_EQ(imm.op2.kind, VmOperandKind::Memory);
  EXPECT_EQ(imm.op2.address, &m.vm.R[5]);
  EXPECT_EQ(imm.op2.displacement, 0u);
  const VmCommand& abs = c[41];
  EXPECT_EQ(abs.op1.kind, VmOperandKind::Memory);
  EXPECT_EQ(abs.op1.data, 0u);
  // An absolute address parses as memory whose base is the command's own zero data field, with the
  // address as the displacement.
  EXPECT_EQ(abs.op1.address, &abs.op1.data);
  EXPECT_EQ(abs.op1.displacement, 0x3C000u);
  EXPECT_EQ(abs.op2.data, 0xABu);  // 8 bits in byte mode
  // Parsing appends a Ret after the last written command.
  EXPECT_EQ(c[m.program.commandCount - 1].opcode, VmOpcode::Ret);
}

// One program and its check, which RunCases runs on a fresh machine.
struct Case {
  const char* name;
  std::array<uint32_t, 7> registers;
  std::function<void(VmAssembler&)> program;
  std::function<void(const Machine&)> check;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VmAssembler a;
    c.program(a);
    Machine m;
    m.Load(a.Finish());
    // Every case gets a 32-byte block of 0x80 at address 0, which the movzx case reads. Mask 0x7F
    // replaces all seven registers, so registers 3, 4 and 6 hold the case's values instead of the
    // defaults.
    m.Prepare(Bytes(32, 0x80), c.registers, 0x7F);
    m.Run();
    c.check(m);
  }
}

// The other registers are zero, so under RunCases R3 is 0, not the global base.
auto Regs(uint32_t r0, uint32_t r1 = 0) { return std::array<uint32_t, 7>{r0, r1, 0, 0, 0, 0, 0}; }

TEST(FilterVm, ArithmeticAndFlags) {
  RunCases({
      {"byte mov into R1 changes its low byte", Regs(0, 0x12345678),
       [](VmAssembler& a) { a.Emit(Op::Mov, R(1), Imm(0xAB), true); },
       [](const Machine& m) { EXPECT_EQ(m.vm.R[1], 0x123456ABu); }},
      {"cmp of equal values is exactly Z", Regs(7, 7),
       [](VmAssembler& a) { a.Emit(Op::Cmp, R(0), R(1)); },
       [](const Machine& m) { EXPECT_EQ(m.vm.flags, Z); }},
      {"byte cmp of 1 and 2 sets C and S", Regs(1),
       [](VmAssembler& a) { a.Emit(Op::Cmp, R(0), Imm(2), true); },
       [](const Machine& m) { EXPECT_EQ(m.vm.flags, C | S); }},
      {"cmp 5, 3 sets nothing", Regs(5, 3), [](VmAssembler& a) { a.Emit(Op::Cmp, R(0), R(1)); },
       [](const Machine& m) { EXPECT_EQ(m.vm.flags, 0u); }},
      {"add 0xFFFFFFFF + 1 gives C and Z", Regs(0xFFFFFFFF, 1),
       [](VmAssembler& a) { a.Emit(Op::Add, R(0), R(1)); },
       [](const Machine& m) {
         EXPECT_EQ(m.vm.R[0], 0u);
         EXPECT_EQ(m.vm.flags, C | Z);
       }},
      {"byte add carries out of the low byte", Regs(0x1C0),
       [](VmAssembler& a) { a.Emit(Op::Add, R(0), Imm(0x80), true); },
       [](const Machine& m) {
         // In byte mode the low byte 0xC0 plus 0x80 makes 0x140: 0x40 is kept with a carry, the
         // upper 0x100 stays, and 0x40 has bit 7 clear, so there is no S.
         EXPECT_EQ(m.vm.R[0], 0x140u);
         EXPECT_EQ(m.vm.flags, C);
       }},
      {"byte add takes S from bit 7", Regs(0x40),
       [](VmAssembler& a) { a.Emit(Op::Add, R(0), Imm(0x40), true); },
       [](const Machine& m) {
         EXPECT_EQ(m.vm.R[0], 0x80u);
         EXPECT_EQ(m.vm.flags, S);
       }},
      {"sub 3 - 5 borrows", Regs(3, 5), [](VmAssembler& a) { a.Emit(Op::Sub, R(0), R(1)); },
       [](const Machine& m) {
         // 3 - 5 wraps to 0xFFFFFFFE: the borrow sets C and bit 31 sets S.
         EXPECT_EQ(m.vm.R[0], 0xFFFFFFFEu);
         EXPECT_EQ(m.vm.flags, C | S);
       }},
      {"inc wraps to zero", Regs(0xFFFFFFFF, 0x1FF),
       [](VmAssembler& a) {
         a.Emit(Op::Inc, R(0));
         a.Emit(Op::Inc, R(1), {}, true);
       },
       [](const Machine& m) {
         EXPECT_EQ(m.vm.R[0], 0u);
         EXPECT_EQ(m.vm.R[1], 0x100u);  // only the low byte wrapped
         // The flags come from the last command, the byte inc of 0xFF to 0x00.
         EXPECT_EQ(m.vm.flags, Z);
       }},
      {"dec flags come from the full result", Regs(0, 0x100),
       [](VmAssembler& a) {
         a.Emit(Op::Dec, R(0));
         a.Emit(Op::Dec, R(1), {}, true);
       },
       [](const Machine& m) {
         EXPECT_EQ(m.vm.R[0], 0xFFFFFFFFu);
         EXPECT_EQ(m.vm.R[1], 0x1FFu);
         EXPECT_EQ(m.vm.flags, S);
       }},
      {"xor, and, or, test", Regs(0xF0F0, 0x80000000),
       [](VmAssembler& a) {
         a.Emit(Op::Xor, R(0), Imm(0xFFFF));  // 0x0F0F
         a.Emit(Op::Mov, R(2), R(1));
         a.Emit(Op::And, R(2), Imm(0xFFFFFFFF));
         a.Emit(Op::Pushf);
         a.Emit(Op::Pop, R(3));  // S from and
         a.Emit(Op::Or, R(4), Imm(0));
         a.Emit(Op::Pushf);
         a.Emit(Op::Pop, R(5));  // Z from or
         a.Emit(Op::Test, R(0), Imm(0xF0));
       },
       [](const Machine& m) {
         // 0xF0F0 ^ 0xFFFF = 0x0F0F. Testing 0x0F0F against 0xF0 gives zero, so Z is set, and R0
         // keeps its value.
         EXPECT_EQ(m.vm.R[0], 0x0F0Fu);
         EXPECT_EQ(m.vm.R[2], 0x80000000u);
         EXPECT_EQ(m.vm.R[3], S);
         EXPECT_EQ(m.vm.R[5], Z);
         EXPECT_EQ(m.vm.flags, Z);
       }},
      {"not leaves the flags", Regs(0x0F, 0x1234),
       [](VmAssembler& a) {
         a.Emit(Op::Cmp, R(0), R(0));
         a.Emit(Op::Not, R(0));
         a.Emit(Op::Not, R(1), {}, true);
       },
       [](const Machine& m) {
         EXPECT_EQ(m.vm.R[0], 0xFFFFFFF0u);
         // The byte not inverts only the low byte, 0x34 to 0xCB; Z is still the one set by cmp.
         EXPECT_EQ(m.vm.R[1], 0x12CBu);
         EXPECT_EQ(m.vm.flags, Z);
       }},
      {"shl carries bit 31 out", Regs(0x80000001),
       [](VmAssembler& a) { a.Emit(Op::Shl, R(0), Imm(1)); },
       [](const Machine& m) {
         EXPECT_EQ(m.vm.R[0], 2u);
         EXPECT_EQ(m.vm.flags, C);
       }},
      {"byte shl of 0x80 by 1 stores 0 with flags 0", Regs(0x80),
       [](VmAssembler& a) { a.Emit(Op::Shl, R(0), Imm(1), true); },
       [](const Machine& m) {
         EXPECT_EQ(m.vm.R[0], 0u);
         EXPECT_EQ(m.vm.flags, 0u);
       }},
      {"shr carries bit 0 out", Regs(3), [](VmAssembler& a) { a.Emit(Op::Shr, R(0), Imm(1)); },
       [](const Machine& m) {
         EXPECT_EQ(m.vm.R[0], 1u);
         EXPECT_EQ(m.vm.flags, C);
       }},
      {"sar copies the sign", Regs(0x80000000),
       [](VmAssembler& a) { a.Emit(Op::Sar, R(0), Imm(4)); },
       [](const Machine& m) {
         // Shifting 0x80000000 right by 4, copying the sign bit in, gives 0xF8000000.
         EXPECT_EQ(m.vm.R[0], 0xF8000000u);
         EXPECT_EQ(m.vm.flags, S);
       }},
      {"neg", Regs(5, 0),
       [](VmAssembler& a) {
         a.Emit(Op::Neg, R(1));
         a.Emit(Op::Pushf);
         a.Emit(Op::Pop, R(2));
         a.Emit(Op::Neg, R(0));
       },
       [](const Machine& m) {
         // neg of 0 gives Z without C; neg of 5 gives 0xFFFFFFFB with C and S.
         EXPECT_EQ(m.vm.R[2], Z);
         EXPECT_EQ(m.vm.R[0], 0xFFFFFFFBu);
         EXPECT_EQ(m.vm.flags, C | S);
       }},
      {"movzx and movsx of a memory byte", Regs(0),
       [](VmAssembler& a) {
         a.Emit(Op::Movzx, R(0), Abs(3));
         a.Emit(Op::Movsx, R(1), Abs(3));
       },
       [](const Machine& m) {
         // Byte 3 of the 0x80 block: filled with zeros to 0x80, and with ones to 0xFFFFFF80.
         EXPECT_EQ(m.vm.R[0], 0x80u);
         EXPECT_EQ(m.vm.R[1], 0xFFFFFF80u);
       }},
      {"xchg of words and of bytes", Regs(0x111, 0x222),
       [](VmAssembler& a) {
         a.Emit(Op::Mov, R(2), Imm(1));
         a.Emit(Op::Mov, R(3), Imm(2));
         a.Emit(Op::Xchg, R(2), R(3));
         a.Emit(Op::Xchg, R(0), R(1), true);
       },
       [](const Machine& m) {
         EXPECT_EQ(m.vm.R[2], 2u);
         EXPECT_EQ(m.vm.R[3], 1u);
         // The byte xchg swaps only the low bytes 0x11 and 0x22.
         EXPECT_EQ(m.vm.R[0], 0x122u);
         EXPECT_EQ(m.vm.R[1], 0x211u);
       }},
      {"mul keeps the low word and the flags", Regs(0x10000, 0x10001),
       [](VmAssembler& a) {
         a.Emit(Op::Cmp, R(0), R(0));
         a.Emit(Op::Mul, R(0), R(1));
       },
       [](const Machine& m) {
         // 0x10000 * 0x10001 = 0x100010000. The low word is 0x10000, and the Z from cmp stays.
         EXPECT_EQ(m.vm.R[0], 0x10000u);
         EXPECT_EQ(m.vm.flags, Z);
       }},
      {"div, and div by zero does nothing", Regs(100, 100),
       [](VmAssembler& a) {
         a.Emit(Op::Div, R(0), Imm(7));
         a.Emit(Op::Div, R(1), Imm(0));
       },
       [](const Machine& m) {
         // 100 / 7 = 14; dividing by zero leaves R1 at 100.
         EXPECT_EQ(m.vm.R[0], 14u);
         EXPECT_EQ(m.vm.R[1], 100u);
       }},
      {"adc with carry", Regs(5, 5),
       [](VmAssembler& a) {
         a.Emit(Op::Cmp, R(2), Imm(1));  // 0 - 1: C set
         a.Emit(Op::Adc, R(0), Imm(3));  // 5 + 3 + 1
         a.Emit(Op::Pushf);
         a.Emit(Op::Pop, R(3));
         a.Emit(Op::Cmp, R(2), Imm(1));
         a.Emit(Op::Adc, R(1), Imm(0xFFFFFFFF));  // wraps back to 5 with C
       },
       [](const Machine& m) {
         // 5 + 3 + 1 = 9 sets no flags (saved in R3); 5 + 0xFFFFFFFF + 1 wraps to 5 and carries.
         EXPECT_EQ(m.vm.R[0], 9u);
         EXPECT_EQ(m.vm.R[3], 0u);
         EXPECT_EQ(m.vm.R[1], 5u);
         EXPECT_EQ(m.vm.flags, C);
       }},
      {"sbb with carry", Regs(5, 5),
       [](VmAssembler& a) {
         a.Emit(Op::Cmp, R(2), Imm(1));
         a.Emit(Op::Sbb, R(0), Imm(3));  // 5 - 3 - 1
         a.Emit(Op::Pushf);
         a.Emit(Op::Pop, R(3));
         a.Emit(Op::Cmp, R(2), Imm(1));
         a.Emit(Op::Sbb, R(1), Imm(0xFFFFFFFF));  // back to 5 with C
         a.Emit(Op::Pushf);
         a.Emit(Op::Pop, R(4));
         a.Emit(Op::Sbb, R(5), Imm(0), true);  // 0 - 0 - 1 = 0xFF in byte mode
       },
       [](const Machine& m) {
         // 5 - 3 - 1 = 1 sets no flags (R3). 5 - 0xFFFFFFFF - 1 wraps to 5 with a borrow (R4), and
         // that C feeds the byte sbb on R5.
         EXPECT_EQ(m.vm.R[0], 1u);
         EXPECT_EQ(m.vm.R[3], 0u);
         EXPECT_EQ(m.vm.R[1], 5u);
         EXPECT_EQ(m.vm.R[4], C);
         EXPECT_EQ(m.vm.R[5], 0xFFu);
         EXPECT_EQ(m.vm.flags, C);  // 0xFF > 0
       }},
      {"nop changes nothing", Regs(1, 2), [](VmAssembler& a) { a.Emit(Op::Nop); },
       [](const Machine& m) {
         EXPECT_EQ(m.vm.R[0], 1u);
         EXPECT_EQ(m.vm.flags, 0u);
       }},
  });
}

TEST(FilterVm, ConditionalJumps) {
  struct Jump {
    Op op;
    uint32_t x, y;
    bool taken;
  };
  // The flags come from cmp x, y: for 1, 2 the subtraction borrows and goes negative, so C and S
  // are both set.
  const Jump jumps[] = {
      {Op::Jz, 5, 5, true}, {Op::Jz, 5, 6, false}, {Op::Jnz, 5, 5, false}, {Op::Jnz, 1, 2, true},
      {Op::Js, 1, 2, true}, {Op::Js, 2, 1, false}, {Op::Jns, 1, 2, false}, {Op::Jns, 2, 1, true},
      {Op::Jb, 1, 2, true}, {Op::Jb, 2, 2, false}, {Op::Jbe, 2, 2, true},  {Op::Jbe, 3, 2, false},
      {Op::Ja, 3, 2, true}, {Op::Ja, 2, 2, false}, {Op::Jae, 2, 2, true},  {Op::Jae, 1, 2, false},
  };
  for (const Jump& j : jumps) {
    SCOPED_TRACE(int(j.op));
    // Each condition is tried with both the relative and the absolute jump encoding.
    for (filterwriter::JumpForm form :
         {filterwriter::JumpForm::kRelative, filterwriter::JumpForm::kAbsolute}) {
      VmAssembler a;
      filterwriter::Label taken = a.NewLabel(), end = a.NewLabel();
      a.Emit(Op::Cmp, R(0), R(1));
      a.Jump(j.op, taken, form);
      a.Emit(Op::Mov, R(2), Imm(2));
      a.Jump(Op::Jmp, end, form);
      a.Bind(taken);
      a.Emit(Op::Mov, R(2), Imm(1));
      a.Bind(end);
      Machine m;
      m.Load(a.Finish());
      m.Prepare(Bytes(4), Regs(j.x, j.y), 0x7F);
      m.Run();
      // R2 is 1 when the jump reached taken, and 2 when it fell through and jumped over to end.
      EXPECT_EQ(m.vm.R[2], j.taken ? 1u : 2u);
    }
  }
}

TEST(FilterVm, StackCallsAndReturns) {
  RunCases({
      {"call and ret", Regs(0),
       [](VmAssembler& a) {
         filterwriter::Label sub = a.NewLabel(), end = a.NewLabel();
         a.Jump(Op::Call, sub);
         a.Emit(Op::Mov, R(1), Imm(7));
         a.Jump(Op::Jmp, end);
         a.Bind(sub);
         a.Emit(Op::Mov, R(0), Imm(5));
         a.Emit(Op::Ret);
         a.Bind(end);
       },
       [](const Machine& m) {
         EXPECT_EQ(m.vm.R[0], 5u);
         EXPECT_EQ(m.vm.R[1], 7u);
         // R7 starts at kVmMemorySize, and a balanced call and ret bring it back there.
         EXPECT_EQ(m.vm.R[7], kVmMemorySize);
       }},
      {"push of R7 stores the decremented value", Regs(0),
       [](VmAssembler& a) {
         a.Emit(Op::Push, R(7));
         a.Emit(Op::Pop, R(0));
       },
       [](const Machine& m) {
         // The pushed word is R7 after the decrement: 0x3FFFC, four below kVmMemorySize, which
         // these values show to be 0x40000.
         EXPECT_EQ(m.vm.R[0], 0x3FFFCu);
         EXPECT_EQ(m.Word(0x3FFFC), 0x3FFFCu);
         EXPECT_EQ(m.vm.R[7], kVmMemorySize);
       }},
      {"pop into R7 adds 4 to the popped value", Regs(0),
       [](VmAssembler& a) {
         a.Emit(Op::Push, Imm(0x100));
         a.Emit(Op::Pop, R(7));
         a.Emit(Op::Mov, R(0), R(7));
         // R7 is set back so that the appended Ret finds an empty stack and ends the run.
         a.Emit(Op::Mov, R(7), Imm(kVmMemorySize));
       },
       [](const Machine& m) { EXPECT_EQ(m.vm.R[0], 0x104u); }},
      {"pusha then popa restores all eight",
       {1, 2, 3, 4, 5, 6, 7},
       [](VmAssembler& a) {
         a.Emit(Op::Pusha);
         for (uint32_t r = 0; r < 7; r++)
           a.Emit(Op::Mov, R(r), Imm(0));
         a.Emit(Op::Popa);
       },
       [](const Machine& m) {
         for (uint32_t r = 0; r < 7; r++)
           EXPECT_EQ(m.vm.R[r], r + 1);
         EXPECT_EQ(m.vm.R[7], kVmMemorySize);
         // Eight words fill the 32 bytes below the top, and the lowest holds R7's value from
         // before the pushes.
         EXPECT_EQ(m.Word(kVmMemorySize - 32), kVmMemorySize);  // R7 pushed last
       }},
      {"pushf and popf", Regs(1, 2),
       [](VmAssembler& a) {
         a.Emit(Op::Cmp, R(0), R(1));
         a.Emit(Op::Pushf);
         a.Emit(Op::Cmp, R(0), R(0));
         a.Emit(Op::Popf);
         a.Emit(Op::Pushf);
         a.Emit(Op::Pop, R(2));
         a.Emit(Op::Push, Imm(0x12345678));
         a.Emit(Op::Popf);
       },
       [](const Machine& m) {
         // cmp 1, 2 gives C | S, which is saved; cmp 0, 0 sets Z, then popf restores C | S. The
         // last popf sets the flags to the whole word 0x12345678, with no mask to flag bits.
         EXPECT_EQ(m.vm.R[2], C | S);
         EXPECT_EQ(m.vm.flags, 0x12345678u);
       }},
  });
}

TEST(FilterVm, MemoryOperandsAndTheTopOfMemory) {
  RunCases({
      {"word stores through every memory form", Regs(0x100, 0xCAFEBABE),
       [](VmAssembler& a) {
         a.Emit(Op::Mov, Mem(0), R(1));
         // Mem(0) is [R0] = 0x100. The k16 form writes its zero displacement in 16 bits, and
         // Abs(0x100) names the same word.
         a.Emit(Op::Mov, R(2), Mem(0, 0, filterwriter::NumberForm::k16));
         a.Emit(Op::Mov, R(3), Abs(0x100));
         a.Emit(Op::Mov, Mem(0, 4), Imm(0x11223344));
       },
       [](const Machine& m) {
         EXPECT_EQ(m.Word(0x100), 0xCAFEBABEu);
         EXPECT_EQ(m.vm.R[2], 0xCAFEBABEu);
         EXPECT_EQ(m.vm.R[3], 0xCAFEBABEu);
         EXPECT_EQ(m.Word(0x104), 0x11223344u);
       }},
      {"a word store at 0x3FFFF runs into the spare bytes", Regs(0x3FFFF, 0x40000),
       [](VmAssembler& a) {
         // The word at 0x3FFFF is stored low byte first over 0x3FFFF to 0x40002, past the end
         // rather than wrapping. The byte address 0x40000 + 5 is masked back to 5.
         a.Emit(Op::Mov, Mem(0), Imm(0xAABBCCDD));
         a.Emit(Op::Mov, Mem(1, 5), Imm(0x77), true);  // 0x40005 is byte 5
       },
       [](const Machine& m) {
         EXPECT_EQ(m.vm.memory[0x3FFFF], 0xDD);
         EXPECT_EQ(m.vm.memory[0x40000], 0xCC);
         EXPECT_EQ(m.vm.memory[0x40002], 0xAA);
         EXPECT_EQ(m.vm.memory[0], 0x80);  // no wrap to the start
         EXPECT_EQ(m.vm.memory[5], 0x77);
       }},
      {"registers are not masked, addresses are", Regs(0xFFFFFFF0),
       [](VmAssembler& a) { a.Emit(Op::Mov, Mem(0, 0x14), Imm(0x55), true); },
       [](const Machine& m) {
         // 0xFFFFFFF0 + 0x14 wraps in 32 bits to address 4, and R0 itself keeps its value.
         EXPECT_EQ(m.vm.R[0], 0xFFFFFFF0u);
         EXPECT_EQ(m.vm.memory[4], 0x55);
       }},
  });
}

TEST(FilterVm, WritesToImmediatesLastAcrossRuns) {
  VmAssembler a;
  a.Emit(Op::Xchg, R(0), Imm(100));
  Machine m;
  m.Load(a.Finish());
  // The program is loaded once. The first run swaps 100 into R0 and 5 into the immediate, so the
  // later runs swap 5 with 5.
  for (uint32_t expect : {100u, 5u, 5u}) {
    m.Prepare(Bytes(4), Regs(5), 0x7F);
    m.Run();
    EXPECT_EQ(m.vm.R[0], expect);
  }
}

TEST(FilterVm, RunsEndNormallyAtTheEndOfTheList) {
  // Each program ends the run before the Mov that follows it. They are a Ret with an empty stack,
  // a jump whose value 356 names absolute command 100 past the list, a jump five commands back
  // from command 0, and a Ret to 9999.
  const std::function<void(VmAssembler&)> programs[] = {
      [](VmAssembler& a) { a.Emit(Op::Ret); },                  // nothing pushed
      [](VmAssembler& a) { a.JumpValue(Op::Jmp, 256 + 100); },  // past the end
      [](VmAssembler& a) { a.JumpValue(Op::Jmp, uint32_t(-5)); },
      [](VmAssembler& a) {
        a.Emit(Op::Push, Imm(9999));
        a.Emit(Op::Ret);
      },
  };
  for (const auto& p : programs) {
    VmAssembler a;
    p(a);
    a.Emit(Op::Mov, R(0), Imm(1));  // never reached
    Machine m;
    m.Load(a.Finish());
    // Interpret is called without Prepare, so R7 is set here to mark an empty stack.
    m.vm.R[7] = kVmMemorySize;
    EXPECT_TRUE(m.vm.Interpret(m.program.commands.data, m.program.commandCount));
    EXPECT_EQ(m.vm.R[0], 0u);
  }
  Machine empty;
  // An empty list also ends normally.
  EXPECT_TRUE(empty.vm.Interpret(nullptr, 0));
}

TEST(FilterVm, CommandLimitStopsARunForGood) {
  // Two commands a round; the 12,500,000th jump would be the 25,000,000th
  // command, so it stops the run.
  VmAssembler a;
  filterwriter::Label loop = a.NewLabel();
  a.Bind(loop);
  a.Emit(Op::Inc, R(0));
  a.Jump(Op::Jmp, loop);
  Machine m;
  m.Load(a.Finish());
  m.Prepare(Bytes(16, 7));
  // After the limit the output is still taken from the block, and command 0 has been replaced by
  // Ret.
  EXPECT_EQ(m.Run(), Bytes(16, 7));  // the output is still taken
  EXPECT_EQ(m.vm.R[0], 12500000u);
  EXPECT_EQ(m.program.commands.data[0].opcode, VmOpcode::Ret);
  // Prepare with mask 0 zeroes R0 again, and the Ret at command 0 now ends every later run of this
  // program at once.
  m.Prepare(Bytes(16, 8));
  EXPECT_EQ(m.Run(), Bytes(16, 8));
  EXPECT_EQ(m.vm.R[0], 0u);  // ended at once
}

TEST(FilterVm, WorkLeftBoundsARun) {
  VmAssembler a;
  filterwriter::Label loop = a.NewLabel();
  a.Bind(loop);
  a.Emit(Op::Inc, R(0));
  a.Jump(Op::Jmp, loop);
  Machine m;
  m.Load(a.Finish());
  m.Prepare(Bytes(4));
  // Interpret returns false when work runs out. 1000 units over two commands a round give 500
  // incs, which is one unit per command.
  m.vm.workLeft = 1000;
  EXPECT_FALSE(m.vm.Interpret(m.program.commands.data, m.program.commandCount));
  EXPECT_EQ(m.vm.R[0], 500u);
  EXPECT_EQ(m.vm.workLeft, 0u);
}

TEST(FilterVm, OutputRangeAndKeptData) {
  struct Case {
    uint32_t start, size, kept;
    uint32_t outStart, outSize, keptBytes;
  };
  // Start and size are masked to the memory range: 0x43FEFF gives 0x3FEFF and 0x40100 gives 0x100.
  // A range that reaches 0x40000, as 0x3FF00 + 0x100 does, gives empty output at 0, while 0x3FEFF
  // + 0x100 fits. The kept count is 64 plus the kept size when any is kept (10 gives 74), 0 when
  // none is kept, and 0x2000 for 0x10000.
  const Case cases[] = {
      {0x3FF00, 0x100, 0, 0, 0, 0},
      {0x3FEFF, 0x100, 0, 0x3FEFF, 0x100, 0},
      {0x43FEFF, 0x40100, 10, 0x3FEFF, 0x100, 74},
      {0, 8, 0x10000, 0, 8, 0x2000},
  };
  for (const Case& c : cases) {
    VmAssembler a;
    // The program writes the three values into the global area, where the machine reads them after
    // the run.
    a.Emit(Op::Mov, Abs(kVmGlobalBase + kGlobalOutputStart), Imm(c.start));
    a.Emit(Op::Mov, Abs(kVmGlobalBase + kGlobalOutputSize), Imm(c.size));
    a.Emit(Op::Mov, Abs(kVmGlobalBase + kGlobalKeptSize), Imm(c.kept));
    Machine m;
    m.Load(a.Finish());
    m.Prepare(Bytes(8));
    m.Run();
    EXPECT_EQ(m.program.filteredData, m.vm.memory + c.outStart) << c.start;
    EXPECT_EQ(m.program.filteredSize, c.outSize) << c.start;
    EXPECT_EQ(m.program.globalData.count, int32_t(c.keptBytes)) << c.start;
  }
}

TEST(FilterVm, SetMemory) {
  Machine m;
  Bytes source(100, 0x3C);
  // A copy is clipped at the memory end 0x40000: from 0x3FFF0 only 16 bytes go in, and from
  // 0x40000 nothing does.
  m.vm.SetMemory(0x3FFF0, source.data(), 100);
  EXPECT_EQ(m.vm.memory[0x3FFFF], 0x3C);
  EXPECT_EQ(m.vm.memory[0x40000], 0);  // 16 bytes only
  m.vm.SetMemory(0x40000, source.data(), 100);
  EXPECT_EQ(m.vm.memory[0x40000], 0);
  m.vm.memory[10] = 1;
  m.vm.SetMemory(0, m.vm.memory, 20);     // onto itself: nothing
  // Bytes 8 to 11 go to 2 to 5, so the 1 at byte 10 lands at 4.
  m.vm.SetMemory(2, m.vm.memory + 8, 4);  // overlapping ranges
  EXPECT_EQ(m.vm.memory[4], 1);
}

TEST(FilterVm, StaticDataAndGlobalDataReachTheGlobalArea) {
  VmAssembler a;
  a.StaticData({0xA1, 0xA2, 0xA3});
  // Static data lands right after the 64 bytes, at kVmGlobalBase + 0x40. The word read there is
  // low byte first, with a zero fourth byte.
  a.Emit(Op::Mov, R(0), Abs(kVmGlobalBase + 0x40));
  Machine m;
  m.Load(a.Finish());
  EXPECT_EQ(m.program.staticData.count, 3);
  m.Prepare(Bytes(4));
  m.Run();
  EXPECT_EQ(m.vm.R[0], 0x00A3A2A1u);  // right after the 64 bytes of global data
  // The count can ask for more bytes than the code has: reading stops there.
  Machine cut;
  // After the check byte, the bit 1 says static data follows, and 10 with sixteen ones gives a
  // count far above the two bytes after it.
  Bytes code = BitString("00000000 1 10 1111111111111111 10101010 10101010");
  filterwriter::SetCheckByte(code);
  cut.Load(code);
  EXPECT_EQ(cut.program.staticData.count, 3);  // the last one begins in byte 5 of 6
  // No bits remain for commands, so only the appended Ret is there.
  EXPECT_EQ(cut.program.commandCount, 1);
}

TEST(FilterVm, TrailingBitsParseAsAHarmlessMove) {
  VmAssembler a;
  a.Emit(Op::Inc, R(0));  // 18 bits with the check byte and the flag bit: 6 left
  Machine m;
  m.Load(a.Finish());
  // The three commands are the inc, a Mov parsed from the six padding bits, and the appended Ret.
  // The Mov writes to an immediate, so the block passes through unchanged and R0 is 1.
  ASSERT_EQ(m.program.commandCount, 3);
  EXPECT_EQ(m.program.commands.data[1].opcode, VmOpcode::Mov);
  EXPECT_EQ(m.program.commands.data[1].op1.kind, VmOperandKind::Immediate);
  m.Prepare(Bytes{1, 2, 3});
  EXPECT_EQ(m.Run(), (Bytes{1, 2, 3}));
  EXPECT_EQ(m.vm.R[0], 1u);
}

TEST(FilterVm, WrongCheckByteGivesASingleRet) {
  VmAssembler a;
  a.Emit(Op::Mov, Abs(0), Imm(0xFF), true);
  Bytes code = a.Finish();
  // Flipping a bit of the check byte makes the parser replace the code with a single Ret, so the
  // run passes the block through.
  code[0] ^= 1;
  Machine m;
  m.Load(code);
  ASSERT_EQ(m.program.commandCount, 1);
  EXPECT_EQ(m.program.commands.data[0].opcode, VmOpcode::Ret);
  m.Prepare(Bytes{9, 8, 7});
  EXPECT_EQ(m.Run(), (Bytes{9, 8, 7}));
}

TEST(FilterVm, StandardFiltersAreKnownByLengthAndCrc) {
  using filterwriter::StandardFilter;
  for (const filterwriter::StandardCodeId& id : filterwriter::kStandardCodeIds) {
    SCOPED_TRACE(int(id.filter));
    const Bytes& code = filterwriter::StandardCode(id.filter);
    Machine m;
    m.Load(code);
    // Each standard code parses into a Standard command carrying the filter id, then a Ret, with
    // no static data.
    ASSERT_EQ(m.program.commandCount, 2);
    EXPECT_EQ(m.program.commands.data[0].opcode, VmOpcode::Standard);
    EXPECT_EQ(m.program.commands.data[0].op1.data, uint32_t(id.filter));
    EXPECT_EQ(m.program.commands.data[1].opcode, VmOpcode::Ret);
    EXPECT_EQ(m.program.staticData.count, 0);

    // The same length with another CRC, and the same CRC with another
    // length, are bytecode.
    Bytes other = code;
    // Byte 7 changes and the check byte is recomputed, so the length stays the same and the CRC
    // differs. longer gets a zero byte, and SolveCrc must reach the standard CRC at the new
    // length.
    other[7] ^= 0x40;
    filterwriter::SetCheckByte(other);
    Bytes longer = code;
    longer.push_back(0);
    ASSERT_TRUE(filterwriter::SolveCrc(longer, {1, 2, 3, 4, 5, 6}, id.crc));
    for (const Bytes& near : {other, longer}) {
      Machine b;
      b.Load(near);
      // Neither matches on both length and CRC, so each parses as bytecode.
      EXPECT_NE(b.program.commands.data[0].opcode, VmOpcode::Standard);
    }
  }
}

}  // namespace
