// A data flow over memory for the decoder tests: packed bytes come from a
// vector in chunks of a chosen size, unpacked bytes are collected with their
// CRC-32 as the extraction's data flow computes it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "decompress/DataFlowPort.h"
#include "platform/Crc32.h"

class MemoryFlow final : public DataFlowPort {
public:
  explicit MemoryFlow(std::vector<uint8_t> packed = {}, int32_t chunk = 1 << 30)
      : packed_(std::move(packed)), chunk_(chunk) {
    BuildCrcTable();
  }

  void SetPacked(std::vector<uint8_t> packed) {
    packed_ = std::move(packed);
    readPos_ = 0;
  }
  void SetChunk(int32_t chunk) { chunk_ = chunk; }
  void ClearOutput() {
    output.clear();
    writeSizes.clear();
    crc = 0xFFFFFFFF;
  }

  int32_t ReadPacked(uint8_t* buffer, int32_t size) override {
    readCalls++;
    lastRequest = size;
    if (failAt >= 0 && readPos_ >= size_t(failAt))
      return -1;
    size_t n = std::min<size_t>({size_t(size), size_t(chunk_), packed_.size() - readPos_});
    if (n > 0)
      std::memcpy(buffer, packed_.data() + readPos_, n);
    // Like decryption in whole blocks, scribble on the rest of the last block.
    size_t rounded = std::min<size_t>((n + 15) & ~size_t(15), size_t(size));
    for (size_t i = n; i < rounded && scribble; i++)
      buffer[i] = 0xA5;
    readPos_ += n;
    return int32_t(n);
  }

  void WriteUnpacked(const uint8_t* data, int32_t size) override {
    writeCalls++;
    writeSizes.push_back(size);
    output.insert(output.end(), data, data + size);
    crc = UpdateCrc32(crc, data, uint32_t(size));
  }

  size_t packedRead() const { return readPos_; }

  std::vector<uint8_t> output;
  uint32_t crc = 0xFFFFFFFF;
  int readCalls = 0;
  int writeCalls = 0;
  std::vector<int32_t> writeSizes;
  int32_t lastRequest = 0;
  int64_t failAt = -1;    // reads fail once this many packed bytes were delivered
  bool scribble = false;  // change the bytes up to the next 16-byte boundary

private:
  std::vector<uint8_t> packed_;
  size_t readPos_ = 0;
  int32_t chunk_;
};
