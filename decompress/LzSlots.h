// Slot tables of the LZ symbols: the length slots of matches, the short
// distances of two-byte matches, and the 60 distance slots.
#pragma once

#include <stdint.h>

#include "decompress/DecodeTable.h"
#include "decompress/LzFormat.h"

extern const uint8_t gLengthBases[kLengthSlots];
extern const uint8_t gLengthBits[kLengthSlots];
extern const uint8_t gShortDistanceBases[kShortDistanceSlots];
extern const uint8_t gShortDistanceBits[kShortDistanceSlots];

// Built at run time by BuildDistanceSlots; they follow from one rule.
extern uint32_t gDistanceBases[kDistanceSymbols];
extern uint8_t gDistanceBits[kDistanceSymbols];

// The lookup fields (DecodeTable::Fields) of the decode loop's tables.
// A main symbol's value is the symbol in its low kMainSymbolBits bits and,
// for a match, the base of the field that follows above them: the match
// length of a long match (its minimum included), the distance of a
// short-distance match (plus one). A distance slot's value is its distance
// (base plus one), a repeat length slot's its length (minimum included).
// A distance slot's extra bits are those that follow its code: for the
// slots from kLowDistanceFirstSlot, whose distances are above
// kLowDistanceSlotValue, all but the low kLowDistanceBits, which the
// low-distance table codes.
constexpr uint32_t kMainSymbolBits = 9;
constexpr uint32_t kMainSymbolMask = (1u << kMainSymbolBits) - 1;
extern uint32_t gMainFields[kMainSymbols];
// The main lookup's entry for the prefixes of codes longer than the lookup,
// which the limits resolve (MarkLongCodes puts it in place of the zero
// entry): it takes no bits and reads as an end-of-block symbol with a field
// base, which a real one never has, so that the decode loop meets it only
// where it handles records.
constexpr uint32_t kLongCodeEntry =
    DecodeTable::Fields((1u << kMainSymbolBits) | kSymbolEndOfBlock, 0);
extern uint32_t gDistanceFields[kDistanceSymbols];
extern uint32_t gRepeatLengthFields[kRepeatLengthSymbols];
// The value of the last distance slot before kLowDistanceFirstSlot is at
// most this, and that of every slot from it is above.
constexpr uint32_t kLowDistanceSlotValue = 32;

// The minimum lengths of the matches with a length slot.
constexpr uint32_t kLongMatchMinLength = 3;
constexpr uint32_t kRecentMatchMinLength = 2;

// Builds the distance slot tables and the lookup fields once per process.
void BuildDistanceSlots();
