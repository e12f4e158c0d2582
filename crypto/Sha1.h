// Sha1State: SHA-1 as FIPS 180 defines it, for the password key derivation.
//
// Every operation takes useScratch. With it set the hash is plain SHA-1 and
// never touches the caller's bytes. With it clear, each whole 64-byte block
// that Append hands over from the caller's own buffer is compressed in place
// and left holding the last sixteen words of its message schedule. Data
// encrypted under packing versions 29 to 35 was keyed that way: the
// derivation hashes the same buffer again and again, so later rounds hash the
// overwritten bytes, and those keys are only right when this is reproduced
// exactly. The digest of the bytes as they were appended is standard either
// way.
#pragma once

#include <stdint.h>

#include "crypto/CryptoConstants.h"

// Plain data; copying it copies the whole hash (the derivation finishes
// copies). Holds no memory of its own.
struct Sha1State {
  uint32_t state[kSha1StateWords];  // chaining words H0 to H4
  uint32_t bitCount[2];             // bits appended so far: low, high
  uint8_t block[kSha1BlockSize];    // the current partial block

  // The FIPS 180 initial values and an empty message.
  void Reset();

  // Adds n bytes. With useScratch clear, whole blocks that lie in data past
  // the one completed in block are compressed in place (see above).
  void Append(uint8_t* data, uint32_t n, bool useScratch);

  // Pads, gives H0 to H4 and wipes the whole state: it must be Reset before
  // it is used again. Never changes caller bytes, in either form.
  void Finish(uint32_t out[kSha1StateWords], bool useScratch);

  // One compression of a 64-byte block into state. With useScratch clear and
  // a block of the caller's, the block is left holding W64 to W79 as
  // little-endian words.
  void ProcessBlock(uint8_t* data, bool useScratch);
};
