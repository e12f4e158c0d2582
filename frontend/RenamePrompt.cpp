// The rename prompt (RENAMEDLG) of the file-exists prompt: the old name
// read-only above, the new one editable below. The new name is read back
// whole (up to the 1023 characters a name can have), so the file lands
// exactly where the user typed.
#include "frontend/DialogSupport.h"
#include "frontend/FrontendState.h"
#include "frontend/Prompts.h"
#include "resources/ResourceIds.h"

namespace {

char* gRenameName;  // the caller's 1024-character buffer while the dialog runs

}  // namespace

INT_PTR CALLBACK RenameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  PreprocessDialogMessage(dialog, message, kRenameDialog);
  switch (message) {
    case WM_INITDIALOG:
      gRenameName = reinterpret_cast<char*>(lParam);
      SetDlgItemTextA(dialog, kIdRenameOldName, gRenameName);
      SetDlgItemTextA(dialog, kIdRenameNewName, gRenameName);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        ReadDialogItemText(dialog, kIdRenameNewName, gRenameName, kPathSize);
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
