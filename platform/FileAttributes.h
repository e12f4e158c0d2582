// The DOS attribute bits, as the file system reports them and as archives
// made on DOS-like hosts store them with each entry: one definition for the
// file-system operations and the archive reader.
#pragma once

#include <stdint.h>

constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;  // INVALID_FILE_ATTRIBUTES
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeVolumeLabel = 0x08;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeArchive = 0x20;
