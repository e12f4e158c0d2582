// Constants of the filters in packed data of versions 29 and 36: the switches
// and limits of a filter record, the memory map of the filter machine with
// its fixed global area, and the machine's command limit. The filter stage,
// the machine and the standard filters take their numbers from here.
#pragma once

#include <stdint.h>

// Record flags. The low three bits give the record's length form; the other
// five switch fields of the record body on.
constexpr uint32_t kRecordLengthMask = 0x07;
constexpr uint32_t kRecordLength8 = 6;        // length form: 8-bit length + 7 follows
constexpr uint32_t kRecordLength16 = 7;       // length form: 16-bit length follows
constexpr int32_t kRecordLength8Bias = 7;     // lengths 7 to 262
constexpr uint32_t kRecordHasNumber = 0x80;   // the filter number is given
constexpr uint32_t kRecordStartAhead = 0x40;  // the block starts kRecordStartBias later
constexpr uint32_t kRecordHasLength = 0x20;   // the block length is given
constexpr uint32_t kRecordHasRegisters = 0x10;
constexpr uint32_t kRecordHasGlobalData = 0x08;
constexpr uint32_t kRecordStartBias = 258;
constexpr int32_t kRegisterMaskBits = 7;

// Limits of a record and of the filter state.
constexpr int32_t kRecordReadLimit = 0x8000;       // record bytes read; longer ones are cut
constexpr int32_t kRecordPositionMargin = 3;       // code and data stop this short of it
constexpr uint32_t kMaxFilterNumber = 1024;        // so at most 1,025 definitions
constexpr uint32_t kMaxFilterCodeLength = 0xFFFF;  // code bytes of one definition
constexpr uint32_t kMaxRecordGlobalData = 0x1FC0;  // 8,128 bytes after the fixed area
constexpr int32_t kMaxCopiedStaticData = 0x1FFF;   // static data an instance copies
// Pending instances at once: a further record fails the entry. Real streams
// queue a few; without a cap a stream of tiny records queues millions.
constexpr int32_t kMaxPendingFilters = 8192;
// Code bytes of all live definitions together: 1,025 definitions of the
// longest standard code stay well below it, while hostile streams cannot
// make the parsed programs take gigabytes.
constexpr uint32_t kMaxLiveFilterCode = 0x40000;

// Memory of the filter machine: the block to filter at address 0, the fixed
// global area, the record's global data and the program's static data
// behind it, and the stack below the top. Four spare bytes take 32-bit
// accesses at the top, which do not wrap.
constexpr uint32_t kVmMemorySize = 0x40000;
constexpr uint32_t kVmMemoryMask = kVmMemorySize - 1;
constexpr uint32_t kVmMemorySpare = 4;
constexpr uint32_t kVmMaxBlock = 0x3C000;
constexpr uint32_t kVmGlobalBase = 0x3C000;
constexpr uint32_t kVmGlobalFixedSize = 0x40;
constexpr uint32_t kVmGlobalAreaSize = 0x2000;  // fixed area, global and static data
constexpr uint32_t kVmMaxKeptData = 0x1FC0;     // global data a run may keep

// Words of the fixed global area, as offsets from kVmGlobalBase.
constexpr uint32_t kGlobalRegisters = 0x00;  // initial R0 to R6
constexpr uint32_t kGlobalBlockLength = 0x1C;
constexpr uint32_t kGlobalOutputSize = 0x1C;  // read back after the run
constexpr uint32_t kGlobalOutputStart = 0x20;
constexpr uint32_t kGlobalWrittenLow = 0x24;
constexpr uint32_t kGlobalWrittenHigh = 0x28;
constexpr uint32_t kGlobalExecCount = 0x2C;
constexpr uint32_t kGlobalKeptSize = 0x30;

// Registers: R0 to R6 start from the program, R7 is the stack pointer.
constexpr int32_t kVmRegisters = 8;
constexpr int32_t kVmInitialRegisters = 7;
constexpr int32_t kVmStackRegister = 7;
constexpr int32_t kVmRegisterGlobalArea = 3;  // starts at kVmGlobalBase
constexpr int32_t kVmRegisterBlockLength = 4;
constexpr int32_t kVmRegisterExecCount = 5;
constexpr int32_t kVmRegisterWritten = 6;

// Flags of the machine.
constexpr uint32_t kVmFlagCarry = 0x00000001;
constexpr uint32_t kVmFlagZero = 0x00000002;
constexpr uint32_t kVmFlagSign = 0x80000000;

// A run stops at the command that would be its 25,000,000th control
// transfer or later.
constexpr int32_t kVmCommandLimit = 25000000;
// Filter work: one unit per interpreted command and per byte a standard
// filter walks. An entry starts with a small allowance for programs' set-up
// and earns the rest from its data as it comes in: a share per byte decoded,
// but no more than a share per packed byte read; the sizes its header
// declares lend it nothing. Real filters take one unit (the built-in ones)
// to some dozens per byte of their block, and even the densest coding of the
// format decodes several times fewer bytes from a packed byte than the
// packed share pays for, so real streams keep far more work than they use.
// Records for long-running programs, over long matches or not, are cut off
// after work in proportion to their data.
constexpr uint32_t kFilterWorkPerEntry = 1 << 20;
constexpr uint32_t kFilterWorkPerPackedByte = 16384;
constexpr uint32_t kFilterWorkPerDecodedByte = 1024;

// Program code: at most this much of a definition's code is parsed.
constexpr int32_t kVmMaxCodeParsed = 0x8000;
