// Removing what lies inside the temporary folder. The shell's tree deletion
// enters a linked folder as if it belonged to the tree and deletes what the
// link leads to, so the module walks the folder itself: a reparse point (a
// symbolic link, a junction) is removed as itself and never entered, and
// read-only is cleared only on what is removed, never through a link on
// what it leads to. Wide names throughout, for the NT platform: what was
// extracted may have names outside the ANSI code page.
#include <windows.h>

#include "platform/Text.h"
#include "platform/WideWin32.h"
#include "script/InstallActions.h"

namespace {

bool IsDotName(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

void RemoveEntry(WideChar* path, DWORD attributes) {
  const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!link && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    SetFileAttributesW(AsWin(path), attributes & ~FILE_ATTRIBUTE_READONLY);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    DeleteFileW(AsWin(path));
    return;
  }
  if (!link)
    RemoveFolderContents(path);
  RemoveDirectoryW(AsWin(path));
}

}  // namespace

void RemoveFolderContents(WideChar* folder) {
  const size_t length = WideLength(folder);
  if (length + 2 >= kNameBufferSize)
    return;
  folder[length] = '\\';
  folder[length + 1] = '*';
  folder[length + 2] = 0;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(AsWin(folder), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const WideChar* name = reinterpret_cast<const WideChar*>(found.cFileName);
      // A name that does not fit the path is left where it is.
      if (IsDotName(found.cFileName) || length + 1 + WideLength(name) >= kNameBufferSize)
        continue;
      CopyWideTruncated(folder + length + 1, name, kNameBufferSize - length - 1);
      RemoveEntry(folder, found.dwFileAttributes);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  folder[length] = 0;
}
