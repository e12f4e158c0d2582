// The next-volume prompt (ASKNEXTVOL): the name of the missing volume,
// edited in place in the caller's 1024-character buffer, with a Browse
// button that offers the volume's own name part as the file pattern.
#include "frontend/DialogSupport.h"
#include "frontend/FileChooser.h"
#include "frontend/FrontendState.h"
#include "frontend/Log.h"
#include "frontend/Prompts.h"
#include "platform/Paths.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"
#include "resources/ResourceIds.h"

namespace {

char* gVolumeName;  // the caller's buffer while the dialog runs

}  // namespace

INT_PTR CALLBACK NextVolumeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  PreprocessDialogMessage(dialog, message, kNextVolumeDialog);
  switch (message) {
    case WM_INITDIALOG:
      gVolumeName = reinterpret_cast<char*>(lParam);
      SetDlgItemTextA(dialog, kIdNextVolumeName, gVolumeName);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdNextVolumeBrowse:
          if (ChooseFileName(dialog, LoadText(kTextNextVolume), gVolumeName,
                             FindNamePart(gVolumeName), false)) {
            SetDlgItemTextA(dialog, kIdNextVolumeName, gVolumeName);
          }
          return TRUE;
        case IDOK:
          ReadDialogItemText(dialog, kIdNextVolumeName, gVolumeName, kPathSize);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

int AskNextVolume(char* name) {
  FlushLog();
  INT_PTR result = DialogBoxParamA(gModuleInstance, kNextVolumeDialog, gMainWindow,
                                   NextVolumeDialogProc, reinterpret_cast<LPARAM>(name));
  return result == 1 ? 1 : 0;
}
