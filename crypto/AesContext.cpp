// AesContext: key schedule and table-driven decryption. A round is four
// lookups per output column into the combined InvSubBytes/InvMixColumns
// tables, with InvShiftRows folded into which column each byte comes from.
#include "crypto/AesContext.h"

#include <string.h>

#include "crypto/AesTables.h"

namespace {

// Row 0 sits in the low byte, so the bytes 01 02 03 04 load as 0x04030201, and Row(column, r)
// gives back byte r.
inline uint32_t LoadColumn(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void StoreColumn(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline uint8_t Row(uint32_t column, int r) { return static_cast<uint8_t>(column >> (8 * r)); }

// Each byte goes through the S-box on its own and keeps its row.
uint32_t SubWord(uint32_t w) {
  const uint8_t* s = gAesTables.sbox;
  return static_cast<uint32_t>(s[Row(w, 0)]) | (static_cast<uint32_t>(s[Row(w, 1)]) << 8) |
         (static_cast<uint32_t>(s[Row(w, 2)]) << 16) | (static_cast<uint32_t>(s[Row(w, 3)]) << 24);
}

}  // namespace

// Keying happens in a fixed order: the IV becomes the chaining value, the forward key schedule is
// expanded, and then keys 1 to 9 are rewritten. DecryptOneBlock relies on that rewritten form. The
// tables must be built first, or every S-box lookup gives zero.
[[gnu::cold]] void AesContext::SetKey(const uint8_t key[kAesKeySize],
                                      const uint8_t iv[kAesBlockSize]) {
  memcpy(chainingValue, iv, kAesBlockSize);
  ExpandKey(key);
  PrepareDecryptionKeys();
}

[[gnu::cold]] void AesContext::ExpandKey(const uint8_t key[kAesKeySize]) {
  uint32_t* w = &roundKeys[0][0];
  for (int i = 0; i < 4; i++)
    w[i] = LoadColumn(key + 4 * i);
  // The loop fills 4 * 11 = 44 words, four for each round key. Every fourth word rotates the
  // previous word by one row (row 1 moves to row 0) and substitutes it. It then XORs in round
  // constant i / 4 - 1, so i = 4 uses constant 0 and i = 40 uses constant 9.
  for (int i = 4; i < 4 * kAesRoundKeys; i++) {
    uint32_t t = w[i - 1];
    if (i % 4 == 0) {
      t = SubWord((t >> 8) | (t << 24)) ^ gAesTables.roundConstants[i / 4 - 1];
    }
    w[i] = w[i - 4] ^ t;
  }
}

[[gnu::cold]] void AesContext::PrepareDecryptionKeys() {
  const AesTables& t = gAesTables;
  // Keys 0 and 10 stay in forward form, because the first and last inverse rounds have no
  // InvMixColumns.
  for (int round = 1; round < kAesRounds; round++)
    for (int c = 0; c < 4; c++) {
      const uint32_t k = roundKeys[round][c];
      // InvMixColumns is linear over the four rows, so the XOR of each row's keyMix column is the
      // mixed key column.
      roundKeys[round][c] = t.keyMix[0][Row(k, 0)] ^ t.keyMix[1][Row(k, 1)] ^
                            t.keyMix[2][Row(k, 2)] ^ t.keyMix[3][Row(k, 3)];
    }
}

// The block is XORed with round key 10. Rounds 9 down to 1 then use the combined tables, and a
// last step applies the inverse S-box and round key 0.
void AesContext::DecryptOneBlock(const uint8_t in[kAesBlockSize],
                                 uint8_t out[kAesBlockSize]) const {
  const AesTables& t = gAesTables;
  uint32_t s[4];
  for (int c = 0; c < 4; c++)
    s[c] = LoadColumn(in + 4 * c) ^ roundKeys[kAesRounds][c];

  // InvShiftRows moves row r right by r columns: output column c takes its
  // row-r byte from input column c - r.
  for (int round = kAesRounds - 1; round >= 1; round--) {
    // The results go to n rather than s because each output column reads three other columns of
    // the old state. Output column 0 takes rows 0 to 3 from columns 0, 3, 2 and 1.
    uint32_t n[4];
    for (int c = 0; c < 4; c++)
      n[c] = t.decryptRound[0][Row(s[c], 0)] ^ t.decryptRound[1][Row(s[(c + 3) & 3], 1)] ^
             t.decryptRound[2][Row(s[(c + 2) & 3], 2)] ^ t.decryptRound[3][Row(s[(c + 1) & 3], 3)] ^
             roundKeys[round][c];
    for (int c = 0; c < 4; c++)
      s[c] = n[c];
  }

  // The last round has no InvMixColumns, so it uses only the inverse S-box, with the same
  // InvShiftRows column choice.
  const uint8_t* inv = t.inverseSbox;
  for (int c = 0; c < 4; c++) {
    const uint32_t column = static_cast<uint32_t>(inv[Row(s[c], 0)]) |
                            (static_cast<uint32_t>(inv[Row(s[(c + 3) & 3], 1)]) << 8) |
                            (static_cast<uint32_t>(inv[Row(s[(c + 2) & 3], 2)]) << 16) |
                            (static_cast<uint32_t>(inv[Row(s[(c + 1) & 3], 3)]) << 24);
    StoreColumn(out + 4 * c, column ^ roundKeys[0][c]);
  }
}

int32_t AesContext::DecryptCbc(const uint8_t* input, int32_t size, uint8_t* output) {
  if (input == nullptr || size <= 0)
    return 0;
  // A trailing partial block is neither read nor written. A size of 40 gives 2 blocks, returns 32,
  // and leaves the last 8 bytes untouched.
  const int32_t blocks = size / kAesBlockSize;
  for (int32_t b = 0; b < blocks; b++) {
    const uint8_t* cipherBlock = input + b * kAesBlockSize;
    uint8_t saved[kAesBlockSize];  // the ciphertext, before an in-place write
    uint8_t plain[kAesBlockSize];
    // The ciphertext is copied before anything is written, because output may be input and this
    // block becomes the next chaining value.
    memcpy(saved, cipherBlock, kAesBlockSize);
    DecryptOneBlock(saved, plain);
    for (int i = 0; i < kAesBlockSize; i++)
      plain[i] ^= chainingValue[i];
    // The chaining value stays in the context, so the next call continues this stream.
    memcpy(chainingValue, saved, kAesBlockSize);
    memcpy(output + b * kAesBlockSize, plain, kAesBlockSize);
  }
  return blocks * kAesBlockSize;
}
