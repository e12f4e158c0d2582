// Parsing filter code into commands: the check byte, the recognition of the
// standard filters, static data, the variable-length numbers, operands,
// relative jump targets, and the binding of every operand to its cell.
//
// The code is untrusted. Parsing reads at most the code's bytes plus the
// bits of one command beyond them, which the reader's zeroed spare bytes
// supply (a trailing partial command reads as zeros); every value read is
// kept as it is, and the interpreter masks every address it forms.

#include "decompress/FilterVm.h"
#include "platform/Crc32.h"

namespace {

// Per opcode: operand count in bits 0-1, 0x04 a byte-mode bit follows,
// 0x08 jump, 0x10 call or return, 0x20 reads and 0x40 sets the flags.
constexpr uint8_t kOperandCountMask = 0x03;
constexpr uint8_t kHasByteMode = 0x04;
constexpr uint8_t kTransfers = 0x08 | 0x10;
const uint8_t gVmOpcodeFlags[kVmEncodableOpcodes] = {
    0x06, 0x46, 0x46, 0x46, 0x29, 0x29, 0x45, 0x45,  // Mov .. Dec
    0x09, 0x46, 0x46, 0x46, 0x46, 0x29, 0x29, 0x29,  // Jmp .. Jb
    0x29, 0x29, 0x29, 0x01, 0x01, 0x11, 0x10, 0x05,  // Jbe .. Not
    0x46, 0x46, 0x46, 0x45, 0x00, 0x00, 0x20, 0x40,  // Shl .. Popf
    0x02, 0x02, 0x06, 0x06, 0x06, 0x66, 0x66, 0x00,  // Movzx .. Nop
};

struct StandardCode {
  int32_t length;
  uint32_t crc;
  StandardFilterKind kind;
};
const StandardCode kStandardCodes[] = {
    {53, 0xAD576887, kFilterE8},       {57, 0x3CD7E57E, kFilterE8E9},
    {120, 0x3769893F, kFilterItanium}, {29, 0x0E06077D, kFilterDelta},
    {149, 0x1C2C5DC8, kFilterRgb},     {216, 0xBC85E701, kFilterAudio},
    {40, 0x46B9C560, kFilterUpCase},
};

// A relative jump value v at command index i, as an absolute command index.
// Negative results wrap to large unsigned ones, which end a run.
uint32_t JumpTarget(uint32_t value, uint32_t index) {
  int32_t v = int32_t(value);
  if (v >= 256)
    return value - 256;
  if (v >= 136)
    return index + value - 264;  // back 128 to 9
  if (v >= 16)
    return index + value - 8;  // forward 8 to 127
  if (v >= 8)
    return index + value - 16;  // back 8 to 1
  return index + value;         // forward up to 7, or back any distance
}

void BindToOwnData(VmOperand* op) {
  if (op->address == nullptr)
    op->address = &op->data;
}

}  // namespace

uint32_t FilterVm::ReadNumber(BitReader& reader) {
  uint32_t head = reader.Peek16();
  switch (head & 0xC000) {
    case 0x0000:
      reader.Skip(6);
      return (head >> 10) & 0xF;
    case 0x4000:
      if ((head & 0x3C00) == 0) {
        reader.Skip(14);
        return 0xFFFFFF00 | ((head >> 2) & 0xFF);
      }
      reader.Skip(10);
      return (head >> 6) & 0xFF;
    case 0x8000:
      reader.Skip(2);
      return reader.ReadBits(16);
    default: {
      reader.Skip(2);
      uint32_t high = reader.ReadBits(16);
      return high << 16 | reader.ReadBits(16);
    }
  }
}

