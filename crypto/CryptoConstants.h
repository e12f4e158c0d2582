// Constants of the archive encryption: SHA-1 and AES-128 sizes, and the
// password-based key derivation with its cache. The names carry a prefix of
// their own, since the archive and extraction headers that include these
// sit beside their own format constants.
#pragma once

#include <stdint.h>

#include "platform/Text.h"

// SHA-1 (FIPS 180).
constexpr int kSha1BlockSize = 64;
constexpr int kSha1StateWords = 5;

// AES-128 (FIPS 197), used in CBC mode.
constexpr int kAesBlockSize = 16;
constexpr int kAesKeySize = 16;
constexpr int kAesRounds = 10;
constexpr int kAesRoundKeys = kAesRounds + 1;

// Key derivation: the password (UTF-16 little-endian) and the salt are hashed
// again and again with a 3-byte round counter; every kKdfIvInterval rounds a
// finished copy of the hash gives one byte of the initialisation vector.
constexpr uint32_t kKdfRounds = 0x40000;                         // 262,144
constexpr uint32_t kKdfIvInterval = kKdfRounds / kAesBlockSize;  // 16,384
constexpr int kKdfCounterBytes = 3;
constexpr int kKdfSaltSize = 8;
// Narrow password buffers are the callers' (at most 127 characters and the
// terminator); the derivation hashes at most as many UTF-16 characters.
constexpr int kKdfPasswordCapacity = kPasswordBufferSize;
constexpr int kKdfMaxPasswordChars = kKdfPasswordCapacity - 1;
constexpr int kKdfMaxDataSize = 2 * kKdfMaxPasswordChars + kKdfSaltSize;
// The last derivations are kept, so that every entry of an archive with one
// password and salt does not pay for the derivation again.
constexpr int kKeyCacheEntries = 4;
