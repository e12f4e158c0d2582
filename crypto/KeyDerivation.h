// The derivation of an AES-128 key and initialisation vector from a
// password and an optional salt: 262,144 rounds of SHA-1 over the password
// (UTF-16 little-endian, no terminator), the salt and a 3-byte round
// counter. Every 16,384th round a finished copy of the hash gives one IV
// byte; the final hash gives the key.
//
// useScratch selects the variant of packing version 36 and later (plain
// SHA-1); clear, it is the variant of versions 29 to 35, whose SHA-1 leaves
// its message schedule in the hashed buffer (see Sha1.h). The two differ only
// when the hashed bytes reach 65: passwords of 33 or more characters, or 29
// or more with a salt.
//
// This is the whole derivation without the cache, so the archive writer
// derives exactly the keys the module does.
#pragma once

#include <stdint.h>

#include "crypto/CryptoConstants.h"
#include "platform/Text.h"

// chars: count UTF-16 code units; only the first kKdfMaxPasswordChars are
// used. salt: kKdfSaltSize bytes, or null.
void DeriveKeyAndIv(const WideChar* chars, uint32_t count, const uint8_t* salt, bool useScratch,
                    uint8_t key[kAesKeySize], uint8_t iv[kAesBlockSize]);
