// The directory scan: FindFileStep, FindSingleFile and DirScanner; see
// FileSystem.h.
#include <windows.h>

#include <string.h>

#include "platform/FileSystem.h"
#include "platform/Masks.h"
#include "platform/Paths.h"
#include "platform/WideWin32.h"

namespace {

// FILETIME splits its 100-nanosecond count into two 32-bit halves; this joins them as high << 32 |
// low, so a high of 1 and a low of 2 give 0x100000002.
inline uint64_t FileTimeValue(const FILETIME& time) {
  return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// A template because the ANSI and wide find records share these field names. Only the names differ
// in character type, so each step fills those itself.
template <typename FindData>
void FillCommon(const FindData& found, FoundEntry* entry) {
  entry->size = static_cast<uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
  entry->attributes = found.dwFileAttributes;
  entry->creationFileTime = FileTimeValue(found.ftCreationTime);
  entry->accessFileTime = FileTimeValue(found.ftLastAccessTime);
  entry->writeFileTime = FileTimeValue(found.ftLastWriteTime);
}

// With INVALID_HANDLE_VALUE it starts a search on the mask; with any other handle it continues
// that search. It returns the handle for the next step, or INVALID_HANDLE_VALUE when nothing more
// is found. The caller closes the handle.
HANDLE StepWide(HANDLE handle, const char* mask, const WideChar* maskW, FoundEntry* entry) {
  WideChar search[kNameBufferSize];
  // A non-empty wide mask is preferred; otherwise the narrow mask is converted.
  if (maskW != nullptr && maskW[0] != 0) {
    CopyWideTruncated(search, maskW, kNameBufferSize);
  } else {
    AnsiToWide(mask, search, kNameBufferSize);
  }
  WIN32_FIND_DATAW found;
  if (handle == INVALID_HANDLE_VALUE) {
    handle = FindFirstFileW(AsWin(search), &found);
    if (handle == INVALID_HANDLE_VALUE)
      return handle;
  } else if (!FindNextFileW(handle, &found)) {
    return INVALID_HANDLE_VALUE;
  }
  WideChar fullName[kNameBufferSize];
  // The system returns only the bare name, so the mask's folder part is put in front of it. For
  // example, "C:\dir\*.txt" and "a.txt" give "C:\dir\a.txt".
  const size_t folder = static_cast<size_t>(FindNamePartW(search) - search);
  memcpy(fullName, search, folder * sizeof(WideChar));
  CopyWideTruncated(fullName + folder, reinterpret_cast<const WideChar*>(found.cFileName),
                    kNameBufferSize - folder);
  // FoundEntry holds narrow names, so the wide results are converted to ANSI here.
  WideToAnsi(fullName, entry->name, sizeof entry->name);
  WideToAnsi(reinterpret_cast<const WideChar*>(found.cAlternateFileName), entry->shortName,
             sizeof entry->shortName);
  FillCommon(found, entry);
  return handle;
}

// The same step on the ANSI calls. Here the narrow mask is preferred, and the wide one is
// converted only when the narrow one is empty.
HANDLE StepNarrow(HANDLE handle, const char* mask, const WideChar* maskW, FoundEntry* entry) {
  char search[kNameBufferSize];
  if (mask[0] != '\0') {
    CopyStringTruncated(search, mask, sizeof search);
  } else {
    WideToAnsi(WideOrEmpty(maskW), search, sizeof search);
  }
  WIN32_FIND_DATAA found;
  if (handle == INVALID_HANDLE_VALUE) {
    handle = FindFirstFileA(search, &found);
    if (handle == INVALID_HANDLE_VALUE)
      return handle;
  } else if (!FindNextFileA(handle, &found)) {
    return INVALID_HANDLE_VALUE;
  }
  const size_t folder = static_cast<size_t>(FindNamePart(search) - search);
  memcpy(entry->name, search, folder);
  CopyStringTruncated(entry->name + folder, found.cFileName, sizeof entry->name - folder);
  CopyStringTruncated(entry->shortName, found.cAlternateFileName, sizeof entry->shortName);
  FillCommon(found, entry);
  return handle;
}

// Matches only "." and "..", which directory searches return; names such as "..." or ".x" pass.
bool IsDotName(const char* namePart) {
  return namePart[0] == '.' && (namePart[1] == '\0' || (namePart[1] == '.' && namePart[2] == '\0'));
}

}  // namespace

// A nonzero NT major version selects the wide calls; zero selects the ANSI calls.
void* FindFileStep(void* handle, const char* mask, const WideChar* maskW, FoundEntry* entry) {
  return GetNtMajorVersion() != 0 ? StepWide(handle, mask, maskW, entry)
                                  : StepNarrow(handle, mask, maskW, entry);
}

// A name with wildcards is refused without searching. Otherwise one step finds the file, and its
// handle is closed at once.
bool FindSingleFile(const char* name, const WideChar* nameW, FoundEntry* entry) {
  if (HasWildcards(name, nameW))
    return false;
  HANDLE handle = FindFileStep(INVALID_HANDLE_VALUE, name, nameW, entry);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  FindClose(handle);
  entry->isDirectory = IsDirectoryAttribute(entry->attributes);
  return true;
}

// firstCall makes the first Next start a new search instead of continuing one.
DirScanner::DirScanner() : firstCall(true), handle(INVALID_HANDLE_VALUE) {
  mask[0] = '\0';
  maskW[0] = 0;
}

DirScanner::~DirScanner() {
  if (handle != INVALID_HANDLE_VALUE)
    FindClose(handle);
}

// firstCall is set again so that the next Next begins a search on the new mask.
void DirScanner::SetMask(const char* newMask) {
  CopyStringTruncated(mask, newMask, sizeof mask);
  AnsiToWide(mask, maskW, kNameBufferSize - 1);
  firstCall = true;
}

// The system's search also matches 8.3 short names, so each long name is
// tested against the mask's name part once more.
bool DirScanner::Next(FoundEntry* entry) {
  if (mask[0] == '\0')
    return false;
  const char* maskName = FindNamePart(mask);
  for (;;) {
    // Once a search has ended, further calls keep returning false until SetMask.
    if (!firstCall && handle == INVALID_HANDLE_VALUE)
      return false;
    void* found = FindFileStep(handle, mask, maskW, entry);
    firstCall = false;
    // At the end of the search the handle is closed and marked invalid, which is what the check
    // above relies on.
    if (found == INVALID_HANDLE_VALUE) {
      if (handle != INVALID_HANDLE_VALUE)
        FindClose(handle);
      handle = INVALID_HANDLE_VALUE;
      return false;
    }
    handle = found;
    entry->isDirectory = IsDirectoryAttribute(entry->attributes);
    const char* namePart = FindNamePart(entry->name);
    // This test drops the dot entries and any entry the system matched only through its short
    // name.
    if (!IsDotName(namePart) && MatchWildcard(maskName, namePart))
      return true;
  }
}
