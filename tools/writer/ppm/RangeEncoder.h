// The carry-less range encoder that the PPM blocks' range decoder reads: the
// same 32-bit arithmetic, a byte out wherever the decoder takes one in, and
// the four bytes of low at the end of a block.
#pragma once

#include <cstdint>
#include <vector>

#include "decompress/PpmFormat.h"

namespace ppmwriter {

class RangeEncoder {
public:
  explicit RangeEncoder(std::vector<uint8_t>* out = nullptr) : out_(out) {}

  void Start(std::vector<uint8_t>* out) {
    out_ = out;
    low = 0;
    range = 0xFFFFFFFF;
  }
  void Encode(uint32_t lowCount, uint32_t highCount) {
    low += range * lowCount;
    range *= highCount - lowCount;
  }
  // A byte goes out while the top byte of low is settled or the range is
  // too small; only in the second case is the range cut back first, to
  // what is left below the next multiple of 2^15.
  void Normalize() {
    for (;;) {
      if ((low ^ (low + range)) >= kPpmRangeTop) {
        if (range >= kPpmRangeBottom)
          return;
        range = (0 - low) & (kPpmRangeBottom - 1);
      }
      ShiftOut();
    }
  }
  void Flush() {
    for (int i = 0; i < kPpmCodeBytes; i++)
      ShiftOut();
  }

  uint32_t low = 0;
  uint32_t range = 0xFFFFFFFF;

private:
  void ShiftOut() {
    out_->push_back(uint8_t(low >> 24));
    low <<= 8;
    range <<= 8;
  }
  std::vector<uint8_t>* out_;
};

}  // namespace ppmwriter
