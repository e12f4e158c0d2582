// SHA-1 compression with the x86 SHA extensions (sha1rnds4, sha1nexte,
// sha1msg1, sha1msg2), chosen at run time by cpuid. It computes the same
// words as the portable form but keeps the schedule in registers, so it
// serves every block the in-place form does not need. Other processors
// compile the check alone, which answers false.
#include "crypto/Sha1Compress.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

namespace {

constexpr unsigned kCpuidSse41 = 1u << 19;  // leaf 1, ecx
constexpr unsigned kCpuidSsse3 = 1u << 9;   // leaf 1, ecx
constexpr unsigned kCpuidSha = 1u << 29;    // leaf 7, ebx

// 0 not yet asked, 1 absent, 2 present. Plain data, set on first use.
int gShaExtensionsState;

[[gnu::cold]] bool QueryShaExtensions() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
    return false;
  if ((ecx & kCpuidSse41) == 0 || (ecx & kCpuidSsse3) == 0)
    return false;
  if (__get_cpuid_max(0, nullptr) < 7)
    return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (ebx & kCpuidSha) != 0;
}

}  // namespace

bool HaveShaExtensions() {
  if (gShaExtensionsState == 0)
    gShaExtensionsState = QueryShaExtensions() ? 2 : 1;
  return gShaExtensionsState == 2;
}

// Four steps per group, twenty groups. Group g consumes message words 4g to
// 4g+3 (register m[g % 4]); from group 4 on, that register is rebuilt from
// the four before it. The E input of a group is the A of the state before
// the previous group, rotated (sha1nexte), so that state is kept in prev.
#define SHA_GROUP(g)                                                                       \
  do {                                                                                     \
    if ((g) >= 4)                                                                          \
      m[(g)&3] = _mm_sha1msg2_epu32(                                                       \
          _mm_xor_si128(_mm_sha1msg1_epu32(m[(g)&3], m[((g) + 1) & 3]), m[((g) + 2) & 3]), \
          m[((g) + 3) & 3]);                                                               \
    const __m128i input =                                                                  \
        (g) == 0 ? _mm_add_epi32(e0, m[0]) : _mm_sha1nexte_epu32(prev, m[(g)&3]);          \
    prev = abcd;                                                                           \
    abcd = _mm_sha1rnds4_epu32(abcd, input, (g) / 5);                                      \
  } while (0)

#if defined(__i386__)
__attribute__((force_align_arg_pointer))
#endif
__attribute__((target("sha,ssse3,sse4.1"))) void
CompressBlockShaExtensions(uint32_t state[kSha1StateWords], const uint8_t* block) {
  // Reverses all 16 bytes: big-endian word 0 of the block lands in lane 3.
  const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  const __m128i abcdStart =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  const __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

  __m128i m[4];
  for (int i = 0; i < 4; i++)
    m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)),
                            byteSwap);

  __m128i abcd = abcdStart;
  __m128i prev = abcd;
  SHA_GROUP(0);
  SHA_GROUP(1);
  SHA_GROUP(2);
  SHA_GROUP(3);
  SHA_GROUP(4);
  SHA_GROUP(5);
  SHA_GROUP(6);
  SHA_GROUP(7);
  SHA_GROUP(8);
  SHA_GROUP(9);
  SHA_GROUP(10);
  SHA_GROUP(11);
  SHA_GROUP(12);
  SHA_GROUP(13);
  SHA_GROUP(14);
  SHA_GROUP(15);
  SHA_GROUP(16);
  SHA_GROUP(17);
  SHA_GROUP(18);
  SHA_GROUP(19);

  const __m128i e = _mm_sha1nexte_epu32(prev, e0);
  abcd = _mm_shuffle_epi32(_mm_add_epi32(abcd, abcdStart), 0x1B);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), abcd);
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

#else

bool HaveShaExtensions() { return false; }

void CompressBlockShaExtensions(uint32_t*, const uint8_t*) {}

#endif
