// The file operations the block reader performs on the archive it reads.
// ArchiveReader implements them on its DiskFile in the module; native tests
// and the fuzz target implement them on bytes in memory, so the whole header
// reading path runs without an operating system.
#pragma once

#include <stdint.h>

class ArchiveSource {
public:
  // Reads up to count bytes at the current position; the count read, 0 at the
  // end. A read error ends the process (the file object's rule).
  virtual int32_t SourceRead(void* buffer, int32_t count) = 0;
  // Positions at a file offset from the start; any offset at or beyond the
  // end is allowed.
  virtual void SourceSeek(int64_t position) = 0;
  virtual int64_t SourceTell() = 0;
  virtual int64_t SourceLength() = 0;
  virtual bool SourceIsOpen() = 0;
  virtual void SourceClose() = 0;
  // Grows by one with every close, so a position saved before can tell
  // whether the file was closed (and perhaps reopened) in between.
  virtual int32_t SourceCloseCount() = 0;
  // The narrow name of the archive file, for messages and the password prompt.
  virtual const char* SourceName() = 0;

protected:
  ~ArchiveSource() = default;
};

// Restores the source's position at the end of a scope, unless the source was
// closed in between.
class SourcePositionGuard {
public:
  explicit SourcePositionGuard(ArchiveSource& source)
      : source(source), position(source.SourceTell()), closeCount(source.SourceCloseCount()) {}
  ~SourcePositionGuard() {
    if (source.SourceCloseCount() == closeCount)
      source.SourceSeek(position);
  }
  SourcePositionGuard(const SourcePositionGuard&) = delete;
  SourcePositionGuard& operator=(const SourcePositionGuard&) = delete;

private:
  ArchiveSource& source;
  int64_t position;
  int32_t closeCount;
};
