// The setup script's process-wide state; see ScriptState.h.
#include "script/ScriptState.h"

char* gCollectedText;
char* gLicenseText;
bool gSavePathEnabled;
char gDefaultDestination[kScriptPathSize];
char gTempFolderName[kScriptPathSize];
const char* const gTempFolderPrefix = "YulSFX";
