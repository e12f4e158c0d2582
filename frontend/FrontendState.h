// The front end's process-wide state. Every variable starts at zero, empty or
// null (no static constructor runs in the module); RunSelfExtractor sets up
// what needs more, in a fixed order. One thread, so no locks.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "platform/Text.h"

// winuser.h's old aliases would rename the platform's own text conversions.
#undef AnsiToOem
#undef OemToAnsi

enum CancelState { kCancelNone = 0, kCancelRequested = 1, kCancelDialogEnded = 2 };

constexpr int kPasswordFieldSize = kPasswordBufferSize;
constexpr int kPathSize = kNameBufferSize;  // names and paths

class HtmlViewer;

extern int gCancelState;
extern int gSilentMode;  // 0 dialog; 1 hidden; 2..9 progress only
extern bool gSilentFromCommandLine;
extern bool gTempMode;
extern int gOverwriteAll;
extern int gSkipAll;
extern char gPassword[kPasswordFieldSize];
extern char gTypedPassword[kPasswordFieldSize];
extern char gCommandLineDestination[kPathSize];
extern char gSetupParameters[kPathSize];
extern bool gStartedElevated;
extern HANDLE gElevatedProcess;
extern char* gScriptText;
extern int32_t gScriptLength;
extern HWND gMainWindow;
extern HWND gMessageBoxOwner;
extern int32_t gLogErrorCount;
extern int gCloseState;
extern int gBusy;
extern int gFatalErrorSeen;
extern bool gLogStarted;
extern char gModulePath[kPathSize];
// The module's path in UTF-16 when its ANSI form is not exact (a folder name
// outside the code page): the module's own file is then opened by it.
// Empty otherwise.
extern WideChar gModulePathW[kPathSize];
extern HINSTANCE gModuleInstance;
extern HINSTANCE gResourceInstance;
extern HtmlViewer* gStartViewer;
extern HtmlViewer* gLicenseViewer;
extern HICON gDialogIcon;
extern HBITMAP gDialogBitmap;
