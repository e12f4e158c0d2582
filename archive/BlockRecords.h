// The in-memory records that block headers decode into: the prefix every
// block opens with, the Main block, File and Service entries, and the End
// block. Field widths are those of the archive format.
#pragma once

#include <stdint.h>

#include "archive/ArchiveFormat.h"
#include "platform/GrowableArray.h"
#include "platform/Text.h"
#include "platform/TimeRecord.h"

struct BlockPrefix {
  uint16_t headerCrc = {};
  BlockType type = {};
  uint16_t flags = {};
  uint16_t headerSize = {};  // the whole header, prefix included
};

struct ArchiveHeader {
  uint16_t headerCrc = {};
  BlockType type = {};
  uint16_t flags = {};  // MainFlags
  uint16_t headerSize = {};
  uint8_t encryptVersion = {};  // only with MainFlags::HasEncryptVersion; else unchanged
};

struct EndHeader {
  uint16_t headerCrc = {};
  BlockType type = {};
  uint16_t flags = {};  // EndFlags
  uint16_t headerSize = {};
};

// One File or Service block.
struct EntryHeader {
  uint16_t headerCrc = {};
  BlockType type = {};
  uint16_t flags = {};  // EntryFlags
  uint16_t headerSize = {};
  uint32_t packSizeLow = {};
  uint32_t unpSizeLow = {};
  uint8_t hostSystem = {};
  uint32_t fileCrc = {};
  uint32_t dosTime = {};
  uint8_t unpVersion = {};
  uint8_t method = {};
  uint16_t nameSize = {};
  uint32_t attributes = {};  // of a Service block: sub-flags
  uint32_t packSizeHigh = {};
  uint32_t unpSizeHigh = {};
  char name[kNameBufferSize] = {};          // OEM code page
  WideChar wideName[kNameBufferSize] = {};  // empty when the File entry has none
  ByteBuffer serviceData;                   // extra data of a Service block
  uint8_t salt[kSaltSize] = {};
  TimeRecord modificationTime;
  TimeRecord creationTime;
  TimeRecord accessTime;
  TimeRecord archiveTime;
  uint64_t packSize = {};
  uint64_t unpSize = {};
};
