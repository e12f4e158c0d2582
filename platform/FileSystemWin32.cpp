// File-system operations on names; see FileSystem.h. The directory scan is
// in DirScannerWin32.cpp.
#include <windows.h>

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/WideWin32.h"

PlatformVersion gPlatformVersion;

// The system is asked once; known is set even when GetVersionExA fails, leaving the fields as they
// were, so a failed query is not retried and a test that fills gPlatformVersion with known set is
// never overridden.
int32_t GetNtMajorVersion() {
  if (!gPlatformVersion.known) {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (GetVersionExA(&info)) {
      gPlatformVersion.platformId = static_cast<int32_t>(info.dwPlatformId);
      gPlatformVersion.majorVersion = static_cast<int32_t>(info.dwMajorVersion);
    }
    gPlatformVersion.known = true;
  }
  // Any platform id other than NT gives 0 whatever the major version, so callers test the result
  // against zero alone.
  return gPlatformVersion.platformId == VER_PLATFORM_WIN32_NT ? gPlatformVersion.majorVersion : 0;
}

namespace {

// The wide twin is used only when it has at least one character; a null or empty one falls back to
// the narrow name.
bool UseWideName(const WideChar* nameW) {
  return GetNtMajorVersion() != 0 && nameW != nullptr && nameW[0] != 0;
}

// Splits the 64-bit count into its halves: 0x0000000100000002 becomes low 2, high 1.
FILETIME AsFileTime(uint64_t value) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(value);
  time.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return time;
}

// Directory creation results.
constexpr int kMadeDirectory = 0;
constexpr int kDirectoryFailed = 1;
constexpr int kDirectoryParentMissing = 2;

}  // namespace

int MakeDirectory(const char* name, const WideChar* nameW, uint32_t attributes) {
  const bool made = UseWideName(nameW) ? CreateDirectoryW(AsWin(nameW), nullptr) != 0
                                       : CreateDirectoryA(name, nullptr) != 0;
  if (made) {
    // Attributes go only on a folder this call made, and a failure to set them still counts as
    // made.
    SetAttributes(name, nameW, attributes);
    return kMadeDirectory;
  }
  // Read right after the failed create; an existing folder gives ERROR_ALREADY_EXISTS and
  // therefore 1, so callers must check for that case themselves.
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kDirectoryParentMissing
                                                                        : kDirectoryFailed;
}

// ---------------------------------------------------------------------------
// Creating every folder of a path
//
// The walk follows the wide path when there is one (the narrow twin of each
// prefix is then its conversion), else the narrow one, double-byte aware.
// At each separator the text before it is a folder to make, unless it is
// part of the root (a drive "C:", or "\\server\share") or ends in a
// separator (a leading or doubled one).
// ---------------------------------------------------------------------------

namespace {

struct DirectoryWalk {
  FolderMadeObserver* observer = nullptr;
  bool failed = false;
  DWORD firstError = ERROR_SUCCESS;

  // A folder that exists already counts as made.
  void Make(const char* name, const WideChar* nameW) {
    if (MakeDirectory(name, nameW, 0) == kMadeDirectory) {
      if (observer != nullptr)
        observer->FolderMade(name, nameW);
      return;
    }
    // Saved before GetAttributes, which may replace the thread's last error.
    const DWORD error = GetLastError();
    if (IsDirectoryAttribute(GetAttributes(name, nameW)))
      return;
    // Only the first failure's error is kept, and the walk goes on with the remaining folders
    // after a failure.
    if (!failed)
      firstError = error;
    failed = true;
  }

  void MakePrefix(const char* path, size_t length) {
    char prefix[kNameBufferSize];
    // MakeEveryPrefix keeps length below kNameBufferSize - 1, so the prefix and its terminator
    // fit.
    memcpy(prefix, path, length);
    prefix[length] = '\0';
    Make(prefix, nullptr);
  }

  void MakePrefix(const WideChar* path, size_t length) {
    WideChar prefixW[kNameBufferSize];
    char prefix[kNameBufferSize];
    memcpy(prefixW, path, length * sizeof(WideChar));
    prefixW[length] = 0;
    // The narrow twin is the conversion of the wide prefix, so the observer and the non-NT path
    // both receive a name.
    WideToAnsi(prefixW, prefix, sizeof prefix);
    Make(prefix, prefixW);
  }
};

// Steps over a double-byte character whole, so a trail byte equal to '\' is never taken for a
// separator.
inline const char* NextChar(const char* p) { return NextCharDbcs(gLeadByteTable, p); }
inline const WideChar* NextChar(const WideChar* p) { return p + 1; }

// The length of the root: "C:", or "\\server\share" up to the separator
// after the share; 0 for a relative path or one from the current drive's
// root.
template <typename Char>
size_t RootLength(const Char* path) {
  // Example: "\\server\share\dir" gives 14, the length of "\\server\share", so the separator after
  // the share ends the root and that prefix is never made.
  if (IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    const Char* p = path + 2;
    while (*p != 0 && !IsPathSeparator(*p))
      p = NextChar(p);
    if (*p != 0)
      p++;
    while (*p != 0 && !IsPathSeparator(*p))
      p = NextChar(p);
    return static_cast<size_t>(p - path);
  }
  // path[0] is tested first so that path[1] is never read past an empty string; "C:\a" and "C:a"
  // both give 2.
  return path[0] != 0 && IsDriveSeparator(path[1]) ? 2 : 0;
}

template <typename Char>
void MakeEveryPrefix(const Char* path, DirectoryWalk* walk) {
  const size_t root = RootLength(path);
  // Example "C:\a\b\f.txt": root 2; the separator at 2 is skipped, the one at 4 makes "C:\a", the
  // one at 6 makes "C:\a\b". When p equals path, length 0 is at most root, so p[-1] is never read.
  for (const Char* p = path; *p != 0 && p - path < kNameBufferSize - 1; p = NextChar(p)) {
    const size_t length = static_cast<size_t>(p - path);
    if (!IsPathSeparator(*p) || length <= root || IsPathSeparator(p[-1]))
      continue;
    walk->MakePrefix(path, length);
  }
}

}  // namespace

