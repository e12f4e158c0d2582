// Encoding filter programs bit by bit, most significant bit first, as the
// decoder's parser reads them.
#include "tools/writer/filter/VmAssembler.h"

#include <cstdio>
#include <cstdlib>

#include "tools/writer/filter/FilterCodes.h"
#include "tools/writer/filter/NumberWriter.h"
#include "tools/writer/lz/BitWriter.h"

namespace filterwriter {

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "filter assembler: %s\n", what);
  std::abort();
}

// The operand prefixes form a prefix code: 1rrr for a register, 00 for an immediate, 010rrr for
// memory, 0110rrr for memory plus a displacement, and 0111 for an absolute address.
void WriteOperand(lzwriter::BitWriter& out, const Operand& o, bool byteMode) {
  using K = Operand::Kind;
  switch (o.kind) {
    case K::kNone:
      // Fail never returns, so this case cannot fall through into the register case.
      Fail("missing operand");
    case K::kRegister:
      out.Write(8 | o.reg, 4);
      break;
    case K::kImmediate:
      out.Write(0, 2);
      // In byte mode an immediate is a raw byte, and o.form is ignored.
      if (byteMode)
        out.Write(o.value & 0xFF, 8);
      else
        WriteNumber(out, o.value, o.form);
      break;
    case K::kMemory:
      out.Write(0x10 | o.reg, 6);
      break;
    case K::kMemoryDisplaced:
      out.Write(0x30 | o.reg, 7);
      WriteNumber(out, o.value, o.form);
      break;
    case K::kAbsolute:
      out.Write(7, 4);
      WriteNumber(out, o.value, o.form);
      break;
  }
}

}  // namespace

// Only the low three bits of reg are kept, so R(9) encodes as R(1).
Operand R(uint32_t reg) { return {Operand::Kind::kRegister, reg & 7, 0, NumberForm::kAuto}; }
Operand Imm(uint32_t value, NumberForm form) { return {Operand::Kind::kImmediate, 0, value, form}; }
Operand Mem(uint32_t reg) { return {Operand::Kind::kMemory, reg & 7, 0, NumberForm::kAuto}; }
Operand Mem(uint32_t reg, uint32_t displacement, NumberForm form) {
  return {Operand::Kind::kMemoryDisplaced, reg & 7, displacement, form};
}
Operand Abs(uint32_t address, NumberForm form) {
  return {Operand::Kind::kAbsolute, 0, address, form};
}

// Values 0-7 reach forward 0 to 7 commands, 8-15 back 8 to 1, 16-135 forward 8 to 127, and 136-255
// back 128 to 9. For example, d = -3 gives 13, and d = 200 falls through to to + 256.
uint32_t RelativeJumpValue(int from, int to) {
  const int d = to - from;
  if (d >= 0 && d <= 7)
    return uint32_t(d);
  if (d >= 8 && d <= 127)
    return uint32_t(d + 8);
  if (d >= -8 && d <= -1)
    return uint32_t(d + 16);
  if (d >= -128 && d <= -9)
    return uint32_t(d + 264);
  if (d < 0)
    return uint32_t(d);  // negative values reach back any distance
  return uint32_t(to + 256);
}

Label VmAssembler::NewLabel() {
  labels_.push_back(-1);
  return Label{int(labels_.size()) - 1};
}

// A label stands for the index of the next command emitted after Bind; binding it twice keeps the
// later index.
void VmAssembler::Bind(Label label) { labels_.at(size_t(label.id)) = CommandCount(); }

void VmAssembler::StaticData(const std::vector<uint8_t>& bytes, NumberForm countForm) {
  if (bytes.empty())
    Fail("static data needs at least one byte");
  hasStatic_ = true;
  static_ = bytes;
  staticForm_ = countForm;
}

void VmAssembler::Emit(Op op, Operand a, Operand b, bool byteMode) {
  const OpInfo& info = kOpInfo[int(op)];
  if (byteMode && !info.byteMode)
    Fail("opcode without byte mode");
  if ((info.operands >= 1) != (a.kind != Operand::Kind::kNone) ||
      (info.operands == 2) != (b.kind != Operand::Kind::kNone))
    Fail("wrong operand count");
  commands_.push_back({op, a, b, byteMode});
}

void VmAssembler::Jump(Op op, Label target, JumpForm form) {
  if (!kOpInfo[int(op)].transfer)
    Fail("not a jump");
  // The Imm(0) is a placeholder that Finish fills in once every label is bound, which lets jumps
  // go forward.
  Command c{op, Imm(0), Operand(), false};
  c.label = target.id;
  c.form = form;
  commands_.push_back(c);
}

void VmAssembler::JumpValue(Op op, uint32_t v, NumberForm form) {
  if (!kOpInfo[int(op)].transfer)
    Fail("not a jump");
  commands_.push_back({op, Imm(v, form), Operand(), false});
}

std::vector<uint8_t> VmAssembler::Finish() const {
  lzwriter::BitWriter out;
  out.Write(0, 8);  // the check byte, set at the end
  out.Write(hasStatic_ ? 1 : 0, 1);
  if (hasStatic_) {
    // The count is stored minus one, so a single byte writes 0; this is why StaticData rejects an
    // empty vector.
    WriteNumber(out, uint32_t(static_.size() - 1), staticForm_);
    for (uint8_t b : static_)
      out.Write(b, 8);
  }
  for (size_t i = 0; i < commands_.size(); i++) {
    // This is a copy, so setting the jump value leaves commands_ untouched and Finish can stay
    // const.
    Command c = commands_[i];
    if (c.label >= 0) {
      int to = labels_[size_t(c.label)];
      if (to < 0)
        Fail("unbound label");
      c.a.value =
          c.form == JumpForm::kAbsolute ? uint32_t(to + 256) : RelativeJumpValue(int(i), to);
    }
    const int code = int(c.op);
    // Opcodes 0-7 take 0ccc in four bits; the rest take a 1 and five bits of code - 8, so codes 8
    // to 39 fit.
    if (code < 8)
      out.Write(uint32_t(code), 4);
    else
      out.Write(uint32_t(0x20 | (code - 8)), 6);
    const OpInfo& info = kOpInfo[code];
    // The byte-mode flag bit appears only for opcodes that have a byte form; Emit has already
    // rejected byteMode for the others.
    if (info.byteMode)
      out.Write(c.byteMode ? 1 : 0, 1);
    if (info.operands >= 1)
      WriteOperand(out, c.a, c.byteMode);
    if (info.operands == 2)
      WriteOperand(out, c.b, c.byteMode);
  }
  std::vector<uint8_t> code = out.Finish();
  SetCheckByte(code);
  return code;
}

}  // namespace filterwriter
