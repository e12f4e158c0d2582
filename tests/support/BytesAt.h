// A read at a position of bytes in memory, as a file read goes: up to count
// bytes from position, which moves past them; 0 at or past the end. The
// in-memory files of the tests and fuzz targets read through it.
#pragma once

#include <stdint.h>
#include <string.h>

#include <vector>

inline int32_t ReadBytesAt(const std::vector<uint8_t>& bytes, int64_t& position, void* buffer,
                           int32_t count) {
  if (count <= 0 || position < 0 || position >= static_cast<int64_t>(bytes.size()))
    return 0;
  const int64_t left = static_cast<int64_t>(bytes.size()) - position;
  const int32_t n = left < count ? static_cast<int32_t>(left) : count;
  memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
  position += n;
  return n;
}
