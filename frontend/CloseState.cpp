// The Close state of a fatal error. The fatal path has closed every file
// already; here the main dialog turns Install into an enabled "Close" and
// stays until the user closes it, so the log can be read, and then the
// process ends with the fatal code. Between two messages the loop sleeps in
// WaitMessage rather than spinning.
#include <windows.h>

#include "crypto/KeyCache.h"
#include "frontend/FrontendState.h"
#include "frontend/InstallRun.h"
#include "frontend/Log.h"
#include "frontend/SetupScript.h"
#include "platform/Memory.h"
#include "platform/UiCallbacks.h"

namespace {

// STARTDLG's own modal loop is below on the stack and does not run until
// the dialog has ended, so this loop gives the dialog its keys itself: Tab
// moves between the controls, Enter presses Close, Esc is Cancel.
void WaitForDialogEnd() {
  while (gCancelState != kCancelDialogEnded) {
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    if (!IsDialogMessageA(gMainWindow, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

}  // namespace

void EnterCloseState() {
  // Nothing asks for or uses a password after a fatal error: every copy the
  // process keeps goes now, before the wait for the user.
  SecureZero(gTypedPassword, sizeof gTypedPassword);
  SecureZero(gPassword, sizeof gPassword);
  WipeKeyCache();
  gCloseState = 1;
  FlushLog();
  if (gMainWindow != nullptr)
    ShowCloseButton(gMainWindow);
  gBusy = 0;
  gFatalErrorSeen = 1;
  // A dialog the user has closed already (Cancel during the run) is not
  // brought back.
  if (gMainWindow != nullptr && gCancelState != kCancelDialogEnded) {
    ShowWindow(gMainWindow, SW_SHOWNORMAL);
    // Nothing was logged and there is no script: nothing to show, so the
    // dialog ends at once through its Close state.
    if (gScriptLength == 0 && !gLogStarted) {
      SendMessageA(gMainWindow, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    WaitForDialogEnd();
  }
  if (gTempMode)
    RemoveTempFolder();
}
