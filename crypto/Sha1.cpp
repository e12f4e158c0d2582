// Sha1State: the buffering, padding and wiping around the compression.
//
// Which compression runs: a block of the caller's under useScratch clear is
// compressed by the portable code, which writes the schedule back over it.
// Every other block (every block of the standard form, and the state's own
// block in both forms) takes the SHA extensions when the processor has them.
// The state's own block may skip the write-back even in the in-place form:
// its bytes past the filled part are never hashed, since the next appends and
// the padding overwrite them before it is compressed again.
#include "crypto/Sha1.h"

#include <string.h>

#include "crypto/Sha1Compress.h"
#include "platform/Memory.h"

namespace {

constexpr uint32_t kSha1Initial[kSha1StateWords] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                                    0xC3D2E1F0};
constexpr uint8_t kPaddingStart = 0x80;
constexpr int kLengthOffset = kSha1BlockSize - 8;  // where the bit count goes

}  // namespace

[[gnu::cold]] void Sha1State::Reset() {
  memcpy(state, kSha1Initial, sizeof(state));
  bitCount[0] = 0;
  bitCount[1] = 0;
}

void Sha1State::ProcessBlock(uint8_t* data, bool useScratch) {
  if (!useScratch && data != block)
    CompressBlockPortable(state, data, data);
  else if (HaveShaExtensions())
    CompressBlockShaExtensions(state, data);
  else
    CompressBlockPortable(state, data, nullptr);
}

void Sha1State::Append(uint8_t* data, uint32_t n, bool useScratch) {
  if (n == 0)
    return;
  uint32_t filled = (bitCount[0] >> 3) & (kSha1BlockSize - 1);
  const uint32_t low = bitCount[0] + (n << 3);
  bitCount[1] += (n >> 29) + (low < bitCount[0] ? 1 : 0);
  bitCount[0] = low;

  uint32_t done = 0;
  if (filled + n >= static_cast<uint32_t>(kSha1BlockSize)) {
    done = kSha1BlockSize - filled;
    memcpy(block + filled, data, done);
    ProcessBlock(block, useScratch);
    for (; n - done >= static_cast<uint32_t>(kSha1BlockSize); done += kSha1BlockSize)
      ProcessBlock(data + done, useScratch);
    filled = 0;
  }
  memcpy(block + filled, data + done, n - done);
}

[[gnu::cold]] void Sha1State::Finish(uint32_t out[kSha1StateWords], bool useScratch) {
  uint8_t count[8];
  for (int i = 0; i < 4; i++) {
    count[i] = static_cast<uint8_t>(bitCount[1] >> (24 - 8 * i));
    count[4 + i] = static_cast<uint8_t>(bitCount[0] >> (24 - 8 * i));
  }
  // 0x80, then zeros up to the length field: 1 to 64 bytes. Append never
  // hands these to the in-place compression: at most the state's own block
  // is completed.
  uint8_t padding[kSha1BlockSize] = {kPaddingStart};
  const uint32_t filled = (bitCount[0] >> 3) & (kSha1BlockSize - 1);
  const uint32_t padLength = filled < static_cast<uint32_t>(kLengthOffset)
                                 ? kLengthOffset - filled
                                 : kSha1BlockSize + kLengthOffset - filled;
  Append(padding, padLength, useScratch);
  Append(count, sizeof(count), useScratch);
  memcpy(out, state, sizeof(state));

  // The state and the buffered bytes come from the password: clear them and
  // run nothing more over them, so the state stays zero.
  SecureZero(this, sizeof(*this));
  SecureZero(count, sizeof(count));
}
