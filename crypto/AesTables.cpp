// BuildAesTables: GF(2^8) modulo x^8 + x^4 + x^3 + x + 1, walked through
// powers of the generator 3 to get logarithms, from which come the
// multiplicative inverses (for the S-box) and the products of InvMixColumns.
#include "crypto/AesTables.h"

AesTables gAesTables;

namespace {

constexpr uint8_t kAffineConstant = 0x63;
constexpr int kFieldReduction = 0x11B;

inline uint8_t Rotl8(uint8_t x, int n) { return static_cast<uint8_t>((x << n) | (x >> (8 - n))); }

inline uint8_t TimesTwo(uint8_t x) {
  return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? (kFieldReduction & 0xFF) : 0));
}

struct FieldLogs {
  uint8_t power[255];  // power[i] = 3^i
  uint8_t log[256];    // log[power[i]] = i; log[0] unused
};

void BuildLogs(FieldLogs& f) {
  uint8_t x = 1;
  for (int i = 0; i < 255; i++) {
    f.power[i] = x;
    f.log[x] = static_cast<uint8_t>(i);
    x = static_cast<uint8_t>(x ^ TimesTwo(x));  // x * 3
  }
}

uint8_t Multiply(const FieldLogs& f, uint8_t a, uint8_t b) {
  if (a == 0 || b == 0)
    return 0;
  return f.power[(f.log[a] + f.log[b]) % 255];
}

// The column InvMixColumns makes of a byte x at row 0: 0e, 09, 0d, 0b times x.
uint32_t InvMixColumnOfRow0(const FieldLogs& f, uint8_t x) {
  return static_cast<uint32_t>(Multiply(f, x, 0x0E)) |
         (static_cast<uint32_t>(Multiply(f, x, 0x09)) << 8) |
         (static_cast<uint32_t>(Multiply(f, x, 0x0D)) << 16) |
         (static_cast<uint32_t>(Multiply(f, x, 0x0B)) << 24);
}

inline uint32_t Rotl32(uint32_t x, int n) { return n == 0 ? x : (x << n) | (x >> (32 - n)); }

}  // namespace

void BuildAesTables() {
  FieldLogs f;
  BuildLogs(f);
  AesTables& t = gAesTables;

  for (int x = 0; x < 256; x++) {
    const uint8_t inverse = x == 0 ? 0 : f.power[(255 - f.log[x]) % 255];
    const uint8_t s = static_cast<uint8_t>(inverse ^ Rotl8(inverse, 1) ^ Rotl8(inverse, 2) ^
                                           Rotl8(inverse, 3) ^ Rotl8(inverse, 4) ^ kAffineConstant);
    t.sbox[x] = s;
    t.inverseSbox[s] = static_cast<uint8_t>(x);
  }

  uint8_t rcon = 1;
  for (int i = 0; i < kAesRounds; i++) {
    t.roundConstants[i] = rcon;
    rcon = TimesTwo(rcon);
  }

  // A byte at row r contributes the row-0 column rotated down by r rows.
  for (int x = 0; x < 256; x++) {
    const uint32_t mixed = InvMixColumnOfRow0(f, static_cast<uint8_t>(x));
    const uint32_t decrypted = InvMixColumnOfRow0(f, t.inverseSbox[x]);
    for (int r = 0; r < 4; r++) {
      t.keyMix[r][x] = Rotl32(mixed, 8 * r);
      t.decryptRound[r][x] = Rotl32(decrypted, 8 * r);
    }
  }
}
