// The folder browser and the folder auto-completion of STARTDLG.
#include "frontend/FolderBrowser.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace {

constexpr int kClassNameSize = 81;

using AutoCompleteFunction = HRESULT(WINAPI*)(HWND, DWORD);
AutoCompleteFunction gAutoComplete;  // looked up until it is found

HWND EditOf(HWND control) {
  char name[kClassNameSize];
  // For a control whose class is not EDIT, such as a combo box, the edit child is looked up; a
  // missing child gives null.
  if (GetClassNameA(control, name, sizeof name) > 0 && CompareNoCase(name, "EDIT") != 0) {
    return FindWindowExA(control, nullptr, "EDIT", nullptr);
  }
  return control;
}

}  // namespace

bool BrowseForFolder(HWND owner, const char* title, char* path) {
  IMalloc* allocator = nullptr;
  // The shell's allocator is needed to free the item list the browser returns, so without it no
  // browser is shown.
  if (FAILED(SHGetMalloc(&allocator)) || allocator == nullptr)
    return false;
  char displayName[MAX_PATH];
  BROWSEINFOA browse = {};
  browse.hwndOwner = owner;
  browse.pszDisplayName = displayName;
  browse.lpszTitle = title;
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  LPITEMIDLIST items = SHBrowseForFolderA(&browse);
  if (items == nullptr) {
    allocator->Release();
    return false;
  }
  // The item list is freed whether or not it maps to a file-system path, and the allocator is
  // released on every path out.
  const bool found = SHGetPathFromIDListA(items, path) != FALSE;
  allocator->Free(items);
  allocator->Release();
  return found;
}

void EnableFolderAutoComplete(HWND control) {
  if (GetNtMajorVersion() < 5)
    return;
  if (gAutoComplete == nullptr) {
    HMODULE shlwapi = GetModuleHandleA("shlwapi.dll");
    if (shlwapi == nullptr)
      return;
    gAutoComplete = reinterpret_cast<AutoCompleteFunction>(
        reinterpret_cast<void*>(GetProcAddress(shlwapi, "SHAutoComplete")));
    if (gAutoComplete == nullptr)
      return;
  }
  HWND target = EditOf(control);
  // A control with no edit child is left without completion rather than passing null to the shell.
  if (target != nullptr)
    gAutoComplete(target, SHACF_FILESYS_DIRS);
}
