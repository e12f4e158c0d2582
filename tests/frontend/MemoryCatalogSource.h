// The translation block's reads on bytes in memory, for the native catalog
// tests and the fuzz target: the same scan and decoding as the module's
// reads on its own file.
#pragma once

#include <stdint.h>
#include <string.h>

#include <vector>

#include "frontend/CatalogReader.h"

class MemoryCatalogSource : public CatalogSource {
public:
  explicit MemoryCatalogSource(std::vector<uint8_t> content) : bytes(std::move(content)) {}

  int64_t SourceTell() override { return position; }
  int32_t SourceRead(void* buffer, int32_t count) override {
    reads++;
    if (count <= 0 || position >= static_cast<int64_t>(bytes.size()))
      return 0;
    const int64_t left = static_cast<int64_t>(bytes.size()) - position;
    const int32_t n = left < count ? static_cast<int32_t>(left) : count;
    memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
    position += n;
    return n;
  }
  void SourceSeek(int64_t offset) override { position = offset; }

  std::vector<uint8_t> bytes;
  int64_t position = 0;
  int reads = 0;
};
