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

class RangeDecoder {
public:
  // Binds the input and reads the four bytes of the initial code. The
  // damage mark is left alone: the block header's own bytes count too.
  void Start(LzDecoder* decoder);
  uint32_t NextByte();

  // The count of the next symbol on a scale of 2^14, for binary contexts.
  uint32_t GetCountShift(uint32_t bits) {
    range >>= bits;
    return (code - low) / range;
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
  void Consume(uint32_t lowCount, uint32_t highCount) {
    low += range * lowCount;
    range *= highCount - lowCount;
  }
  // Shifts bytes in while the top byte of low is not settled, or while the
  // range is too small; only in that second case is the range first cut
  // back to what is left below the next multiple of 2^15.
  void Normalize() {
    for (;;) {
      if ((low ^ (low + range)) >= kPpmRangeTop) {
        if (range >= kPpmRangeBottom)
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
