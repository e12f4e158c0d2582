// STARTDLG's procedure: its initialisation, which reads the setup script
// from the archive comment and prepares the dialog (start text, licence,
// silent modes), and its commands. Install runs the installation
// synchronously (InstallRun.cpp); the long work below it pumps messages, so
// this procedure is re-entered while it runs and Cancel stays usable.
#include "frontend/StartDialog.h"

#include "frontend/ArchivePasses.h"
#include "frontend/DialogSupport.h"
#include "frontend/FolderBrowser.h"
#include "frontend/FrontendState.h"
#include "frontend/InstallRun.h"
#include "frontend/Log.h"
#include "frontend/Prompts.h"
#include "frontend/SetupScript.h"
#include "platform/Memory.h"
#include "platform/Text.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"
#include "resources/ResourceIds.h"
#include "viewer/HtmlViewer.h"

namespace {

constexpr int kStartTextFirst = kTextStart1;
constexpr int kStartTextLast = kTextStart6;
constexpr size_t kStartTextSize = 2048;  // six texts of at most 255 characters and their blanks

void FillDestinationBox(HWND dialog) {
  char folder[kPathSize] = {};
  if (gCommandLineDestination[0] != '\0') {
    CopyStringTruncated(folder, gCommandLineDestination, sizeof folder);
  } else if (GetCurrentDirectoryA(sizeof folder, folder) >= sizeof folder) {
    folder[0] = '\0';
  }
  HWND box = GetDlgItem(dialog, kIdStartDestination);
  SetWindowTextA(box, folder);
  EnableFolderAutoComplete(box);
}

void ShowStartText(HWND dialog, const char* text) {
  if (gStartViewer != nullptr) {
    gStartViewer->ShowText(gResourceInstance, GetDlgItem(dialog, kIdStartLog), text);
  }
}

void ShowDefaultStartText(HWND dialog) {
  char text[kStartTextSize];
  size_t length = 0;
  for (int id = kStartTextFirst; id <= kStartTextLast; id++) {
    length += FormatString(text + length, sizeof text - length, " %s", LoadText(id));
  }
  ShowStartText(dialog, text);
}

void ShowCollectedText(HWND dialog) {
  if (gCollectedText == nullptr)
    return;
  if (gSilentMode == 0)
    ShowStartText(dialog, gCollectedText);
  FreeMemory(gCollectedText);
  gCollectedText = nullptr;
}

// Showing a text dispatches messages while the viewer waits for the
// browser's document, so Cancel may have ended the dialog meanwhile.
bool EndedWhileShowing() { return gCancelState == kCancelDialogEnded; }

// Set once the phases before Install have run. Until then Install does
// nothing: the licence's and the viewer's loops dispatch STARTDLG's messages
// too, and a long start-up has shown STARTDLG with Install enabled again.
bool gInstallPrepared;

// STARTDLG, when it is shown, owns the licence, so that it is disabled and
// stays behind it while the licence is open; a hidden one cannot be acted
// on, and as an owner it would take the licence's taskbar button along.
bool AcceptLicense(HWND dialog) {
  HWND owner = IsWindowVisible(dialog) ? dialog : nullptr;
  return DialogBoxParamA(gResourceInstance, kLicenseDialog, owner, LicenseDialogProc, 0) == 1;
}

// The script's phases before Install; false when the licence was declined,
// which ends the dialog, or when the dialog ended while the text was shown.
bool RunPreparingPhases(HWND dialog) {
  RunScript(dialog, gScriptText, PhaseStartTexts);
  ShowCollectedText(dialog);
  if (EndedWhileShowing())
    return false;
  if (gSilentMode != 1 && !AcceptLicense(dialog)) {
    gCancelState = kCancelRequested;
    EndDialog(dialog, 1);
    return false;
  }
  RunScript(dialog, gScriptText, PhaseTempFolder);
  return true;
}

void InitStartDialog(HWND dialog) {
  gInstallPrepared = false;
  gMainWindow = dialog;
  gMessageBoxOwner = dialog;
  if (gDialogIcon != nullptr) {
    SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(gDialogIcon));
  }
  if (gDialogBitmap != nullptr) {
    SendDlgItemMessageA(dialog, kIdStartBitmap, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(gDialogBitmap));
  }
  ReplaceLogControl(dialog);
  FillDestinationBox(dialog);
  gLogStarted = false;
  ReadArchiveComment(gModulePath, gModulePathW, &gScriptText, &gScriptLength);
  if (gScriptLength > 0)
    RunScript(dialog, gScriptText, PhaseInit);
  if (!gLogStarted && gSilentMode == 0)
    ShowDefaultStartText(dialog);
  if (EndedWhileShowing() || (gScriptLength > 0 && !RunPreparingPhases(dialog)))
    return;
  if (gSilentMode == 2)
    EnableDialogItem(dialog, kIdStartDestination, false);
  if (gTempMode) {
    EnableDialogItem(dialog, kIdStartBrowse, false);
    EnableDialogItem(dialog, kIdStartDestination, false);
  }
  gInstallPrepared = true;
  if (gSilentMode != 0 && gCancelState == kCancelNone) {
    // Silent mode 1 installs before the dialog is ever shown; the others
    // once it is. The system shows a modal dialog only when its queue is
    // empty, which a posted Install never lets it be, so it is shown here.
    if (gSilentMode == 1) {
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    } else {
      ShowWindow(dialog, SW_SHOWNORMAL);
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
  }
}

// While the installation runs with error lines logged, Cancel only
// requests a stop, so the log stays readable; otherwise it ends the dialog
// (a run still on the stack stops at its next check).
void OnCancel(HWND dialog) {
  if (gBusy && gLogErrorCount > 0) {
    gCancelState = kCancelRequested;
    return;
  }
  gCancelState = kCancelDialogEnded;
  EndDialog(dialog, 0);
}

// Install acts only once the phases before it have run, and never inside a
// run: a command reaches the dialog whatever the button's state, from the
// dialog manager, which the run's pump hands the keys, or from another
// program. Close, in either Close state, always acts.
void OnInstall(HWND dialog) {
  if (gCloseState || (gInstallPrepared && !gBusy))
    RunInstallation(dialog);
}

// Not during the run: the folder browser would open in the middle of it.
void OnBrowse(HWND dialog) {
  if (gBusy)
    return;
  char folder[kPathSize];
  if (BrowseForFolder(dialog, LoadText(kTextSelectFolder), folder)) {
    SetDlgItemTextA(dialog, kIdStartDestination, folder);
  }
}

}  // namespace

INT_PTR CALLBACK StartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  PreprocessDialogMessage(dialog, message, kStartDialog);
  switch (message) {
    case WM_INITDIALOG:
      InitStartDialog(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          OnInstall(dialog);
          return TRUE;
        case IDCANCEL:
          OnCancel(dialog);
          return TRUE;
        case kIdStartBrowse:
          OnBrowse(dialog);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}
