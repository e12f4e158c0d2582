// Building block headers; see HeaderBytes.h.
#include "tools/writer/HeaderBytes.h"

#include <stdio.h>
#include <stdlib.h>

#include "platform/Crc32.h"

namespace yulwriter {

namespace {

// Multi-byte fields are written little-endian, low byte first.
void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, static_cast<uint16_t>(v));
  PutU16(out, static_cast<uint16_t>(v >> 16));
}
void PutBytes(std::vector<uint8_t>& out, const uint8_t* data, size_t size) {
  out.insert(out.end(), data, data + size);
}
void PutBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
// Patches a 16-bit field in place; at + 1 must already lie inside out.
void SetU16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The fewest high bytes of a 24-bit remainder whose dropped low bytes are all zero. Example:
// 0x120000 needs 1, 0x123400 needs 2 and 0x123456 needs 3.
uint8_t FewestRemainderBytes(uint32_t remainder) {
  if (remainder == 0)
    return 0;
  if ((remainder & 0xFFFF) == 0)
    return 1;
  if ((remainder & 0xFF) == 0)
    return 2;
  return 3;
}

// extFlags, then each present time: its DOS time (but the modification
// time's) and the high bytes of its remainder, lowest first.
std::vector<uint8_t> EncodeExtendedTimes(const std::array<ExtendedTime, 4>& times) {
  uint16_t extFlags = 0;
  std::vector<uint8_t> fields;
  for (int k = 0; k < 4; k++) {
    const ExtendedTime& t = times[k];
    if (!t.present)
      continue;
    if (t.remainder >= (1u << 24) || t.storedBytes > 3)
      FailRequest("a time remainder beyond 24 bits");
    // A negative storedBytes picks the fewest bytes; a count that is set may keep more.
    const int count = t.storedBytes >= 0 ? t.storedBytes : FewestRemainderBytes(t.remainder);
    // Each time's nibble is 0x8 for present, 0x4 for an added second, and the byte count in the
    // low two bits; time 0 takes the top nibble, hence the shift of 12 - 4k.
    const unsigned nibble = 0x8 | (t.addSecond ? 0x4 : 0) | static_cast<unsigned>(count);
    extFlags |= static_cast<uint16_t>(nibble << (12 - 4 * k));
    if (k != kModification)
      PutU32(fields, t.dosTime);
    // With count bytes kept, byte j is taken from bit 8*(j+3-count) up. Example: 0x123400 with
    // count 2 writes 0x34, then 0x12.
    for (int j = 0; j < count; j++)
      PutU8(fields, static_cast<uint8_t>(t.remainder >> (8 * (j + 3 - count))));
  }
  std::vector<uint8_t> out;
  PutU16(out, extFlags);
  PutBytes(out, fields);
  return out;
}

}  // namespace

void FailRequest(const char* why) {
  fprintf(stderr, "archive writer: %s\n", why);
  abort();
}

std::vector<uint8_t> FinishHeader(uint8_t type, uint16_t flags, const std::vector<uint8_t>& body,
                                  const HeaderOverrides& raw, size_t crcEnd) {
  std::vector<uint8_t> header;
  header.reserve(kPrefixSize + body.size() + raw.tail.size());
  // The prefix holds the CRC (bytes 0-1), type (2), flags (3-4) and size (5-6); CRC, flags and
  // size are patched in once the full length is known.
  header.resize(kPrefixSize, 0);
  header[2] = type;
  PutBytes(header, body);
  PutBytes(header, raw.tail);
  if (header.size() > 0xFFFF)
    FailRequest("a header longer than 65535 bytes");
  // Flags and size go in before the CRC, so an overridden value is still covered by a matching
  // CRC, unless the CRC is overridden too.
  SetU16(header, 3, raw.flags.value_or(flags));
  SetU16(header, 5, raw.headerSize.value_or(static_cast<uint16_t>(header.size())));
  // The default crcEnd, SIZE_MAX, clamps to the header's length, so the CRC covers everything from
  // offset 2.
  uint16_t crc = HeaderCrc(header, crcEnd < header.size() ? crcEnd : header.size());
  if (raw.corruptHeaderCrc)
    crc = static_cast<uint16_t>(~crc);
  SetU16(header, 0, raw.headerCrc.value_or(crc));
  return header;
}

