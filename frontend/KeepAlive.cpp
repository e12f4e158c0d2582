// The keep-alive of long work. The data flow calls KeepUiAlive after every
// packed read and every unpacked write, so it must cost nothing most of the
// time: during the first 100 ms after its first call it does nothing at
// all, and afterwards it handles at most one message every few milliseconds
// and never waits. A cancel seen here ends the process at once through the fatal
// path (exit code 255), which closes and deletes the unfinished files.
#include "frontend/KeepAlive.h"

#include <windows.h>

#include "frontend/FrontendState.h"
#include "platform/ErrorState.h"
#include "platform/UiCallbacks.h"

namespace {

constexpr uint32_t kQuietPeriodMs = 100;
constexpr uint32_t kPumpIntervalMs = 5;
constexpr uint64_t kMillisecondsPerSecond = 1000;

uint32_t gKeepAliveStart;
bool gKeepAliveStarted;
bool gStartupScan;
bool gStartupScanShown;
uint32_t gLastPump;

void ShowStartupScan() {
  if (gStartupScanShown || gMainWindow == nullptr || gSilentMode == 1 ||
      IsWindowVisible(gMainWindow)) {
    return;
  }
  EnableWindow(GetDlgItem(gMainWindow, IDOK), FALSE);
  ShowWindow(gMainWindow, SW_SHOWNORMAL);
  gStartupScanShown = true;
}

bool IsKey(const MSG& message) {
  return message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST;
}

}  // namespace

StartupScan::StartupScan() {
  gStartupScan = true;
  gStartupScanShown = false;
}

StartupScan::~StartupScan() {
  if (gStartupScanShown)
    EnableWindow(GetDlgItem(gMainWindow, IDOK), TRUE);
  gStartupScan = false;
  gStartupScanShown = false;
}

uint32_t ReadClockMs() {
  LARGE_INTEGER frequency, counter;
  if (!QueryPerformanceFrequency(&frequency) ||
      frequency.QuadPart < static_cast<LONGLONG>(kMillisecondsPerSecond) ||
      !QueryPerformanceCounter(&counter))
    return GetTickCount();
  // In floating point: a 64-bit division is a helper call in the 32-bit
  // module, and a double holds the count exactly for centuries of uptime.
  const double milliseconds = static_cast<double>(counter.QuadPart) * kMillisecondsPerSecond /
                              static_cast<double>(frequency.QuadPart);
  return static_cast<uint32_t>(static_cast<int64_t>(milliseconds));
}

// STARTDLG's modal loop is below on the stack while the long work runs, so
// its keys go to the dialog manager here, as that loop would give them: Tab,
// Esc, Enter, Space and mnemonics act. The dialog manager takes only the
// keys of STARTDLG and its controls (a prompt runs a loop of its own), and
// STARTDLG's commands refuse what they could start while the run goes on.
void PumpOneMessage() {
  MSG message;
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE))
    return;
  if (GetMessageA(&message, nullptr, 0, 0) == -1)
    return;
  if (IsKey(message) && gMainWindow != nullptr && IsDialogMessageA(gMainWindow, &message))
    return;
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

void PumpWhenDue() {
  const uint32_t now = ReadClockMs();
  if (now - gLastPump < kPumpIntervalMs)
    return;
  gLastPump = now;
  PumpOneMessage();
}

void KeepUiAlive() {
  const uint32_t now = ReadClockMs();
  if (!gKeepAliveStarted) {
    gKeepAliveStart = now;
    gKeepAliveStarted = true;
  }
  if (now - gKeepAliveStart <= kQuietPeriodMs)
    return;
  if (gCancelState != kCancelNone) {
    gErrorState.SetExitCode(kExitUserBreak);
    gErrorState.Exit(kExitUserBreak);
  }
  if (gStartupScan)
    ShowStartupScan();
  PumpWhenDue();
}
