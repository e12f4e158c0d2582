// File-system operations outside the file object (Windows only): the
// platform test that chooses between the ANSI and wide calls, folder
// creation, folder times, attributes, deletion, full paths, and the
// directory scan by wildcard mask.
//
// Names travel as pairs: a narrow (ANSI) name that is always given and an
// optional wide twin, used on the NT platform when it is not empty. None of
// these operations reports to the user or records an exit code: each
// returns its result and leaves the failing system call's last-error value.
#pragma once

#include <stdint.h>

#include "platform/FileAttributes.h"
#include "platform/FolderMadeObserver.h"
#include "platform/Text.h"
#include "platform/TimeRecord.h"

// The platform asked once per process. Tests may fill it to take the
// non-NT paths.
struct PlatformVersion {
  bool known;
  int32_t platformId;
  int32_t majorVersion;
};
extern PlatformVersion gPlatformVersion;

// The NT major version, or 0 on another platform; non-zero selects the
// wide calls throughout.
int32_t GetNtMajorVersion();

// 0 created (and given the attributes), 2 when the parent is missing, 1 for
// any other failure, an existing folder included.
int MakeDirectory(const char* name, const WideChar* nameW, uint32_t attributes);

// Creates every missing folder of the path, splitting at '\' and '/'; with
// skipLast, the last component is a file name and is left alone. Root
// prefixes (a drive, "\\server\share", a leading separator) are not
// created, and folders that exist count as made. False when a folder could
// not be made; the thread's last-error value is then that of the first
// failing call. An observer, when given, is told of each folder made.
bool CreateAllDirectories(const char* path, const WideChar* pathW, bool skipLast,
                          FolderMadeObserver* observer = nullptr);

// Sets a folder's times (NT only; narrow name), keeping a read-only folder
// read-only.
void SetDirectoryTimes(const char* name, const TimeRecord* mtime, const TimeRecord* ctime,
                       const TimeRecord* atime);

bool PathExists(const char* name, const WideChar* nameW);
// kInvalidAttributes when the name does not exist.
uint32_t GetAttributes(const char* name, const WideChar* nameW);
inline bool IsDirectoryAttribute(uint32_t attributes) {
  return attributes != kInvalidAttributes && (attributes & kAttributeDirectory) != 0;
}
bool SetAttributes(const char* name, const WideChar* nameW, uint32_t attributes);
inline bool ClearAttributes(const char* name, const WideChar* nameW) {
  return SetAttributes(name, nameW, 0);
}
bool DeleteOneFile(const char* name, const WideChar* nameW);
// Renames a file or folder by its narrow names; false when the system refused.
bool RenamePath(const char* from, const char* to);

// Test seam: when set, called in place of DeleteFileW (nameW given) or
// DeleteFileA (nameW null); non-zero is success. The module never sets it.
extern int (*gDeleteFileHook)(const char* name, const WideChar* nameW);

// The full path of source in destination (kNameBufferSize characters); when
// it cannot be resolved, source itself.
void GetFullPath(const char* source, char* destination);

// One directory search result.
struct FoundEntry {
  char name[kNameBufferSize];  // the mask's folder part and the found name
  uint64_t size;
  uint32_t attributes;
  bool isDirectory;
  char shortName[kNameBufferSize];  // the 8.3 name, empty when there is none
  uint64_t creationFileTime;        // FILETIME values as found (UTC)
  uint64_t accessFileTime;
  uint64_t writeFileTime;
};

// Puts back the times found for a file or folder (entry from
// FindSingleFile), through a handle that may only write attributes, so that
// a read-only file takes them too. False when it cannot be opened.
bool SetFoundTimes(const char* name, const WideChar* nameW, const FoundEntry& entry);

// One FindFirstFile (no handle) or FindNextFile step that fills the entry;
// the search handle, or the invalid handle when nothing was found. A failed
// next step leaves the handle open; it remains the caller's.
void* FindFileStep(void* handle, const char* mask, const WideChar* maskW, FoundEntry* entry);

// The entry for one name without wildcards; false for a name with them and
// when nothing is found.
bool FindSingleFile(const char* name, const WideChar* nameW, FoundEntry* entry);

// A directory search by mask: a folder part and a name with '*' and '?'.
// Only entries whose long name matches the mask come out (the system's
// search also matches 8.3 names: "*.htm" would find "page.html"), never "."
// or "..".
class DirScanner {
public:
  DirScanner();
  ~DirScanner();
  DirScanner(const DirScanner&) = delete;
  DirScanner& operator=(const DirScanner&) = delete;

  void SetMask(const char* mask);
  // The next entry; false at the end, on a search error, for an empty mask,
  // and for every call after the end.
  bool Next(FoundEntry* entry);

  char mask[kNameBufferSize];
  WideChar maskW[kNameBufferSize];
  bool firstCall;
  void* handle;
};
