// CRC-32 by folding with carry-less multiplication. The data is seen as a
// polynomial over GF(2); multiplying a 128-bit lane by x^k mod P moves it k
// bits further on without changing its remainder, so four lanes can absorb
// 64 new bytes per step independently. At the end the lanes are folded into
// one, and the 128-bit remainder is reduced to 32 bits: first by x^64 and
// x^32 steps, then by Barrett reduction. The constants are the bit-reflected
// remainders of the powers of x for the fold distances, mu = floor(x^64 / P)
// and P itself. Where the processor multiplies 256-bit registers without
// carries, four such registers (eight lanes) absorb 128 bytes per step; the
// eight lanes are then folded into one as above. The 32-bit build keeps to
// the 128-bit folding: the wider one would cost the shipped module about a
// kilobyte of its size budget, for a few per cent of an extraction's time.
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

// The lanes, in the order of the data, folded into one; the remaining 16-byte
// blocks folded in; then that lane reduced to the register. Shared by both
// widths.
CLMUL_TARGET inline uint32_t FoldLanes(const __m128i* lanes, int count, const uint8_t* data,
                                       size_t length) {
  const __m128i fold16Bytes = Pair(kFold16BytesLow, kFold16BytesHigh);
  __m128i x = lanes[0];
  for (int i = 1; i < count; i++)
    x = _mm_xor_si128(Fold(x, fold16Bytes), lanes[i]);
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

}  // namespace

[[gnu::cold]] bool CpuHasCarrylessMultiply() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
    return false;
  return (edx & kCpuidSse2) != 0 && (ecx & kCpuidPclmul) != 0;
}

CLMUL_TARGET uint32_t FoldCrc32Carryless(uint32_t crc, const uint8_t* data, size_t length) {
  __m128i lanes[4];
  lanes[0] = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
  lanes[1] = Load(data + 16);
  lanes[2] = Load(data + 32);
  lanes[3] = Load(data + 48);
  data += 64;
  length -= 64;

  const __m128i fold64Bytes = Pair(kFold64BytesLow, kFold64BytesHigh);
  for (; length >= 64; data += 64, length -= 64) {
    for (int i = 0; i < 4; i++)
      lanes[i] = _mm_xor_si128(Fold(lanes[i], fold64Bytes), Load(data + 16 * i));
  }
  return FoldLanes(lanes, 4, data, length);
}

#if defined(__x86_64__)

#define WIDE_TARGET __attribute__((target("avx2,vpclmulqdq,pclmul")))

namespace {

// A lane moved on by 128 bytes.
constexpr uint64_t kFold128BytesLow = 0x1E88EF372;
constexpr uint64_t kFold128BytesHigh = 0x14A7FE880;

constexpr unsigned kCpuidOsSavesState = 1u << 27;  // ECX of leaf 1
constexpr unsigned kCpuidAvx = 1u << 28;           // ECX of leaf 1
constexpr unsigned kCpuidAvx2 = 1u << 5;           // EBX of leaf 7
constexpr unsigned kCpuidWideClmul = 1u << 10;     // ECX of leaf 7
// The register state the system saves on a switch: SSE and AVX halves.
constexpr unsigned kSavedSseAndAvx = 0x6;

WIDE_TARGET inline __m256i Load256(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

WIDE_TARGET inline __m256i Fold256(__m256i lane, __m256i k) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(lane, k, 0x00),
                          _mm256_clmulepi64_epi128(lane, k, 0x11));
}

}  // namespace

[[gnu::cold]] bool CpuHasWideCarrylessMultiply() {
  unsigned eax, ebx, ecx, edx;
  if (!CpuHasCarrylessMultiply() || !__get_cpuid(1, &eax, &ebx, &ecx, &edx))
    return false;
  const unsigned avxState = kCpuidOsSavesState | kCpuidAvx;
  if ((ecx & avxState) != avxState)
    return false;
  unsigned savedLow, savedHigh;
  __asm__("xgetbv" : "=a"(savedLow), "=d"(savedHigh) : "c"(0));
  if ((savedLow & kSavedSseAndAvx) != kSavedSseAndAvx ||
      !__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
    return false;
  return (ebx & kCpuidAvx2) != 0 && (ecx & kCpuidWideClmul) != 0;
}

WIDE_TARGET uint32_t FoldCrc32Wide(uint32_t crc, const uint8_t* data, size_t length) {
  __m256i lanes[4];
  lanes[0] = _mm256_xor_si256(Load256(data),
                              _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
  lanes[1] = Load256(data + 32);
  lanes[2] = Load256(data + 64);
  lanes[3] = Load256(data + 96);
  data += 128;
  length -= 128;

  const __m256i fold128Bytes = _mm256_set_epi64x(
      static_cast<long long>(kFold128BytesHigh), static_cast<long long>(kFold128BytesLow),
      static_cast<long long>(kFold128BytesHigh), static_cast<long long>(kFold128BytesLow));
  for (; length >= 128; data += 128, length -= 128) {
    for (int i = 0; i < 4; i++)
      lanes[i] = _mm256_xor_si256(Fold256(lanes[i], fold128Bytes), Load256(data + 32 * i));
  }
  __m128i halves[8];
  for (int i = 0; i < 4; i++) {
    halves[2 * i] = _mm256_castsi256_si128(lanes[i]);
    halves[2 * i + 1] = _mm256_extracti128_si256(lanes[i], 1);
  }
  return FoldLanes(halves, 8, data, length);
}

#endif  // __x86_64__

#else

bool CpuHasCarrylessMultiply() { return false; }
uint32_t FoldCrc32Carryless(uint32_t crc, const uint8_t*, size_t) { return crc; }

#endif

#if !defined(__x86_64__)
bool CpuHasWideCarrylessMultiply() { return false; }
uint32_t FoldCrc32Wide(uint32_t crc, const uint8_t*, size_t) { return crc; }
#endif
