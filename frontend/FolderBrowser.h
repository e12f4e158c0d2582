// The destination folder's helpers: the shell's folder browser and the
// folder auto-completion of the destination box.
#pragma once

#include <windows.h>

// The shell's folder browser; true when a folder was chosen, whose path is
// then in path (at least MAX_PATH characters).
bool BrowseForFolder(HWND owner, const char* title, char* path);

// File-system folder completion in an edit control, or in the edit child of
// a combo box; only on NT 5 or later, and only when shlwapi.dll is loaded
// already (it is never loaded for this alone).
void EnableFolderAutoComplete(HWND control);
