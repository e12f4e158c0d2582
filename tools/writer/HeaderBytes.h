// The bytes of the writer's block headers: each is built in full as plain
// bytes (prefix, fields, tail), then its size and CRC are filled in.
// Overrides replace single values after the writer has computed them, so a
// lie never shifts the layout of what follows.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <vector>

#include "tools/writer/ArchiveWriter.h"

namespace yulwriter {

constexpr uint32_t kLow32 = 0xFFFFFFFFu;

// A request no archive can satisfy is a fault in the caller: printed, then
// abort.
[[noreturn]] void FailRequest(const char* why);

// Prefix, body and tail, with size and CRC filled in. The CRC covers the
// bytes from offset 2 to crcEnd (clamped to the header), or all of them.
std::vector<uint8_t> FinishHeader(uint8_t type, uint16_t flags, const std::vector<uint8_t>& body,
                                  const HeaderOverrides& raw, size_t crcEnd = SIZE_MAX);

// What one part of an entry's header says.
struct PartFields {
  uint16_t flags;
  uint64_t packSize;
  uint32_t fileCrc;
};

// What every part of an entry's header shares.
struct EntryFields {
  uint64_t unpSize;
  uint8_t unpVersion;
  uint8_t method;
  bool largeSizes;  // the high parts of the sizes are stored
  std::vector<uint8_t> nameField;
  std::optional<Salt> salt;
};

std::vector<uint8_t> EntryHeader(const EntryOptions& e, const EntryFields& entry,
                                 const PartFields& part);
std::vector<uint8_t> EndHeader(const EndOptions& end, uint16_t extraFlags);
// The Main block of a volume; the first one of a set says so.
std::vector<uint8_t> MainHeader(const ArchiveOptions& options, bool firstVolume);
std::vector<uint8_t> RawBlockHeader(const RawBlock& block);

// Whether an entry needs the high parts of its sizes, decided before its
// data: for the sizes a fixture claims, when either passes 32 bits; for its
// real sizes, when the unpacked size reaches 0xFFFFFFFF (which the low part
// alone would give as "unknown") or the packed size could pass 32 bits.
bool NeedsLargeSizes(const EntryOptions& e, uint64_t unpSize, uint64_t maxPackedSize);

}  // namespace yulwriter
