// The Shortcut command: a link in one of the shell's special folders (the
// desktop, the Programs menu, the Start menu, Startup), made through the
// shell's link object. The subfolder and the name come from the archive:
// the subfolder is made relative, and one that still climbs out ("a\..\..")
// is dropped, so the link stays under the special folder; the name is
// repaired like an entry's, so that it names the link itself.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "extract/OutputName.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "script/InstallActions.h"
#include "script/ScriptState.h"

namespace {

enum ShortcutField { kKind, kTarget, kSubfolder, kDescription, kLinkName, kIcon };
constexpr int kLinkNameUnits = 260;
const char kLinkExtension[] = ".lnk";

int SpecialFolderOf(const char* kind) {
  switch (UpperCaseOemChar(static_cast<uint8_t>(kind[0]))) {
    case 'P':
      return CSIDL_PROGRAMS;
    case 'S':
      return CSIDL_STARTMENU;
    case 'T':
      return CSIDL_STARTUP;
    default:
      return CSIDL_DESKTOPDIRECTORY;
  }
}

// Splits the target with arguments: a quoted target ends at its closing
// quote; else the longest run before a blank or '/' that names an existing
// file is the target. arguments gets the rest (kScriptPathSize).
void SplitTarget(char* target, char* arguments) {
  arguments[0] = '\0';
  if (target[0] == '"') {
    memmove(target, target + 1, strlen(target));
    char* close = gLeadByteTable[kMultiByteFlag] != 0 ? FindCharDbcs(gLeadByteTable, target, '"')
                                                      : strchr(target, '"');
    if (close != nullptr) {
      *close = '\0';
      CopyStringTruncated(arguments, close + 1, kScriptPathSize);
    }
    return;
  }
  if (PathExists(target, nullptr))
    return;
  char* cut = nullptr;
  for (char* p = target; *p != '\0'; p++) {
    if (*p != ' ' && *p != '/')
      continue;
    const char saved = *p;
    *p = '\0';
    if (PathExists(target, nullptr))
      cut = p;
    *p = saved;
  }
  if (cut == nullptr)
    return;
  const char* rest = cut;
  if (*rest == ' ')
    while (*rest == ' ')
      rest++;
  CopyStringTruncated(arguments, rest, kScriptPathSize);
  *cut = '\0';
}

const char* OrNull(const char* text) { return text[0] != '\0' ? text : nullptr; }

}  // namespace

void GetSpecialFolderPath(char* path, int csidl) {
  path[0] = '\0';
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator)))
    return;
  LPITEMIDLIST items = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, csidl, &items)) && items != nullptr) {
    if (!SHGetPathFromIDListA(items, path))
      path[0] = '\0';
    allocator->Free(items);
  }
  allocator->Release();
}

bool CreateShortcut(const char* target, const char* link, const char* description, const char* icon,
                    const char* arguments) {
  OleInitialize(nullptr);
  bool saved = false;
  IShellLinkA* shellLink = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&shellLink)))) {
    shellLink->SetPath(target);
    shellLink->SetDescription(description);
    if (icon != nullptr)
      shellLink->SetIconLocation(icon, 0);
    if (arguments != nullptr)
      shellLink->SetArguments(arguments);
    char folder[kScriptPathSize];
    CopyStringTruncated(folder, target, sizeof folder);
    TruncateToFolder(folder);
    if (folder[0] != '\0')
      shellLink->SetWorkingDirectory(folder);
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      WCHAR name[kLinkNameUnits];
      if (MultiByteToWideChar(CP_ACP, 0, link, -1, name, kLinkNameUnits) != 0)
        saved = SUCCEEDED(file->Save(name, TRUE));
      file->Release();
    }
    shellLink->Release();
  }
  OleUninitialize();
  return saved;
}

void CreateScriptShortcut(char* const* fields) {
  char target[kScriptPathSize];
  char arguments[kScriptPathSize];
  CopyStringTruncated(target, fields[kTarget], sizeof target);
  SplitTarget(target, arguments);
  char fullTarget[kScriptPathSize];
  GetFullPath(target, fullTarget);

  char folder[kScriptPathSize];
  GetSpecialFolderPath(folder, SpecialFolderOf(fields[kKind]));
  if (folder[0] == '\0')
    return;
  AddTrailingBackslash(folder);
  char subfolder[kScriptPathSize];
  const char* relative = GetSafeRelativePath(fields[kSubfolder], subfolder);
  if (relative[0] != '\0' && IsSafeOutputName(relative) &&
      strlen(folder) + strlen(relative) + 1 < kScriptPathSize) {
    CopyStringTruncated(folder + strlen(folder), relative, kScriptPathSize - strlen(folder));
    AddTrailingBackslash(folder);
  }
  char link[kScriptPathSize];
  const char* name =
      FindNamePart(fields[kLinkName][0] != '\0' ? fields[kLinkName] : fields[kTarget]);
  if (FormatString(link, sizeof link, "%s%s", folder, name) >= static_cast<int>(sizeof link) - 1)
    return;
  // A ':' in the name would save the link as a stream of another file there:
  // the name is repaired as an entry's name is.
  RepairOutputName(link + strlen(folder));
  const char* extension = FindExtension(link);
  if (extension == nullptr || CompareNoCase(extension, kLinkExtension) != 0) {
    if (strlen(link) + sizeof kLinkExtension > sizeof link)
      return;
    CopyStringTruncated(link + strlen(link), kLinkExtension, sizeof kLinkExtension);
  }
  CreateAllDirectories(link, nullptr, true);
  CreateShortcut(fullTarget, link, OrNull(fields[kDescription]), OrNull(fields[kIcon]),
                 OrNull(arguments));
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, folder, nullptr);
}
