// Constants of the packed-data format of versions 29 and 36: window and
// input sizes, alphabets, symbol numbers and slot counts. The decoder and the
// writer's encoder both take their numbers from here.
#pragma once

#include <stdint.h>

// Sliding window: every position is taken modulo its size.
constexpr uint32_t kWindowSize = 0x400000;
constexpr uint32_t kWindowMask = kWindowSize - 1;

// Packed input buffer. The spare bytes behind it stay zero, so that peeks
// and record reads a few bytes past the valid data read zeros.
constexpr int32_t kInputSize = 0x8000;
constexpr int32_t kInputSpare = 64;
constexpr int32_t kInputMoveThreshold = 0x4000;  // move unread bytes down past this
constexpr int32_t kInputBorderMargin = 30;       // refill when within this of the end
constexpr int32_t kInputReadGranule = 16;        // requests are whole multiples of this
constexpr int32_t kTableReadMargin = 25;         // refill before a block start
constexpr int32_t kLengthReadMargin = 5;         // refill before a code-length symbol

// Alphabets of the five Huffman tables.
constexpr int32_t kMainSymbols = 299;
constexpr int32_t kDistanceSymbols = 60;
constexpr int32_t kLowDistanceSymbols = 17;
constexpr int32_t kRepeatLengthSymbols = 28;
constexpr int32_t kBitLengthSymbols = 20;
constexpr int32_t kTableLengths =
    kMainSymbols + kDistanceSymbols + kLowDistanceSymbols + kRepeatLengthSymbols;  // 404
constexpr int32_t kMaxCodeLength = 15;

// Symbols of the main table.
constexpr uint32_t kLiteralSymbols = 256;  // 0 to 255 are literal bytes
constexpr uint32_t kSymbolEndOfBlock = 256;
constexpr uint32_t kSymbolFilterRecord = 257;
constexpr uint32_t kSymbolRepeatLast = 258;
constexpr uint32_t kSymbolRecentDistance = 259;  // 259 to 262
constexpr uint32_t kSymbolShortDistance = 263;   // 263 to 270
constexpr uint32_t kSymbolLongMatch = 271;       // 271 to 298
constexpr int32_t kRecentDistances = 4;
constexpr int32_t kShortDistanceSlots = 8;
constexpr int32_t kLengthSlots = 28;

// Symbols of the bit-length table (code-length runs).
constexpr uint32_t kLengthRepeatShort = 16;  // 3 to 10 copies of the previous length
constexpr uint32_t kLengthRepeatLong = 17;   // 11 to 138 copies
constexpr uint32_t kLengthZerosShort = 18;   // 3 to 10 zero lengths
constexpr uint32_t kLengthZerosLong = 19;    // 11 to 138 zero lengths
constexpr uint32_t kBitLengthEscape = 15;    // in the 4-bit bit-length fields

// Low-distance coding: symbol 16 of that table repeats the previous low part
// for this and the next 15 far matches.
constexpr uint32_t kLowDistanceRepeatSymbol = 16;
constexpr int32_t kLowDistanceRepeatCount = 15;
constexpr uint32_t kLowDistanceFirstSlot = 10;  // distance slots that code a low part
constexpr uint32_t kLowDistanceBits = 4;        // the bits of that low part

// Distance thresholds past which a slot-coded match is one byte longer.
constexpr uint32_t kLongerMatchDistance1 = 0x2000;
constexpr uint32_t kLongerMatchDistance2 = 0x40000;

// Longest copies: an LZ match is at most 260 bytes, a PPM match 287.
constexpr uint32_t kMaxLzMatch = 260;
constexpr uint32_t kMaxPpmMatch = 287;
// The window is flushed before fewer free bytes remain than the longest copy
// plus one, so that no copy can fill it up to the unflushed data (a full
// window would read as empty and its bytes would be lost).
constexpr uint32_t kFlushMargin = kMaxPpmMatch + 1;

// End-of-block record: the first bit says new tables follow in this entry;
// otherwise the entry ends and the second bit says the next solid entry
// starts with new tables.
constexpr uint32_t kEndOfBlockNewTablesFlag = 0x8000;
constexpr uint32_t kEndOfBlockNextTablesFlag = 0x4000;

// Block start: the first bit marks a PPM block, the second delta lengths.
constexpr uint32_t kBlockStartPpmFlag = 0x8000;
constexpr uint32_t kBlockStartDeltaFlag = 0x4000;

// PPM escape codes that follow the escape byte.
constexpr int32_t kPpmEscapeDefault = 2;
constexpr int32_t kPpmCodeNewTables = 0;
constexpr int32_t kPpmCodeEndOfData = 2;
constexpr int32_t kPpmCodeFilterRecord = 3;
constexpr int32_t kPpmCodeMatch = 4;
constexpr int32_t kPpmCodeRun = 5;
constexpr uint32_t kPpmMatchMinLength = 32;
constexpr uint32_t kPpmMatchMinDistance = 2;
constexpr uint32_t kPpmRunMinLength = 4;

// Packing versions this decoder reads (they decode identically).
constexpr uint8_t kPackVersion29 = 29;
constexpr uint8_t kPackVersion36 = 36;

enum BlockMode : int32_t { kBlockLz = 0, kBlockPpm = 1 };
