// The filter machine: eight 32-bit registers, three condition flags and a
// byte-addressed memory of 0x40000 bytes, on which filter programs turn a
// block of decoded bytes into the bytes that are written out.
//
// A program's code is parsed once per filter definition into commands whose
// operands are bound to their cells, and run once per queued instance. Seven
// common programs, recognised by the length and CRC-32 of their code, are
// not interpreted: each becomes one Standard command that runs built-in code.
//
// Every address a program forms is taken modulo the memory size, and a
// 32-bit access at the top runs into four spare bytes, so no program can
// reach outside the memory. A run stops at its command limit, and the work
// all runs of an entry may do is bounded by workLeft, which the filter stage
// grants as the entry's data comes in.
#pragma once

#include <stdint.h>

#include "decompress/BitReader.h"
#include "decompress/FilterFormat.h"
#include "decompress/VmProgram.h"

// Whether the E8 filters copy a placed block on their way, which their scan
// does where SSE2 is part of the instruction set; elsewhere a block is
// copied when it is placed.
#if defined(__SSE2__)
constexpr bool kFusedE8Copy = true;
#else
constexpr bool kFusedE8Copy = false;
#endif

enum StandardFilterKind : uint32_t {
  kFilterNone = 0,
  kFilterE8 = 1,
  kFilterE8E9 = 2,
  kFilterItanium = 3,
  kFilterRgb = 4,
  kFilterAudio = 5,
  kFilterDelta = 6,
  kFilterUpCase = 7,
};

class FilterVm {
public:
  FilterVm() = default;
  ~FilterVm();
  FilterVm(const FilterVm&) = delete;
  FilterVm& operator=(const FilterVm&) = delete;

  // Allocates the memory (zeroed) once; failure ends the process.
  void EnsureMemory();
  // Copies min(size, memory size - position) bytes to position; nothing when
  // position is outside the memory or data is that very place. The ranges
  // may overlap.
  void SetMemory(uint32_t position, const uint8_t* data, uint32_t size);
  // Places a block at address 0 as SetMemory(0, data, size) does. Where the
  // program that runs next is the E8 or E8E9 filter over the whole block,
  // the filter copies it on its way, so that the block is read once; every
  // other use copies it first. data stays valid until the next RunProgram
  // returns.
  void PlaceBlock(const uint8_t* data, uint32_t size);
  // Forgets a placed block whose run did not take place, so that no later
  // run copies it in place of its own.
  void DropPlacedBlock() { placedBlock_ = nullptr; }
  // A 32-bit little-endian store at any byte address.
  static void SetValue(uint8_t* cell, uint32_t value);
  // One variable-length number from any bit reader.
  static uint32_t ReadNumber(BitReader& reader);

  // Parses at most 32,768 code bytes into program: commands, commandCount
  // and staticData.
  void ParseProgram(const uint8_t* code, int32_t length, VmProgram* program);
  // Runs a prepared program; sets its filteredData, filteredSize and
  // globalData (the data it keeps).
  void RunProgram(VmProgram* program);
  // True when the run ended normally, false when a limit stopped it.
  bool Interpret(VmCommand* commands, int32_t count);
  // The built-in code of one standard filter kind; other kinds do nothing.
  void RunStandardFilter(uint32_t kind);

  uint8_t* memory = nullptr;  // kVmMemorySize + kVmMemorySpare bytes
  uint32_t R[kVmRegisters] = {};
  uint32_t flags = 0;
  // Work units left to the current entry's filters (one per interpreted
  // command and per byte a standard filter walks).
  uint32_t workLeft = 0;

private:
  void DecodeOperand(VmOperand* op, bool byteMode);
  void ReadStaticData(int32_t length, VmProgram* program);
  void ReadCommand(VmProgram* program);
  static uint32_t IdentifyStandardFilter(const uint8_t* code, int32_t length);
  // Charges the commands a run used to workLeft; returns normalEnd.
  bool FinishRun(int32_t limit, int32_t counter, bool normalEnd);
  uint8_t* Cell(const VmOperand& op) {
    if (op.kind == VmOperandKind::Memory)
      return memory + ((*op.address + op.displacement) & kVmMemoryMask);
    return reinterpret_cast<uint8_t*>(op.address);
  }

  bool StartOutputAfterBlock(int32_t* size);
  void CopyPlacedBlock();
  void RunE8(bool withE9);
  int64_t CopyBlockWithE8(int64_t size, bool withE9);
  void RunItanium();
  void RunDelta();
  void RunRgb();
  void RunAudio();
  void RunUpCase();

  const uint8_t* placedBlock_ = nullptr;  // the block PlaceBlock deferred
  uint32_t placedSize_ = 0;
  BitReader codeReader;
  int32_t codeReaderUsed = 0;  // bytes of the reader's buffer that may be non-zero
};
