// Slot tables of the LZ symbols: the length slots of matches, the short
// distances of two-byte matches, and the 60 distance slots.
#pragma once

#include <stdint.h>

#include "decompress/LzFormat.h"

extern const uint8_t gLengthBases[kLengthSlots];
extern const uint8_t gLengthBits[kLengthSlots];
extern const uint8_t gShortDistanceBases[kShortDistanceSlots];
extern const uint8_t gShortDistanceBits[kShortDistanceSlots];

// Built at run time by BuildDistanceSlots; they follow from one rule.
extern uint32_t gDistanceBases[kDistanceSymbols];
extern uint8_t gDistanceBits[kDistanceSymbols];

// Builds the distance slot tables once per process.
void BuildDistanceSlots();
