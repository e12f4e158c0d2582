// The slot tables. The distance slots are computed, not listed: their extra
// bit counts run 0,0,0,0, then two slots each of 1 to 15 bits, 14 slots of
// 16 bits and 12 of 18 bits, and each base follows from the previous slot.
#include "decompress/LzSlots.h"

#include "decompress/DecodeTable.h"

const uint8_t gLengthBases[kLengthSlots] = {0,  1,  2,  3,   4,   5,   6,   7,  8,  10,
                                            12, 14, 16, 20,  24,  28,  32,  40, 48, 56,
                                            64, 80, 96, 112, 128, 160, 192, 224};
const uint8_t gLengthBits[kLengthSlots] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                           2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
const uint8_t gShortDistanceBases[kShortDistanceSlots] = {0, 4, 8, 16, 32, 64, 128, 192};
const uint8_t gShortDistanceBits[kShortDistanceSlots] = {2, 2, 3, 4, 5, 6, 6, 6};

uint32_t gDistanceBases[kDistanceSymbols];
uint8_t gDistanceBits[kDistanceSymbols];
uint32_t gMainFields[kMainSymbols];
uint32_t gDistanceFields[kDistanceSymbols];
uint32_t gRepeatLengthFields[kRepeatLengthSymbols];

namespace {

// Runs only after the distance tables are filled, since the distance fields read gDistanceBases
// and gDistanceBits; every main symbol first gets its bare value, then the match slots overwrite
// theirs.
void BuildLookupFields() {
  for (uint32_t symbol = 0; symbol < uint32_t(kMainSymbols); symbol++)
    gMainFields[symbol] = DecodeTable::Fields(symbol, 0);
  for (uint32_t slot = 0; slot < uint32_t(kShortDistanceSlots); slot++) {
    // Slot 2: base 8 gives distance 9, and its 3 extra bits reach 9 to 16.
    const uint32_t distance = gShortDistanceBases[slot] + 1u;
    gMainFields[kSymbolShortDistance + slot] = DecodeTable::Fields(
        (distance << kMainSymbolBits) | (kSymbolShortDistance + slot), gShortDistanceBits[slot]);
  }
  for (uint32_t slot = 0; slot < uint32_t(kLengthSlots); slot++) {
    // Slot 9: base 10 plus 3 gives length 13, and one extra bit gives 13 or 14.
    const uint32_t length = gLengthBases[slot] + kLongMatchMinLength;
    gMainFields[kSymbolLongMatch + slot] = DecodeTable::Fields(
        (length << kMainSymbolBits) | (kSymbolLongMatch + slot), gLengthBits[slot]);
    gRepeatLengthFields[slot] =
        DecodeTable::Fields(gLengthBases[slot] + kRecentMatchMinLength, gLengthBits[slot]);
  }
  for (uint32_t slot = 0; slot < uint32_t(kDistanceSymbols); slot++) {
    // From slot 10 on (base 32, value 33), the low 4 bits come from the low-distance table; slot
    // 10 has 4 bits in all, so 0 are left as extra bits.
    const uint32_t coded = slot >= kLowDistanceFirstSlot ? kLowDistanceBits : 0;
    gDistanceFields[slot] =
        DecodeTable::Fields(gDistanceBases[slot] + 1u, gDistanceBits[slot] - coded);
  }
}

}  // namespace

void BuildDistanceSlots() {
  // The last base is non-zero once the tables are built, so later calls return here.
  if (gDistanceBases[kDistanceSymbols - 1] != 0)
    return;
  constexpr int32_t kSlotsOf16Bits = 14;
  int32_t slot = 0;
  for (; slot < 4; slot++)
    gDistanceBits[slot] = 0;
  // 4 slots, then 30, then 14 make 48, which leaves 12 slots of 18 bits to reach 60.
  for (uint8_t bits = 1; bits <= 15; bits++) {
    gDistanceBits[slot++] = bits;
    gDistanceBits[slot++] = bits;
  }
  for (int32_t i = 0; i < kSlotsOf16Bits; i++)
    gDistanceBits[slot++] = 16;
  for (; slot < kDistanceSymbols; slot++)
    gDistanceBits[slot] = 18;

  // Each base is the previous base plus that slot's span: slot 4 has base 4 and 1 bit, so slot 5
  // starts at 6.
  uint32_t base = 0;
  for (slot = 0; slot < kDistanceSymbols; slot++) {
    gDistanceBases[slot] = base;
    base += 1u << gDistanceBits[slot];
  }
  BuildLookupFields();
}
