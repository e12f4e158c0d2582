// The in-process window driver of the front-end tests.
#include "tests/frontend/UiDriver.h"

#include <vector>

namespace uitest {

namespace {

// The poll step for WaitForWindow and for the Answerer's wait for a window to close.
constexpr DWORD kPollMs = 20;

// Passes the caption in and the found window out through EnumWindows' LPARAM.
struct Search {
  const std::string* caption;
  HWND found;
};

// Windows of other processes and hidden ones are skipped, so a dialog made hidden is found only
// once it is shown. Titles are read up to 511 characters. Returning FALSE stops the enumeration at
// the first match.
BOOL CALLBACK Visit(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window))
    return TRUE;
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  if (*search->caption != text)
    return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

// Time is counted by summed sleeps, not a clock, so the real wait can be longer. A timeout of 0
// still makes one search.
HWND WaitForWindow(const std::string& caption, DWORD timeoutMs) {
  for (DWORD waited = 0; waited <= timeoutMs; waited += kPollMs) {
    Search search{&caption, nullptr};
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr)
      return search.found;
    Sleep(kPollMs);
  }
  return nullptr;
}

// Text longer than 4,095 characters is cut. A missing control leaves the buffer zeroed, giving "".
std::string ControlText(HWND window, int id) {
  std::vector<char> text(4096);
  SendDlgItemMessageA(window, id, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

void SetControlText(HWND window, int id, const std::string& text) {
  SendDlgItemMessageA(window, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The click is posted, not sent, so this returns at once even when handling it closes the dialog
// or runs a modal loop on the dialog's thread.
void Press(HWND window, int id) {
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// The thread starts in the constructor, so a Driver must be made before the call whose modal
// window blocks this thread. If no window appears, act is never called and found_ stays false.
Driver::Driver(std::string caption, std::function<void(HWND)> act, DWORD timeoutMs)
    : thread_([this, caption, act, timeoutMs] {
        HWND window = WaitForWindow(caption, timeoutMs);
        if (window == nullptr)
          return;
        found_ = true;
        act(window);
      }) {}

Driver::~Driver() { Join(); }

void Driver::Join() {
  if (thread_.joinable())
    thread_.join();
}

// Each answered window is waited for to go away, so the next appearance is
// a new one.
Answerer::Answerer(std::string caption, std::vector<int> presses, DWORD timeoutMs)
    : thread_([this, caption, presses, timeoutMs] {
        // Each id is pressed on one appearance of the window, and the wait below lets it close
        // before the next id.
        for (int id : presses) {
          HWND window = WaitForWindow(caption, timeoutMs);
          if (window == nullptr)
            return;
          Press(window, id);
          answered_++;
          for (DWORD waited = 0; IsWindow(window) && waited < timeoutMs; waited += kPollMs)
            Sleep(kPollMs);
        }
      }) {}

Answerer::~Answerer() { Join(); }

void Answerer::Join() {
  if (thread_.joinable())
    thread_.join();
}

}  // namespace uitest
