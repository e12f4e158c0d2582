// The range decoder of PPM blocks: a carry-less range coder over 32-bit
// values that takes whole bytes straight from the LZ decoder's input buffer.
//
// The input is checked against its valid end: once the packed data is used
// up (or the data flow failed) the decoder reads zeros and is marked
// damaged, and the model then reports the stream as damaged. A filter
// record decodes up to 65,538 bytes within one step of the LZ loop, so the
// loop's own refill test alone cannot keep the reader inside the buffer.
#pragma once

#include <stdint.h>

#include "decompress/PpmFormat.h"

class LzDecoder;

// The next byte of the decoder's input, with kPpmInputDamaged added once
// the input has failed (0 past its valid end). A free function, so that a
// range decoder held in locals stays there.
constexpr uint32_t kPpmInputDamaged = 0x100;
uint32_t ReadPpmInputByte(LzDecoder* input);

class RangeDecoder {
public:
  // Binds the input and reads the four bytes of the initial code. The
  // damage mark is left alone: the block header's own bytes count too.
  void Start(LzDecoder* decoder);
  uint32_t NextByte() {
    const uint32_t b = ReadPpmInputByte(input);
    damaged |= b >= kPpmInputDamaged;
    return b & 0xFF;
  }

  // The count of the next symbol on the given scale. False when the range
  // left is smaller than the scale (a damaged stream: the division would
  // be by zero) or when the count lies outside the scale.
  bool GetCount(uint32_t scale, uint32_t* count) {
    range /= scale;
    if (range == 0)
      return false;
    *count = (code - low) / range;
    return *count < scale;
  }
  // Whether the count on a scale of 2^bits lies below b: the count's
  // division becomes a product, which stays below 2^32 since b < 2^bits.
  bool BelowOnShiftScale(uint32_t bits, uint32_t b) {
    range >>= bits;
    return code - low < b * range;
  }
  void Consume(uint32_t lowCount, uint32_t highCount) {
    low += range * lowCount;
    range *= highCount - lowCount;
  }
  // Shifts bytes in while the top byte of low is not settled, or while the
  // range is too small; only in that second case is the range first cut
  // back to what is left below the next multiple of 2^15.
  // Most symbols shift nothing: the hint keeps the byte input's register
  // traffic off that path.
  void Normalize() {
    for (;;) {
      if ((low ^ (low + range)) >= kPpmRangeTop) {
        if (__builtin_expect(range >= kPpmRangeBottom, 1))
          return;
        range = (0 - low) & (kPpmRangeBottom - 1);
      }
      code = (code << 8) | NextByte();
      range <<= 8;
      low <<= 8;
    }
  }

  uint32_t low = 0;
  uint32_t code = 0;
  uint32_t range = 0;
  bool damaged = false;  // a byte was wanted past the valid input
  LzDecoder* input = nullptr;
};
