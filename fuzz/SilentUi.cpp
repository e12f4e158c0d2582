// The silent callbacks of the fuzz targets (see SilentUi.h).
#include "fuzz/SilentUi.h"

#include <stdint.h>

#include "platform/UiCallbacks.h"

namespace {
// sizeof counts the terminating zero, so three bytes are copied, and the answer arrives already
// terminated.
constexpr char kFuzzPassword[] = "pw";
}  // namespace

// Each fuzz target sets this per input from bit 0 of the first byte.
bool gFuzzGivesPassword;

const char* LoadText(int) { return ""; }
void ReportError(const char*, const char*, ...) {}
void LogError(const char*, ...) {}
void ShowProgress(uint64_t, uint64_t, uint64_t, uint64_t) {}
bool AnnounceFile(const char*, bool) { return true; }
// The reply 'N' keeps every existing file.
void ConfirmOverwrite(char* reply, char*, const WideChar*, uint32_t, uint64_t, bool) {
  *reply = 'N';
}
bool AskPassword(int, const char*, char* buffer, int size) {
  // A buffer of size 2 is refused: it cannot hold the three bytes.
  if (!gFuzzGivesPassword || size < static_cast<int>(sizeof kFuzzPassword))
    return false;
  for (size_t i = 0; i < sizeof kFuzzPassword; i++)
    buffer[i] = kFuzzPassword[i];
  return true;
}
int AskNextVolume(char*) { return 0; }
void AnnounceArchive(const char*) {}
void OnMessageLogged() {}
void OnErrorReported() {}
void EnterCloseState() {}
void KeepUiAlive() {}
