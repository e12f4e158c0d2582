// The translation block's reads on bytes in memory, for the native catalog
// tests and the fuzz target: the same scan and decoding as the module's
// reads on its own file.
#pragma once

#include <stdint.h>

#include <vector>

#include "frontend/CatalogReader.h"
#include "tests/support/BytesAt.h"

class MemoryCatalogSource : public CatalogSource {
public:
  explicit MemoryCatalogSource(std::vector<uint8_t> content) : bytes(std::move(content)) {}

  int64_t SourceTell() override { return position; }
  int32_t SourceRead(void* buffer, int32_t count) override {
    reads++;
    return ReadBytesAt(bytes, position, buffer, count);
  }
  void SourceSeek(int64_t offset) override { position = offset; }

  std::vector<uint8_t> bytes;
  int64_t position = 0;
  int reads = 0;
};
