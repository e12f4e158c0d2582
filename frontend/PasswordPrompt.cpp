// The password prompt. The first non-empty password, given with -p or
// typed, answers every later request of the process without asking again,
// for every archive and entry. The typed text is wiped as soon as it has
// been handed on.
#include "frontend/DialogSupport.h"
#include "frontend/FrontendState.h"
#include "frontend/Log.h"
#include "frontend/Prompts.h"
#include "platform/Memory.h"
#include "platform/Text.h"
#include "platform/UiCallbacks.h"
#include "resources/ResourceIds.h"

INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  PreprocessDialogMessage(dialog, message, kPasswordDialog);
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextA(dialog, kIdPasswordName, reinterpret_cast<const char*>(lParam));
      SendDlgItemMessageA(dialog, kIdPasswordEdit, EM_LIMITTEXT, kPasswordFieldSize - 1, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        ReadDialogItemText(dialog, kIdPasswordEdit, gTypedPassword, kPasswordFieldSize);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

bool PromptForPassword(int kind, const char* name, char* buffer, int size) {
  if (size <= 0)
    return false;
  if (gPassword[0] != '\0') {
    CopyStringTruncated(buffer, gPassword, static_cast<size_t>(size));
    return buffer[0] != '\0';
  }
  // Headers are read during STARTDLG's initialisation and in silent mode 1,
  // when the main window is not shown: the prompt must not hang on it.
  HWND owner = gMainWindow;
  if (kind == kPasswordForHeaders && !IsWindowVisible(gMainWindow))
    owner = nullptr;
  FlushLog();
  INT_PTR result = DialogBoxParamA(gResourceInstance, kPasswordDialog, owner, PasswordDialogProc,
                                   reinterpret_cast<LPARAM>(name));
  if (result <= 0) {
    buffer[0] = '\0';
    gCancelState = kCancelRequested;
    return false;
  }
  CopyStringTruncated(buffer, gTypedPassword, static_cast<size_t>(size));
  SecureZero(gTypedPassword, sizeof gTypedPassword);
  if (buffer[0] != '\0')
    CopyStringTruncated(gPassword, buffer, sizeof gPassword);
  return buffer[0] != '\0';
}

bool AskPassword(int kind, const char* name, char* buffer, int size) {
  return PromptForPassword(kind, name, buffer, size);
}
