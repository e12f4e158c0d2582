// The writer's bytecode filters, built with its assembler.
#include "tools/writer/filter/BytecodeFilters.h"

#include "tools/writer/filter/ForwardFilters.h"
#include "tools/writer/filter/VmAssembler.h"

namespace filterwriter {

Bytes DeltaBytecode() {
  VmAssembler a;
  Label channel = a.NewLabel(), inner = a.NewLabel(), nextChannel = a.NewLabel(),
        end = a.NewLabel();
  // R4 holds the block size and is stored at kVmOutputStart, so the output lies right after the
  // block. A size at or above kMaxOutputAfterBlock ends the program, and so does a negative
  // channel count in R0 (the Js after Test).
  a.Emit(Op::Mov, Abs(kVmOutputStart), R(4));
  a.Emit(Op::Cmp, R(4), Imm(kMaxOutputAfterBlock));
  a.Jump(Op::Jae, end);
  a.Emit(Op::Test, R(0), R(0));
  a.Jump(Op::Js, end);
  // R5 = 2 x size is where the output ends.
  a.Emit(Op::Mov, R(1), Imm(0));  // source
  a.Emit(Op::Mov, R(2), Imm(0));  // channel
  a.Emit(Op::Mov, R(5), R(4));
  a.Emit(Op::Add, R(5), R(4));  // 2 x size
  a.Bind(channel);
  // The loop ends when all channels are done, or when the channel number reaches the size.
  a.Emit(Op::Cmp, R(2), R(0));
  a.Jump(Op::Jae, end);
  a.Emit(Op::Cmp, R(2), R(4));
  a.Jump(Op::Jae, end);
  // Channel c writes from size + c, and its running value in R6 restarts at 0.
  a.Emit(Op::Mov, R(3), R(4));
  a.Emit(Op::Add, R(3), R(2));
  a.Emit(Op::Mov, R(6), Imm(0));
  a.Bind(inner);
  a.Emit(Op::Cmp, R(3), R(5));
  a.Jump(Op::Jae, nextChannel);
  // Source bytes are read one after another while output steps by the channel count. With 2
  // channels, size 4 and source s0..s3, offsets 4 and 6 get -s0 and -s0-s1, and offsets 5 and 7
  // get -s2 and -s2-s3.
  a.Emit(Op::Sub, R(6), Mem(1), true);
  a.Emit(Op::Mov, Mem(3), R(6), true);
  a.Emit(Op::Inc, R(1));
  a.Emit(Op::Add, R(3), R(0));
  a.Jump(Op::Jmp, inner);
  a.Bind(nextChannel);
  a.Emit(Op::Inc, R(2));
  a.Jump(Op::Jmp, channel);
  a.Bind(end);
  return a.Finish();
}

FilterStep BytecodeDeltaStep(uint32_t channels) {
  // Everything else in the step comes from DeltaStep; only the program is replaced.
  FilterStep step = DeltaStep(channels);
  step.code = DeltaBytecode();
  return step;
}

}  // namespace filterwriter
