// Folder links for the tests of code that must never follow one. Windows
// makes a symbolic link with CreateSymbolicLinkW. Wine 8 answers that call
// with success and makes nothing, and refuses a junction
// (FSCTL_SET_REPARSE_POINT), but it shows a Unix symbolic link to a folder
// as a folder that is a reparse point. Under Wine the links are therefore
// made and removed by the system's own tools, which Wine starts as it
// starts a Windows program; a folder is moved aside by them too, as a
// process outside Wine can move even a folder that a Windows program holds
// without delete sharing.
#pragma once

#include <windows.h>

#include <fstream>
#include <initializer_list>
#include <string>

namespace folder_links {

constexpr DWORD kToolWaitMs = 30000;
constexpr DWORD kToolPollMs = 10;
constexpr DWORD kUnprivilegedCreate = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE

using UnixNameOf = char*(__cdecl*)(const wchar_t*);
using DosNameOf = wchar_t*(__cdecl*)(const char*);

inline void* WineFunction(const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name));
}

inline bool UnderWine() { return WineFunction("wine_get_unix_file_name") != nullptr; }

inline std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size() + 1, L'\0');
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
  wide.resize(length > 0 ? static_cast<size_t>(length - 1) : 0);
  return wide;
}

// The Unix name of a Windows path under Wine (its last part need not exist).
inline std::string UnixName(const std::string& path) {
  auto unixNameOf = reinterpret_cast<UnixNameOf>(WineFunction("wine_get_unix_file_name"));
  char* name = unixNameOf != nullptr ? unixNameOf(Wide(path).c_str()) : nullptr;
  if (name == nullptr)
    return "";
  std::string result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// Runs /bin/<tool> with these arguments (Unix names); true when it ends
// with 0. Wine starts a Unix program without a process to wait for, so a
// shell around the tool writes its exit code to a file, which is awaited.
inline bool RunTool(const char* tool, std::initializer_list<std::string> arguments) {
  auto dosNameOf = reinterpret_cast<DosNameOf>(WineFunction("wine_get_dos_file_name"));
  wchar_t* shell = dosNameOf != nullptr ? dosNameOf("/bin/sh") : nullptr;
  if (shell == nullptr)
    return false;
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  const std::string marker = std::string(folder) + "yul-tool-" +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount64()) + ".txt";
  // sh -c '<script>' <marker> /bin/<tool> <arguments...>, quoted as Wine
  // splits a command line for a Unix program.
  std::string commandLine =
      R"(" -c "m=$0; \"$@\"; echo $? > \"$m\"" ")" + UnixName(marker) + "\" \"/bin/" + tool + "\"";
  for (const std::string& argument : arguments)
    commandLine += " \"" + argument + "\"";
  std::wstring command = L"\"" + std::wstring(shell) + Wide(commandLine);
  HeapFree(GetProcessHeap(), 0, shell);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  if (process.hProcess != nullptr)
    CloseHandle(process.hProcess), CloseHandle(process.hThread);
  std::string code;
  for (DWORD waited = 0; code.empty() && waited < kToolWaitMs; waited += kToolPollMs) {
    Sleep(kToolPollMs);
    std::ifstream(marker) >> code;
  }
  DeleteFileA(marker.c_str());
  return code == "0";
}

// A symbolic link at link to the folder target; a link left there before
// is replaced.
inline bool MakeFolderLink(const std::string& link, const std::string& target) {
  if (UnderWine())
    return RunTool("ln", {"-sfT", UnixName(target), UnixName(link)});
  return CreateSymbolicLinkW(Wide(link).c_str(), Wide(target).c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivilegedCreate) != FALSE;
}

// Renames a file or folder, also one held open without delete sharing
// where the system lets another process do that.
inline bool MoveAside(const std::string& path, const std::string& newPath) {
  if (UnderWine())
    return RunTool("mv", {"-T", UnixName(path), UnixName(newPath)});
  return MoveFileA(path.c_str(), newPath.c_str()) != FALSE;
}

// Removes the link itself (Wine removes what a link leads to, so the tool
// does it there); true also when there is none.
inline bool RemoveFolderLink(const std::string& link) {
  if (UnderWine()) {
    const std::string name = UnixName(link);  // none when its folder is missing
    return name.empty() || RunTool("rm", {"-f", name});
  }
  return RemoveDirectoryA(link.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace folder_links
