// The Install command of STARTDLG: the whole installation, synchronously.
#pragma once

#include <windows.h>

// Install (or Close, in the Close state) was pressed.
void RunInstallation(HWND dialog);
