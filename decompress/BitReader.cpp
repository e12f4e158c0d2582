// The bit input's buffer: allocated zeroed with its spare bytes.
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
