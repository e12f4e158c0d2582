// The installation behind Install, in its fixed order: enter the
// destination folder (or hand the work to an elevated copy), the script's
// Presetup and Delete phases, the extraction of the module's own archive,
// the Shortcut phase, the Setup phase when all went well, and the summary,
// which keeps the dialog open in its Close state when error lines were
// logged. In the Close state the same button ends the dialog.
#include "frontend/InstallRun.h"

#include "frontend/ArchivePasses.h"
#include "frontend/DestinationAccess.h"
#include "frontend/DialogSupport.h"
#include "frontend/FrontendState.h"
#include "frontend/Log.h"
#include "frontend/SetupScript.h"
#include "platform/ErrorState.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"
#include "resources/ResourceIds.h"

namespace {

void SetControlsEnabled(HWND dialog, bool enable) {
  EnableDialogItem(dialog, kIdStartBrowse, enable);
  EnableDialogItem(dialog, kIdStartDestination, enable);
  EnableDialogItem(dialog, IDOK, enable);
}

int SummaryText() {
  switch (gErrorState.exitCode) {
    case kExitCreateError:
      return kTextFilesNotCreated;
    case kExitCrcError:
      return kTextFilesCorrupt;
    default:
      return kTextErrorsEncountered;
  }
}

// Error lines and no cancel: the dialog stays, with Install turned into
// Close, so the log can be read; otherwise it ends.
void ShowSummary(HWND dialog) {
  FlushLog();
  if (gLogErrorCount > 0 && gCancelState == kCancelNone) {
    gCloseState = 1;
    ShowCloseButton(dialog);
    MessageBoxA(dialog, LoadText(SummaryText()), LoadText(kTextError), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  EndDialog(dialog, 1);
}

// Error lines already logged (while the script was read) stay.
void StartLogAfresh(HWND dialog) {
  if (gLogErrorCount == 0)
    ClearLogControl(GetDlgItem(dialog, kIdStartLog));
}

// Cancel is the one button left during the run: with the focus and the
// default look on it, Enter and Space press it as Esc does.
void FocusCancel(HWND dialog) {
  SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDCANCEL)), TRUE);
}

}  // namespace

void ShowCloseButton(HWND dialog) {
  HWND button = GetDlgItem(dialog, IDOK);
  SetWindowTextA(button, LoadText(kTextClose));
  EnableWindow(button, TRUE);
  SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
}

void RunInstallation(HWND dialog) {
  char destination[kPathSize];
  ReadDialogItemText(dialog, kIdStartDestination, destination, sizeof destination);
  if (gCloseState) {
    if (gFatalErrorSeen)
      gCancelState = kCancelDialogEnded;
    EndDialog(dialog, 1);
    return;
  }
  StartLogAfresh(dialog);
  if (!EnterDestination(dialog, destination)) {
    EndDialog(dialog, 0);
    return;
  }
  SaveDestinationPath(destination);
  gBusy = 1;
  SetControlsEnabled(dialog, false);
  FocusCancel(dialog);
  RunScript(dialog, gScriptText, PhasePresetup);
  RunScript(dialog, gScriptText, PhaseDelete);
  ExtractOwnArchive(gModulePath, gModulePathW);
  RunScript(dialog, gScriptText, PhaseShortcut);
  if (gCancelState == kCancelNone && gLogErrorCount == 0 && gElevatedProcess == nullptr) {
    RunScript(nullptr, gScriptText, PhaseSetup);
  }
  EnableDialogItem(dialog, IDOK, true);
  gBusy = 0;
  ShowSummary(dialog);
}
