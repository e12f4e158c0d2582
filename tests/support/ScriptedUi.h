// Scripted stand-ins for the front-end callbacks (platform/UiCallbacks.h),
// linked into every test program. A test sets the answers the prompts give
// and reads back the lines the core logged; ResetScriptedUi() starts afresh.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct OverwriteAnswer {
  char reply;           // 'Y', 'N', 'R', 'C', or any other value to test odd results
  std::string newName;  // for 'R': the name typed into the prompt
};

struct ScriptedUi {
  // What the core reported.
  std::vector<std::string> errorLines;            // ReportError and LogError lines, formatted
  int errorCount = 0;                             // counted error lines (LogError(nullptr) too)
  std::vector<std::string> fileLines;             // "Extracting x" / "Skipping x"
  std::vector<std::string> archiveLines;          // AnnounceArchive names
  std::vector<std::string> overwritePrompts;      // names ConfirmOverwrite was asked about
  std::vector<std::u16string> overwritePromptsW;  // and their wide names ("" for none)
  std::vector<std::string> passwordPrompts;       // names AskPassword was asked about
  std::vector<std::string> volumePrompts;         // names AskNextVolume was asked about
  int keepAliveCalls = 0;
  int closeStateCalls = 0;
  uint64_t lastProgressTotal = 0, lastProgressCurrent = 0;

  // How the prompts answer. An empty queue answers Cancel ('C', no
  // password, no volume).
  std::deque<OverwriteAnswer> overwriteAnswers;
  std::deque<std::optional<std::string>> passwordAnswers;
  std::deque<std::optional<std::string>> volumeAnswers;

  // A pending cancel: ReportError drops its lines and AnnounceFile answers
  // false, as the front end does.
  bool cancelPending = false;
  // Called from KeepUiAlive (a test can request a cancel mid-run, or end the
  // process with 255 as the real pump would).
  std::function<void()> onKeepAlive;
  // Called from AnnounceFile after recording the line.
  std::function<void(const std::string&)> onAnnounceFile;
};

ScriptedUi& Ui();
void ResetScriptedUi();
