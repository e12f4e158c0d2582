// The callbacks the core calls (platform/UiCallbacks.h), in the form the
// module has until the log window, the progress bar and the prompts exist:
// texts come from the string table, errors are counted, prompts decline.
#include <windows.h>

#include <stdarg.h>

#include "frontend/FrontendState.h"
#include "platform/UiCallbacks.h"

namespace {

constexpr int kTextBufferCount = 8;
constexpr int kTextBufferSize = 256;

char gTextBuffers[kTextBufferCount][kTextBufferSize];
int gTextBufferIndex;

}  // namespace

const char* LoadText(int messageId) {
  gTextBufferIndex = (gTextBufferIndex + 1) % kTextBufferCount;
  char* text = gTextBuffers[gTextBufferIndex];
  if (LoadStringA(gResourceInstance, static_cast<UINT>(messageId), text, kTextBufferSize) <= 0) {
    text[0] = '\0';
  }
  return text;
}

void ReportError(const char*, const char* format, ...) {
  if (gCancelState != kCancelNone || format == nullptr || *format == '\0') return;
  gLogErrorCount++;
}

void LogError(const char* format, ...) {
  if (format != nullptr && *format == '\0') return;
  gLogErrorCount++;
}

void ShowProgress(uint64_t, uint64_t, uint64_t, uint64_t) {}
bool AnnounceFile(const char*, bool) { return gCancelState == kCancelNone; }
void ConfirmOverwrite(char* reply, char*, uint32_t, uint64_t, bool) { *reply = 'N'; }

bool AskPassword(int, const char*, char* buffer, int size) {
  if (size > 0) buffer[0] = '\0';
  return false;
}

int AskNextVolume(char*) { return 0; }
void AnnounceArchive(const char*) {}
void OnMessageLogged() {}
void OnErrorReported() {}
void EnterCloseState() {}
void KeepUiAlive() {}
