// The temporary folder of TempMode: named when the script's phase runs,
// created by Install as the destination, removed at the end. Only the
// folder this run named is ever removed, and only while it is the current
// folder: after a Decline, a Cancel or a destination that failed, the
// current folder is still the one the module started in, which may be
// another installer's temporary folder.
#include <windows.h>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "script/InstallActions.h"
#include "script/ScriptState.h"

void MakeTempFolderName(char* folder) {
  char tempPath[kScriptPathSize];
  const DWORD length = GetTempPathA(sizeof tempPath, tempPath);
  if (length == 0 || length >= sizeof tempPath)
    tempPath[0] = '\0';
  AddTrailingBackslash(tempPath);
  for (unsigned n = 0;; n++) {
    FormatString(folder, kScriptPathSize, "%s%s%u", tempPath, gTempFolderPrefix, n);
    if (GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES)
      break;
  }
  CopyStringTruncated(gTempFolderName, folder, sizeof gTempFolderName);
}

namespace {

constexpr DWORD kRemoveRetryMs = 50;
constexpr int kRemoveTries = 60;

}  // namespace

void RemoveTempFolder() {
  char current[kScriptPathSize];
  const DWORD length = GetCurrentDirectoryA(sizeof current, current);
  if (length == 0 || length >= sizeof current || gKeepTempFolder || gTempFolderName[0] == '\0')
    return;
  if (CompareNoCase(current, gTempFolderName) != 0)
    return;
  SetCurrentDirectoryA("..");
  // What the Setup program leaves behind may keep the folder as its current
  // folder for a moment after the program has ended (the console host of a
  // console program, a program it started), and until then the emptied
  // folder itself cannot go: the removal is tried again for a while.
  for (int tries = 1;; tries++) {
    DeleteFolderTree(gTempFolderName);
    if (GetFileAttributesA(gTempFolderName) == INVALID_FILE_ATTRIBUTES || tries == kRemoveTries)
      break;
    Sleep(kRemoveRetryMs);
  }
  gTempFolderName[0] = '\0';
}
