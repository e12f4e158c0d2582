// Hex text to bytes and back, for the test vectors.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// Reads two hex digits per byte; an odd trailing digit is skipped because of the i + 1 bound.
inline std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

template <typename Bytes>
std::string ToHex(const Bytes& bytes) {
  // Lowercase, high nibble first, so 0xA5 gives a5.
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}
