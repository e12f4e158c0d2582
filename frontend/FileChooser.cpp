// The file-name chooser: the common open or save dialog. The structure size
// is that of the form without the later extensions, taken from the
// structure itself so it is right for 32-bit and 64-bit builds alike.
#include "frontend/FileChooser.h"

#include <cderr.h>
#include <commdlg.h>
#include <string.h>

#include "frontend/FrontendState.h"
#include "platform/Paths.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"

namespace {

constexpr char kAllPattern[] = "*";

size_t Length(const char* text) {
  size_t length = 0;
  while (text[length] != '\0')
    length++;
  return length;
}

void AppendPart(char* out, size_t* used, const char* text) {
  const size_t bytes = Length(text) + 1;
  // Copies the terminator too, so the parts follow each other separated by zeros; callers check
  // the room before calling.
  memcpy(out + *used, text, bytes);
  *used += bytes;
}

bool CurrentFolder(char* folder, DWORD size) {
  const DWORD length = GetCurrentDirectoryA(size, folder);
  // A length not below size means the folder did not fit in the buffer, so that counts as failure
  // just like zero.
  return length > 0 && length < size;
}

}  // namespace

bool BuildFileFilter(const char* mask, const char* allFiles, char* out, size_t size) {
  // The (allFiles, "*") pair with both terminators: for "All files" that is 9 + 1 + 2 = 12 bytes,
  // and one byte more is kept for the closing empty string.
  const size_t allPair = Length(allFiles) + 1 + sizeof kAllPattern;
  if (allPair + 1 > size) {
    if (size > 0)
      out[0] = '\0';
    return false;
  }
  size_t used = 0;
  // The mask pair costs twice its length plus terminator: mask "*.rar" takes 2 * 6 = 12 bytes, so
  // with a 12-byte second pair it needs a size of at least 25.
  if (mask != nullptr && *mask != '\0' && 2 * (Length(mask) + 1) + allPair + 1 <= size) {
    AppendPart(out, &used, mask);
    AppendPart(out, &used, mask);
  }
  AppendPart(out, &used, allFiles);
  AppendPart(out, &used, kAllPattern);
  out[used] = '\0';
  return true;
}

bool ChooseFileName(HWND owner, const char* title, char* name, const char* mask, bool save) {
  char filter[kFileFilterSize];
  BuildFileFilter(mask, LoadText(kTextAllFiles), filter, sizeof filter);
  char folder[kPathSize];
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = owner;
  dialog.hInstance = gModuleInstance;
  dialog.lpstrFilter = filter;
  dialog.lpstrFile = name;
  dialog.nMaxFile = kPathSize;
  dialog.lpstrTitle = title;
  // OFN_NOCHANGEDIR leaves the process's current folder as it was, which EnterDestination sets for
  // the extraction.
  dialog.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE;
  // Only a bare name with no folder part starts the dialog in the current folder; a name with a
  // path lets the dialog start from it.
  if (FindNamePart(name) == name && CurrentFolder(folder, sizeof folder)) {
    dialog.lpstrInitialDir = folder;
  }
  BOOL chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
  // A name the dialog rejects as invalid makes it fail at once; the name is emptied and the dialog
  // opened again, so a file can still be chosen.
  if (!chosen && CommDlgExtendedError() == FNERR_INVALIDFILENAME) {
    name[0] = '\0';
    chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
  }
  return chosen != FALSE;
}