bool CreateAllDirectories(const char* path, const WideChar* pathW, bool skipLast,
                          FolderMadeObserver* observer) {
  DirectoryWalk walk;
  walk.observer = observer;
  // The walk follows the wide path whenever it is non-empty, even off NT; there Make falls back to
  // the converted narrow name.
  const bool wide = pathW != nullptr && pathW[0] != 0;
  if (wide) {
    MakeEveryPrefix(pathW, &walk);
  } else {
    MakeEveryPrefix(path, &walk);
  }
  // An empty narrow path counts as ending in a separator, so nothing is made for it; with a
  // trailing separator the last folder was already made by the walk.
  const bool endsInSeparator =
      wide ? IsPathSeparator(pathW[WideLength(pathW) - 1])
           : path[0] == '\0' || IsPathSeparator(static_cast<uint8_t>(*FindLastChar(path)));
  // Example "out\docs" with skipLast clear: the walk makes "out", and this call makes "out\docs".
  if (!skipLast && !endsInSeparator)
    walk.Make(path, wide ? pathW : nullptr);
  // Later calls have overwritten the thread's last error, so the first failure's value is put
  // back.
  if (walk.failed)
    SetLastError(walk.firstError);
  return !walk.failed;
}

// ---------------------------------------------------------------------------
// Attributes, times, deletion, full paths
// ---------------------------------------------------------------------------

void SetDirectoryTimes(const char* name, const TimeRecord* mtime, const TimeRecord* ctime,
                       const TimeRecord* atime) {
  // Only on NT is a folder handle opened here; elsewhere the times are left alone.
  if (GetNtMajorVersion() == 0)
    return;
  // A read-only folder cannot be opened for writing its times.
  const uint32_t attributes = GetAttributes(name, nullptr);
  const bool readOnly = attributes != kInvalidAttributes && (attributes & kAttributeReadOnly) != 0;
  if (readOnly)
    SetAttributes(name, nullptr, 0);
  HANDLE folder = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder != INVALID_HANDLE_VALUE) {
    FILETIME times[3];
    const FILETIME* used[3] = {};
    // Ordered as SetFileTime takes them: creation, access, write. A missing, unset or
    // unconvertible time leaves a null slot, and that time is left unchanged.
    const TimeRecord* records[3] = {ctime, atime, mtime};
    for (int i = 0; i < 3; i++) {
      uint64_t value;
      if (records[i] == nullptr || !records[i]->IsSet() || !records[i]->ToFileTime(&value))
        continue;
      times[i] = AsFileTime(value);
      used[i] = &times[i];
    }
    SetFileTime(folder, used[0], used[1], used[2]);
    CloseHandle(folder);
  }
  // Put back even when the folder could not be opened.
  if (readOnly)
    SetAttributes(name, nullptr, attributes);
}

bool PathExists(const char* name, const WideChar* nameW) {
  return GetAttributes(name, nameW) != kInvalidAttributes;
}

uint32_t GetAttributes(const char* name, const WideChar* nameW) {
  return UseWideName(nameW) ? GetFileAttributesW(AsWin(nameW)) : GetFileAttributesA(name);
}

bool SetAttributes(const char* name, const WideChar* nameW, uint32_t attributes) {
  return (UseWideName(nameW) ? SetFileAttributesW(AsWin(nameW), attributes)
                             : SetFileAttributesA(name, attributes)) != 0;
}

int (*gDeleteFileHook)(const char* name, const WideChar* nameW);

bool DeleteOneFile(const char* name, const WideChar* nameW) {
  if (gDeleteFileHook != nullptr)
    return gDeleteFileHook(name, UseWideName(nameW) ? nameW : nullptr) != 0;
  return (UseWideName(nameW) ? DeleteFileW(AsWin(nameW)) : DeleteFileA(name)) != 0;
}

bool SetFoundTimes(const char* name, const WideChar* nameW, const FoundEntry& entry) {
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Backup semantics open folders as well as files.
  HANDLE handle = UseWideName(nameW)
                      ? CreateFileW(AsWin(nameW), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)
                      : CreateFileA(name, FILE_WRITE_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  const FILETIME creation = AsFileTime(entry.creationFileTime);
  const FILETIME access = AsFileTime(entry.accessFileTime);
  const FILETIME write = AsFileTime(entry.writeFileTime);
  // All three times come from the entry, none is skipped; the handle is closed whether or not they
  // were set.
  const bool done = SetFileTime(handle, &creation, &access, &write) != 0;
  CloseHandle(handle);
  return done;
}

// MoveFileEx with MOVEFILE_COPY_ALLOWED is what MoveFile does.
bool RenamePath(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_COPY_ALLOWED) != 0;
}

void GetFullPath(const char* source, char* destination) {
  char full[kNameBufferSize];
  // GetFullPathNameA gives 0 on failure and the needed size when the buffer is too small, so only
  // a length below sizeof full is a complete path; otherwise source is copied unless it already is
  // the destination.
  const DWORD length = GetFullPathNameA(source, sizeof full, full, nullptr);
  if (length != 0 && length < sizeof full) {
    CopyStringTruncated(destination, full, kNameBufferSize);
  } else if (destination != source) {
    CopyStringTruncated(destination, source, kNameBufferSize);
  }
}
