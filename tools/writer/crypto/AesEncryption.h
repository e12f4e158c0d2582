// AES-128 encryption in CBC mode for the archive writer: the direction the
// module never needs. The key schedule is the module's own (the tests check
// it against FIPS 197); the cipher rounds are written here, byte by byte.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <memory>
#include <vector>

#include "tools/writer/ByteStreams.h"

namespace yulwriter {

using AesKey = std::array<uint8_t, 16>;
using AesBlock = std::array<uint8_t, 16>;

// One block with the FIPS 197 cipher.
AesBlock EncryptAesBlock(const AesKey& key, const AesBlock& plain);

// CBC over a stream of bytes in pieces: whole blocks go to out as they
// fill, the last one zero-padded at End.
class AesCbcStream {
public:
  AesCbcStream(const AesKey& key, const AesBlock& iv);
  ~AesCbcStream();
  void Put(const uint8_t* data, size_t size, ByteSink& out);
  void End(ByteSink& out);

private:
  struct Cipher;
  std::unique_ptr<Cipher> cipher_;
  AesBlock chain_;
  AesBlock pending_{};
  size_t filled_ = 0;
};

// CBC over data zero-padded to the next multiple of 16 (nothing added when
// size already is one; empty input gives empty output).
std::vector<uint8_t> EncryptAesCbc(const AesKey& key, const AesBlock& iv, const uint8_t* data,
                                   size_t size);

}  // namespace yulwriter
