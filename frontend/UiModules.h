// The user-interface libraries the dialogs need, held from before STARTDLG
// opens until after it has ended: the RichEdit libraries (class "RichEdit"
// of the log) and the common controls.
#pragma once

#include <windows.h>

struct UiModules {
  HMODULE riched32;
  HMODULE riched20;

  UiModules();
  ~UiModules();
  UiModules(const UiModules&) = delete;
  UiModules& operator=(const UiModules&) = delete;
};
