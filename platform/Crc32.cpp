// CRC-32 by slicing-by-8: seven more tables, built from the byte table the
// same way, let one step fold eight bytes with eight independent lookups
// instead of eight dependent byte steps. The data is taken in three
// stretches (single bytes up to an 8-byte boundary, aligned 8-byte groups,
// then the tail), and the result equals the plain byte loop bit for bit.
// Where the processor multiplies without carries, long stretches are folded
// 64 or 128 bytes at a time by Crc32Clmul.cpp first, and the table loop takes
// the rest.
#include "platform/Crc32.h"

#include <stddef.h>
#include <string.h>

#include "platform/Crc32Clmul.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the 8-byte groups are read as little-endian words");

uint32_t gCrcTable[256];

namespace {

constexpr int kSlices = 8;

// gSliceTables[k][i]: the register contribution of byte i followed by k zero
// bytes. Row 0 duplicates gCrcTable so the inner loop reads one array.
uint32_t gSliceTables[kSlices][256];

// Set by BuildCrcTable when the processor has carry-less multiplication, and
// that of 256-bit registers.
bool gUseCarryless;
bool gUseWideCarryless;

// Shorter data goes through the tables alone, or the narrower folding.
constexpr uint32_t kMinCarrylessLength = 64;
constexpr uint32_t kMinWideLength = 256;

inline uint32_t CrcByte(uint32_t crc, uint8_t byte) {
  return gCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

inline uint32_t LoadWord(const uint8_t* p) {
  uint32_t word;
  memcpy(&word, p, sizeof word);
  return word;
}

}  // namespace

[[gnu::cold]] void BuildCrcTable() {
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; bit++)
      c = (c & 1) ? (c >> 1) ^ kCrcPolynomial : c >> 1;
    gCrcTable[i] = c;
    gSliceTables[0][i] = c;
  }
  for (int k = 1; k < kSlices; k++) {
    for (int i = 0; i < 256; i++) {
      uint32_t previous = gSliceTables[k - 1][i];
      gSliceTables[k][i] = (previous >> 8) ^ gCrcTable[previous & 0xFF];
    }
  }
  gUseCarryless = CpuHasCarrylessMultiply();
  gUseWideCarryless = CpuHasWideCarrylessMultiply();  // implies gUseCarryless
}

uint32_t UpdateCrc32(uint32_t crc, const void* data, uint32_t length) {
  // Entry 1 of a built table is never 0.
  if (gCrcTable[1] == 0)
    BuildCrcTable();
  if (gUseCarryless && length >= kMinCarrylessLength) {
    const uint32_t folded = length & ~15u;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    crc = gUseWideCarryless && length >= kMinWideLength ? FoldCrc32Wide(crc, p, folded)
                                                        : FoldCrc32Carryless(crc, p, folded);
    data = p + folded;
    length -= folded;
  }
  return UpdateCrc32Portable(crc, data, length);
}

uint32_t UpdateCrc32Portable(uint32_t crc, const void* data, uint32_t length) {
  if (gCrcTable[1] == 0)
    BuildCrcTable();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (; length > 0 && (reinterpret_cast<uintptr_t>(p) & 7) != 0; length--)
    crc = CrcByte(crc, *p++);
  const uint32_t(*t)[256] = gSliceTables;
  for (; length >= 8; length -= 8, p += 8) {
    uint32_t low = LoadWord(p) ^ crc;
    uint32_t high = LoadWord(p + 4);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^
          t[0][high >> 24];
  }
  for (; length > 0; length--)
    crc = CrcByte(crc, *p++);
  return crc;
}
