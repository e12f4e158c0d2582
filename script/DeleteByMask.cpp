// The Delete command: what the script's mask matches in the destination is
// deleted, a folder with all it holds, a file that cannot be deleted now at
// the next restart. The mask comes from the archive, so it is made canonical
// first and must stay inside the destination: "..\*" deletes nothing.
#include <windows.h>
#include <shellapi.h>

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "script/InstallActions.h"
#include "script/ScriptState.h"

namespace {

constexpr size_t kRootLimit = 4;
constexpr int32_t kNt4 = 4;
constexpr unsigned kMaxRenameTries = 1000;
// No error interface either: a file that cannot be deleted is dealt with
// here, and the shell would show a box for each one (and for each retry of
// the temporary folder's removal on Windows 9x).
constexpr FILEOP_FLAGS kSilentDelete = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;

bool IsRootFolder(const char* folder) {
  if (strlen(folder) < kRootLimit)
    return true;
  char root[kScriptPathSize];
  GetRootPart(folder, root);
  AddTrailingBackslash(root);
  return strlen(root) >= strlen(folder);
}

// The canonical full mask, or false when it leaves the folder (or does not
// fit a path).
bool MaskInside(const char* folder, const char* value, char* mask) {
  char joined[kScriptPathSize];
  CopyStringTruncated(joined, folder, sizeof joined);
  AddTrailingBackslash(joined);
  const size_t base = strlen(joined);
  if (base + strlen(value) >= sizeof joined)
    return false;
  CopyStringTruncated(joined + base, value, sizeof joined - base);
  const DWORD length = GetFullPathNameA(joined, kScriptPathSize, mask, nullptr);
  if (length == 0 || length >= kScriptPathSize)
    return false;
  return strlen(mask) > base && CompareNoCaseN(mask, joined, base) == 0;
}

// Moves the file out of the way to the first free "name.N.tmp" and, on the
// NT platform, has it deleted at the next restart.
void DeleteAtRestart(const char* name) {
  char moved[kScriptPathSize];
  for (unsigned n = 0; n < kMaxRenameTries; n++) {
    if (FormatString(moved, sizeof moved, "%s.%u.tmp", name, n) >=
        static_cast<int>(sizeof moved) - 1)
      return;
    if (GetFileAttributesA(moved) == INVALID_FILE_ATTRIBUTES)
      break;
  }
  if (RenamePath(name, moved) && GetNtMajorVersion() != 0)
    MoveFileExA(moved, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace

void DeleteFolderTree(const char* name) {
  char list[kScriptPathSize + 1] = {};  // the name and the list's second terminator
  CopyStringTruncated(list, name, kScriptPathSize);
  SHFILEOPSTRUCTA operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list;
  operation.fFlags = kSilentDelete;
  SHFileOperationA(&operation);
}

void DeleteByMask(const char* value) {
  char folder[kScriptPathSize];
  const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
  char mask[kScriptPathSize];
  if (length == 0 || length >= sizeof folder || !MaskInside(folder, value, mask))
    return;
  const bool wildRoot = IsRootFolder(folder) && HasWildcards(value, nullptr);
  DirScanner scanner;
  scanner.SetMask(mask);
  FoundEntry entry;
  while (scanner.Next(&entry)) {
    const bool treeDelete = entry.isDirectory && GetNtMajorVersion() != kNt4;
    if (treeDelete && wildRoot)
      return;
    SetFileAttributesA(entry.name, 0);
    if (treeDelete)
      DeleteFolderTree(entry.name);
    if (GetFileAttributesA(entry.name) == INVALID_FILE_ATTRIBUTES || DeleteFileA(entry.name))
      continue;
    DeleteAtRestart(entry.name);
  }
}
