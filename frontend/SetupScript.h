// What the front end needs of the setup script (the archive comment): its
// phases, run with the dialog they change, the texts it collects, and the
// installation actions main and the dialogs call.
#pragma once

#include <windows.h>

#include "script/InstallActions.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptState.h"

// Runs the commands of one phase with this dialog (null for the Setup
// phase); nothing for a null text.
void RunScript(HWND window, const char* text, ScriptPhase phase);
