// A script host that performs nothing and records every call as one line of
// text, for the interpreter's tests and its fuzz target. Environment
// variables expand from a small table ("%NAME%"), so expansion is tested
// without the system's environment.
#pragma once

#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "script/ScriptHost.h"
#include "script/ScriptText.h"

// Implements every ScriptHost callback without side effects on the system. Each action appends one
// text line to calls through Record, and each query answers from a public field the test sets
// beforehand: silentMode, silentFromCommandLine, answerYes, commandLineDestination or remembered.
// A test clears calls, runs the interpreter, and compares the whole vector. Record drops lines
// past kMaxCalls, so a very long run yields a truncated list rather than unbounded growth.
class RecordingHost final : public ScriptHost {
public:
  void ExpandVariables(const char* text, char* out, int size) override {
    std::string result;
    for (const char* p = text; *p != '\0'; p++) {
      // Only a '%' that has a later '%' starts a lookup, and the name between the two signs is
      // looked up as it stands. A lone '%' as in "100%", or an unknown name as in "%X%", falls to
      // the else branch and is copied one character at a time, so it stays literal.
      const char* end = *p == '%' ? strchr(p + 1, '%') : nullptr;
      auto found = end != nullptr ? variables.find(std::string(p + 1, end)) : variables.end();
      if (found != variables.end()) {
        result += found->second;
        // Moving p to the closing '%' lets the loop's p++ resume after it, so the closing sign is
        // not copied.
        p = end;
      } else {
        result += *p;
      }
    }
    // Keeps at most size - 1 characters so the terminator fits. For example, with size 4096, 6000
    // expanded characters are cut to 4095.
    result.resize(std::min(result.size(), static_cast<size_t>(size - 1)));
    memcpy(out, result.c_str(), result.size() + 1);
  }

  int SilentMode() override { return silentMode; }
  void SetSilentMode(int mode) override {
    silentMode = mode;
    Record("silent " + std::to_string(mode));
  }
  bool SilentFromCommandLine() override { return silentFromCommandLine; }
  void SetOverwriteMode(int all, int skip) override {
    Record("overwrite " + std::to_string(all) + " " + std::to_string(skip));
  }
  void SetTempMode() override { Record("temp mode"); }
  const char* CommandLineDestination() override { return commandLineDestination.c_str(); }

  void SetCaption(const char* text) override { Record(std::string("caption ") + text); }
  void SetDestinationText(const char* path) override { Record(std::string("destination ") + path); }
  void AddDestinationChoice(const char* path) override { Record(std::string("choice ") + path); }
  bool AskYesNo(const char* question, const char* title) override {
    Record(std::string("ask ") + question + " | " + title);
    return answerYes;
  }
  void CancelInstallation() override { Record("cancel"); }

  void RunProgram(char* command, bool presetup) override {
    Record(std::string(presetup ? "presetup " : "setup ") + command);
  }
  void DeleteByMask(const char* value) override { Record(std::string("delete ") + value); }
  void MakeTempFolderName(char* folder) override {
    // A fixed name, so tests can expect this exact destination after "temp folder".
    strcpy(folder, "T:\\YulSFX0");
    Record("temp folder");
  }
  bool ResolveDestinationPath(const char* value, char* path) override {
    // Paths of 1024 characters or more are refused and path is left untouched. The interpreter
    // test's 1100-character Path therefore records nothing.
    if (strlen(value) >= 1024)
      return false;
    strcpy(path, value);
    return true;
  }
  void LoadSavedDestinationPath(char* path) override {
    // The incoming path is the lookup key, and a hit overwrites it in place. The caller's buffer
    // must have room for the remembered value.
    auto found = remembered.find(path);
    if (found != remembered.end())
      strcpy(path, found->second.c_str());
  }
  void CreateScriptShortcut(char* const* fields) override {
    std::string line = "shortcut";
    for (int i = 0; i < kScriptFieldCount; i++)
      line += std::string(i == 0 ? " " : "|") + fields[i];
    Record(line);
  }

  void Record(const std::string& line) {
    // Calls past kMaxCalls are dropped without notice.
    if (calls.size() < kMaxCalls)
      calls.push_back(line);
  }

  static constexpr size_t kMaxCalls = 10000;
  std::vector<std::string> calls;
  std::map<std::string, std::string> variables;
  std::map<std::string, std::string> remembered;
  std::string commandLineDestination;
  int silentMode = 0;
  bool silentFromCommandLine = false;
  bool answerYes = true;
};
