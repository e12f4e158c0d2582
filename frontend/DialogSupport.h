// Small routines every dialog procedure of the front end uses.
#pragma once

#include <windows.h>

// Called first for every message with the dialog's template name: the
// catalog's right-to-left layout on WM_SETFONT (before the controls exist)
// and its translation and scaling on WM_INITDIALOG.
void PreprocessDialogMessage(HWND dialog, UINT message, const char* templateName);

void EnableDialogItem(HWND dialog, int controlId, bool enable);

// The text of a dialog control into buffer of size characters (at most
// size - 1), always terminated, also when the control does not exist.
void ReadDialogItemText(HWND dialog, int controlId, char* buffer, int size);
