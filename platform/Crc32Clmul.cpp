// CRC-32 by folding with carry-less multiplication. The data is seen as a
// polynomial over GF(2); multiplying a 128-bit lane by x^k mod P moves it k
// bits further on without changing its remainder, so four lanes can absorb
// 64 new bytes per step independently. At the end the lanes are folded into
// one, and the 128-bit remainder is reduced to 32 bits: first by x^64 and
// x^32 steps, then by Barrett reduction. The constants are the bit-reflected
// remainders of the powers of x for the fold distances, mu = floor(x^64 / P)
// and P itself.
#include "platform/Crc32Clmul.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

namespace {

// Low and high halves of the fold constants: a lane moved on by 64 bytes,
// and by 16 bytes; then the step that takes 64 bits to 32.
constexpr uint64_t kFold64BytesLow = 0x154442BD4;
constexpr uint64_t kFold64BytesHigh = 0x1C6E41596;
constexpr uint64_t kFold16BytesLow = 0x1751997D0;
constexpr uint64_t kFold16BytesHigh = 0x0CCAA009E;
constexpr uint64_t kFold32Bits = 0x163CD6124;
constexpr uint64_t kPolynomial = 0x1DB710641;  // P with its x^32 term, reflected
constexpr uint64_t kBarrettMu = 0x1F7011641;   // floor(x^64 / P), reflected

constexpr unsigned kCpuidSse2 = 1u << 26;   // EDX of leaf 1
constexpr unsigned kCpuidPclmul = 1u << 1;  // ECX of leaf 1

#define CLMUL_TARGET __attribute__((target("sse2,pclmul")))

CLMUL_TARGET inline __m128i Pair(uint64_t low, uint64_t high) {
  return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// lane * (low half of k) ^ lane * (high half of k): the lane moved on by the
// distance the constants stand for.
CLMUL_TARGET inline __m128i Fold(__m128i lane, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11));
}

CLMUL_TARGET inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

[[gnu::cold]] bool CpuHasCarrylessMultiply() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
    return false;
  return (edx & kCpuidSse2) != 0 && (ecx & kCpuidPclmul) != 0;
}

CLMUL_TARGET uint32_t FoldCrc32Carryless(uint32_t crc, const uint8_t* data, size_t length) {
  __m128i lane0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i lane1 = Load(data + 16);
  __m128i lane2 = Load(data + 32);
  __m128i lane3 = Load(data + 48);
  data += 64;
  length -= 64;

  const __m128i fold64Bytes = Pair(kFold64BytesLow, kFold64BytesHigh);
  for (; length >= 64; data += 64, length -= 64) {
    lane0 = _mm_xor_si128(Fold(lane0, fold64Bytes), Load(data));
    lane1 = _mm_xor_si128(Fold(lane1, fold64Bytes), Load(data + 16));
    lane2 = _mm_xor_si128(Fold(lane2, fold64Bytes), Load(data + 32));
    lane3 = _mm_xor_si128(Fold(lane3, fold64Bytes), Load(data + 48));
  }

  // Four lanes into one, then the remaining 16-byte blocks.
  const __m128i fold16Bytes = Pair(kFold16BytesLow, kFold16BytesHigh);
  __m128i x = _mm_xor_si128(Fold(lane0, fold16Bytes), lane1);
  x = _mm_xor_si128(Fold(x, fold16Bytes), lane2);
  x = _mm_xor_si128(Fold(x, fold16Bytes), lane3);
  for (; length >= 16; data += 16, length -= 16)
    x = _mm_xor_si128(Fold(x, fold16Bytes), Load(data));

  // 128 bits to 96: the low half moved on by x^64.
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, fold16Bytes, 0x10));
  // 96 bits to 64: the low 32 bits moved on by x^32.
  x = _mm_xor_si128(_mm_srli_si128(x, 4),
                    _mm_clmulepi64_si128(_mm_and_si128(x, low32), Pair(kFold32Bits, 0), 0x00));
  // Barrett: the quotient estimate t = low32(x) * mu, then x ^= low32(t) * P.
  const __m128i barrett = Pair(kPolynomial, kBarrettMu);
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10), low32);
  x = _mm_xor_si128(x, _mm_clmulepi64_si128(t, barrett, 0x00));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x, 4)));
}

#else

bool CpuHasCarrylessMultiply() { return false; }
uint32_t FoldCrc32Carryless(uint32_t crc, const uint8_t*, size_t) { return crc; }

#endif
