// The Install command of STARTDLG: the whole installation, synchronously.
#pragma once

#include <windows.h>

// Install (or Close, in the Close state) was pressed.
void RunInstallation(HWND dialog);

// Turns Install into an enabled Close and gives it the keyboard focus, which
// the log had during the run: in either Close state Enter then presses
// Close and Esc is Cancel, and both end the dialog.
void ShowCloseButton(HWND dialog);
