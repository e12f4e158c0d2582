// The filter machine's memory and the run of a prepared program: registers
// and global area in, the interpreter, and the output range and kept data
// read back from the fixed global area.
#include "decompress/FilterVm.h"

#include <string.h>

#include "platform/ErrorState.h"
#include "platform/Memory.h"

namespace {

uint32_t LoadWord(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

FilterVm::~FilterVm() { FreeMemory(memory); }

void FilterVm::EnsureMemory() {
  if (memory != nullptr)
    return;
  memory = static_cast<uint8_t*>(AllocMemory(kVmMemorySize + kVmMemorySpare));
  if (memory == nullptr)
    gErrorState.FailOutOfMemory();
  // The stack and the areas no run has written read as zero, never as old
  // heap contents.
  memset(memory, 0, kVmMemorySize + kVmMemorySpare);
}

void FilterVm::SetMemory(uint32_t position, const uint8_t* data, uint32_t size) {
  if (position >= kVmMemorySize || memory + position == data)
    return;
  uint32_t n = size < kVmMemorySize - position ? size : kVmMemorySize - position;
  memmove(memory + position, data, n);
}

// A block that reaches into the global area is copied at once: the run
// writes that area after the block is placed.
void FilterVm::PlaceBlock(const uint8_t* data, uint32_t size) {
  placedBlock_ = nullptr;
  if (size > kVmGlobalBase || !kFusedE8Copy) {
    SetMemory(0, data, size);
    return;
  }
  placedBlock_ = data;
  placedSize_ = size;
}

void FilterVm::CopyPlacedBlock() {
  if (placedBlock_ == nullptr)
    return;
  SetMemory(0, placedBlock_, placedSize_);
  placedBlock_ = nullptr;
}

void FilterVm::SetValue(uint8_t* cell, uint32_t value) {
  cell[0] = uint8_t(value);
  cell[1] = uint8_t(value >> 8);
  cell[2] = uint8_t(value >> 16);
  cell[3] = uint8_t(value >> 24);
}

void FilterVm::RunProgram(VmProgram* program) {
  memcpy(R, program->initialRegisters, sizeof(program->initialRegisters));
  uint8_t* global = memory + kVmGlobalBase;
  uint32_t globalSize = uint32_t(program->globalData.count);
  if (globalSize > kVmGlobalAreaSize)
    globalSize = kVmGlobalAreaSize;
  if (globalSize > 0)
    memcpy(global, program->globalData.data, globalSize);
  uint32_t staticSize = uint32_t(program->staticData.count);
  if (staticSize > kVmGlobalAreaSize - globalSize)
    staticSize = kVmGlobalAreaSize - globalSize;
  if (staticSize > 0)
    memcpy(global + globalSize, program->staticData.data, staticSize);
  R[kVmStackRegister] = kVmMemorySize;
  flags = 0;

  VmCommand* commands =
      program->altCommands != nullptr ? program->altCommands : program->commands.data;
  if (commands[0].opcode != VmOpcode::Standard)
    CopyPlacedBlock();
  // A program stopped by its limit would only be stopped again: it and
  // every instance sharing its commands end at once from now on.
  if (!Interpret(commands, program->commandCount))
    commands[0].opcode = VmOpcode::Ret;
  // A run stopped before its filter walked the block leaves it as placed.
  CopyPlacedBlock();

  uint32_t start = LoadWord(global + kGlobalOutputStart) & kVmMemoryMask;
  uint32_t size = LoadWord(global + kGlobalOutputSize) & kVmMemoryMask;
  if (start + size >= kVmMemorySize)
    start = size = 0;
  program->filteredData = memory + start;
  program->filteredSize = size;

  program->globalData.Resize(0);
  uint32_t kept = LoadWord(global + kGlobalKeptSize);
  if (kept > kVmMaxKeptData)
    kept = kVmMaxKeptData;
  if (kept != 0) {
    program->globalData.Resize(int32_t(kVmGlobalFixedSize + kept));
    memcpy(program->globalData.data, global, kVmGlobalFixedSize + kept);
  }
}
