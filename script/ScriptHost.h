// Everything the script interpreter does outside its own text walk: the
// front end's state it reads and writes, the dialog it changes and asks in,
// and the installation actions its commands start. The module's front end
// implements it on its globals, its STARTDLG window and the actions of this
// folder; the fuzz target records the calls instead, so the interpreter runs
// over any text without touching the system.
#pragma once

class ScriptHost {
public:
  // The text with environment variables expanded, cut to size - 1
  // characters and terminated.
  virtual void ExpandVariables(const char* text, char* out, int size) = 0;

  virtual int SilentMode() = 0;
  virtual void SetSilentMode(int mode) = 0;
  virtual bool SilentFromCommandLine() = 0;
  virtual void SetOverwriteMode(int overwriteAll, int skipAll) = 0;
  virtual void SetTempMode() = 0;
  // The -d destination, empty when none was given.
  virtual const char* CommandLineDestination() = 0;

  // The dialog the phase runs with.
  virtual void SetCaption(const char* text) = 0;
  virtual void SetDestinationText(const char* path) = 0;
  virtual void AddDestinationChoice(const char* path) = 0;
  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(const char* question, const char* title) = 0;
  // The user declined: cancel requested and the dialog ended.
  virtual void CancelInstallation() = 0;

  // The installation actions (command values are the script's buffers and
  // may be changed).
  virtual void RunProgram(char* command, bool presetup) = 0;
  virtual void DeleteByMask(const char* value) = 0;
  virtual void MakeTempFolderName(char* folder) = 0;
  virtual bool ResolveDestinationPath(const char* value, char* path) = 0;
  virtual void LoadSavedDestinationPath(char* path) = 0;
  virtual void CreateScriptShortcut(char* const* fields) = 0;

protected:
  ~ScriptHost() = default;
};
