// Reading and decrypting one block header; see HeaderBuffer.h.
#include "archive/HeaderBuffer.h"

#include <string.h>

#include "archive/ArchiveFormat.h"
#include "archive/ArchiveSource.h"
#include "crypto/Decryptor.h"
#include "platform/Crc32.h"

namespace {

constexpr int kCrcStart = 2;  // the stored CRC itself is not covered

}  // namespace

// Without a cipher the buffer grows by n and what the archive holds of them is
// read. With one, whole cipher blocks are read and decrypted once: only the
// bytes not yet decrypted are read, rounded up to 16, and the size grows by n
// whenever the read gave anything; bytes the read did not supply are zeros
// before decryption, so such a header fails its CRC check.
void HeaderBuffer::FillFromArchive(int n) {
  if (n <= 0)
    return;
  if (!cipher) {
    const int start = data.count;
    data.Grow(n);
    const int32_t got = source->SourceRead(data.data + start, n);
    const int read = got > 0 ? got : 0;
    data.Resize(start + read);
    size += read;
    return;
  }
  const int missing = n - PaddingBytes();
  if (missing > 0) {
    const int start = data.count;
    const int toRead = RoundUpToCipherBlock(missing);
    data.Grow(toRead);
    const int32_t got = source->SourceRead(data.data + start, toRead);
    if (got <= 0) {
      data.Resize(start);
      return;
    }
    memset(data.data + start + got, 0, toRead - got);
    cipher->DecryptInPlace(data.data + start, toRead);
  }
  size += n;
}

uint8_t HeaderBuffer::ReadU8() {
  if (!Has(1))
    return 0;
  return data.data[position++];
}

uint16_t HeaderBuffer::ReadU16() {
  if (!Has(2))
    return 0;
  const uint8_t* p = data.data + position;
  position += 2;
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t HeaderBuffer::ReadU32() {
  if (!Has(4))
    return 0;
  const uint8_t* p = data.data + position;
  position += 4;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void HeaderBuffer::ReadBytes(void* out, int n) {
  if (n <= 0)
    return;
  if (!Has(n)) {
    memset(out, 0, n);
    return;
  }
  memcpy(out, data.data + position, n);
  position += n;
}

uint32_t HeaderBuffer::ComputeCrc(bool partial) const {
  const int end = partial ? position : size;
  if (size <= kCrcStart || end <= kCrcStart)
    return 0xFFFFFFFF;
  return UpdateCrc32(0xFFFFFFFF, data.data + kCrcStart, static_cast<uint32_t>(end - kCrcStart));
}
