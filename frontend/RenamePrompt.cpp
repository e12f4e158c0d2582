// The rename prompt (RENAMEDLG) of the file-exists prompt: the old name
// read-only above, the new one editable below. A new name has at most 79
// characters, and the box takes no more, so that the file gets the name the
// user sees there.
#include "frontend/DialogSupport.h"
#include "frontend/Prompts.h"
#include "resources/ResourceIds.h"

namespace {

constexpr int kNewNameSize = 80;  // 79 characters and the terminator

char* gRenameName;  // the caller's 1024-character buffer while the dialog runs

}  // namespace

INT_PTR CALLBACK RenameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  PreprocessDialogMessage(dialog, message, kRenameDialog);
  switch (message) {
    case WM_INITDIALOG:
      gRenameName = reinterpret_cast<char*>(lParam);
      SetDlgItemTextA(dialog, kIdRenameOldName, gRenameName);
      SetDlgItemTextA(dialog, kIdRenameNewName, gRenameName);
      SendDlgItemMessageA(dialog, kIdRenameNewName, EM_LIMITTEXT, kNewNameSize - 1, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        ReadDialogItemText(dialog, kIdRenameNewName, gRenameName, kNewNameSize);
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
