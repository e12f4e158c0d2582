// Bit input over a byte buffer, most significant bit first. The LZ decoder
// reads its packed input through it, the filter stage one record at a time,
// the filter machine a program's code.
//
// The position is a byte index plus the bits of that byte already consumed.
// Fields of up to 16 bits are one Peek16 and one Skip; the decode loop reads
// wider groups of fields at once through a BitWindow. The buffer has spare bytes
// behind its 32 KiB that are kept zero, so that a peek near the end of the
// valid data never reads outside it.
#pragma once

#include <stdint.h>

#include "decompress/LzFormat.h"

class BitReader {
public:
  BitReader();
  ~BitReader();
  BitReader(const BitReader&) = delete;
  BitReader& operator=(const BitReader&) = delete;

  // The next 16 bits, not consumed.
  uint32_t Peek16() const {
    const uint8_t* p = buffer + bytePos;
    uint32_t v = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    return (v >> (8 - bitPos)) & 0xFFFF;
  }

  // Consumes n bits, 0 to 16.
  void Skip(int32_t n) {
    bitPos += n;
    bytePos += bitPos >> 3;
    bitPos &= 7;
  }

  // Reads an n-bit field, 1 to 16 bits.
  uint32_t ReadBits(int32_t n) {
    uint32_t v = Peek16() >> (16 - n);
    Skip(n);
    return v;
  }

  // Puts n bytes (at most kInputSize) at the buffer's start and the
  // position at bit 0; everything behind them reads as zero again. *used
  // holds how many bytes of the buffer may be non-zero, before and after.
  void Load(const uint8_t* data, int32_t n, int32_t* used);

  int32_t bytePos = 0;
  int32_t bitPos = 0;
  uint8_t* buffer = nullptr;  // kInputSize bytes plus kInputSpare zero bytes
};
