// LICENSEDLG: the script's licence text for Accept or Decline. Without a
// licence text it accepts at once and is never shown.
#include "frontend/DialogSupport.h"
#include "frontend/FrontendState.h"
#include "frontend/Prompts.h"
#include "frontend/SetupScript.h"
#include "platform/Memory.h"
#include "resources/ResourceIds.h"
#include "viewer/HtmlViewer.h"

namespace {

WNDPROC gLicenseTextProcedure;

// The licence is read from its start: the dialog manager selects the whole
// text of an edit control that it gives the focus (as the dialog opens, is
// activated again or is tabbed into), which puts the caret and the view at
// the end of the licence, so the control does not ask for that.
LRESULT CALLBACK LicenseTextProcedure(HWND text, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallWindowProcA(gLicenseTextProcedure, text, message, wParam, lParam);
  return message == WM_GETDLGCODE ? result & ~DLGC_HASSETSEL : result;
}

void KeepSelectionOnFocus(HWND text) {
  gLicenseTextProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LicenseTextProcedure)));
}

void InitLicenseDialog(HWND dialog) {
  if (gDialogBitmap != nullptr) {
    SendDlgItemMessageA(dialog, kIdLicenseBitmap, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(gDialogBitmap));
  }
  if (gDialogIcon != nullptr) {
    SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(gDialogIcon));
  }
  RunScript(dialog, gScriptText, PhaseLicense);
  if (gLicenseText == nullptr) {
    EndDialog(dialog, 1);
    return;
  }
  HWND text = GetDlgItem(dialog, kIdLicenseText);
  KeepSelectionOnFocus(text);
  if (gLicenseViewer != nullptr)
    gLicenseViewer->ShowText(gResourceInstance, text, gLicenseText);
  FreeMemory(gLicenseText);
  gLicenseText = nullptr;
}

}  // namespace

INT_PTR CALLBACK LicenseDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  PreprocessDialogMessage(dialog, message, kLicenseDialog);
  switch (message) {
    case WM_INITDIALOG:
      InitLicenseDialog(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
