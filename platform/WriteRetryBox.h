// The write-error box of the error state (Windows only): a Retry / Cancel
// message box owned by the main dialog.
#pragma once

#include <windows.h>

// The main dialog, owner of the box; defined and set by the front end.
extern HWND gMessageBoxOwner;

// When set, asked in place of the message box with the box's text, caption
// and style, and its answer (IDRETRY, IDCANCEL) taken as the user's. Tests
// set it; the module never does.
extern int (*gWriteRetryBoxHook)(const char* text, const char* caption, UINT style);
