// Driving the front end's own windows from a second thread, for the tests
// that run its dialogs in-process: the test thread opens a modal dialog,
// and the driver thread finds it by caption, reads and types into its
// controls and presses its buttons, as a user would.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace uitest {

constexpr DWORD kWindowWaitMs = 10000;

// A visible top-level window of this process with exactly this caption, or
// null after timeoutMs.
HWND WaitForWindow(const std::string& caption, DWORD timeoutMs = kWindowWaitMs);

std::string ControlText(HWND window, int id);
void SetControlText(HWND window, int id, const std::string& text);
// WM_COMMAND for the control, as a click on it sends.
void Press(HWND window, int id);

// Runs act on its own thread once a window with the caption shows up; the
// destructor waits for the thread. found() tells whether it showed up.
class Driver {
public:
  Driver(std::string caption, std::function<void(HWND)> act, DWORD timeoutMs = kWindowWaitMs);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  bool found() {
    Join();
    return found_;
  }

private:
  void Join();
  std::atomic<bool> found_{false};
  std::thread thread_;
};

// Presses each id in turn on successive appearances of the caption's
// window; returns how many appearances were answered.
class Answerer {
public:
  Answerer(std::string caption, std::vector<int> presses, DWORD timeoutMs = 3000);
  ~Answerer();
  int answered() {
    Join();
    return answered_;
  }

private:
  void Join();
  std::atomic<int> answered_{0};
  std::thread thread_;
};

}  // namespace uitest
