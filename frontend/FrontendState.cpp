// Storage of the front end's process-wide state (see FrontendState.h). Plain
// data only: the loader zero-fills it, which is every variable's start value.
#include "frontend/FrontendState.h"

int gCancelState;
int gSilentMode;
bool gSilentFromCommandLine;
bool gTempMode;
int gOverwriteAll;
int gSkipAll;
char gPassword[kPasswordFieldSize];
char gTypedPassword[kPasswordFieldSize];
char gCommandLineDestination[kPathSize];
char gSetupParameters[kPathSize];
bool gStartedElevated;
HANDLE gElevatedProcess;
char* gScriptText;
int32_t gScriptLength;
HWND gMainWindow;
HWND gMessageBoxOwner;
int32_t gLogErrorCount;
int gCloseState;
int gBusy;
int gFatalErrorSeen;
bool gLogStarted;
char gModulePath[kPathSize];
WideChar gModulePathW[kPathSize];
HINSTANCE gModuleInstance;
HINSTANCE gResourceInstance;
HtmlViewer* gStartViewer;
HtmlViewer* gLicenseViewer;
HICON gDialogIcon;
HBITMAP gDialogBitmap;
