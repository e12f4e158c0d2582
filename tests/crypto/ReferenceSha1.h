// A second, deliberately plain SHA-1 for the tests, sharing no code with the
// product's: an 80-word schedule, a byte queue, and an optional in-place
// mode that writes the last sixteen schedule words back over any whole
// block taken straight from the caller's buffer, as the older key
// derivation expects. Slow and obvious on purpose.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace reference {

class Sha1 {
public:
  explicit Sha1(bool inPlace = false) : inPlace_(inPlace) {}

  void Update(uint8_t* data, size_t n) {
    size_t i = 0;
    length_ += n;
    // The first block always goes through the queue, even when the queue
    // is empty: only the blocks after it are taken from the caller.
    i = std::min(n, 64 - queue_.size());
    queue_.insert(queue_.end(), data, data + i);
    if (queue_.size() < 64)
      return;
    Compress(queue_.data(), false);
    queue_.clear();
    // Whole blocks that lie in the caller's buffer.
    for (; n - i >= 64; i += 64)
      Compress(data + i, inPlace_);
    queue_.assign(data + i, data + n);
  }

  void UpdateConst(const uint8_t* data, size_t n) {
    std::vector<uint8_t> copy(data, data + n);
    Update(copy.data(), copy.size());
  }

  std::array<uint8_t, 20> Digest() const {
    Sha1 copy = *this;
    copy.inPlace_ = false;
    const uint64_t bits = length_ * 8;
    std::vector<uint8_t> pad{0x80};
    while ((length_ + pad.size()) % 64 != 56)
      pad.push_back(0);
    for (int i = 7; i >= 0; i--)
      pad.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    copy.Update(pad.data(), pad.size());
    std::array<uint8_t, 20> out{};
    for (int i = 0; i < 20; i++)
      out[i] = static_cast<uint8_t>(copy.h_[i / 4] >> (24 - 8 * (i % 4)));
    return out;
  }

private:
  static uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

  void Compress(uint8_t* block, bool writeBack) {
    uint32_t w[80];
    for (int t = 0; t < 16; t++)
      w[t] = uint32_t(block[4 * t]) << 24 | uint32_t(block[4 * t + 1]) << 16 |
             uint32_t(block[4 * t + 2]) << 8 | block[4 * t + 3];
    for (int t = 16; t < 80; t++)
      w[t] = Rol(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
    for (int t = 0; t < 80; t++) {
      uint32_t f, k;
      if (t < 20)
        f = (b & c) | (~b & d), k = 0x5A827999;
      else if (t < 40)
        f = b ^ c ^ d, k = 0x6ED9EBA1;
      else if (t < 60)
        f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
      else
        f = b ^ c ^ d, k = 0xCA62C1D6;
      const uint32_t temp = Rol(a, 5) + f + e + k + w[t];
      e = d, d = c, c = Rol(b, 30), b = a, a = temp;
    }
    h_[0] += a, h_[1] += b, h_[2] += c, h_[3] += d, h_[4] += e;
    if (writeBack)
      for (int t = 64; t < 80; t++)
        for (int j = 0; j < 4; j++)
          block[4 * (t - 64) + j] = uint8_t(w[t] >> (8 * j));
  }

  bool inPlace_;
  uint32_t h_[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::vector<uint8_t> queue_;
  uint64_t length_ = 0;
};

// The key derivation written from its description: the password's UTF-16
// code units as little-endian pairs, the salt, then 2^18 rounds of "hash
// the buffer, hash the 3-byte counter", an IV byte (the last digest byte of
// the hash so far) every 2^14 rounds, and the key from the final digest with
// each 4-byte word reversed.
struct KeyAndIv {
  std::array<uint8_t, 16> key{};
  std::array<uint8_t, 16> iv{};
};

inline KeyAndIv DeriveKey(const std::u16string& password, const std::vector<uint8_t>& salt,
                          bool inPlace) {
  std::vector<uint8_t> buffer;
  for (char16_t c : password.substr(0, 127)) {
    buffer.push_back(uint8_t(c & 0xFF));
    buffer.push_back(uint8_t(c >> 8));
  }
  buffer.insert(buffer.end(), salt.begin(), salt.end());
  Sha1 sha(inPlace);
  KeyAndIv out;
  for (uint32_t round = 0; round < (1u << 18); round++) {
    sha.Update(buffer.data(), buffer.size());
    uint8_t counter[3] = {uint8_t(round), uint8_t(round >> 8), uint8_t(round >> 16)};
    sha.Update(counter, 3);
    if (round % (1u << 14) == 0)
      out.iv[round >> 14] = sha.Digest()[19];
  }
  const auto digest = sha.Digest();
  for (int w = 0; w < 4; w++)
    for (int b = 0; b < 4; b++)
      out.key[4 * w + b] = digest[4 * w + 3 - b];
  return out;
}

}  // namespace reference
