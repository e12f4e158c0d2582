// STARTDLG, the main dialog inside which the whole installation runs.
#pragma once

#include <windows.h>

INT_PTR CALLBACK StartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
