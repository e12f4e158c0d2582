// AesContext: AES-128 decryption (FIPS 197) in CBC mode (SP 800-38A) over
// whole 16-byte blocks. The chaining value stays in the context between
// calls, so consecutive calls decrypt one continuous stream. Needs the
// process-wide tables (BuildAesTables) before SetKey.
#pragma once

#include <stdint.h>

#include "crypto/CryptoConstants.h"

// Plain data: a zeroed context is well defined (it decrypts with all-zero
// round keys) and holds nothing secret.
struct AesContext {
  uint8_t chainingValue[kAesBlockSize];
  // Round keys 0 to 10, four column words each (row 0 in the low byte).
  // After SetKey, keys 1 to 9 are in the equivalent inverse cipher's form.
  uint32_t roundKeys[kAesRoundKeys][4];

  // Keys the context for a new stream: chaining value = iv, then the
  // decryption key schedule.
  void SetKey(const uint8_t key[kAesKeySize], const uint8_t iv[kAesBlockSize]);

  // The FIPS 197 key expansion of a 128-bit key into roundKeys, in the
  // forward cipher's form.
  void ExpandKey(const uint8_t key[kAesKeySize]);

  // InvMixColumns over round keys 1 to 9.
  void PrepareDecryptionKeys();

  // The equivalent inverse cipher on one block; in and out may be the same.
  void DecryptOneBlock(const uint8_t in[kAesBlockSize], uint8_t out[kAesBlockSize]) const;

  // Decrypts the whole blocks of size bytes (the rest is left as it is) and
  // returns their byte count; 0, changing nothing, for a null input or a
  // size of 0 or less. input and output may be the same buffer.
  int32_t DecryptCbc(const uint8_t* input, int32_t size, uint8_t* output);
};
