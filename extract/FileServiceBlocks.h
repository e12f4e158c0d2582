// The Service blocks that follow an extracted file or folder and belong to
// it: "ACL", its NTFS security descriptor (applied only when the settings
// restore security), and "STM", one of its alternate data streams. Both
// exist only on the NT platform; on Windows 9x they are ignored.
//
// A descriptor from the archive goes only to a file or folder this run
// created or replaced: a folder that stood there before keeps its security
// (it still takes the entry's attributes and times). A stream is written
// without leaving a trace on the file's times and attributes, and one whose
// data fails its check is deleted.
#pragma once

#include "platform/Text.h"

class ArchiveReader;
struct ExtractionSettings;

// The file or folder the blocks apply to.
struct ServiceBlockTarget {
  const char* name;
  const WideChar* wideName;  // null when the entry had none
  bool createdByRun;         // this run created it or replaced what stood there
  const char* password;      // the run's password, which keys encrypted blocks
};

// Applies the reader's current Service block to the target; any block
// other than "ACL" and "STM" is left alone.
void ApplyFileServiceBlock(const ExtractionSettings& settings, ArchiveReader& reader,
                           const ServiceBlockTarget& target);
