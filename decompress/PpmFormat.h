// Constants of the PPM blocks inside packed data of versions 29 and 36: the
// block header, the sub-allocator's units and size classes, the model's
// limits and its fixed tables. The decoder and the writer's encoder take
// their numbers from here; every one of them is part of the data format.
#pragma once

#include <stdint.h>

// Block header: the flags byte, then the memory byte (with kPpmFlagNewModel),
// the escape byte (with kPpmFlagEscape) and four bytes of the range code.
constexpr uint32_t kPpmFlagBlock = 0x80;     // tested by the block start, not here
constexpr uint32_t kPpmFlagEscape = 0x40;    // a new escape byte follows
constexpr uint32_t kPpmFlagNewModel = 0x20;  // a new model; a memory byte follows
constexpr uint32_t kPpmOrderMask = 0x1F;     // order code: order - 1, coarser above 16
constexpr uint32_t kPpmOrderFine = 16;       // orders up to this are coded one by one
constexpr uint32_t kPpmOrderStep = 3;        // above it, in steps of three
constexpr uint32_t kPpmMaxOrder = 64;
constexpr uint32_t kPpmStopOrder = 1;  // an order code that releases the model

// Sub-allocator: 12-byte units in 38 size classes of 1 to 128 units.
constexpr uint32_t kPpmUnitSize = 12;
constexpr int kPpmClassCount = 38;
constexpr uint32_t kPpmMaxUnits = 128;
constexpr uint16_t kPpmMergeStamp = 0xFFFF;   // a free block during a merge
constexpr uint32_t kPpmMergeLimit = 0x10000;  // merged blocks stay below this many units
constexpr uint8_t kPpmMergePeriod = 255;      // failed searches between merges
constexpr uint32_t kPpmMegabyte = 1u << 20;
constexpr uint32_t kPpmErrorHeapMegabytes = 1;  // the model after a damaged stream
constexpr uint32_t kPpmErrorOrder = 2;

// Model limits.
constexpr uint32_t kPpmSymbols = 256;
constexpr uint32_t kPpmMaxFreq = 124;       // a list is rescaled once a state passes this
constexpr uint32_t kPpmStateFreqCap = 128;  // a binary state grows up to this
constexpr uint32_t kPpmIntervalBits = 7;    // binary probability adaptation period
constexpr uint32_t kPpmInterval = 1u << kPpmIntervalBits;
constexpr uint32_t kPpmBinaryScaleBits = 14;
constexpr uint32_t kPpmBinaryScale = 1u << kPpmBinaryScaleBits;
constexpr uint32_t kPpmRunOrderCap = 12;  // run-length start: -min(order, 12) - 1
constexpr int kPpmSeeRows = 25;
constexpr int kPpmSeeColumns = 16;
constexpr uint8_t kPpmSeePeriodBits = 7;  // a context whose shift reached this stays
constexpr uint8_t kPpmSeeInitialShift = kPpmSeePeriodBits - 4;
constexpr uint8_t kPpmSeeInitialCount = 4;
constexpr int kPpmBinaryRows = 128;
constexpr int kPpmBinaryColumns = 64;
constexpr uint32_t kPpmBinaryRunColumn = 32;  // columns for a negative run length
constexpr uint32_t kPpmHighSymbol = 0x40;     // symbols from here on set the high flag
constexpr uint8_t kPpmHighFlag = 8;

// Range coder: a byte is shifted in while the top byte is settled and the
// range is at least kPpmRangeBottom.
constexpr uint32_t kPpmRangeTop = 1u << 24;
constexpr uint32_t kPpmRangeBottom = 1u << 15;
constexpr int kPpmCodeBytes = 4;

// Escape estimates for a binary context that gains a second state, by the
// escaping probability's top bits.
inline constexpr uint8_t gPpmEscapeRow[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
// Initial binary escape probabilities, by column modulo 8.
inline constexpr uint16_t gPpmInitialBinaryEscapes[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3,
                                                         0x64A1, 0x5ABC, 0x6632, 0x6051};
