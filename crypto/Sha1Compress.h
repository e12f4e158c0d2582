// The SHA-1 compression function in its two builds: portable C++, and the
// x86 SHA extensions when the processor has them. Internal to Sha1State;
// the tests compare the two directly.
#pragma once

#include <stdint.h>

#include "crypto/CryptoConstants.h"

// Compresses block into state. When writeBack is not null it receives the
// last sixteen schedule words W64 to W79 as little-endian 32-bit numbers
// (writeBack may be block itself: that is the in-place form).
void CompressBlockPortable(uint32_t state[kSha1StateWords], const uint8_t* block,
                           uint8_t* writeBack);

// True when the processor runs the SHA extensions (checked once by cpuid).
bool HaveShaExtensions();

// The same compression with the SHA extensions, no schedule written back.
// Only to be called when HaveShaExtensions() is true.
void CompressBlockShaExtensions(uint32_t state[kSha1StateWords], const uint8_t* block);
