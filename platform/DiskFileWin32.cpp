// DiskFile on the Win32 file calls; see DiskFile.h.
#include <windows.h>

#include "platform/DiskFile.h"
#include "platform/ErrorState.h"
#include "platform/FileSystem.h"
#include "platform/OpenFileTable.h"
#include "platform/WideWin32.h"

// A null pointer by static initialization, so by default WriteOnce calls WriteFile.
int (*gWriteFileHook)(void* handle, const void* data, uint32_t count, uint32_t* written);

namespace {

// A device or pipe that refuses a large read is asked once for this much.
constexpr DWORD kDeviceReadRetrySize = 20000;

inline HANDLE AsHandle(void* handle) { return static_cast<HANDLE>(handle); }

// The wide name is used only on NT and only when it is non-empty; otherwise the ANSI call gets the
// narrow name.
bool UseWideName(const WideChar* nameW) {
  return GetNtMajorVersion() != 0 && nameW != nullptr && nameW[0] != 0;
}

// written is zeroed first, so a failing call reports no bytes. A nonzero result from the hook
// counts as success.
bool WriteOnce(void* handle, const uint8_t* data, DWORD count, DWORD* written) {
  *written = 0;
  if (gWriteFileHook != nullptr) {
    uint32_t done = 0;
    const bool ok = gWriteFileHook(handle, data, count, &done) != 0;
    *written = done;
    return ok;
  }
  return WriteFile(AsHandle(handle), data, count, written, nullptr) != 0;
}

}  // namespace

DiskFile::DiskFile()
    : handle(InvalidFileHandle()), newFile(false), replacedFile(false), reportErrors(true),
      closeCount(0) {
  name[0] = '\0';
  nameW[0] = 0;
}

// A file this object created is deleted, so an unfinished output file does not remain.
DiskFile::~DiskFile() {
  if (!IsOpen())
    return;
  if (newFile) {
    CloseAndDelete();
  } else {
    Close();
  }
}

void* DiskFile::CreateHandle(const char* fileName, const WideChar* fileNameW, uint32_t access,
                             uint32_t share, uint32_t creation, uint32_t flags) {
  if (UseWideName(fileNameW)) {
    return CreateFileW(AsWin(fileNameW), access, share, nullptr, creation, flags, nullptr);
  }
  return CreateFileA(fileName, access, share, nullptr, creation, flags, nullptr);
}

// The wide name, or empty; the narrow name, or the wide one in ANSI.
void DiskFile::StoreNames(const char* fileName, const WideChar* fileNameW) {
  CopyWideTruncated(nameW, WideOrEmpty(fileNameW), kNameBufferSize);
  if (fileName != nullptr) {
    CopyStringTruncated(name, fileName, kNameBufferSize);
  } else {
    WideToAnsi(nameW, name, kNameBufferSize);
  }
}

