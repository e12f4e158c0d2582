// The destination folder and the elevated re-launch. The access-check file
// catches a folder that exists and can be entered but in which no file may
// be created, which is what happens below protected folders without
// elevation on the NT platform. The elevated copy receives the destination,
// the password and the setup parameters on its command line, since it has
// no other channel; the parameters are wiped once the copy has them.
#include "frontend/DestinationAccess.h"

#include <shellapi.h>

#include "frontend/FrontendState.h"
#include "platform/DiskFile.h"
#include "platform/ErrorState.h"
#include "platform/FileSystem.h"
#include "platform/Memory.h"
#include "platform/Text.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"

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

bool RelaunchElevated(HWND dialog, const char* destination) {
  char parameters[kRelaunchParametersSize];
  if (!BuildRelaunchParameters(destination, gPassword, gSetupParameters, parameters,
                               sizeof parameters)) {
    return false;
  }
  char module[kPathSize];
  DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
  SHELLEXECUTEINFOA launch = {};
  launch.cbSize = sizeof launch;
  launch.fMask = SEE_MASK_NOCLOSEPROCESS;
  launch.hwnd = dialog;
  launch.lpVerb = "runas";
  launch.lpFile = module;
  launch.lpParameters = parameters;
  launch.lpDirectory = ".";
  launch.nShow = SW_SHOWNORMAL;
  const bool started = length > 0 && length < sizeof module && ShellExecuteExA(&launch);
  SecureZero(parameters, sizeof parameters);
  if (!started)
    return false;
  if (launch.hProcess != nullptr) {
    WaitForInputIdle(launch.hProcess, kInputIdleWaitMs);
    Sleep(kSettleMs);
    gElevatedProcess = launch.hProcess;
  }
  return true;
}

void ShowFolderError(HWND dialog, const char* destination) {
  char text[kFolderErrorSize];
  FormatString(text, sizeof text, "\"%s\"\n%s", destination, LoadText(kTextFolderNotAccessible));
  gErrorState.SetExitCode(kExitWarning);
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
  if (!denied || !RelaunchElevated(dialog, destination))
    ShowFolderError(dialog, destination);
  return false;
}
