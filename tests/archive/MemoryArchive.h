// A BlockReader over bytes in memory, for the native tests and the fuzz
// target: the same header reading as the module's ArchiveReader, with the
// file operations on a byte vector.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "archive/BlockReader.h"
#include "tests/support/BytesAt.h"

class MemoryArchive : public BlockReader {
public:
  explicit MemoryArchive(std::vector<uint8_t> content, char* passwordBuffer = nullptr)
      : BlockReader(passwordBuffer), bytes(std::move(content)) {}

  int32_t SourceRead(void* buffer, int32_t count) override {
    const int32_t n = open ? ReadBytesAt(bytes, position, buffer, count) : 0;
    if (n > 0)
      reads++;
    return n;
  }
  void SourceSeek(int64_t offset) override {
    if (offset < 0)
      negativeSeek = true;
    position = offset;
  }
  int64_t SourceTell() override {
    tells++;
    return position;
  }
  int64_t SourceLength() override { return static_cast<int64_t>(bytes.size()); }
  bool SourceIsOpen() override { return open; }
  void SourceClose() override {
    open = false;
    closeCount++;
  }
  int32_t SourceCloseCount() override { return closeCount; }
  const char* SourceName() override { return name.c_str(); }

  std::vector<uint8_t> bytes;
  std::string name = "test.yul";
  int64_t position = 0;
  bool open = true;
  int32_t closeCount = 0;
  int reads = 0;
  int tells = 0;
  bool negativeSeek = false;
};
