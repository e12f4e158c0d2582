// The bit input's buffer: allocated zeroed with its spare bytes, and loaded
// with a whole record or program.
#include "decompress/BitReader.h"

#include <string.h>

#include "platform/ErrorState.h"
#include "platform/Memory.h"

BitReader::BitReader() {
  buffer = static_cast<uint8_t*>(AllocMemory(kInputSize + kInputSpare));
  if (buffer == nullptr) {
    gErrorState.FailOutOfMemory();
    return;
  }
  memset(buffer, 0, kInputSize + kInputSpare);
}

BitReader::~BitReader() { FreeMemory(buffer); }

void BitReader::Load(const uint8_t* data, int32_t n, int32_t* used) {
  if (n < 0)
    n = 0;
  if (n > kInputSize)
    n = kInputSize;
  if (n > 0 && data != buffer)
    memmove(buffer, data, size_t(n));
  if (*used > n)
    memset(buffer + n, 0, size_t(*used - n));
  *used = n;
  bytePos = 0;
  bitPos = 0;
}
