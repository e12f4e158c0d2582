// DiskFile: the system's one file object (Windows only), a Win32 handle with
// the file's narrow and wide name. Reads, writes, seeks, tells and closes
// report their own failures and end the process (codes 2 and 5; a failed
// write first offers Retry), so callers see success or nothing at all.
// Every open file is entered in the open-file table, through which the
// fatal exit closes all files and deletes the unfinished new ones; a file
// made by Create is deleted when its object goes away while still open, so
// a finished output file is closed explicitly.
#pragma once

#include <stdint.h>

#include "platform/Text.h"
#include "platform/TimeRecord.h"

// The Win32 move methods.
enum SeekMethod { kSeekStart = 0, kSeekCurrent = 1, kSeekEnd = 2 };

// Test seam: when set, called in place of WriteFile with the same
// arguments, so that a test can have the system take only part of a write
// or fail part-way. The module never sets it.
extern int (*gWriteFileHook)(void* handle, const void* data, uint32_t count, uint32_t* written);

// INVALID_HANDLE_VALUE, without the Windows headers.
inline void* InvalidFileHandle() { return reinterpret_cast<void*>(~uintptr_t{0}); }

class DiskFile {
public:
  DiskFile();
  // An open new file is closed and deleted, any other open file closed.
  virtual ~DiskFile();
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;

  bool IsOpen() const { return handle != InvalidFileHandle(); }

  // Opens an existing file for reading (and writing with forWrite), shared
  // for reading (and writing with shared). Reports nothing; on failure the
  // names stay as they were.
  bool Open(const char* name, const WideChar* nameW, bool shared, bool forWrite);
  // Open for reading, not shared; on failure "Cannot open %s".
  bool OpenOrReport(const char* name, const WideChar* nameW);
  // Creates or truncates a file for reading and writing; the names are
  // stored whether or not it succeeds. Reports nothing. replacedFile tells
  // whether a file of the name was there and was truncated.
  bool Create(const char* name, const WideChar* nameW);
  // Create; on failure records code 9 and reports "Cannot create %s".
  bool CreateOrReport(const char* name, const WideChar* nameW);

  // True when no file was open or the handle closed; counts every call.
  bool Close();
  // Closes an open file, then deletes it by name; the deletion's result.
  bool CloseAndDelete();

  // Bytes read, 0 at the end (and for a count of 0 or less).
  int32_t Read(void* buffer, int32_t count);
  // Bytes read, or -1 on failure; reports nothing. A failed read of more
  // than 20,000 bytes from a device or pipe is tried once with 20,000.
  int32_t ReadUnchecked(void* buffer, int32_t count);
  // One byte; 0 when nothing was read.
  uint8_t ReadByte();
  // Returns only after every byte was handed to the system.
  void Write(const void* data, int32_t count);

  // Negative offsets from the current position or the end are made
  // absolute first. Without an open file a seek succeeds and does nothing.
  void Seek(int64_t offset, int method);
  bool SeekUnchecked(int64_t offset, int method);
  // The position; all bits set on a failure while reports are off.
  uint64_t Tell();
  // The length; the position is unchanged.
  uint64_t Length();
  // Makes the file size bytes long and leaves the position at 0; a size
  // that cannot be reached leaves the file as it was.
  void Preallocate(uint64_t size);
  // Ends the file at the current position.
  bool Truncate();

  // Sets the open file's modification, creation and access times; null,
  // unset and impossible times leave that time unchanged.
  void SetTimes(const TimeRecord* mtime, const TimeRecord* ctime, const TimeRecord* atime);
  void ApplyTimes(const TimeRecord* mtime, const TimeRecord* ctime, const TimeRecord* atime) {
    SetTimes(mtime, ctime, atime);
  }
  bool SetAttributes(uint32_t attributes);
  // A character device or a pipe; false without an open file.
  bool IsDevice();

  void* handle;
  bool newFile;       // this object created the file
  bool replacedFile;  // the last Create truncated a file that was there
  bool reportErrors;  // failures go to the fatal reporters; cleared only by CloseAllFiles
  char name[kNameBufferSize];
  WideChar nameW[kNameBufferSize];
  int32_t closeCount;

private:
  void StoreNames(const char* name, const WideChar* nameW);
  void* CreateHandle(const char* name, const WideChar* nameW, uint32_t access, uint32_t share,
                     uint32_t creation, uint32_t flags);
};

// Remembers a file's position for a scope and seeks back to it at the end,
// unless the file was closed (and perhaps reopened) in between.
class FilePositionGuard {
public:
  explicit FilePositionGuard(DiskFile* file);
  ~FilePositionGuard();
  FilePositionGuard(const FilePositionGuard&) = delete;
  FilePositionGuard& operator=(const FilePositionGuard&) = delete;

private:
  DiskFile* file_;
  uint64_t position_;
  int32_t closeCount_;
};
