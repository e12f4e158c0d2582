// What the front end needs of the setup script (the archive comment): its
// phases, run at fixed points of the installation, the texts it collects,
// and the installation actions main and the dialogs call.
#pragma once

#include <windows.h>

enum ScriptPhase {
  PhaseStartTexts = 0,
  PhaseTempFolder = 1,
  PhaseDelete = 2,
  PhaseLicense = 3,
  PhaseSetup = 4,
  PhasePresetup = 5,
  PhaseShortcut = 6,
  PhaseInit = 7,
};

// The Text commands' texts, joined; shown after the start-text phase and
// freed by the front end (FreeMemory). Null when there is none.
extern char* gCollectedText;
// The License block; shown and freed by LICENSEDLG. Null when there is none.
extern char* gLicenseText;

// Runs the commands of one phase; nothing for a null text.
void RunScript(HWND window, const char* text, ScriptPhase phase);

// Remembers the confirmed destination when the script asked for it.
void SaveDestinationPath(const char* destination);

// Removes the temporary folder of temporary mode (the current folder).
void RemoveTempFolder();
