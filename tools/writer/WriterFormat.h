// The archive format as the writer produces it: block types, the flag sets of
// the Main, File/Service and End blocks, the fixed sizes of the layout, and
// the markers. The writer keeps its own copy of these numbers, apart from the
// reader's, so that a fixture states the format as written down, not as our
// reader happens to read it.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace yulwriter {

namespace BlockType {
enum : uint8_t {
  Main = 0x73,
  File = 0x74,
  OldComment = 0x75,
  OldSignature = 0x76,
  Signature = 0x79,
  Service = 0x7A,
  End = 0x7B,
};
}

// For block types other than Main, File, Service and End: a u32 data size
// follows the prefix, and that much data follows the header.
constexpr uint16_t kHasDataSize = 0x8000;

namespace MainFlags {
enum : uint16_t {
  Volume = 0x0001,  // the archive is one volume of a set
  OldComment = 0x0002,
  Solid = 0x0008,
  NewNumbering = 0x0010,
  EncryptedHeaders = 0x0080,
  FirstVolume = 0x0100,  // with Volume: the first volume of the set
  HasEncryptVersion = 0x0200,
};
}

namespace EntryFlags {
enum : uint16_t {
  ContinuedFromPrevious = 0x0001,
  ContinuesInNext = 0x0002,
  Encrypted = 0x0004,
  OldComment = 0x0008,
  Solid = 0x0010,
  Directory = 0x00E0,
  LargeSizes = 0x0100,
  UnicodeName = 0x0200,
  HasSalt = 0x0400,
  HasVersion = 0x0800,
  ExtendedTimes = 0x1000,
};
}

namespace EndFlags {
enum : uint16_t {
  NextVolume = 0x0001,
  HasDataCrc = 0x0002,
  TrailingZeros = 0x0004,
  HasVolumeNumber = 0x0008,
};
}

// Host systems of an entry.
namespace HostSystem {
enum : uint8_t { MsDos = 0, Os2 = 1, Windows = 2, Unix = 3 };
}

// Service-block attributes: the data is UTF-16LE text (comments).
constexpr uint32_t kServiceUtf16Text = 0x1;

constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;

constexpr uint8_t kMarker[7] = {'Y', 'u', 'l', '!', 0x1A, 0x07, 0x00};
constexpr size_t kMarkerSize = sizeof(kMarker);
constexpr size_t kPrefixSize = 7;
constexpr size_t kMainHeaderSize = 13;  // without the encryption version byte
constexpr size_t kEntryFixedSize = 32;
constexpr size_t kSaltSize = 8;
constexpr size_t kCipherBlock = 16;

// The reader finds a marker at offset 0, or one lying wholly within the
// bytes from offset 7 to 7 + 524,272; so it may start at 524,272 at most.
constexpr uint64_t kMaxMarkerOffset = 524272;

// The translation block's own 13-byte marker.
constexpr uint8_t kTranslationMarker[13] = {0x2A, 0x2A, 0x2A, 'm', 'e',  's', 's',
                                            'a',  'g',  'e',  's', 0x2A, 0x2A};

constexpr const char* kCommentName = "CMT";
constexpr const char* kSecurityName = "ACL";
constexpr const char* kStreamName = "STM";

}  // namespace yulwriter
