// The portable SHA-1 compression: the 80 steps of FIPS 180 over a 16-word
// circular message schedule, fully unrolled. The schedule words stay in a
// local array; the in-place form of the key derivation copies the final
// sixteen of them back over the block.
#include "crypto/Sha1Compress.h"

namespace {

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadBigEndian(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

inline void StoreLittleEndian(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline uint32_t Choose(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
inline uint32_t Parity(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
inline uint32_t Majority(uint32_t b, uint32_t c, uint32_t d) { return (b & c) | (d & (b | c)); }

constexpr uint32_t kRoundConstant0 = 0x5A827999;
constexpr uint32_t kRoundConstant1 = 0x6ED9EBA1;
constexpr uint32_t kRoundConstant2 = 0x8F1BBCDC;
constexpr uint32_t kRoundConstant3 = 0xCA62C1D6;

}  // namespace

// W(t): the first sixteen words as loaded, later ones computed over the
// word they replace (t is a constant at every use, so the choice folds).
#define SCHEDULE_WORD(t)         \
  ((t) < 16 ? w[(t)&15]          \
            : (w[(t)&15] = Rotl( \
                   w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^ w[((t) + 2) & 15] ^ w[(t)&15], 1)))

#define SHA1_STEP(f, k, a, b, c, d, e, t)                \
  e += Rotl(a, 5) + f(b, c, d) + (k) + SCHEDULE_WORD(t); \
  b = Rotl(b, 30)

#define SHA1_FIVE_STEPS(f, k, t)           \
  SHA1_STEP(f, k, a, b, c, d, e, (t));     \
  SHA1_STEP(f, k, e, a, b, c, d, (t) + 1); \
  SHA1_STEP(f, k, d, e, a, b, c, (t) + 2); \
  SHA1_STEP(f, k, c, d, e, a, b, (t) + 3); \
  SHA1_STEP(f, k, b, c, d, e, a, (t) + 4)

void CompressBlockPortable(uint32_t state[kSha1StateWords], const uint8_t* block,
                           uint8_t* writeBack) {
  uint32_t w[16];
  for (int i = 0; i < 16; i++)
    w[i] = LoadBigEndian(block + 4 * i);

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  SHA1_FIVE_STEPS(Choose, kRoundConstant0, 0);
  SHA1_FIVE_STEPS(Choose, kRoundConstant0, 5);
  SHA1_FIVE_STEPS(Choose, kRoundConstant0, 10);
  SHA1_FIVE_STEPS(Choose, kRoundConstant0, 15);
  SHA1_FIVE_STEPS(Parity, kRoundConstant1, 20);
  SHA1_FIVE_STEPS(Parity, kRoundConstant1, 25);
  SHA1_FIVE_STEPS(Parity, kRoundConstant1, 30);
  SHA1_FIVE_STEPS(Parity, kRoundConstant1, 35);
  SHA1_FIVE_STEPS(Majority, kRoundConstant2, 40);
  SHA1_FIVE_STEPS(Majority, kRoundConstant2, 45);
  SHA1_FIVE_STEPS(Majority, kRoundConstant2, 50);
  SHA1_FIVE_STEPS(Majority, kRoundConstant2, 55);
  SHA1_FIVE_STEPS(Parity, kRoundConstant3, 60);
  SHA1_FIVE_STEPS(Parity, kRoundConstant3, 65);
  SHA1_FIVE_STEPS(Parity, kRoundConstant3, 70);
  SHA1_FIVE_STEPS(Parity, kRoundConstant3, 75);
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;

  // Position t mod 16 now holds W(t) for t = 64 to 79.
  if (writeBack != nullptr)
    for (int i = 0; i < 16; i++)
      StoreLittleEndian(writeBack + 4 * i, w[i]);
}
