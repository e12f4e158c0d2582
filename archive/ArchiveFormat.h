// The constants of the archive format, with the names the format uses: block
// types, the flag sets of the Main, File/Service and End blocks, and the fixed
// sizes and limits of the block layout. Every other file of the reader takes
// its numbers from here.
#pragma once

#include <stdint.h>

#include "decompress/LzFormat.h"
#include "platform/FileAttributes.h"

// The byte at offset 2 of every block header. Any value may appear in an
// archive; the ones named here have a meaning for the reader.
enum class BlockType : uint8_t {
  Main = 0x73,
  File = 0x74,
  OldComment = 0x75,
  OldSignature = 0x76,
  Signature = 0x79,
  Service = 0x7A,
  End = 0x7B,
};

// Honoured for block types other than Main, File, Service and End: a u32 data
// size follows the prefix, and that much data follows the header.
namespace PrefixFlags {
enum : uint16_t { HasDataSize = 0x8000 };
}

namespace MainFlags {
enum : uint16_t {
  OldComment = 0x0002,
  Solid = 0x0008,
  NewNumbering = 0x0010,
  EncryptedHeaders = 0x0080,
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
  Directory = 0x00E0,  // all three bits set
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

// Packing versions (an entry's unpVersion; the Main header's encryptVersion
// counts the same way) are those the decoder reads. Keys are derived from
// version 29 on (older encryption is not known here), and from 36 on the
// derivation's SHA-1 leaves its input intact.
constexpr uint8_t kFirstEncryptedVersion = kPackVersion29;
constexpr uint8_t kFirstScratchVersion = kPackVersion36;

// Service data: the methods (stored, then packed at five levels), the
// newest packing version a Service block may carry, and the comment's name.
constexpr uint8_t kMethodStored = 0x30;
constexpr uint8_t kMethodBest = 0x35;
constexpr uint8_t kMaxServiceVersion = kPackVersion36;
inline constexpr char kCommentBlockName[] = "CMT";
// Bit 0 of a comment block's sub-flags: the text is UTF-16LE.
constexpr uint32_t kCommentIsUtf16 = 0x01;

// Block layout.
constexpr int kMarkerSize = 7;
// Writes the marker's kMarkerSize bytes, built at run time (ArchiveMarker.cpp):
// the module's own file must never hold them, or the archive search (and the
// message catalog's scan, which stops at the marker's first six bytes) would
// find the module itself.
void BuildArchiveMarker(uint8_t* out);
constexpr int kPrefixSize = 7;
constexpr int kOldHeaderSize = 13;   // Main header without encryption version; OldComment block
constexpr int kEntryFixedSize = 32;  // File/Service header up to the large sizes
constexpr int kSaltSize = 8;
// Encrypted headers start after the marker and the 13-byte Main header.
constexpr int kEncryptedHeadersStart = kMarkerSize + kOldHeaderSize;
constexpr int kCipherBlockSize = 16;
// Encrypted data is read and decrypted in whole cipher blocks.
constexpr int32_t RoundUpToCipherBlock(int32_t size) {
  return (size + kCipherBlockSize - 1) & ~(kCipherBlockSize - 1);
}
constexpr uint8_t kMaxEncryptVersion = kPackVersion36;

// The marker lies at offset 0, or wholly within the bytes after the first 7
// that one read of the search buffer less 16 bytes takes in.
constexpr int kMarkerSearchBuffer = 524288;
constexpr int kMarkerSearchRange = kMarkerSearchBuffer - 16;

// Names: at most 4095 bytes of a name field are read, into a field buffer of
// 4096; the narrow and wide names keep at most 1023 characters.
constexpr int kNameFieldLimit = 4095;
constexpr int kNameFieldBuffer = kNameFieldLimit + 1;

// Host systems 0, 1 and 2 keep DOS attributes (platform/FileAttributes.h);
// unpacking versions below 20 mark directories by attribute alone.
constexpr uint8_t kLastDosHost = 2;
constexpr uint8_t kFirstForeignHost = 3;
constexpr uint8_t kFirstUnknownHost = 6;
constexpr uint8_t kFirstVersionWithDirectoryFlags = 20;

// An unpacked size stored as all ones without LargeSizes means "unknown".
constexpr uint32_t kUnknownSizeLow = 0xFFFFFFFF;
constexpr uint32_t kUnknownSizeHigh = 0x7FFFFFFF;

// FindBlockOfType keeps the user interface alive every this many headers.
constexpr int kKeepAliveHeaderInterval = 128;
