// Canonical Huffman decoder for one alphabet of the LZ format.
//
// The table keeps the format's canonical description (left-aligned 16-bit
// limits per code length, the first symbol index of each length, the symbols
// ordered by length and value) and, beside it, a first-level lookup over the
// top kFastBits bits. A lookup entry holds a symbol and its code length when
// every 16-bit value with that prefix resolves to the same symbol and length;
// otherwise it is zero and the value is resolved through the limits. Both
// ways give exactly what the limits alone give, also for damaged (over-full
// or incomplete) code lengths.
#pragma once

#include <stdint.h>

#include "decompress/LzFormat.h"

struct DecodeTable {
  static constexpr int32_t kFastBits = 11;
  static constexpr int32_t kMaxCount = kMainSymbols;

  // Builds the table from count code lengths (taken modulo 16).
  void Build(const uint8_t* lengths, int32_t count);
  // The cleared table: every value decodes as symbol 0 with 15 bits.
  void Clear();

  // Symbol for the next 16 input bits (left-aligned); sets *length to the
  // bits its code takes.
  uint32_t Decode(uint32_t next16, uint32_t* length) const {
    uint32_t entry = fast[next16 >> (16 - kFastBits)];
    if (entry != 0) {
      *length = entry & 0xF;
      return entry >> 4;
    }
    return Resolve(next16 & 0xFFFE, length);
  }

  // The format's decoding of a 16-bit value f with its lowest bit cleared.
  uint32_t Resolve(uint32_t f, uint32_t* length) const;

  int32_t count;
  uint32_t limits[16];
  uint32_t bases[16];
  uint32_t symbols[kMaxCount];
  uint16_t fast[1 << kFastBits];  // (symbol << 4) | code length, or 0

private:
  uint32_t RawPosition(uint32_t f, uint32_t length) const {
    return bases[length] + ((f - limits[length - 1]) >> (16 - length));
  }
  void BuildFastTable();
};
