// Decryptor: cache lookup, derivation on a miss, AES keying, and the wipe
// of every copy of the password the derivation made.
#include "crypto/Decryptor.h"

#include <string.h>

#include "crypto/AesTables.h"
#include "crypto/KeyCache.h"
#include "crypto/KeyDerivation.h"
#include "crypto/PasswordText.h"
#include "platform/Memory.h"

[[gnu::cold]] Decryptor::Decryptor() : aes(), key(), iv(), keyed(false) {
  if (!AesTablesBuilt())
    BuildAesTables();
}

// The whole object, the flag included: a plain store in a destructor is a
// dead store the compiler may drop.
[[gnu::cold]] Decryptor::~Decryptor() { SecureZero(this, sizeof(*this)); }

[[gnu::cold]] void Decryptor::DeriveKeyFromPassword(const char* password, const uint8_t* salt,
                                                    bool skip, bool useScratch) {
  if (skip || password == nullptr || password[0] == 0)
    return;

  if (const KeyCacheEntry* hit = FindCachedKey(password, salt, useScratch)) {
    memcpy(key, hit->key, kAesKeySize);
    memcpy(iv, hit->iv, kAesBlockSize);
  } else {
    WideChar wide[kKdfMaxPasswordChars];
    const uint32_t count = PasswordToUtf16(password, wide, kKdfMaxPasswordChars);
    DeriveKeyAndIv(wide, count, salt, useScratch, key, iv);
    SecureZero(wide, sizeof(wide));
    StoreCachedKey(password, salt, useScratch, key, iv);
  }
  aes.SetKey(key, iv);
  keyed = true;
}

int32_t Decryptor::DecryptInPlace(uint8_t* buffer, int32_t size) {
  return aes.DecryptCbc(buffer, size, buffer);
}
