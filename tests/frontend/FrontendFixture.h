// A clean front-end state for each in-process test, and a STARTDLG window
// with its RichEdit log to write into.
#pragma once

#include <windows.h>

#include <string>

#include "frontend/UiModules.h"

namespace uitest {

// Every process-wide front-end variable a test touches back to its start.
void ResetFrontendState();

// STARTDLG, created modeless from the module's template with a procedure
// that does nothing, its log control replaced by the RichEdit as the real
// dialog does; it becomes gMainWindow.
class MainWindow {
public:
  MainWindow();
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND window() const { return window_; }
  HWND log() const;
  std::string LogText() const;

private:
  UiModules modules_;
  HWND window_;
};

}  // namespace uitest
