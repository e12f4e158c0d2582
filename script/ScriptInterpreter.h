// The setup script interpreter: every call walks the whole script and runs
// the commands of one phase. The front end runs the phases at fixed points
// of the installation (7, 0, 3, 1 while STARTDLG starts; 5, 2, 6, 4 on
// Install), so the phase, not the line order, decides when a command acts.
// Silent and Overwrite act in every phase. Nothing is reported: unknown lines
// are ignored, long ones cut.
#pragma once

class ScriptHost;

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

enum ScriptCommand {
  CommandDelete,
  CommandText,
  CommandTitle,
  CommandPath,
  CommandSilent,
  CommandOverwrite,
  CommandSetup,
  CommandTempMode,
  CommandLicense,
  CommandPresetup,
  CommandShortcut,
  CommandSavePath,
  kScriptCommandCount,
};

// Runs the commands of the phase; nothing for a null text.
void RunScriptPhase(ScriptHost& host, const char* text, ScriptPhase phase);
