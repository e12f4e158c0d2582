// The AES lookup tables, computed once per process from the field
// arithmetic of FIPS 197 rather than stored in the program. Columns are
// handled as 32-bit words with row 0 in the low byte.
#pragma once

#include <stdint.h>

#include "crypto/CryptoConstants.h"

struct AesTables {
  uint8_t sbox[256];
  uint8_t inverseSbox[256];
  uint8_t roundConstants[kAesRounds];
  // InvSubBytes and InvMixColumns of one byte at row r of a column: the
  // column that byte contributes. decryptRound[r][x] = mix[r][inverseSbox[x]].
  uint32_t decryptRound[4][256];
  // InvMixColumns alone, for the round keys of the equivalent inverse cipher.
  uint32_t keyMix[4][256];
};

// All zero until BuildAesTables has run; sbox[0] is then 0x63.
extern AesTables gAesTables;

void BuildAesTables();

// True once the tables exist.
inline bool AesTablesBuilt() { return gAesTables.sbox[0] != 0; }
