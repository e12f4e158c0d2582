// Sha1State: the FIPS 180 vectors in both forms, the in-place side effects
// on the caller's buffer (checked against the plain reference SHA-1), the
// wipe of Finish, and the SHA-extension compression against the portable one.
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/Sha1.h"
#include "crypto/Sha1Compress.h"
#include "tests/crypto/ReferenceSha1.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Uses a seeded mt19937 and keeps the low byte of each draw, so a given seed always yields the
// same bytes.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v)
    b = uint8_t(rng());
  return v;
}

// data is taken by value, so the in-place form overwrites only this copy and each case's message
// stays intact for the next form and split; the last chunk holds whatever is left.
std::array<uint32_t, 5> Hash(std::vector<uint8_t> data, bool useScratch, size_t chunk) {
  Sha1State sha;
  sha.Reset();
  for (size_t i = 0; i < data.size(); i += chunk)
    sha.Append(data.data() + i, uint32_t(std::min(chunk, data.size() - i)), useScratch);
  std::array<uint32_t, 5> out{};
  sha.Finish(out.data(), useScratch);
  return out;
}

struct Fips180Case {
  const char* name;
  std::vector<uint8_t> message;
  std::array<uint32_t, 5> digest;
};

TEST(Sha1State, Fips180VectorsInBothFormsAndAnySplit) {
  const Fips180Case cases[] = {
      {"abc", Bytes("abc"), {0xa9993e36, 0x4706816a, 0xba3e2571, 0x7850c26c, 0x9cd0d89d}},
      {"448 bits",
       Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       {0x84983e44, 0x1c3bd26e, 0xbaae4aa1, 0xf95129e5, 0xe54670f1}},
      {"empty", {}, {0xda39a3ee, 0x5e6b4b0d, 0x3255bfef, 0x95601890, 0xafd80709}},
      {"million a",
       std::vector<uint8_t>(1000000, 'a'),
       {0x34aa973c, 0xd4c4daa4, 0xf61eeb2b, 0xdbad2731, 0x6534016f}},
  };
  for (const auto& c : cases)
    for (bool useScratch : {true, false})
      for (size_t chunk : {size_t(1), size_t(63), size_t(64), size_t(1000), size_t(1) << 20}) {
        // Skips one-byte chunks for the million-byte message, which would take a million Append
        // calls per form; the 1 MiB chunk is larger than that message and hashes it in one call.
        if (chunk == 1 && c.message.size() > 1000)
          continue;
        EXPECT_EQ(Hash(c.message, useScratch, chunk), c.digest)
            << c.name << " useScratch=" << useScratch << " chunk=" << chunk;
      }
}

struct InPlaceCase {
  const char* name;
  size_t buffered;  // bytes appended first, from another buffer
  size_t size;      // then this many bytes of the watched buffer
  // Half-open range of bytes in the watched buffer that the in-place form is expected to rewrite.
  size_t firstOverwritten, endOverwritten;
};

TEST(Sha1State, InPlaceFormOverwritesOnlyWholeBlocksPastTheBufferedOne) {
  // The first block always passes through the queue: with 10 buffered, 54 bytes complete it, then
  // bytes 54 to 118 form a whole block rewritten in place; with 63 buffered, 1 byte completes it,
  // bytes 1 to 65 are rewritten and 63 stay queued.
  const InPlaceCase cases[] = {
      {"one block from empty", 0, 64, 0, 0},
      {"two blocks from empty", 0, 128, 64, 128},
      {"54 complete the block, 64 in place", 10, 118, 54, 118},
      {"63 buffered, 1 completes, 127 leave 63", 63, 128, 1, 65},
      {"less than a block", 5, 50, 0, 0},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> original = Pattern(c.size, 7);
    std::vector<uint8_t> head = Pattern(c.buffered, 8);

    std::vector<uint8_t> watched = original, headCopy = head;
    Sha1State sha;
    sha.Reset();
    sha.Append(headCopy.data(), uint32_t(headCopy.size()), false);
    sha.Append(watched.data(), uint32_t(watched.size()), false);

    std::vector<uint8_t> expected = original, headCopy2 = head;
    reference::Sha1 ref(true);
    ref.Update(headCopy2.data(), headCopy2.size());
    ref.Update(expected.data(), expected.size());

    // The product must leave the buffer exactly as the reference leaves it after writing back the
    // last sixteen schedule words.
    EXPECT_EQ(watched, expected) << c.name;
    for (size_t i = 0; i < c.size; i++) {
      const bool overwritten = i >= c.firstOverwritten && i < c.endOverwritten;
      if (!overwritten) {
        EXPECT_EQ(watched[i], original[i]) << c.name << " byte " << i;
      }
    }
    if (c.endOverwritten > c.firstOverwritten) {
      EXPECT_NE(0, memcmp(watched.data() + c.firstOverwritten, original.data() + c.firstOverwritten,
                          c.endOverwritten - c.firstOverwritten))
          << c.name;
    }

    std::vector<uint8_t> untouched = original, headCopy3 = head;
    Sha1State standard;
    standard.Reset();
    standard.Append(headCopy3.data(), uint32_t(headCopy3.size()), true);
    standard.Append(untouched.data(), uint32_t(untouched.size()), true);
    // With useScratch true the same bytes are read without being written.
    EXPECT_EQ(untouched, original) << c.name;

    // The digest is that of the bytes as appended, in both forms.
    uint32_t a[5], b[5];
    sha.Finish(a, false);
    standard.Finish(b, true);
    EXPECT_EQ(0, memcmp(a, b, sizeof(a))) << c.name;
  }
}

