// Definitions of the front-end callbacks for test programs; see ScriptedUi.h.
#include "tests/support/ScriptedUi.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/UiCallbacks.h"

namespace {

// The one recording instance every callback writes to. ResetScriptedUi replaces it with a default
// one.
ScriptedUi gUi;

const std::map<int, std::string>& Texts() {
  // MESSAGE turns each entry of MessageTexts.def into an {id, text} pair. The map is built once,
  // on first use.
  static const std::map<int, std::string> texts = {
#define MESSAGE(name, id, text) {id, text},
#include "resources/MessageTexts.def"
#undef MESSAGE
  };
  return texts;
}

std::string Format(const char* format, va_list args) {
  char line[1024];
  // Output longer than 1023 characters is cut by vsnprintf.
  vsnprintf(line, sizeof line, format, args);
  return line;
}

}  // namespace

ScriptedUi& Ui() { return gUi; }
void ResetScriptedUi() { gUi = ScriptedUi(); }

const char* LoadText(int messageId) {
  auto it = Texts().find(messageId);
  // An unknown id gives an empty string, never null.
  return it == Texts().end() ? "" : it->second.c_str();
}

void ReportError(const char* /*archiveName*/, const char* format, ...) {
  // A pending cancel, or a null or empty format, drops the report: no line is stored and no count
  // is added.
  if (gUi.cancelPending || format == nullptr || *format == '\0')
    return;
  va_list args;
  va_start(args, format);
  gUi.errorLines.push_back(Format(format, args));
  va_end(args);
  gUi.errorCount++;
}

void LogError(const char* format, ...) {
  // LogError(nullptr) counts an error without a line, while an empty format does neither.
  if (format == nullptr) {
    gUi.errorCount++;
    return;
  }
  if (*format == '\0')
    return;
  va_list args;
  va_start(args, format);
  gUi.errorLines.push_back(Format(format, args));
  va_end(args);
  gUi.errorCount++;
}

void ShowProgress(uint64_t total, uint64_t current, uint64_t, uint64_t) {
  gUi.lastProgressTotal = total;
  gUi.lastProgressCurrent = current;
}

bool AnnounceFile(const char* name, bool skipped) {
  std::string line = std::string(skipped ? "Skipping " : "Extracting ") + name;
  gUi.fileLines.push_back(line);
  if (gUi.onAnnounceFile)
    gUi.onAnnounceFile(name);
  return !gUi.cancelPending;
}

void ConfirmOverwrite(char* reply, char* name, const WideChar* wideName, uint32_t, uint64_t, bool) {
  gUi.overwritePrompts.push_back(name);
  gUi.overwritePromptsW.push_back(wideName != nullptr ? std::u16string(wideName) : u"");
  // An empty queue answers Cancel.
  if (gUi.overwriteAnswers.empty()) {
    *reply = 'C';
    return;
  }
  OverwriteAnswer answer = gUi.overwriteAnswers.front();
  gUi.overwriteAnswers.pop_front();
  *reply = answer.reply;
  if (answer.reply == 'R') {
    // A rename copies at most 1023 bytes, so the caller's name buffer must hold 1024.
    strncpy(name, answer.newName.c_str(), 1023);
    name[1023] = '\0';
  }
}

bool AskPassword(int, const char* name, char* buffer, int size) {
  gUi.passwordPrompts.push_back(name ? name : "");
  std::optional<std::string> answer;
  if (!gUi.passwordAnswers.empty()) {
    answer = gUi.passwordAnswers.front();
    gUi.passwordAnswers.pop_front();
  }
  // A missing or empty answer, or a size of zero or less, refuses the prompt, emptying the buffer
  // when it has room. Longer answers are cut to size - 1.
  if (!answer || answer->empty() || size <= 0) {
    if (size > 0)
      buffer[0] = '\0';
    return false;
  }
  snprintf(buffer, static_cast<size_t>(size), "%s", answer->c_str());
  return true;
}

int AskNextVolume(char* name) {
  gUi.volumePrompts.push_back(name);
  // A nullopt at the front is consumed and answers 0. An empty queue also answers 0, with nothing
  // to pop.
  if (gUi.volumeAnswers.empty() || !gUi.volumeAnswers.front()) {
    if (!gUi.volumeAnswers.empty())
      gUi.volumeAnswers.pop_front();
    return 0;
  }
  // The name buffer is taken to hold 1024 bytes.
  snprintf(name, 1024, "%s", gUi.volumeAnswers.front()->c_str());
  gUi.volumeAnswers.pop_front();
  return 1;
}

void AnnounceArchive(const char* archiveName) { gUi.archiveLines.push_back(archiveName); }
void OnMessageLogged() {}
void OnErrorReported() {}
void EnterCloseState() { gUi.closeStateCalls++; }

void KeepUiAlive() {
  gUi.keepAliveCalls++;
  if (gUi.onKeepAlive)
    gUi.onKeepAlive();
}
