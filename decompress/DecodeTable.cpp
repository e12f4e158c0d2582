// Building a canonical Huffman decode table and resolving a code through it.
#include "decompress/DecodeTable.h"

#include <string.h>

void DecodeTable::Clear() { memset(this, 0, sizeof(*this)); }

void DecodeTable::Build(const uint8_t* lengths, int32_t symbolCount) {
  uint32_t lengthCounts[16] = {};
  for (int32_t i = 0; i < symbolCount; i++)
    lengthCounts[lengths[i] & 0xF]++;
  lengthCounts[0] = 0;

  // limits[L] is the first left-aligned code value past the codes of
  // length L and shorter; an over-full set of lengths is capped so that
  // the limits never decrease.
  uint32_t nextSlot[16];
  uint32_t code = 0;
  limits[0] = 0;
  bases[0] = 0;
  nextSlot[0] = 0;
  for (int32_t len = 1; len <= kMaxCodeLength; len++) {
    code = 2 * (code + lengthCounts[len]);
    uint64_t limit = uint64_t(code) << (kMaxCodeLength - len);
    limits[len] = limit > 0xFFFF ? 0xFFFF : uint32_t(limit);
    bases[len] = bases[len - 1] + lengthCounts[len - 1];
    nextSlot[len] = bases[len];
  }

  memset(symbols, 0, sizeof(symbols));
  for (int32_t i = 0; i < symbolCount; i++) {
    uint32_t len = lengths[i] & 0xF;
    if (len != 0)
      symbols[nextSlot[len]++] = uint32_t(i);
  }
  count = symbolCount;
  BuildFastTable();
}

uint32_t DecodeTable::Resolve(uint32_t f, uint32_t* length) const {
  uint32_t len = 1;
  while (len < kMaxCodeLength && f >= limits[len])
    len++;
  *length = len;
  uint32_t pos = RawPosition(f, len);
  return pos >= uint32_t(count) ? symbols[0] : symbols[pos];
}

// Fills the first-level lookup. The prefixes are walked in increasing order,
// so the code length of the lowest and of the highest value under a prefix
// only ever grows and is found by two forward-moving pointers.
void DecodeTable::BuildFastTable() {
  constexpr uint32_t kSpan = 1u << (16 - kFastBits);
  uint32_t lowLen = 1, highLen = 1;
  for (uint32_t prefix = 0; prefix < (1u << kFastBits); prefix++) {
    uint32_t low = (prefix * kSpan) & 0xFFFE;
    uint32_t high = (prefix * kSpan + kSpan - 1) & 0xFFFE;
    while (lowLen < kMaxCodeLength && low >= limits[lowLen])
      lowLen++;
    while (highLen < kMaxCodeLength && high >= limits[highLen])
      highLen++;
    uint16_t entry = 0;
    if (lowLen == highLen && lowLen <= uint32_t(kFastBits)) {
      uint32_t pos = RawPosition(low, lowLen);
      if (pos == RawPosition(high, lowLen)) {
        uint32_t symbol = pos >= uint32_t(count) ? symbols[0] : symbols[pos];
        entry = uint16_t((symbol << 4) | lowLen);
      }
    }
    fast[prefix] = entry;
  }
}
