// The temporary folder of TempMode. It is created when the script's phase
// names it, taking the first number whose name is free, so that the module
// only ever works in a folder it made itself: a name that exists by then,
// whoever made it, is never used. From then on the folder is held open
// without delete sharing, so that no other program can rename or delete it
// and put something else (a link to a folder of its own) under its name;
// where one can all the same (a process outside the system's sharing
// rules), the folder's identity, taken when it was created, tells: Install
// enters the folder and its removal touches it only while the name still
// leads to that same folder and to no link. Every end of the run (Cancel, a
// declined question, a fatal error, the normal end) removes it, wherever
// the current folder is by then. A folder this run did not create is never
// removed, also one named with the same prefix that the module was started
// in.
#include <windows.h>

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/WideWin32.h"
#include "script/InstallActions.h"
#include "script/ScriptState.h"

namespace {

constexpr DWORD kRemoveRetryMs = 50;
constexpr int kRemoveTries = 60;
// Listing is an access that takes part in the sharing checks: a handle
// with no access at all would deny nothing.
constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY;
constexpr DWORD kFolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
// The folder itself, never what a link in its place leads to.
constexpr DWORD kFolderFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

HANDLE gHeldFolder;
BY_HANDLE_FILE_INFORMATION gCreatedFolder;

// Null when the folder cannot be opened.
HANDLE OpenFolder(const char* name) {
  HANDLE folder = CreateFileA(name, kFolderAccess, kFolderSharing, nullptr, OPEN_EXISTING,
                              kFolderFlags, nullptr);
  return folder != INVALID_HANDLE_VALUE ? folder : nullptr;
}

void CloseFolder(HANDLE* folder) {
  if (*folder != nullptr)
    CloseHandle(*folder);
  *folder = nullptr;
}

// A new hold on the folder of that name while it is the one this run
// created (the same volume and file index, and no reparse point); null
// otherwise.
HANDLE HoldOwnFolder(const char* name) {
  HANDLE folder = OpenFolder(name);
  BY_HANDLE_FILE_INFORMATION now;
  if (folder != nullptr && GetFileInformationByHandle(folder, &now) &&
      (now.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
      now.dwVolumeSerialNumber == gCreatedFolder.dwVolumeSerialNumber &&
      now.nFileIndexHigh == gCreatedFolder.nFileIndexHigh &&
      now.nFileIndexLow == gCreatedFolder.nFileIndexLow)
    return folder;
  CloseFolder(&folder);
  return nullptr;
}

void HoldCreatedFolder(const char* name) {
  gHeldFolder = OpenFolder(name);
  if (gHeldFolder != nullptr)
    GetFileInformationByHandle(gHeldFolder, &gCreatedFolder);
}

// One attempt at removing the folder; true when it is gone, or when the
// name no longer leads to the folder this run created.
bool TryRemoval(WideChar* folder) {
  // Windows 9x knows no links: the shell's tree deletion is safe there.
  if (GetNtMajorVersion() == 0) {
    DeleteFolderTree(gTempFolderName);
    return GetFileAttributesA(gTempFolderName) == INVALID_FILE_ATTRIBUTES;
  }
  HANDLE held = HoldOwnFolder(gTempFolderName);
  if (held == nullptr)
    return true;
  RemoveFolderContents(folder);
  CloseFolder(&held);
  return RemoveDirectoryW(AsWin(folder)) != FALSE;
}

}  // namespace

void MakeTempFolderName(char* folder) {
  // One folder a run: a second TempMode line gets the same.
  if (gTempFolderName[0] != '\0') {
    CopyStringTruncated(folder, gTempFolderName, kScriptPathSize);
    return;
  }
  char tempPath[kScriptPathSize];
  const DWORD length = GetTempPathA(sizeof tempPath, tempPath);
  if (length == 0 || length >= sizeof tempPath)
    tempPath[0] = '\0';
  AddTrailingBackslash(tempPath);
  for (unsigned n = 0;; n++) {
    // A name cut to the buffer would be the same for every number.
    if (FormatString(folder, kScriptPathSize, "%s%s%u", tempPath, gTempFolderPrefix, n) >=
        kScriptPathSize - 1)
      return;
    if (CreateDirectoryA(folder, nullptr))
      break;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
      return;
  }
  HoldCreatedFolder(folder);
  CopyStringTruncated(gTempFolderName, folder, sizeof gTempFolderName);
}

bool IsOwnTempFolder(const char* name) {
  if (gTempFolderName[0] == '\0' || CompareNoCase(name, gTempFolderName) != 0)
    return false;
  // Windows 9x opens no folder, and knows no links.
  if (GetNtMajorVersion() == 0)
    return true;
  HANDLE folder = HoldOwnFolder(name);
  const bool own = folder != nullptr;
  CloseFolder(&folder);
  return own;
}

void RemoveTempFolder() {
  if (gTempFolderName[0] == '\0')
    return;
  char current[kScriptPathSize];
  const DWORD length = GetCurrentDirectoryA(sizeof current, current);
  if (length != 0 && length < sizeof current && CompareNoCase(current, gTempFolderName) == 0)
    SetCurrentDirectoryA("..");
  // Deleting the folder needs delete access, which the hold denies to this
  // process too: it is let go, and each attempt holds the folder again
  // while it empties it.
  CloseFolder(&gHeldFolder);
  WideChar folder[kScriptPathSize];
  // What the Setup program leaves behind may keep the folder as its current
  // folder for a moment after the program has ended (the console host of a
  // console program, a program it started), and until then the emptied
  // folder itself cannot go: the removal is tried again for a while.
  if (AnsiToWide(gTempFolderName, folder, kScriptPathSize)) {
    for (int tries = 1; !TryRemoval(folder) && tries < kRemoveTries; tries++)
      Sleep(kRemoveRetryMs);
  }
  gTempFolderName[0] = '\0';
}
