// ErrorState::ConfirmWriteRetry: the box after a failed write. The thread's
// last-error value is kept across it, so the caller's report still sees the
// write's own error.
#include "platform/WriteRetryBox.h"

#include "platform/ErrorState.h"
#include "platform/Text.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"

int (*gWriteRetryBoxHook)(const char* text, const char* caption, UINT style);

namespace {

constexpr size_t kRetryTextSize = 1280;
constexpr UINT kRetryBoxStyle = MB_RETRYCANCEL | MB_ICONWARNING;

}  // namespace

bool ErrorState::ConfirmWriteRetry(const char* fileName) {
  char text[kRetryTextSize];
  FormatString(text, sizeof text, LoadText(kTextWriteError), fileName);
  const DWORD savedError = GetLastError();
  const char* caption = LoadText(kTextError);
  const int answer = gWriteRetryBoxHook != nullptr
                         ? gWriteRetryBoxHook(text, caption, kRetryBoxStyle)
                         : MessageBoxA(gMessageBoxOwner, text, caption, kRetryBoxStyle);
  SetLastError(savedError);
  return answer == IDRETRY;
}
