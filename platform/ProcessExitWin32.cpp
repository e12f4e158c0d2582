// Ending the process on Windows.
#include <windows.h>

#include "platform/ProcessExit.h"

void EndProcess(uint32_t exitCode) { ExitProcess(exitCode); }