// newFile is cleared even on failure. The handle and names keep their earlier values when the open
// fails.
bool DiskFile::Open(const char* fileName, const WideChar* fileNameW, bool shared, bool forWrite) {
  const DWORD access = GENERIC_READ | (forWrite ? GENERIC_WRITE : 0);
  const DWORD share = FILE_SHARE_READ | (shared ? FILE_SHARE_WRITE : 0);
  void* opened =
      CreateHandle(fileName, fileNameW, access, share, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
  newFile = false;
  if (opened == InvalidFileHandle())
    return false;
  handle = opened;
  StoreNames(fileName, fileNameW);
  RegisterOpenFile(this);
  return true;
}

bool DiskFile::OpenOrReport(const char* fileName, const WideChar* fileNameW) {
  if (Open(fileName, fileNameW, false, false))
    return true;
  gErrorState.ReportOpenError(fileName);
  return false;
}

bool DiskFile::Create(const char* fileName, const WideChar* fileNameW) {
  handle = CreateHandle(fileName, fileNameW, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                        CREATE_ALWAYS, 0);
  // GetLastError is read straight after the create, because with CREATE_ALWAYS it holds
  // ERROR_ALREADY_EXISTS when an existing file was truncated.
  replacedFile = IsOpen() && GetLastError() == ERROR_ALREADY_EXISTS;
  newFile = true;
  StoreNames(fileName, fileNameW);
  if (!IsOpen())
    return false;
  RegisterOpenFile(this);
  return true;
}

bool DiskFile::CreateOrReport(const char* fileName, const WideChar* fileNameW) {
  if (Create(fileName, fileNameW))
    return true;
  gErrorState.SetExitCode(kExitCreateError);
  gErrorState.ReportCreateError(fileName);
  return false;
}

// closeCount grows even when nothing was open; FilePositionGuard compares it to tell whether a
// close happened.
bool DiskFile::Close() {
  bool closed = true;
  if (IsOpen()) {
    closed = CloseHandle(AsHandle(handle)) != 0;
    UnregisterOpenFile(this);
    handle = InvalidFileHandle();
    if (!closed && reportErrors)
      gErrorState.FailCloseError(name);
  }
  closeCount++;
  return closed;
}

// The deletion uses the stored names, so it runs even when no file was open.
bool DiskFile::CloseAndDelete() {
  if (IsOpen())
    Close();
  return DeleteOneFile(name, nameW);
}

int32_t DiskFile::Read(void* buffer, int32_t count) {
  const int32_t read = ReadUnchecked(buffer, count);
  if (read < 0 && reportErrors)
    gErrorState.FailReadError(name);
  return read;
}

int32_t DiskFile::ReadUnchecked(void* buffer, int32_t count) {
  if (count <= 0)
    return 0;
  DWORD read = 0;
  if (ReadFile(AsHandle(handle), buffer, static_cast<DWORD>(count), &read, nullptr)) {
    return static_cast<int32_t>(read);
  }
  // For example, a read of 65536 bytes from a pipe that fails is tried once with 20000 bytes.
  if (IsDevice() && static_cast<DWORD>(count) > kDeviceReadRetrySize) {
    if (ReadFile(AsHandle(handle), buffer, kDeviceReadRetrySize, &read, nullptr)) {
      return static_cast<int32_t>(read);
    }
  }
  return -1;
}

uint8_t DiskFile::ReadByte() {
  uint8_t byte = 0;
  // When a failed read is not reported, the byte stays 0.
  Read(&byte, 1);
  return byte;
}

// A write that succeeds for only part of the data goes on with the rest; a
// failed one offers Retry, which first takes back what that call wrote.
void DiskFile::Write(const void* data, int32_t count) {
  const uint8_t* next = static_cast<const uint8_t*>(data);
  // A count of 0 or less writes nothing.
  DWORD remaining = count > 0 ? static_cast<DWORD>(count) : 0;
  while (remaining > 0) {
    DWORD written = 0;
    const bool ok = WriteOnce(handle, next, remaining, &written);
    // A successful call that wrote nothing is treated as a failure; otherwise the loop could
    // repeat forever.
    if (ok && written > 0) {
      next += written;
      remaining -= written;
      continue;
    }
    // With reports off, the unwritten rest is dropped without a word.
    if (!reportErrors)
      return;
    if (!gErrorState.ConfirmWriteRetry(name))
      gErrorState.FailWriteError(nullptr, name);
    // next and remaining are unchanged, so the retry writes the same stretch again. Any bytes the
    // failed call wrote are first taken back by seeking to where the stretch began.
    if (written > 0 && written < remaining)
      Seek(static_cast<int64_t>(Tell() - written), kSeekStart);
  }
}

bool DiskFile::SeekUnchecked(int64_t offset, int method) {
  if (!IsOpen())
    return true;
  // For example, -10 from the end of a 100-byte file becomes the absolute offset 90.
  if (offset < 0 && method == kSeekCurrent) {
    offset += static_cast<int64_t>(Tell());
    method = kSeekStart;
  } else if (offset < 0 && method == kSeekEnd) {
    offset += static_cast<int64_t>(Length());
    method = kSeekStart;
  }
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return SetFilePointerEx(AsHandle(handle), distance, nullptr, static_cast<DWORD>(method)) != 0;
}

void DiskFile::Seek(int64_t offset, int method) {
  if (!SeekUnchecked(offset, method) && reportErrors)
    gErrorState.FailSeekError(name);
}

// A move of zero from the current position returns the position without changing it.
uint64_t DiskFile::Tell() {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  LARGE_INTEGER position;
  if (SetFilePointerEx(AsHandle(handle), zero, &position, FILE_CURRENT)) {
    return static_cast<uint64_t>(position.QuadPart);
  }
  if (reportErrors)
    gErrorState.FailSeekError(name);
  return ~uint64_t{0};
}

uint64_t DiskFile::Length() {
  // The guard seeks back to the old position when Length returns.
  FilePositionGuard guard(this);
  Seek(0, kSeekEnd);
  return Tell();
}

void DiskFile::Preallocate(uint64_t size) {
  // A size above INT64_MAX cannot be a file offset, so the file is left alone. For example, size
  // 1000 seeks to 1000, ends the file there, and returns to 0.
  if (size > static_cast<uint64_t>(INT64_MAX) ||
      !SeekUnchecked(static_cast<int64_t>(size), kSeekStart)) {
    return;
  }
  Truncate();
  Seek(0, kSeekStart);
}

bool DiskFile::Truncate() { return SetEndOfFile(AsHandle(handle)) != 0; }

namespace {

// The FILETIME of a time to apply, or null for one to leave alone.
const FILETIME* TimeToApply(const TimeRecord* time, FILETIME* storage) {
  uint64_t value;
  // A null record, an unset time or a failed conversion gives null, which SetFileTime takes as
  // "leave unchanged".
  if (time == nullptr || !time->IsSet() || !time->ToFileTime(&value))
    return nullptr;
  storage->dwLowDateTime = static_cast<DWORD>(value);
  storage->dwHighDateTime = static_cast<DWORD>(value >> 32);
  return storage;
}

}  // namespace

void DiskFile::SetTimes(const TimeRecord* mtime, const TimeRecord* ctime, const TimeRecord* atime) {
  FILETIME modification, creation, access;
  // SetFileTime takes creation, access and write times in that order; its result is not checked.
  SetFileTime(AsHandle(handle), TimeToApply(ctime, &creation), TimeToApply(atime, &access),
              TimeToApply(mtime, &modification));
}

bool DiskFile::SetAttributes(uint32_t attributes) {
  // The free function is called with the stored names, not with the handle.
  return ::SetAttributes(name, nameW, attributes);
}

bool DiskFile::IsDevice() {
  if (!IsOpen())
    return false;
  const DWORD type = GetFileType(AsHandle(handle));
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

FilePositionGuard::FilePositionGuard(DiskFile* file)
    : file_(file), position_(file->Tell()), closeCount_(file->closeCount) {}

FilePositionGuard::~FilePositionGuard() {
  // A changed close count means the handle may now belong to another file or to none, so no seek
  // is made.
  if (file_->closeCount == closeCount_)
    file_->Seek(static_cast<int64_t>(position_), kSeekStart);
}
