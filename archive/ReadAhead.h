// Read-ahead over the archive file. Reading an archive of small entries is
// a run of small reads and seeks close together: a block header in two
// parts, a few bytes of data, a seek to the next block. Each of these is a
// system call (under Wine several), so this reads the archive in blocks of
// kReadAheadSize bytes and serves small reads from the block in memory; a
// seek only moves the position, and the file itself is positioned when it is
// read next. Reads of a block or more go to the file directly, after what
// the buffer already holds of them. The bytes served are exactly those of
// the file: nothing here interprets them, so every check on the archive's
// content stays with its reader.
#pragma once

#include <stdint.h>

#include "platform/GrowableArray.h"

constexpr int32_t kReadAheadSize = 8192;

// The file beneath: reads at its own position and is positioned from the
// start; a failure is the file's to report.
class ReadAheadFile {
public:
  virtual int32_t ReadHere(void* buffer, int32_t count) = 0;
  virtual void SeekHere(int64_t position) = 0;

protected:
  ~ReadAheadFile() = default;
};

class ReadAhead {
public:
  explicit ReadAhead(ReadAheadFile& file) : file(file) {}
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // As the file's read: the count read, 0 at the end, negative when the file
  // failed with nothing read.
  int32_t Read(void* buffer, int32_t count);
  // A position before the start is passed to the file at once, which reports
  // it as it would any failed seek.
  void Seek(int64_t to);
  int64_t Tell() const { return position; }
  // The file was opened anew: its position is the start, nothing it held
  // before is valid.
  void Forget();

private:
  int32_t TakeBuffered(uint8_t* out, int32_t count);
  int32_t ReadAt(int64_t at, uint8_t* out, int32_t count);

  ReadAheadFile& file;
  ByteBuffer block;
  int64_t blockStart = 0;  // the file offset of block's first byte
  int64_t position = 0;
  int64_t filePosition = -1;  // where the file itself stands; -1 unknown
};
