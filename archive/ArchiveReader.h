// The open archive of the module: a DiskFile over the module file (or a
// volume file) with the block reader's records. The block reader does all
// the reading through the ArchiveSource operations, which this class puts on
// its DiskFile.
#pragma once

#include "archive/BlockReader.h"
#include "platform/DiskFile.h"

class ArchiveReader : public DiskFile, public BlockReader {
public:
  // passwordBuffer: the run's password (kPasswordBufferSize bytes), or null
  // for a buffer of the reader's own, wiped when the reader goes away.
  explicit ArchiveReader(char* passwordBuffer = nullptr);
  ~ArchiveReader() override;

  // Opens the file and recognises the archive; on failure reports why and
  // leaves the file closed.
  bool OpenAndCheck(const char* name, const WideChar* wideName);

  int32_t SourceRead(void* buffer, int32_t count) override;
  void SourceSeek(int64_t position) override;
  int64_t SourceTell() override;
  int64_t SourceLength() override;
  bool SourceIsOpen() override;
  void SourceClose() override;
  int32_t SourceCloseCount() override;
  const char* SourceName() override;
};
