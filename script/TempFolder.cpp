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

void RemoveTempFolder() {
  char current[kScriptPathSize];
  const DWORD length = GetCurrentDirectoryA(sizeof current, current);
  if (length == 0 || length >= sizeof current || gKeepTempFolder || gTempFolderName[0] == '\0')
    return;
  if (CompareNoCase(current, gTempFolderName) != 0)
    return;
  SetCurrentDirectoryA("..");
  DeleteFolderTree(gTempFolderName);
  gTempFolderName[0] = '\0';
}
