// The progress bar and the progress callback of the data flow. The bar is
// sent a position only when it changes: the callback comes after every read,
// and each message is a round trip to the window system. The
// percentage is computed in 32-bit arithmetic: values beyond 32 bits are
// first shifted right together until both fit (their ratio stays), then a
// done above one million is shifted once more, so done * 100 cannot
// overflow.
#include "frontend/Progress.h"

#include <windows.h>
#include <commctrl.h>

#include "frontend/FrontendState.h"
#include "frontend/KeepAlive.h"
#include "platform/UiCallbacks.h"
#include "resources/ResourceIds.h"

namespace {

constexpr uint64_t kExactLimit = 1000000;  // above it, both values are shifted
constexpr int kShift = 8;

// The position last sent, and the dialog it was sent to.
int gShownPercent;
HWND gShownIn;

}  // namespace

int ComputePercent(uint64_t done, uint64_t total) {
  while (done > UINT32_MAX || total > UINT32_MAX) {
    done >>= kShift;
    total >>= kShift;
  }
  if (done > kExactLimit) {
    done >>= kShift;
    total >>= kShift;
  }
  if (total == 0)
    return 0;
  if (done > total)
    return 100;
  return static_cast<int>(static_cast<uint32_t>(done) * 100u / static_cast<uint32_t>(total));
}

void UpdateProgressBar(uint64_t total, uint64_t current) {
  if (gMainWindow == nullptr)
    return;
  const int percent = ComputePercent(current, total);
  if (gShownIn == gMainWindow && percent == gShownPercent)
    return;
  gShownPercent = percent;
  gShownIn = gMainWindow;
  SendDlgItemMessageA(gMainWindow, kIdStartProgress, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void ShowProgress(uint64_t total, uint64_t current, uint64_t, uint64_t) {
  UpdateProgressBar(total, current);
  PumpWhenDue();
}
