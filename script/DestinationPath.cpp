// The destination from the script's Path value, and the destination a user
// confirmed, remembered per default in HKEY_CURRENT_USER so that the next
// run of the same installer offers it first. Registry values are read only
// as terminated strings: anything else counts as no value.
#include <windows.h>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "script/InstallActions.h"
#include "script/ScriptState.h"

namespace {

const char kRememberedKey[] = "Software\\Morvex SFX";
const char kWindowsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const char kProgramFilesValue[] = "ProgramFilesDir";
constexpr size_t kPathLimit = kScriptPathSize - 1;

bool HoldsTerminator(const char* data, DWORD size) {
  for (DWORD i = 0; i < size; i++)
    if (data[i] == '\0')
      return true;
  return false;
}

// A string value of the open key into value (kScriptPathSize bytes); false
// when it is missing, of another type or not terminated within the buffer.
bool QueryString(HKEY key, const char* name, char* value) {
  DWORD type = 0;
  DWORD size = kScriptPathSize;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0 || !HoldsTerminator(value, size)) {
    value[0] = '\0';
    return false;
  }
  return true;
}

void ReadProgramFilesFolder(char* folder) {
  folder[0] = '\0';
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kWindowsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return;
  QueryString(key, kProgramFilesValue, folder);
  RegCloseKey(key);
}

}  // namespace

void AddTrailingBackslash(char* path) {
  const size_t length = strlen(path);
  if (length > 0 && *FindLastChar(path) == '\\')
    return;
  if (length < kPathLimit) {
    path[length] = '\\';
    path[length + 1] = '\0';
  }
}

bool ResolveDestinationPath(const char* value, char* path) {
  if (value[0] == '"')
    value++;
  if (strlen(value) >= kScriptPathSize)
    return false;
  if (value[0] == '.' && value[1] == '\\') {
    CopyStringTruncated(path, value + 2, kScriptPathSize);
  } else if (value[0] == '\\' || (value[0] != '\0' && value[1] == ':')) {
    CopyStringTruncated(path, value, kScriptPathSize);
  } else {
    ReadProgramFilesFolder(path);
    if (path[0] != '\0')
      AddTrailingBackslash(path);
    if (strlen(path) + strlen(value) < kPathLimit)
      CopyStringTruncated(path + strlen(path), value, kScriptPathSize - strlen(path));
  }
  const char* quote = FindLastCharDbcs(gLeadByteTable, path, '"');
  if (quote != nullptr && quote[1] == '\0')
    path[quote - path] = '\0';
  return true;
}

void MakePathValueName(const char* path, char* out) {
  size_t i = 0;
  for (; path[i] != '\0' && i < kPathLimit; i++)
    out[i] = path[i] == ':' || path[i] == '\\' || path[i] == '/' ? '%' : path[i];
  out[i] = '\0';
}

void SaveDestinationPath(const char* destination) {
  if (!gSavePathEnabled || gDefaultDestination[0] == '\0')
    return;
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kRememberedKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  char name[kScriptPathSize];
  MakePathValueName(gDefaultDestination, name);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(destination),
                 static_cast<DWORD>(strlen(destination) + 1));
  RegCloseKey(key);
}

void LoadSavedDestinationPath(char* path) {
  if (!gSavePathEnabled)
    return;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kRememberedKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return;
  char name[kScriptPathSize];
  char saved[kScriptPathSize];
  MakePathValueName(path, name);
  if (QueryString(key, name, saved))
    CopyStringTruncated(path, saved, kScriptPathSize);
  RegCloseKey(key);
}
