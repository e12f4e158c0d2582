// The state the setup script keeps across its phases and the installation
// actions read: the texts it collects for the front end, the remembered
// destination's switch and default, and the temporary folder this run created.
// Every value starts at zero or empty (no static constructor runs in the
// module).
#pragma once

#include "platform/Text.h"

constexpr int kScriptPathSize = kNameBufferSize;

// The Text commands' texts joined by "<br>", and the License block: heap
// texts (FreeMemory) the front end shows and frees; null when none.
extern char* gCollectedText;
extern char* gLicenseText;

// SavePath was seen; the destination the last Path command built.
extern bool gSavePathEnabled;
extern char gDefaultDestination[kScriptPathSize];
// The full name of the temporary folder this run created; empty when none.
extern char gTempFolderName[kScriptPathSize];
extern const char* const gTempFolderPrefix;
