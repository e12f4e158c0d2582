// The front-end test fixture; see FrontendFixture.h.
#include "tests/frontend/FrontendFixture.h"

#include <vector>

#include "frontend/FrontendState.h"
#include "frontend/Log.h"
#include "platform/ErrorState.h"
#include "resources/ResourceIds.h"

namespace uitest {

namespace {

INT_PTR CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  // TRUE for WM_INITDIALOG lets the dialog manager set the default focus; every other message
  // falls through to the default dialog handling.
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

}  // namespace

void ResetFrontendState() {
  gCancelState = kCancelNone;
  gSilentMode = 0;
  gTempMode = false;
  gOverwriteAll = gSkipAll = 0;
  gPassword[0] = gTypedPassword[0] = '\0';
  gMainWindow = nullptr;
  gLogErrorCount = 0;
  gCloseState = gBusy = gFatalErrorSeen = 0;
  gLogStarted = false;
  gScriptLength = 0;
  // The test executable's own handle, from which the module's templates and resources are then
  // loaded.
  gModuleInstance = GetModuleHandleA(nullptr);
  InitProcessState();
}

MainWindow::MainWindow() {
  window_ =
      CreateDialogParamA(GetModuleHandleA(nullptr), kStartDialog, nullptr, QuietDialogProc, 0);
  // When the template cannot be created, window_ stays null and gMainWindow is left untouched.
  if (window_ == nullptr)
    return;
  ReplaceLogControl(window_);
  gMainWindow = window_;
}

MainWindow::~MainWindow() {
  // gMainWindow is cleared only while it still names this window, so a window set by the test in
  // the meantime is kept.
  if (gMainWindow == window_)
    gMainWindow = nullptr;
  if (window_ != nullptr)
    DestroyWindow(window_);
}

HWND MainWindow::log() const { return GetDlgItem(window_, kIdStartLog); }

std::string MainWindow::LogText() const {
  const int length = GetWindowTextLengthA(log());
  // One more byte than the text's length, for the NUL that GetWindowTextA writes.
  std::vector<char> text(static_cast<size_t>(length) + 1);
  GetWindowTextA(log(), text.data(), length + 1);
  return text.data();
}

}  // namespace uitest