std::vector<uint8_t> EntryHeader(const EntryOptions& e, const EntryFields& entry,
                                 const PartFields& part) {
  const EntryOverrides& raw = e.raw;
  const uint64_t packSize = raw.packSize.value_or(part.packSize);
  const uint64_t claimedUnpSize = raw.unpSize.value_or(entry.unpSize);
  uint16_t flags = part.flags;
  // LargeSizes comes only from entry.largeSizes; without it, a size past 32 bits cannot be written
  // and stops the program.
  if (entry.largeSizes)
    flags |= EntryFlags::LargeSizes;
  else if (packSize > kLow32 || claimedUnpSize > kLow32)
    FailRequest("sizes beyond 32 bits in an entry without their high parts");
  const std::vector<uint8_t>& nameField = entry.nameField;
  if (nameField.size() > 0xFFFF)
    FailRequest("a name field longer than 65535 bytes");

  std::vector<uint8_t> body;
  PutU32(body, static_cast<uint32_t>(packSize));
  PutU32(body, static_cast<uint32_t>(claimedUnpSize));
  PutU8(body, e.hostSystem);
  PutU32(body, raw.fileCrc.value_or(part.fileCrc));
  PutU32(body, e.dosTime);
  PutU8(body, entry.unpVersion);
  PutU8(body, entry.method);
  PutU16(body, raw.nameSize.value_or(static_cast<uint16_t>(nameField.size())));
  PutU32(body, e.attributes);
  // This tests the computed flags, not raw.flags, so an overridden flag word never changes the
  // layout.
  if (flags & EntryFlags::LargeSizes) {
    PutU32(body, static_cast<uint32_t>(packSize >> 32));
    PutU32(body, static_cast<uint32_t>(claimedUnpSize >> 32));
  }
  PutBytes(body, nameField);
  if (e.service)
    PutBytes(body, e.serviceData);
  if (entry.salt)
    PutBytes(body, entry.salt->data(), entry.salt->size());
  if (e.extendedTimes)
    PutBytes(body, EncodeExtendedTimes(e.times));
  // An entry with OldComment is checked over its decoded fields only; the
  // tail (an old-style comment) lies outside that range.
  const size_t crcEnd = (flags & EntryFlags::OldComment) ? kPrefixSize + body.size() : SIZE_MAX;
  return FinishHeader(e.service ? BlockType::Service : BlockType::File, flags, body, raw, crcEnd);
}

std::vector<uint8_t> EndHeader(const EndOptions& end, uint16_t extraFlags) {
  uint16_t flags = end.flags | extraFlags;
  std::vector<uint8_t> body;
  // Each optional field sets its own flag, and the data CRC comes before the volume number.
  if (end.dataCrc) {
    flags |= EndFlags::HasDataCrc;
    PutU32(body, *end.dataCrc);
  }
  if (end.volumeNumber) {
    flags |= EndFlags::HasVolumeNumber;
    PutU16(body, *end.volumeNumber);
  }
  return FinishHeader(BlockType::End, flags, body, end.raw);
}

std::vector<uint8_t> MainHeader(const ArchiveOptions& options, bool firstVolume) {
  uint16_t flags = options.mainFlags;
  if (options.encryptVersion)
    flags |= MainFlags::HasEncryptVersion;
  if (options.headerEncryptor)
    flags |= MainFlags::EncryptedHeaders;
  // FirstVolume is set only in a volume set; firstVolume alone sets nothing.
  if (firstVolume && (flags & MainFlags::Volume))
    flags |= MainFlags::FirstVolume;
  std::vector<uint8_t> body;
  PutU16(body, options.mainReserved1);
  PutU32(body, options.mainReserved2);
  if (options.encryptVersion)
    PutU8(body, *options.encryptVersion);
  // With OldComment the reader takes in the first 13 bytes only, and checks
  // the CRC over them.
  const uint16_t written = options.mainRaw.flags.value_or(flags);
  // This is decided on the flags as written, override included, because that word is what a reader
  // sees.
  const size_t crcEnd = (written & MainFlags::OldComment) ? kMainHeaderSize : SIZE_MAX;
  return FinishHeader(BlockType::Main, flags, body, options.mainRaw, crcEnd);
}

std::vector<uint8_t> RawBlockHeader(const RawBlock& block) {
  std::vector<uint8_t> body;
  // The data-size field gives block.data's length unless dataSizeField gives another; the data
  // itself is not part of the header.
  if (block.flags & kHasDataSize)
    PutU32(body, block.dataSizeField.value_or(static_cast<uint32_t>(block.data.size())));
  PutBytes(body, block.body);
  return FinishHeader(block.type, block.flags, body, block.raw);
}

bool NeedsLargeSizes(const EntryOptions& e, uint64_t unpSize, uint64_t maxPackedSize) {
  // Example: a real unpacked size of exactly 0xFFFFFFFF gives true, while a claimed size of the
  // same value gives false.
  const bool unpLarge = e.raw.unpSize ? *e.raw.unpSize > kLow32 : unpSize >= kLow32;
  const bool packLarge = e.raw.packSize ? *e.raw.packSize > kLow32 : maxPackedSize > kLow32;
  return e.largeSizes || unpLarge || packLarge;
}

uint16_t HeaderCrc(const std::vector<uint8_t>& header, size_t end) {
  // With end at 2 or below, nothing after the CRC field is covered, so the result is the inverted
  // starting value.
  if (end <= 2)
    return static_cast<uint16_t>(~kCrcInitial);
  // The CRC-32 runs from offset 2, past the CRC field, up to end; its low 16 bits, inverted, are
  // the header CRC.
  const uint32_t crc = UpdateCrc32(kCrcInitial, header.data() + 2, static_cast<uint32_t>(end - 2));
  return static_cast<uint16_t>(~crc);
}

}  // namespace yulwriter