void FilterVm::DecodeOperand(VmOperand* op, bool byteMode) {
  uint32_t head = codeReader.Peek16();
  if (head & 0x8000) {  // 1rrr: a register
    op->kind = VmOperandKind::Register;
    op->data = (head >> 12) & 7;
    op->address = &R[op->data];
    codeReader.Skip(4);
  } else if ((head & 0xC000) == 0) {  // 00: an immediate
    op->kind = VmOperandKind::Immediate;
    codeReader.Skip(2);
    op->data = byteMode ? codeReader.ReadBits(8) : ReadNumber(codeReader);
  } else if ((head & 0x2000) == 0) {  // 010rrr: memory at a register
    op->kind = VmOperandKind::Memory;
    op->data = (head >> 10) & 7;
    op->address = &R[op->data];
    codeReader.Skip(6);
  } else if ((head & 0x1000) == 0) {  // 0110rrr n: memory at a register plus n
    op->kind = VmOperandKind::Memory;
    op->data = (head >> 9) & 7;
    op->address = &R[op->data];
    codeReader.Skip(7);
    op->displacement = ReadNumber(codeReader);
  } else {  // 0111 n: memory at n
    op->kind = VmOperandKind::Memory;
    op->data = 0;
    codeReader.Skip(4);
    op->displacement = ReadNumber(codeReader);
  }
}

uint32_t FilterVm::IdentifyStandardFilter(const uint8_t* code, int32_t length) {
  uint32_t crc = UpdateCrc32(kCrcInitial, code, uint32_t(length)) ^ kCrcInitial;
  for (const StandardCode& s : kStandardCodes)
    if (s.length == length && s.crc == crc)
      return s.kind;
  return kFilterNone;
}

void FilterVm::ReadStaticData(int32_t length, VmProgram* program) {
  if (codeReader.ReadBits(1) == 0)
    return;
  uint64_t count = uint64_t(ReadNumber(codeReader)) + 1;
  for (; count > 0 && codeReader.bytePos < length; count--)
    program->staticData.Append(uint8_t(codeReader.ReadBits(8)));
}

void FilterVm::ReadCommand(VmProgram* program) {
  VmCommand command = {};
  command.op1.kind = command.op2.kind = VmOperandKind::None;
  if (codeReader.Peek16() & 0x8000)
    command.opcode = VmOpcode(8 + (codeReader.ReadBits(6) & 0x1F));
  else
    command.opcode = VmOpcode(codeReader.ReadBits(4));
  const uint8_t flagsByte = gVmOpcodeFlags[uint32_t(command.opcode)];
  if (flagsByte & kHasByteMode)
    command.byteMode = codeReader.ReadBits(1) != 0;
  const uint32_t operands = flagsByte & kOperandCountMask;
  if (operands >= 1)
    DecodeOperand(&command.op1, command.byteMode);
  if (operands == 2)
    DecodeOperand(&command.op2, command.byteMode);
  if (operands == 1 && (flagsByte & kTransfers) && command.op1.kind == VmOperandKind::Immediate)
    command.op1.data = JumpTarget(command.op1.data, uint32_t(program->commands.count));
  program->commands.Append(command);
}

void FilterVm::ParseProgram(const uint8_t* code, int32_t length, VmProgram* program) {
  if (length > kVmMaxCodeParsed)
    length = kVmMaxCodeParsed;
  if (length < 0)
    length = 0;
  codeReader.Load(code, length, &codeReaderUsed);
  program->commands.Resize(0);
  program->staticData.Resize(0);
  program->commandCount = 0;

  uint8_t check = 0;
  for (int32_t i = 1; i < length; i++)
    check ^= code[i];
  // A wrong check byte leaves the program as its final Ret alone.
  if (length > 0 && check == code[0]) {
    uint32_t kind = IdentifyStandardFilter(code, length);
    if (kind != kFilterNone) {
      VmCommand standard = {};
      standard.opcode = VmOpcode::Standard;
      standard.op1.kind = standard.op2.kind = VmOperandKind::None;
      standard.op1.data = kind;
      program->commands.Append(standard);
    } else {
      codeReader.Skip(8);
      ReadStaticData(length, program);
      while (codeReader.bytePos < length)
        ReadCommand(program);
    }
  }
  VmCommand ret = {};
  ret.opcode = VmOpcode::Ret;
  ret.op1.kind = ret.op2.kind = VmOperandKind::None;
  program->commands.Append(ret);
  program->commandCount = program->commands.count;
  // The list is complete and stays where it is: the cells of immediates
  // and of memory operands without a base are the operands' own data.
  for (int32_t i = 0; i < program->commands.count; i++) {
    BindToOwnData(&program->commands.data[i].op1);
    BindToOwnData(&program->commands.data[i].op2);
  }
}
