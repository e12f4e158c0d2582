// A small assembler for filter programs: every opcode, every operand form
// (register, immediate, memory at a register, at a register plus a
// displacement, at an absolute address), byte mode, static data, jumps to
// labels in every target form, and the check byte in front.
//
//   VmAssembler a;
//   Label loop = a.NewLabel();
//   a.Emit(Op::Mov, R(0), Imm(0));
//   a.Bind(loop);
//   a.Emit(Op::Inc, R(0));
//   a.Emit(Op::Cmp, R(0), R(4));
//   a.Jump(Op::Jb, loop);
//   std::vector<uint8_t> code = a.Finish();
//
// The program's final Ret is added by the decoder's parser, not here.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writer/filter/FilterWriterFormat.h"

namespace filterwriter {

struct Operand {
  enum class Kind { kNone, kRegister, kImmediate, kMemory, kMemoryDisplaced, kAbsolute };
  Kind kind = Kind::kNone;
  uint32_t reg = 0;
  uint32_t value = 0;  // immediate, displacement or address
  NumberForm form = NumberForm::kAuto;
};

Operand R(uint32_t reg);
Operand Imm(uint32_t value, NumberForm form = NumberForm::kAuto);
Operand Mem(uint32_t reg);
Operand Mem(uint32_t reg, uint32_t displacement, NumberForm form = NumberForm::kAuto);
Operand Abs(uint32_t address, NumberForm form = NumberForm::kAuto);

// How a jump to a label is written: the shortest relative value that
// reaches it, or the absolute command index (v = index + 256).
enum class JumpForm { kRelative, kAbsolute };

struct Label {
  int id;
};

class VmAssembler {
public:
  Label NewLabel();
  void Bind(Label label);
  // The bytes that follow the flag bit: a count minus one, then the bytes.
  void StaticData(const std::vector<uint8_t>& bytes, NumberForm countForm = NumberForm::kAuto);
  void Emit(Op op, Operand a = Operand(), Operand b = Operand(), bool byteMode = false);
  // A jump or call whose target is a label.
  void Jump(Op op, Label target, JumpForm form = JumpForm::kRelative);
  // A jump or call with a raw immediate value v, read relative to this
  // command's index as the format says.
  void JumpValue(Op op, uint32_t v, NumberForm form = NumberForm::kAuto);
  int CommandCount() const { return int(commands_.size()); }
  // The code: check byte, static data, commands. Extra zero bits pad the
  // last byte.
  std::vector<uint8_t> Finish() const;

private:
  struct Command {
    Op op;
    Operand a, b;
    bool byteMode;
    int label = -1;  // jump target label, or -1
    JumpForm form = JumpForm::kRelative;
  };
  std::vector<Command> commands_;
  std::vector<int> labels_;  // command index per label, -1 while unbound
  bool hasStatic_ = false;
  std::vector<uint8_t> static_;
  NumberForm staticForm_ = NumberForm::kAuto;
};

// The relative value v that makes a jump at command index `from` reach
// `to`, in the shortest form the format has; absolute (to + 256) when no
// relative form reaches.
uint32_t RelativeJumpValue(int from, int to);

}  // namespace filterwriter
