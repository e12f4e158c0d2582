// The narrowed library search and the loads from the system folder. Both
// search functions are looked up, since older systems lack them: without
// SetDefaultDllDirectories the program's folder stays in the search, and
// the full paths below, with the imports of each library taken from its own
// folder, are what keeps the module's own loads in the system folder.
#include "frontend/SystemLibraries.h"

#include "platform/Text.h"

namespace {

constexpr size_t kNameRoom = 16;  // a separator and an 8.3 library name

template <typename Function>
Function KernelFunction(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("KERNEL32.DLL"), name)));
}

}  // namespace

void RestrictLibrarySearch() {
  using SetDefaultDirectories = BOOL(WINAPI*)(DWORD);
  using SetDirectory = BOOL(WINAPI*)(const char*);
  auto setDefault = KernelFunction<SetDefaultDirectories>("SetDefaultDllDirectories");
  if (setDefault != nullptr)
    setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  auto setDirectory = KernelFunction<SetDirectory>("SetDllDirectoryA");
  if (setDirectory != nullptr)
    setDirectory("");
}

HMODULE LoadSystemLibrary(const char* name) {
  char path[MAX_PATH + kNameRoom];
  const UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH)
    return nullptr;
  path[length] = '\\';
  CopyStringTruncated(path + length + 1, name, sizeof path - length - 1);
  return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
