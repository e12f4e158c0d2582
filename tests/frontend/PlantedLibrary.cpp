// A library that the library-planting GUI test copies beside a
// self-extracting file under the names of system libraries: whenever a
// process maps it, it leaves a file named as it was loaded (riched20.dll,
// uxtheme.dll, ...) in the folder that YUL_PLANTED_RECORDS names, so the
// test sees which of those names were taken from the program's folder. It
// then ends the process with kPlantedExitCode, as planted code could: a
// process that went on would call into a library that has none of the
// functions its name promises, and hang or crash.
#include <windows.h>

namespace {

constexpr DWORD kPathSize = 1024;
constexpr UINT kPlantedExitCode = 86;  // none of the module's own codes

void RecordLoad(HINSTANCE self) {
  wchar_t own[kPathSize];
  const DWORD length = GetModuleFileNameW(self, own, kPathSize);
  if (length == 0 || length >= kPathSize)
    return;
  const wchar_t* name = own;
  for (const wchar_t* at = own; *at != L'\0'; at++) {
    if (*at == L'\\' || *at == L'/')
      name = at + 1;
  }
  wchar_t record[kPathSize];
  const DWORD folder = GetEnvironmentVariableW(L"YUL_PLANTED_RECORDS", record, kPathSize);
  if (folder == 0 || folder + 1 + lstrlenW(name) >= kPathSize)
    return;
  lstrcatW(record, L"\\");
  lstrcatW(record, name);
  HANDLE file = CreateFileW(record, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE)
    CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    RecordLoad(self);
    TerminateProcess(GetCurrentProcess(), kPlantedExitCode);
  }
  return FALSE;
}
