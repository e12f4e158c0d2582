// Starting the Setup and Presetup programs of the script and waiting for
// them. While the module waits it hides its window and handles no messages,
// so the user cannot start a second installation meanwhile.
#include <windows.h>
#include <shellapi.h>

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "script/InstallActions.h"
#include "script/ScriptState.h"

namespace {

constexpr size_t kCommandLimit = 1014;
constexpr DWORD kIdleWaitMs = 2000;
constexpr DWORD kWaitStepMs = 10;
constexpr DWORD kTempSetupPauseMs = 7000;
constexpr DWORD kPresetupPauseMs = 200;
constexpr DWORD kSetupPauseMs = 1000;
constexpr ULONG kLaunchMask =
    SEE_MASK_NOCLOSEPROCESS | SEE_MASK_CONNECTNETDRV | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;

// Cuts the command into program and parameters: a quoted name ends at its
// closing quote, a plain one at the first blank; a '/' after a character
// starts the parameters without cutting the name. Null for no parameters.
char* SplitParameters(char* command) {
  for (char* p = command; *p != '\0'; p++) {
    if (*p == '"') {
      char* close = strchr(p + 1, '"');
      if (close == nullptr)
        return nullptr;
      *close = ' ';
      p = close;
    }
    if (*p == ' ') {
      *p = '\0';
      return p + 1;
    }
    if (p[1] == '/')
      return p + 1;
  }
  return nullptr;
}

bool ExistsWithExe(const char* file) {
  char withExe[kScriptPathSize];
  FormatString(withExe, sizeof withExe, "%s.exe", file);
  return PathExists(file, nullptr) || PathExists(withExe, nullptr);
}

DWORD PauseAfter(bool presetup, bool tempMode) {
  if (presetup)
    return kPresetupPauseMs;
  return tempMode ? kTempSetupPauseMs : kSetupPauseMs;
}

}  // namespace

void WaitForProcess(HANDLE process) {
  while (WaitForSingleObject(process, kWaitStepMs) == WAIT_TIMEOUT) {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
  }
}

void RunSetupProgram(char* command, bool presetup, const LaunchContext& context) {
  if (strlen(command) >= kCommandLimit)
    return;
  char file[kScriptPathSize];
  const char* parameters = SplitParameters(command);
  CopyStringTruncated(file, command[0] == '"' ? command + 1 : command, sizeof file);
  if (context.parameters[0] != '\0')
    parameters = context.parameters;
  const char* extension = FindExtension(file);
  const bool isExe = extension != nullptr && CompareNoCase(extension, ".exe") == 0;
  const bool isInf = extension != nullptr && CompareNoCase(extension, ".inf") == 0;
  if (PathExists(file, nullptr)) {
    char full[kScriptPathSize];
    GetFullPath(file, full);
    CopyStringTruncated(file, full, sizeof file);
  }
  if (presetup && !ExistsWithExe(file))
    return;

  SHELLEXECUTEINFOA launch = {};
  launch.cbSize = sizeof launch;
  launch.fMask = kLaunchMask;
  launch.lpVerb = isInf ? "Install" : nullptr;
  launch.lpFile = file;
  launch.lpParameters = parameters;
  launch.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExA(&launch)) {
    launch.fMask &= ~static_cast<ULONG>(SEE_MASK_FLAG_NO_UI);
    launch.lpFile = command;
    if (!ShellExecuteExA(&launch))
      return;
  }
  bool hidden = false;
  if ((context.tempMode || presetup) && launch.hProcess != nullptr) {
    if (context.mainWindow != nullptr && IsWindowVisible(context.mainWindow)) {
      ShowWindow(context.mainWindow, SW_HIDE);
      hidden = true;
    }
    WaitForInputIdle(launch.hProcess, kIdleWaitMs);
    WaitForProcess(launch.hProcess);
  }
  if (launch.hProcess != nullptr)
    CloseHandle(launch.hProcess);
  if (!isExe)
    Sleep(PauseAfter(presetup, context.tempMode));
  if (hidden)
    ShowWindow(context.mainWindow, SW_SHOWNORMAL);
}
