// gKeyCache and its lookup. Passwords are compared byte for byte up to the
// terminator, never past kKdfMaxPasswordChars, so an unterminated buffer is
// read no further than the callers' 128 bytes.
#include "crypto/KeyCache.h"

#include <string.h>

#include "platform/Memory.h"

KeyCacheEntry gKeyCache[kKeyCacheEntries];
int32_t gKeyCacheNext;

namespace {

// The count stops at kKdfMaxPasswordChars even without a terminator, so longer passwords match and
// are stored only by that prefix.
uint32_t PasswordLength(const char* password) {
  uint32_t n = 0;
  while (n < static_cast<uint32_t>(kKdfMaxPasswordChars) && password[n] != 0)
    n++;
  return n;
}

bool Matches(const KeyCacheEntry& e, const char* password, uint32_t length, const uint8_t* salt,
             bool useScratch) {
  // Lengths are compared first, so a password that is a prefix of a cached one never matches. A
  // free entry has length 0 and cannot match, since the lookup rejects length 0.
  if (PasswordLength(e.password) != length || memcmp(e.password, password, length) != 0)
    return false;
  if ((e.saltPresent != 0) != (salt != nullptr) || (e.useScratch != 0) != useScratch)
    return false;
  return salt == nullptr || memcmp(e.salt, salt, kKdfSaltSize) == 0;
}

}  // namespace

const KeyCacheEntry* FindCachedKey(const char* password, const uint8_t* salt, bool useScratch) {
  const uint32_t length = PasswordLength(password);
  // An empty password is never looked up or matched.
  if (length == 0)
    return nullptr;
  for (const KeyCacheEntry& e : gKeyCache)
    if (Matches(e, password, length, salt, useScratch))
      return &e;
  return nullptr;
}

void StoreCachedKey(const char* password, const uint8_t* salt, bool useScratch,
                    const uint8_t key[kAesKeySize], const uint8_t iv[kAesBlockSize]) {
  KeyCacheEntry& e = gKeyCache[gKeyCacheNext];
  // Zeroing the whole entry first clears the tail of the previous password. The copied bytes, at
  // most one less than the capacity, then stay terminated.
  SecureZero(&e, sizeof(e));
  memcpy(e.password, password, PasswordLength(password));
  e.saltPresent = salt != nullptr ? 1 : 0;
  if (salt != nullptr)
    memcpy(e.salt, salt, kKdfSaltSize);
  e.useScratch = useScratch ? 1 : 0;
  memcpy(e.key, key, kAesKeySize);
  memcpy(e.iv, iv, kAesBlockSize);
  // After the last entry the index wraps back to entry 0, replacing the oldest derivation.
  gKeyCacheNext = (gKeyCacheNext + 1) % kKeyCacheEntries;
}

void WipeKeyCache() {
  SecureZero(gKeyCache, sizeof(gKeyCache));
  gKeyCacheNext = 0;
}
