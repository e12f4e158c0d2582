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

  // Whether no byte needs to come in: low and low + range differ in the
  // top byte, and the range is at least 2^15.
  static bool Normalized(uint32_t low, uint32_t range) {
    return (low ^ (low + range)) >= kPpmRangeTop && range >= kPpmRangeBottom;
  }
  // Shifts bytes in while low and low + range agree in the top byte, or
  // while the range is too small; only in that second case is the range
  // first cut back to what is left below the next multiple of 2^15. False
  // once the input has failed.
  bool Normalize();

  // No two of low, code and range are neighbours: as a pair they would be
  // copied into a vector register and taken apart again at every symbol.
  uint32_t low = 0;
  LzDecoder* input = nullptr;
  uint32_t code = 0;
  bool damaged = false;  // a byte was wanted past the valid input
  uint32_t range = 0;
};
