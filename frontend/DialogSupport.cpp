// Routines shared by the dialog procedures.
#include "frontend/DialogSupport.h"

#include "frontend/MessageCatalog.h"

void PreprocessDialogMessage(HWND dialog, UINT message, const char* templateName) {
  if (message == WM_SETFONT) {
    gMessageCatalog.ApplyDirection(dialog);
  } else if (message == WM_INITDIALOG) {
    gMessageCatalog.LocalizeDialog(dialog, templateName);
  }
}

void EnableDialogItem(HWND dialog, int controlId, bool enable) {
  EnableWindow(GetDlgItem(dialog, controlId), enable ? TRUE : FALSE);
}

void ReadDialogItemText(HWND dialog, int controlId, char* buffer, int size) {
  // With no room at all nothing is written, since buffer[size - 1] below would fall before the
  // buffer.
  if (size <= 0)
    return;
  buffer[0] = '\0';
  // A return of zero covers both an empty control and a missing one; either way the result is the
  // empty string.
  if (GetDlgItemTextA(dialog, controlId, buffer, size) <= 0)
    buffer[0] = '\0';
  buffer[size - 1] = '\0';
}
