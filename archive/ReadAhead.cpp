// Read-ahead over the archive file; see ReadAhead.h.
#include "archive/ReadAhead.h"

#include <string.h>

int32_t ReadAhead::Read(void* buffer, int32_t count) {
  if (count <= 0)
    return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  // Whatever the block in memory holds at the position is served first.
  const int32_t taken = TakeBuffered(out, count);
  const int32_t left = count - taken;
  if (left == 0)
    return taken;
  // A large remainder skips the block; when that read fails after buffered bytes were served,
  // their count is returned instead of the failure.
  if (left >= kReadAheadSize) {
    const int32_t got = ReadAt(position, out + taken, left);
    if (got > 0)
      position += got;
    return got > 0 ? taken + got : (taken > 0 ? taken : got);
  }
  // The block is refilled from the current position and cut to what the read gave: 3000 bytes left
  // in the file make block.count 3000.
  block.Resize(kReadAheadSize);
  blockStart = position;
  const int32_t got = ReadAt(blockStart, block.data, kReadAheadSize);
  block.Resize(got > 0 ? got : 0);
  if (got < 0 && taken == 0)
    return got;
  return taken + TakeBuffered(out + taken, left);
}

void ReadAhead::Seek(int64_t to) {
  position = to;
  if (to < 0) {
    file.SeekHere(to);
    filePosition = -1;
  }
}

void ReadAhead::Forget() {
  block.Resize(0);
  blockStart = 0;
  position = 0;
  filePosition = -1;
}

int32_t ReadAhead::TakeBuffered(uint8_t* out, int32_t count) {
  // A position outside the block, after a seek or at its end, serves nothing.
  if (position < blockStart || position >= blockStart + block.count)
    return 0;
  const int64_t available = blockStart + block.count - position;
  const int32_t n = available < count ? static_cast<int32_t>(available) : count;
  memcpy(out, block.data + (position - blockStart), static_cast<size_t>(n));
  position += n;
  return n;
}

int32_t ReadAhead::ReadAt(int64_t at, uint8_t* out, int32_t count) {
  // The seek is skipped when the file already stands there, so back-to-back refills cost one read
  // each; a failed read makes the position unknown and forces a seek next time.
  if (filePosition != at)
    file.SeekHere(at);
  const int32_t got = file.ReadHere(out, count);
  filePosition = got >= 0 ? at + got : -1;
  return got;
}
