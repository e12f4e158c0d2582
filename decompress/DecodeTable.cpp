// Building a canonical Huffman decode table and resolving a code through it.
#include "decompress/DecodeTable.h"

#include <string.h>

[[gnu::cold]] void CanonicalCode::ClearCode(const uint32_t* fields) {
  count = 0;
  memset(limits, 0, sizeof(limits));
  memset(bases, 0, sizeof(bases));
  memset(symbols, 0, sizeof(symbols));
  symbolFields = fields;
}

[[gnu::cold]] void CanonicalCode::BuildCode(const uint8_t* lengths, int32_t symbolCount,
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
}

uint32_t CanonicalCode::Resolve(uint32_t f, uint32_t* length) const {
  uint32_t len = 1;
  while (len < kMaxCodeLength && f >= limits[len])
    len++;
  *length = len;
  uint32_t pos = RawPosition(f, len);
  return pos >= uint32_t(count) ? symbols[0] : symbols[pos];
}

// Fills a first-level lookup. The codes of each length L of at most
// fastBits bits take one run of prefixes, 2^(fastBits - L) for each code in
// symbol order: the limits below a length's codes are multiples of twice
// their span (or capped at the top, past every prefix), so no prefix inside
// the run straddles two positions, and each code's prefixes are filled at
// once. Every other prefix stays zero.
[[gnu::cold]] void CanonicalCode::FillLookup(uint32_t* fast, uint32_t fastBits) const {
  const uint32_t spanShift = 16 - fastBits;
  // The highest even value under a prefix lies this far above its lowest.
  const uint32_t lastEven = (1u << spanShift) - 2;
  memset(fast, 0, sizeof(fast[0]) << fastBits);
  for (uint32_t len = 1; len <= fastBits; len++) {
    const uint32_t low = limits[len - 1], high = limits[len];
    if (high <= lastEven)
      continue;
    // Prefixes p with p << spanShift >= low and (p << spanShift) + lastEven < high.
    uint32_t prefix = (low + (1u << spanShift) - 1) >> spanShift;
    const uint32_t end = (high - lastEven + (1u << spanShift) - 1) >> spanShift;
    const uint32_t run = 1u << (fastBits - len);
    for (uint32_t pos = bases[len]; prefix < end; pos++) {
      const uint32_t symbol = pos >= uint32_t(count) ? symbols[0] : symbols[pos];
      const uint32_t entry = SymbolFields(symbol) + len;
      const uint32_t stop = end - prefix < run ? end : prefix + run;
      while (prefix < stop)
        fast[prefix++] = entry;
    }
  }
}
