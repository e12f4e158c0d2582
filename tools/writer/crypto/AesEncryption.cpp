// The forward cipher: SubBytes, ShiftRows, MixColumns and AddRoundKey over
// a column-major 4x4 byte state, with the round keys of AesContext::ExpandKey.
#include "tools/writer/crypto/AesEncryption.h"

#include <algorithm>

#include "crypto/AesContext.h"
#include "crypto/AesTables.h"

namespace yulwriter {
namespace {

// Multiplication by x in GF(2^8) with the AES reduction: 0x57 gives 0xAE, and 0x80 gives 0x1B.
uint8_t TimesTwo(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

class ForwardCipher {
public:
  explicit ForwardCipher(const AesKey& key) {
    // The shared tables are built on first use only; the S-box in Encrypt depends on them.
    if (!AesTablesBuilt())
      BuildAesTables();
    schedule_.ExpandKey(key.data());
  }

  // Round key 0 goes in first, then kAesRounds rounds; the last round skips MixColumns, as FIPS
  // 197 has it.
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
  // State byte 4*c+r is row r of column c; row r takes byte r of the round-key word for column c,
  // with the low byte as row 0.
  void AddRoundKey(AesBlock& s, int round) const {
    for (int c = 0; c < 4; c++)
      for (int r = 0; r < 4; r++)
        s[4 * c + r] ^= uint8_t(schedule_.roundKeys[round][c] >> (8 * r));
  }

  // Row r moves left by r columns.
  static void ShiftRows(AesBlock& s) {
    // The copy is needed because every byte read in a row may already have been overwritten.
    const AesBlock old = s;
    for (int c = 0; c < 4; c++)
      for (int r = 0; r < 4; r++)
        s[4 * c + r] = old[4 * ((c + r) % 4) + r];
  }

  // Each column times the matrix rows (2 3 1 1), rotated.
  static void MixColumns(AesBlock& s) {
    // The XOR trick gives 2*a0 ^ 3*a1 ^ a2 ^ a3 for col[0]: a0 ^ all leaves a1 ^ a2 ^ a3, and
    // TimesTwo(a0 ^ a1) adds 2*a0 ^ 2*a1.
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

// The cipher stays out of the header; the header only holds a pointer to it.
struct AesCbcStream::Cipher {
  explicit Cipher(const AesKey& key) : forward(key) {}
  ForwardCipher forward;
};

AesCbcStream::AesCbcStream(const AesKey& key, const AesBlock& iv)
    : cipher_(std::make_unique<Cipher>(key)), chain_(iv) {}

AesCbcStream::~AesCbcStream() = default;

void AesCbcStream::Put(const uint8_t* data, size_t size, ByteSink& out) {
  // Whole blocks of a piece go out together.
  std::vector<uint8_t> sealed;
  // Reserves room for the whole blocks this call can seal, counting the bytes already pending.
  sealed.reserve((filled_ + size) / 16 * 16);
  while (size > 0) {
    // A partial block stays in pending_, with filled_ counting its bytes across calls.
    const size_t take = std::min(size, pending_.size() - filled_);
    std::copy(data, data + take, pending_.begin() + filled_);
    filled_ += take;
    data += take;
    size -= take;
    if (filled_ < pending_.size())
      break;
    // CBC: the plain block is XORed with the previous ciphertext (the IV at first), and its
    // ciphertext becomes the next chain.
    for (size_t i = 0; i < 16; i++)
      pending_[i] ^= chain_[i];
    chain_ = cipher_->forward.Encrypt(pending_);
    sealed.insert(sealed.end(), chain_.begin(), chain_.end());
    filled_ = 0;
  }
  // A call that does not complete a block sends nothing to out.
  if (!sealed.empty())
    out.Put(sealed.data(), sealed.size());
}

void AesCbcStream::End(ByteSink& out) {
  // With no bytes pending, End adds no block, so input of a whole number of blocks gets no
  // padding.
  if (filled_ == 0)
    return;
  // Zeros complete exactly the pending block through Put; for example 5 bytes pending get 11
  // zeros.
  const size_t padding = pending_.size() - filled_;
  const std::vector<uint8_t> zeros(padding, 0);
  Put(zeros.data(), zeros.size(), out);
}

std::vector<uint8_t> EncryptAesCbc(const AesKey& key, const AesBlock& iv, const uint8_t* data,
                                   size_t size) {
  VectorSink out;
  AesCbcStream stream(key, iv);
  stream.Put(data, size, out);
  stream.End(out);
  return std::move(out.bytes);
}

}  // namespace yulwriter
