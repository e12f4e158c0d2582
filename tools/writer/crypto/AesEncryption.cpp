// The forward cipher: SubBytes, ShiftRows, MixColumns and AddRoundKey over
// a column-major 4x4 byte state, with the round keys of AesContext::ExpandKey.
#include "tools/writer/crypto/AesEncryption.h"

#include <algorithm>

#include "crypto/AesContext.h"
#include "crypto/AesTables.h"

namespace yulwriter {
namespace {

uint8_t TimesTwo(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

class ForwardCipher {
public:
  explicit ForwardCipher(const AesKey& key) {
    if (!AesTablesBuilt())
      BuildAesTables();
    schedule_.ExpandKey(key.data());
  }

  AesBlock Encrypt(AesBlock s) const {
    AddRoundKey(s, 0);
    for (int round = 1; round <= kAesRounds; round++) {
      for (auto& b : s)
        b = gAesTables.sbox[b];
      ShiftRows(s);
      if (round < kAesRounds)
        MixColumns(s);
      AddRoundKey(s, round);
    }
    return s;
  }

private:
  void AddRoundKey(AesBlock& s, int round) const {
    for (int c = 0; c < 4; c++)
      for (int r = 0; r < 4; r++)
        s[4 * c + r] ^= uint8_t(schedule_.roundKeys[round][c] >> (8 * r));
  }

  // Row r moves left by r columns.
  static void ShiftRows(AesBlock& s) {
    const AesBlock old = s;
    for (int c = 0; c < 4; c++)
      for (int r = 0; r < 4; r++)
        s[4 * c + r] = old[4 * ((c + r) % 4) + r];
  }

  // Each column times the matrix rows (2 3 1 1), rotated.
  static void MixColumns(AesBlock& s) {
    for (int c = 0; c < 4; c++) {
      uint8_t* col = &s[4 * c];
      const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
      const uint8_t all = a0 ^ a1 ^ a2 ^ a3;
      col[0] = a0 ^ all ^ TimesTwo(a0 ^ a1);
      col[1] = a1 ^ all ^ TimesTwo(a1 ^ a2);
      col[2] = a2 ^ all ^ TimesTwo(a2 ^ a3);
      col[3] = a3 ^ all ^ TimesTwo(a3 ^ a0);
    }
  }

  AesContext schedule_{};
};

}  // namespace

AesBlock EncryptAesBlock(const AesKey& key, const AesBlock& plain) {
  return ForwardCipher(key).Encrypt(plain);
}

std::vector<uint8_t> EncryptAesCbc(const AesKey& key, const AesBlock& iv, const uint8_t* data,
                                   size_t size) {
  const ForwardCipher cipher(key);
  std::vector<uint8_t> out((size + 15) / 16 * 16, 0);
  std::copy(data, data + size, out.begin());
  AesBlock chain = iv;
  for (size_t offset = 0; offset < out.size(); offset += 16) {
    AesBlock block;
    for (int i = 0; i < 16; i++)
      block[i] = out[offset + i] ^ chain[i];
    chain = cipher.Encrypt(block);
    std::copy(chain.begin(), chain.end(), out.begin() + offset);
  }
  return out;
}

}  // namespace yulwriter
