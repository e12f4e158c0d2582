// Decryptor: keys AES-128 from a password and an optional salt (through the
// process-wide key cache) and decrypts data in place as one CBC stream.
// The archive reader owns one for encrypted headers, the data flow one for
// encrypted packed data.
//
// A new Decryptor holds no key: its key material is zero and HasKey() is
// false until DeriveKeyFromPassword has keyed it. Callers that are about to
// decrypt data for which no key could be derived (an empty password, or a
// packing version below 29) test HasKey() and refuse the data
// instead of passing it through an unkeyed or stale cipher.
#pragma once

#include <stdint.h>

#include "crypto/AesContext.h"
#include "crypto/CryptoConstants.h"

class Decryptor {
public:
  // Builds the AES tables on the first construction in the process.
  Decryptor();
  // Wipes the key, the IV and the key schedule.
  ~Decryptor();
  Decryptor(const Decryptor&) = delete;
  Decryptor& operator=(const Decryptor&) = delete;

  // password: narrow, terminated, at most kKdfMaxPasswordChars bytes used.
  // salt: kKdfSaltSize bytes or null. skip: derive nothing. useScratch:
  // true for the variant of packing version 36 and later (standard SHA-1),
  // false for versions 29 to 35. An empty password or skip leaves the
  // Decryptor as it was.
  void DeriveKeyFromPassword(const char* password, const uint8_t* salt, bool skip, bool useScratch);

  // Decrypts the whole 16-byte blocks of size bytes in place and returns
  // their byte count. The chaining value carries over between calls.
  int32_t DecryptInPlace(uint8_t* buffer, int32_t size);

  bool HasKey() const { return keyed; }

private:
  AesContext aes;
  uint8_t key[kAesKeySize];
  uint8_t iv[kAesBlockSize];
  bool keyed;
};
