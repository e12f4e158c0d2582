// The destination folder and the elevated re-launch. The access-check file
// catches a folder that exists and can be entered but in which no file may
// be created, which is what happens below protected folders without
// elevation on the NT platform. The elevated copy receives the destination,
// the password and the setup parameters on its command line, since it has
// no other channel; the parameters are wiped once the copy has them.
#include "frontend/DestinationAccess.h"

#include <shellapi.h>

#include "frontend/FrontendState.h"
#include "frontend/Log.h"
#include "platform/DiskFile.h"
#include "platform/ErrorState.h"
#include "platform/FileSystem.h"
#include "platform/Memory.h"
#include "platform/Text.h"
#include "platform/UiCallbacks.h"
#include "platform/WideWin32.h"
#include "resources/MessageIds.h"
#include "script/InstallActions.h"

namespace {

constexpr DWORD kInputIdleWaitMs = 10000;
constexpr DWORD kSettleMs = 500;
constexpr size_t kFolderErrorSize = 1280;
constexpr char kAccessCheckFormat[] = "__tmp_yul_sfx_access_check_%u";

bool HoldsQuote(const char* text) {
  for (; *text != '\0'; text++) {
    if (*text == '"')
      return true;
  }
  return false;
}

// Appends text at *used within size - 1 bytes; false when it does not fit.
bool Append(char* out, size_t size, size_t* used, const char* text) {
  for (; *text != '\0'; text++) {
    if (*used + 1 >= size)
      return false;
    out[(*used)++] = *text;
  }
  out[*used] = '\0';
  return true;
}

bool IsDenied(DWORD error) { return error == ERROR_ACCESS_DENIED; }

// A file of our own name is created and deleted again at once (the
// DiskFile's destructor deletes a file it created).
bool CanCreateFiles(bool* denied) {
  char name[64];
  FormatString(name, sizeof name, kAccessCheckFormat, static_cast<unsigned>(GetTickCount()));
  DiskFile probe;
  if (probe.Create(name, nullptr))
    return true;
  if (IsDenied(GetLastError()))
    *denied = true;
  return false;
}

// Started by its wide path: where the ANSI form of the module's path is not
// exact, the shell would find no file under it. The ANSI parameters come
// back unchanged through the copy's ANSI command line.
bool LaunchElevatedCopy(HWND dialog, const char* parameters, HANDLE* process) {
  WideChar module[kPathSize];
  WideChar wideParameters[kRelaunchParametersSize];
  if (gModulePathW[0] != 0)
    CopyWideTruncated(module, gModulePathW, kPathSize);
  else if (!AnsiToWide(gModulePath, module, kPathSize))
    return false;
  if (!AnsiToWide(parameters, wideParameters, kRelaunchParametersSize))
    return false;
  SHELLEXECUTEINFOW launch = {};
  launch.cbSize = sizeof launch;
  launch.fMask = SEE_MASK_NOCLOSEPROCESS;
  launch.hwnd = dialog;
  launch.lpVerb = L"runas";
  launch.lpFile = AsWin(module);
  launch.lpParameters = AsWin(wideParameters);
  launch.nShow = SW_SHOWNORMAL;
  const bool started = ShellExecuteExW(&launch) != FALSE;
  SecureZero(wideParameters, sizeof wideParameters);
  *process = launch.hProcess;
  return started;
}

bool RelaunchElevated(HWND dialog, const char* destination) {
  char parameters[kRelaunchParametersSize];
  if (!BuildRelaunchParameters(destination, gPassword, gSetupParameters, parameters,
                               sizeof parameters)) {
    return false;
  }
  HANDLE process = nullptr;
  const bool started = LaunchElevatedCopy(dialog, parameters, &process);
  SecureZero(parameters, sizeof parameters);
  if (!started)
    return false;
  if (process != nullptr) {
    WaitForInputIdle(process, kInputIdleWaitMs);
    Sleep(kSettleMs);
    gElevatedProcess = process;
  }
  return true;
}

void ShowFolderError(HWND dialog, const char* destination) {
  char text[kFolderErrorSize];
  FormatString(text, sizeof text, "\"%s\"\n%s", destination, LoadText(kTextFolderNotAccessible));
  gErrorState.SetExitCode(kExitWarning);
  FlushLog();
  MessageBoxA(dialog, text, LoadText(kTextError), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

bool BuildRelaunchParameters(const char* destination, const char* password,
                             const char* setupParameters, char* out, size_t size) {
  if (size == 0)
    return false;
  out[0] = '\0';
  if (HoldsQuote(destination) || HoldsQuote(password) || HoldsQuote(setupParameters))
    return false;
  size_t used = 0;
  const bool fits = Append(out, size, &used, "-el -s2 \"-d") &&
                    Append(out, size, &used, destination) && Append(out, size, &used, "\" \"-p") &&
                    Append(out, size, &used, password) && Append(out, size, &used, "\" \"-sp") &&
                    Append(out, size, &used, setupParameters) && Append(out, size, &used, "\"");
  if (!fits)
    SecureZero(out, size);
  return fits;
}

bool EnterDestination(HWND dialog, const char* destination) {
  // In temporary mode the module works only in the folder it created for
  // the run, never in what another program put under its name since.
  if (gTempMode && !IsOwnTempFolder(destination)) {
    ShowFolderError(dialog, destination);
    return false;
  }
  // The elevated copy must find the same folder, though this process may
  // have entered it by then: it gets the full path, taken before the
  // current folder changes.
  char fullDestination[kPathSize];
  GetFullPath(destination, fullDestination);
  bool denied = false;
  if (!CreateAllDirectories(destination, nullptr, false)) {
    const DWORD error = GetLastError();
    denied = IsDenied(error) || error == ERROR_PATH_NOT_FOUND;
  }
  bool ok = SetCurrentDirectoryA(destination) != FALSE;
  if (!ok && IsDenied(GetLastError()))
    denied = true;
  if (ok && GetNtMajorVersion() != 0 && !gStartedElevated)
    ok = CanCreateFiles(&denied);
  if (ok)
    return true;
  if (gStartedElevated)
    denied = false;
  if (!denied || !RelaunchElevated(dialog, fullDestination))
    ShowFolderError(dialog, destination);
  return false;
}
