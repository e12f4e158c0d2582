// Arbitrary programs through the filter machine, twice each (the second run
// meets what the first left: a program switched to a single Ret, memory
// contents, kept global data), with arbitrary registers and blocks and a
// bounded amount of work. The output must lie inside the memory.
//
// Each run may execute kWorkPerRun commands: every command and the path of
// a run that uses up its work are reached within that many, and a program
// that loops (most mutated ones do) then costs a fraction of a millisecond
// under the sanitizers instead of tens.
//
// Byte 0: bit 0 set makes the check byte valid, bits 1-3 choose a standard
// code instead (1 to 7); bytes 1-28 are R0 to R6; bytes 29-30 the code
// length; then the code, then the block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decompress/FilterVm.h"
#include "tools/writer/filter/FilterCodes.h"

namespace {
constexpr size_t kHeader = 31;
constexpr uint32_t kWorkPerRun = 10000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader)
    return 0;
  static FilterVm vm;
  vm.EnsureMemory();

  const uint8_t control = data[0];
  uint32_t registers[7];
  memcpy(registers, data + 1, sizeof(registers));
  size_t codeLength = size_t(data[29]) | size_t(data[30]) << 8;
  if (codeLength > size - kHeader)
    codeLength = size - kHeader;
  std::vector<uint8_t> code(data + kHeader, data + kHeader + codeLength);
  const uint32_t standard = (control >> 1) & 7;
  if (standard != 0)
    code = filterwriter::StandardCode(filterwriter::StandardFilter(standard));
  else if ((control & 1) && !code.empty())
    filterwriter::SetCheckByte(code);
  const uint8_t* block = data + kHeader + codeLength;
  const uint32_t blockSize = uint32_t(size - kHeader - codeLength);

  VmProgram program;
  vm.ParseProgram(code.data(), int32_t(code.size()), &program);
  for (int run = 0; run < 2; run++) {
    memcpy(program.initialRegisters, registers, sizeof(registers));
    program.globalData.Resize(int32_t(kVmGlobalFixedSize) + program.globalData.count % 64);
    for (int k = 0; k < 7; k++)
      FilterVm::SetValue(program.globalData.data + 4 * k, registers[k]);
    FilterVm::SetValue(program.globalData.data + kGlobalBlockLength, blockSize);
    if (blockSize > 0)
      vm.SetMemory(0, block, blockSize);
    vm.workLeft = kWorkPerRun;
    vm.RunProgram(&program);
    if (program.filteredData < vm.memory ||
        program.filteredData + program.filteredSize > vm.memory + kVmMemorySize)
      abort();
  }
  return 0;
}
