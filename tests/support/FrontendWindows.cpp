// The front end's window variables that the core reads, for Windows test
// programs, which have no main dialog: every message box has no owner.
#include <windows.h>

HWND gMessageBoxOwner;
