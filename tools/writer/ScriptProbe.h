// What the module makes of a script line, found by the module's own
// interpreter rather than by a second copy of its rules: the line alone is
// walked in every phase with a host that performs nothing and only notes
// whether a command would have done something. So what the writer calls a
// command is exactly what the module runs as one.
#pragma once

#include <string>

#include "script/ScriptHost.h"

namespace yulwriter {

// A host that performs nothing. Values are not expanded: their variables
// are the installing machine's. acted: a command would have done something.
class InertScriptHost final : public ScriptHost {
public:
  void ExpandVariables(const char* text, char* out, int size) override;

  int SilentMode() override { return 0; }
  void SetSilentMode(int) override { acted = true; }
  bool SilentFromCommandLine() override { return false; }
  void SetOverwriteMode(int, int) override { acted = true; }
  void SetTempMode() override { acted = true; }
  const char* CommandLineDestination() override { return ""; }

  void SetCaption(const char*) override { acted = true; }
  void SetDestinationText(const char*) override { acted = true; }
  void AddDestinationChoice(const char*) override { acted = true; }
  // Yes: the walk goes on as it does for a user who agrees.
  bool AskYesNo(const char*, const char*) override {
    acted = true;
    return true;
  }
  void CancelInstallation() override { acted = true; }

  void RunProgram(char*, bool) override { acted = true; }
  void DeleteByMask(const char*) override { acted = true; }
  void MakeTempFolderName(char* folder) override;
  // Refused, so that the walk keeps no destination of this line.
  bool ResolveDestinationPath(const char*, char*) override {
    acted = true;
    return false;
  }
  void LoadSavedDestinationPath(char*) override { acted = true; }
  void CreateScriptShortcut(char* const*) override { acted = true; }

  bool acted = false;
};

struct LineEffect {
  bool acts = false;        // a command runs, in some phase
  bool readsBlock = false;  // it takes the lines after it as a block
};

// line: one line of a script, without its line end.
LineEffect ProbeScriptLine(const std::string& line);

}  // namespace yulwriter
