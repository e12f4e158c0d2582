// The process-wide cache of the last four key derivations, so that every
// entry and header of an archive with one password and salt is keyed at no
// further cost. A ring: the fifth distinct derivation replaces the first.
// It holds passwords and keys, in memory only: WipeKeyCache clears it, and
// the module calls it on every way out of the process.
#pragma once

#include <stdint.h>

#include "crypto/CryptoConstants.h"

struct KeyCacheEntry {
  uint8_t key[kAesKeySize];
  uint8_t iv[kAesBlockSize];
  char password[kKdfPasswordCapacity];  // narrow, terminated; empty in a free entry
  uint8_t saltPresent;
  uint8_t salt[kKdfSaltSize];
  uint8_t useScratch;  // the variant flag of the derivation
};

extern KeyCacheEntry gKeyCache[kKeyCacheEntries];
extern int32_t gKeyCacheNext;  // the entry the next derivation fills

// The first entry for exactly this password (up to its terminator, at most
// kKdfMaxPasswordChars bytes), salt (null: none) and variant, or null.
const KeyCacheEntry* FindCachedKey(const char* password, const uint8_t* salt, bool useScratch);

// Fills gKeyCache[gKeyCacheNext] and advances the ring.
void StoreCachedKey(const char* password, const uint8_t* salt, bool useScratch,
                    const uint8_t key[kAesKeySize], const uint8_t iv[kAesBlockSize]);

// Clears every entry with a zeroing that is not optimised away and restarts
// the ring.
void WipeKeyCache();
