// DeriveKeyAndIv. The hashed buffer is a local copy: the in-place variant
// overwrites it round after round, and it is wiped at the end along with
// every other trace of the password.
#include "crypto/KeyDerivation.h"

#include <string.h>

#include "crypto/Sha1.h"
#include "platform/Memory.h"

void DeriveKeyAndIv(const WideChar* chars, uint32_t count, const uint8_t* salt, bool useScratch,
                    uint8_t key[kAesKeySize], uint8_t iv[kAesBlockSize]) {
  if (count > static_cast<uint32_t>(kKdfMaxPasswordChars))
    count = kKdfMaxPasswordChars;
  uint8_t data[kKdfMaxDataSize];
  uint32_t size = 0;
  for (uint32_t i = 0; i < count; i++) {
    data[size++] = static_cast<uint8_t>(chars[i]);
    data[size++] = static_cast<uint8_t>(chars[i] >> 8);
  }
  if (salt != nullptr) {
    memcpy(data + size, salt, kKdfSaltSize);
    size += kKdfSaltSize;
  }

  Sha1State sha;
  sha.Reset();
  uint32_t digest[kSha1StateWords];
  for (uint32_t round = 0; round < kKdfRounds; round++) {
    uint8_t counter[kKdfCounterBytes] = {static_cast<uint8_t>(round),
                                         static_cast<uint8_t>(round >> 8),
                                         static_cast<uint8_t>(round >> 16)};
    sha.Append(data, size, useScratch);
    sha.Append(counter, kKdfCounterBytes, useScratch);
    if (round % kKdfIvInterval == 0) {
      Sha1State copy = sha;
      copy.Finish(digest, useScratch);
      iv[round / kKdfIvInterval] = static_cast<uint8_t>(digest[4]);
    }
  }
  sha.Finish(digest, useScratch);
  for (int w = 0; w < 4; w++)
    for (int b = 0; b < 4; b++)
      key[4 * w + b] = static_cast<uint8_t>(digest[w] >> (8 * b));

  SecureZero(data, sizeof(data));
  SecureZero(digest, sizeof(digest));
}
