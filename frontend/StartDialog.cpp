// STARTDLG's procedure. For now it opens the dialog with its icon and
// picture and honours Cancel; the installation run behind Install follows.
#include "frontend/StartDialog.h"

#include "frontend/FrontendState.h"
#include "resources/ResourceIds.h"

namespace {

void InitDialog(HWND dialog) {
  gMainWindow = dialog;
  gMessageBoxOwner = dialog;
  if (gDialogIcon != nullptr) {
    SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(gDialogIcon));
  }
  if (gDialogBitmap != nullptr) {
    SendDlgItemMessageA(dialog, kIdStartBitmap, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(gDialogBitmap));
  }
}

}  // namespace

INT_PTR CALLBACK StartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitDialog(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        gCancelState = kCancelDialogEnded;
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