TEST(Sha1State, AppendingTheSameBufferAgainDiffersOnlyAfterAnInPlaceBlock) {
  for (size_t size : {size_t(64), size_t(128)}) {
    std::array<uint32_t, 5> digests[2];
    // digests[0] holds the in-place form and digests[1] the standard one.
    for (bool useScratch : {true, false}) {
      std::vector<uint8_t> buffer = Pattern(size, 3);
      Sha1State sha;
      sha.Reset();
      sha.Append(buffer.data(), uint32_t(size), useScratch);
      sha.Append(buffer.data(), uint32_t(size), useScratch);
      sha.Finish(digests[useScratch].data(), useScratch);
    }
    // 64 bytes only pass through the queue, so both forms hash the same bytes twice; with 128, the
    // in-place form rewrote bytes 64 to 128 during the first append, and the second append hashes
    // those rewritten bytes.
    if (size == 64) {
      EXPECT_EQ(digests[0], digests[1]);
    } else {
      EXPECT_NE(digests[0], digests[1]);
    }
  }
}

TEST(Sha1State, FinishLeavesTheWholeStateZero) {
  for (bool useScratch : {true, false})
    for (size_t size : {size_t(0), size_t(3), size_t(55), size_t(56), size_t(64), size_t(200)}) {
      std::vector<uint8_t> data = Pattern(size, 11);
      Sha1State sha;
      sha.Reset();
      sha.Append(data.data(), uint32_t(size), useScratch);
      uint32_t out[5];
      sha.Finish(out, useScratch);
      // A value-initialized state serves as the all-zero reference for memcmp.
      const Sha1State zero{};
      EXPECT_EQ(0, memcmp(&sha, &zero, sizeof(sha)))
          << "useScratch=" << useScratch << " size=" << size;
    }
}

TEST(Sha1State, BitCountCarriesIntoTheHighWord) {
  Sha1State sha;
  sha.Reset();
  // One byte adds 8 bits: 0xFFFFFFF8+8 wraps the low word to 0 and must carry 1 into bitCount[1].
  sha.bitCount[0] = 0xFFFFFFF8u;
  uint8_t byte = 'x';
  sha.Append(&byte, 1, true);
  EXPECT_EQ(sha.bitCount[0], 0u);
  EXPECT_EQ(sha.bitCount[1], 1u);
}

TEST(Sha1Compress, ShaExtensionsMatchThePortableCompression) {
  if (!HaveShaExtensions())
    GTEST_SKIP() << "processor without SHA extensions";
  std::mt19937 rng(5);
  for (int i = 0; i < 2000; i++) {
    std::vector<uint8_t> block = Pattern(64, rng());
    uint32_t portable[5], extensions[5];
    // Random chaining values as well as random blocks, so states met after the first block are
    // covered too.
    for (int w = 0; w < 5; w++)
      portable[w] = extensions[w] = rng();
    CompressBlockPortable(portable, block.data(), nullptr);
    CompressBlockShaExtensions(extensions, block.data());
    ASSERT_EQ(0, memcmp(portable, extensions, sizeof(portable))) << "block " << i;
  }
}

}  // namespace
