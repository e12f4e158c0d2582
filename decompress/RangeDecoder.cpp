// The range decoder's byte input from the LZ decoder's buffer.
#include "decompress/RangeDecoder.h"

#include "decompress/LzDecoder.h"

namespace {
constexpr int32_t kRefillPosition = kInputSize - kInputBorderMargin;  // 32,738
}

[[gnu::cold]] void RangeDecoder::Start(LzDecoder* decoder) {
  input = decoder;
  low = 0;
  code = 0;
  range = 0xFFFFFFFF;
  for (int i = 0; i < kPpmCodeBytes; i++)
    code = (code << 8) | NextByte();
}

bool RangeDecoder::Normalize() {
  while (!Normalized(low, range)) {
    if ((low ^ (low + range)) >= kPpmRangeTop)  // only the range is too small
      range = (0 - low) & (kPpmRangeBottom - 1);
    code = (code << 8) | NextByte();
    range <<= 8;
    low <<= 8;
  }
  return !damaged;
}

// Refills near the buffer's end, and also whenever no valid byte is left,
// since a short read can leave the valid end well before it. A failed
// refill damages the stream; the bytes still in the buffer are read.
uint32_t ReadPpmInputByte(LzDecoder* input) {
  BitReader& in = input->bitReader;
  uint32_t damage = 0;
  if ((in.bytePos > kRefillPosition || in.bytePos >= input->inputFillEnd) && !input->RefillInput())
    damage = kPpmInputDamaged;
  if (in.bytePos >= input->inputFillEnd)
    return kPpmInputDamaged;
  return damage | in.buffer[in.bytePos++];
}
