// The prompts the extraction asks through (password, next volume, file
// exists, rename) and the licence dialog, with what their procedures need
// from each other.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "platform/Text.h"

// Dialog results of REPLACEFILEDLG, by button.
enum ReplaceChoice {
  kReplaceYes = 1,
  kReplaceNo = 2,
  kReplaceYesToAll = 3,
  kReplaceRename = 4,
  kReplaceCancel = 5,
  kReplaceNoToAll = 6,
};

INT_PTR CALLBACK LicenseDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK NextVolumeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ReplaceFileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK RenameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The password for one file (kind 1) or for encrypted headers (kind 2): the
// password given or typed before, else GETPASSWORD1. True when buffer (of
// size bytes) holds a non-empty password.
bool PromptForPassword(int kind, const char* name, char* buffer, int size);

// The file-exists prompt: reply 'Y', 'N', 'R' (the new name is then in
// name, 1024 characters) or 'C'. The existing file goes by wideName when it
// is not null. newTime is a DOS date (high 16 bits) and time (low 16 bits).
void AskReplaceFile(char* reply, char* name, const WideChar* wideName, uint64_t newSize,
                    uint32_t newTime);
