// Building a canonical Huffman decode table and resolving a code through it.
#include "decompress/DecodeTable.h"

#include <string.h>

[[gnu::cold]] void DecodeTable::Clear(const uint32_t* fields) {
  memset(this, 0, sizeof(*this));
  symbolFields = fields;
}

[[gnu::cold]] void DecodeTable::Build(const uint8_t* lengths, int32_t symbolCount,
                                      const uint32_t* fields) {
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
  symbolFields = fields;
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

// Fills the first-level lookup. A prefix resolves at once when all its
// values fall between the limits of one code length L of at most kFastBits
// and give one symbol position; the prefixes of each length form one run,
// so each length's run is walked once and every other prefix stays zero.
[[gnu::cold]] void DecodeTable::BuildFastTable() {
  constexpr uint32_t kSpanShift = 16 - kFastBits;
  // The highest even value under a prefix lies this far above its lowest.
  constexpr uint32_t kLastEven = (1u << kSpanShift) - 2;
  memset(fast, 0, sizeof(fast));
  for (uint32_t len = 1; len <= uint32_t(kFastBits); len++) {
    const uint32_t low = limits[len - 1], high = limits[len];
    // Prefixes p with p << kSpanShift >= low and (p << kSpanShift) + kLastEven < high.
    const uint32_t first = (low + (1u << kSpanShift) - 1) >> kSpanShift;
    for (uint32_t prefix = first; (prefix << kSpanShift) + kLastEven < high; prefix++) {
      const uint32_t pos = RawPosition(prefix << kSpanShift, len);
      if (pos != RawPosition((prefix << kSpanShift) + kLastEven, len))
        continue;
      const uint32_t symbol = pos >= uint32_t(count) ? symbols[0] : symbols[pos];
      fast[prefix] = SymbolFields(symbol) | len;
    }
  }
}
