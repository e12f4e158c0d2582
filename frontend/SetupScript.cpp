// The setup script as the module has it until the script interpreter
// exists: no command acts, so no phase changes anything, no text is
// collected, nothing is remembered, and there is never a temporary folder.
#include "frontend/SetupScript.h"

char* gCollectedText;
char* gLicenseText;

void RunScript(HWND, const char*, ScriptPhase) {}
void SaveDestinationPath(const char*) {}
void RemoveTempFolder() {}
