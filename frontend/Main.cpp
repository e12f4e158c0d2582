// The process: the entry point, start-up, the one modal STARTDLG dialog inside
// which the whole installation runs, and the shutdown that ends the process
// with the recorded exit code. No C run-time start-up runs before
// ProgramEntry and no static constructor ever runs, so everything that needs
// more than zero is set up here, in this order.
#include <windows.h>

#include "crypto/KeyCache.h"
#include "frontend/CommandLine.h"
#include "frontend/FrontendState.h"
#include "frontend/MessageCatalog.h"
#include "frontend/SetupScript.h"
#include "frontend/StartDialog.h"
#include "frontend/SystemLibraries.h"
#include "frontend/UiModules.h"
#include "platform/ErrorState.h"
#include "platform/Memory.h"
#include "platform/Text.h"
#include "platform/WideWin32.h"
#include "resources/ResourceIds.h"
#include "viewer/HtmlViewer.h"

namespace {

constexpr size_t kPublishedCommandLineSize = 32768;  // the limit of an environment value

void PublishCommandLine(const char* commandLine) {
  char* published = static_cast<char*>(AllocMemory(kPublishedCommandLineSize));
  if (published == nullptr)
    return;
  BuildPublishedCommandLine(commandLine, published, kPublishedCommandLineSize);
  SetEnvironmentVariableA("sfxcmd", published);
  FreeMemory(published);
}

// The ANSI form of the path loses every character outside the code page;
// the module could not open its own file by it, so the wide form is kept
// then, and published too.
void ReadModulePath() {
  GetModuleFileNameA(nullptr, gModulePath, kPathSize);
  gModulePath[kPathSize - 1] = '\0';
  gModulePathW[0] = 0;
  WideChar wide[kPathSize];
  const DWORD length = GetModuleFileNameW(nullptr, AsWin(wide), kPathSize);
  char exact[kNameBufferSize];
  if (length == 0 || length >= kPathSize || WideToExactAnsi(wide, exact)) {
    SetEnvironmentVariableA("sfxname", gModulePath);
    return;
  }
  CopyWideTruncated(gModulePathW, wide, kPathSize);
  SetEnvironmentVariableW(L"sfxname", AsWin(gModulePathW));
}

void StartUp() {
  RestrictLibrarySearch();
  FillLeadByteTable(gLeadByteTable);
  const char* commandLine = GetCommandLineA();
  if (commandLine != nullptr) {
    ParseCommandLine(commandLine);
    PublishCommandLine(commandLine);
  }
  ReadModulePath();
  gModuleInstance = GetModuleHandleA(nullptr);
  gDialogIcon = LoadIconA(gModuleInstance, MAKEINTRESOURCEA(kIdIcon));
  gDialogBitmap = LoadBitmapA(gModuleInstance, MAKEINTRESOURCEA(kIdBitmap));
}

// The elevated copy may still be extracting into the destination: it is
// waited for before anything is torn down. It did the installation, so its
// exit code becomes this process's, for whoever waits for the installer.
void WaitForElevatedCopy() {
  if (gElevatedProcess == nullptr)
    return;
  WaitForProcess(gElevatedProcess);
  DWORD code = 0;
  if (!GetExitCodeProcess(gElevatedProcess, &code))
    code = kExitFatal;
  gErrorState.exitCode = static_cast<int32_t>(code);
  CloseHandle(gElevatedProcess);
  gElevatedProcess = nullptr;
}

void ShutDown() {
  WaitForElevatedCopy();
  if (gTempMode)
    RemoveTempFolder();
  SecureZero(gTypedPassword, sizeof gTypedPassword);
  SecureZero(gPassword, sizeof gPassword);
  WipeKeyCache();
  if (gScriptLength > 0)
    FreeMemory(gScriptText);
  if (gDialogBitmap != nullptr)
    DeleteObject(gDialogBitmap);
  if (gErrorState.exitCode == kExitSuccess && gCancelState != kCancelNone) {
    gErrorState.SetExitCode(kExitUserBreak);
  }
  gCancelState = kCancelDialogEnded;
}

// The dialog and the objects that live exactly as long as it does.
void RunMainDialog() {
  UiModules modules;
  gMessageCatalog.Load(gModulePath, WideOrNull(gModulePathW));
  HtmlViewer startViewer;
  HtmlViewer licenseViewer;
  gStartViewer = &startViewer;
  gLicenseViewer = &licenseViewer;
  DialogBoxParamA(gModuleInstance, kStartDialog, nullptr, StartDialogProc, 0);
  gMainWindow = nullptr;
  gLicenseViewer = nullptr;
  gStartViewer = nullptr;
}

}  // namespace

int RunSelfExtractor() {
  StartUp();
  RunMainDialog();
  ShutDown();
  ExitProcess(static_cast<UINT>(gErrorState.exitCode));
  return gErrorState.exitCode;
}

extern "C" void ProgramEntry() { ExitProcess(static_cast<UINT>(RunSelfExtractor())); }
