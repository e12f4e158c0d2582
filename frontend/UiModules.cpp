// Loading of the RichEdit libraries and initialisation of the common controls.
// InitCommonControlsEx is looked up at run time, since old systems lack it.
#include "frontend/UiModules.h"

#include <commctrl.h>

#include "frontend/SystemLibraries.h"

namespace {

constexpr DWORD kAllControlClasses = 0x7FF;  // ICC_LISTVIEW_CLASSES .. ICC_COOL_CLASSES

// The common controls are the ones the import bound, which the manifest
// takes from the side-by-side store: the system folder's file is an older
// version whose classes the dialogs do not use, so nothing is loaded here.
void InitAllCommonControls() {
  InitCommonControls();
  HMODULE comctl = GetModuleHandleA("COMCTL32.DLL");
  if (comctl == nullptr)
    return;
  using InitEx = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  auto initEx = reinterpret_cast<InitEx>(
      reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControlsEx")));
  if (initEx != nullptr) {
    INITCOMMONCONTROLSEX init;
    init.dwSize = sizeof init;
    init.dwICC = kAllControlClasses;
    initEx(&init);
  }
}

}  // namespace

UiModules::UiModules() {
  riched32 = LoadSystemLibrary("riched32.dll");
  riched20 = LoadSystemLibrary("riched20.dll");
  InitAllCommonControls();
}

UiModules::~UiModules() {
  if (riched32 != nullptr)
    FreeLibrary(riched32);
  if (riched20 != nullptr)
    FreeLibrary(riched20);
}
