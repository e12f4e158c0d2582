// The temporary folder of TempMode. It is created when the script's phase
// names it, taking the first number whose name is free, so that the module
// only ever works in a folder it made itself: a name that exists by then,
// whoever made it, is never used. Install enters it as the destination;
// every end of the run (Cancel, a declined question, a fatal error, the
// normal end) removes it, wherever the current folder is by then. A folder
// this run did not create is never removed, also one named with the same
// prefix that the module was started in.
#include <windows.h>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "script/InstallActions.h"
#include "script/ScriptState.h"

namespace {

constexpr DWORD kRemoveRetryMs = 50;
constexpr int kRemoveTries = 60;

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
  CopyStringTruncated(gTempFolderName, folder, sizeof gTempFolderName);
}

void RemoveTempFolder() {
  if (gTempFolderName[0] == '\0')
    return;
  char current[kScriptPathSize];
  const DWORD length = GetCurrentDirectoryA(sizeof current, current);
  if (length != 0 && length < sizeof current && CompareNoCase(current, gTempFolderName) == 0)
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
