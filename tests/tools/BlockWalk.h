// A plain walk over the blocks of an unencrypted archive for the writer's
// tests, written from the block layout alone (not the project's reader): the
// prefix, the header bytes, and the data that follows each header.
#pragma once

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

namespace blockwalk {

inline uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

struct Block {
  size_t offset = 0;
  uint16_t crc = 0;
  uint8_t type = 0;
  uint16_t flags = 0;
  uint16_t size = 0;
  std::vector<uint8_t> header;
  std::vector<uint8_t> data;

  // File and Service blocks.
  uint16_t NameSize() const { return U16(header, 26); }
  size_t NameOffset() const { return (flags & 0x0100) ? 40 : 32; }
  std::string Name() const {
    return std::string(header.begin() + NameOffset(), header.begin() + NameOffset() + NameSize());
  }
  uint32_t FileCrc() const { return U32(header, 16); }
};

// The blocks after the marker at markerOffset; stops at the end of the bytes
// or at a header that does not fit them (ok is then false).
inline std::vector<Block> Walk(const std::vector<uint8_t>& bytes, size_t markerOffset = 0,
                               bool* ok = nullptr) {
  static const uint8_t kMarker[7] = {'Y', 'u', 'l', '!', 0x1A, 0x07, 0x00};
  std::vector<Block> blocks;
  if (ok)
    *ok = false;
  if (bytes.size() < markerOffset + 7 || memcmp(bytes.data() + markerOffset, kMarker, 7) != 0)
    return blocks;
  size_t pos = markerOffset + 7;
  while (pos + 7 <= bytes.size()) {
    Block b;
    b.offset = pos;
    b.crc = U16(bytes, pos);
    b.type = bytes[pos + 2];
    b.flags = U16(bytes, pos + 3);
    b.size = U16(bytes, pos + 5);
    if (b.size < 7 || pos + b.size > bytes.size())
      return blocks;
    b.header.assign(bytes.begin() + pos, bytes.begin() + pos + b.size);
    uint64_t dataSize = 0;
    if (b.type == 0x74 || b.type == 0x7A)
      dataSize = U32(b.header, 7) | ((b.flags & 0x0100) ? uint64_t(U32(b.header, 32)) << 32 : 0);
    else if (b.type != 0x73 && b.type != 0x7B && (b.flags & 0x8000))
      dataSize = U32(b.header, 7);
    pos += b.size;
    if (dataSize > bytes.size() - pos)
      return blocks;
    b.data.assign(bytes.begin() + pos, bytes.begin() + pos + dataSize);
    pos += dataSize;
    blocks.push_back(std::move(b));
  }
  if (ok)
    *ok = pos == bytes.size();
  return blocks;
}

}  // namespace blockwalk
