// Loading of the RichEdit libraries and initialisation of the common controls.
// InitCommonControlsEx is looked up at run time, since old systems lack it.
#include "frontend/UiModules.h"

#include <commctrl.h>

namespace {

constexpr DWORD kAllControlClasses = 0x7FF;  // ICC_LISTVIEW_CLASSES .. ICC_COOL_CLASSES

void InitAllCommonControls() {
  InitCommonControls();
  HMODULE comctl = LoadLibraryA("COMCTL32.DLL");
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
  FreeLibrary(comctl);
}

}  // namespace

UiModules::UiModules() {
  riched32 = LoadLibraryA("riched32.dll");
  riched20 = LoadLibraryA("riched20.dll");
  InitAllCommonControls();
}

UiModules::~UiModules() {
  if (riched32 != nullptr)
    FreeLibrary(riched32);
  if (riched20 != nullptr)
    FreeLibrary(riched20);
}
