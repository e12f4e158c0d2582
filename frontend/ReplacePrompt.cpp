// The file-exists prompt (REPLACEFILEDLG) and its answers. The dialog shows
// the name, then the existing file's size and time and the new file's.
// Every text line starts empty and is filled only when each conversion and
// format on its way succeeded, so a bad DOS time or a locale failure leaves
// a blank line, never stray bytes. "Yes to All" and "No to All" answer
// every later prompt of the process without asking.
//
// The existing file is looked up and changed by its wide name when the
// caller has one: the narrow form of a name without an exact ANSI form holds
// '?' where characters were lost, which a search would take as a wildcard
// and match an unrelated file with.
#include "frontend/DialogSupport.h"
#include "frontend/FrontendState.h"
#include "frontend/Log.h"
#include "frontend/NumberFormat.h"
#include "frontend/Prompts.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/UiCallbacks.h"
#include "platform/WideWin32.h"
#include "resources/MessageIds.h"
#include "resources/ResourceIds.h"

#include <shellapi.h>

namespace {

constexpr int kDateTimePartSize = 50;
constexpr int kLineSize = 256;

// The new file's values, for the dialog procedure.
uint64_t gReplaceNewSize;
uint32_t gReplaceNewTime;

// The dialog's init parameter: the name as shown and edited, and the wide
// name that decides when there is one.
struct ReplaceTarget {
  char* name;
  const WideChar* wideName;
};

// What the dialog shows of the existing file.
struct ExistingFile {
  FILETIME written;
  uint64_t size;
  bool folder;
};

// "modified on <date> <time>" of a time already in the wanted zone.
bool FormatTimeLine(const SYSTEMTIME& time, char* line) {
  char date[kDateTimePartSize] = {};
  char clock[kDateTimePartSize] = {};
  if (GetDateFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, date, sizeof date) == 0)
    return false;
  if (GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, clock, sizeof clock) ==
      0) {
    return false;
  }
  FormatString(line, kLineSize, "%s %s %s", LoadText(kTextModifiedOn), date, clock);
  return true;
}

void ShowTimeLine(HWND dialog, int controlId, const SYSTEMTIME& time) {
  char line[kLineSize] = {};
  if (FormatTimeLine(time, line))
    SetDlgItemTextA(dialog, controlId, line);
}

void ShowSizeLine(HWND dialog, int controlId, uint64_t size) {
  char number[kNumberTextSize];
  FormatNumber(size, number);
  char line[kLineSize];
  FormatString(line, sizeof line, "%s %s", number, LoadText(kTextBytes));
  SetDlgItemTextA(dialog, controlId, line);
}

void ShowExistingFile(HWND dialog, const ExistingFile& found, HICON icon) {
  FILETIME local;
  SYSTEMTIME time;
  if (FileTimeToLocalFileTime(&found.written, &local) && FileTimeToSystemTime(&local, &time)) {
    ShowTimeLine(dialog, kIdReplaceOldTime, time);
  }
  if (!found.folder)
    ShowSizeLine(dialog, kIdReplaceOldSize, found.size);
  if (icon != nullptr)
    SendDlgItemMessageA(dialog, kIdReplaceNewIcon, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

template <typename FindData>
ExistingFile ExistingFileOf(const FindData& data) {
  return {data.ftLastWriteTime, static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow,
          (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
}

bool FindExistingFile(const ReplaceTarget& target, ExistingFile* found) {
  HANDLE search;
  if (target.wideName != nullptr) {
    WIN32_FIND_DATAW data;
    search = FindFirstFileW(AsWin(target.wideName), &data);
    *found = ExistingFileOf(data);
  } else {
    WIN32_FIND_DATAA data;
    search = FindFirstFileA(target.name, &data);
    *found = ExistingFileOf(data);
  }
  if (search == INVALID_HANDLE_VALUE)
    return false;
  FindClose(search);
  return true;
}

HICON ShellIconOf(const ReplaceTarget& target) {
  if (target.wideName != nullptr) {
    SHFILEINFOW info = {};
    SHGetFileInfoW(AsWin(target.wideName), 0, &info, sizeof info, SHGFI_ICON);
    return info.hIcon;
  }
  SHFILEINFOA info = {};
  SHGetFileInfoA(target.name, 0, &info, sizeof info, SHGFI_ICON);
  return info.hIcon;
}

void ShowName(HWND dialog, const ReplaceTarget& target) {
  if (target.wideName != nullptr) {
    WideChar shown[kPathSize];
    CopyWideTruncated(shown, target.wideName, kPathSize);
    for (WideChar* p = shown; *p != 0; p++) {
      if (*p == '/')
        *p = '\\';
    }
    SetDlgItemTextW(dialog, kIdReplaceName, AsWin(shown));
    return;
  }
  char shown[kPathSize];
  CopyStringTruncated(shown, target.name, sizeof shown);
  ConvertSlashes(shown);
  SetDlgItemTextA(dialog, kIdReplaceName, shown);
}

// A read-only file can be replaced too.
void ClearExistingAttributes(const ReplaceTarget& target) {
  if (target.wideName != nullptr) {
    SetFileAttributesW(AsWin(target.wideName), 0);
  } else {
    SetFileAttributesA(target.name, 0);
  }
}

// The archive's DOS time is shown as stored: it is local time already.
void ShowNewFile(HWND dialog, bool existingIsFolder) {
  FILETIME stamp;
  SYSTEMTIME time;
  if (DosDateTimeToFileTime(HIWORD(gReplaceNewTime), LOWORD(gReplaceNewTime), &stamp) &&
      FileTimeToSystemTime(&stamp, &time)) {
    ShowTimeLine(dialog, kIdReplaceNewTime, time);
  }
  if (!(existingIsFolder && gReplaceNewSize == 0))
    ShowSizeLine(dialog, kIdReplaceNewSize, gReplaceNewSize);
}

void InitReplaceDialog(HWND dialog, const ReplaceTarget& target) {
  ShowName(dialog, target);
  HICON icon = ShellIconOf(target);
  if (icon != nullptr)
    SendDlgItemMessageA(dialog, kIdReplaceOldIcon, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  ExistingFile found;
  if (!FindExistingFile(target, &found))
    return;
  ShowExistingFile(dialog, found, icon);
  ShowNewFile(dialog, found.folder);
}

int ChoiceOf(int controlId) {
  switch (controlId) {
    case kIdReplaceYes:
      return kReplaceYes;
    case kIdReplaceNo:
      return kReplaceNo;
    case kIdReplaceYesToAll:
      return kReplaceYesToAll;
    case kIdReplaceRename:
      return kReplaceRename;
    case kIdReplaceCancel:
    case IDCANCEL:
      return kReplaceCancel;
    case kIdReplaceNoToAll:
      return kReplaceNoToAll;
    default:
      return 0;
  }
}

int RunReplaceDialog(ReplaceTarget* target) {
  if (gOverwriteAll)
    return kReplaceYes;
  if (gSkipAll)
    return kReplaceNo;
  FlushLog();
  return static_cast<int>(DialogBoxParamA(gResourceInstance, kReplaceFileDialog, gMainWindow,
                                          ReplaceFileDialogProc, reinterpret_cast<LPARAM>(target)));
}

}  // namespace

INT_PTR CALLBACK ReplaceFileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  PreprocessDialogMessage(dialog, message, kReplaceFileDialog);
  if (message == WM_INITDIALOG) {
    InitReplaceDialog(dialog, *reinterpret_cast<const ReplaceTarget*>(lParam));
    return TRUE;
  }
  if (message != WM_COMMAND)
    return FALSE;
  const int choice = ChoiceOf(LOWORD(wParam));
  if (choice == 0)
    return FALSE;
  HICON icon =
      reinterpret_cast<HICON>(SendDlgItemMessageA(dialog, kIdReplaceOldIcon, STM_GETICON, 0, 0));
  if (icon != nullptr)
    DestroyIcon(icon);
  EndDialog(dialog, choice);
  return TRUE;
}

void AskReplaceFile(char* reply, char* name, const WideChar* wideName, uint64_t newSize,
                    uint32_t newTime) {
  ReplaceTarget target = {name, wideName};
  for (;;) {
    gReplaceNewSize = newSize;
    gReplaceNewTime = newTime;
    switch (RunReplaceDialog(&target)) {
      case kReplaceYes:
        *reply = 'Y';
        ClearExistingAttributes(target);
        return;
      case kReplaceYesToAll:
        *reply = 'Y';
        gOverwriteAll = 1;
        ClearExistingAttributes(target);
        return;
      case kReplaceNo:
        *reply = 'N';
        return;
      case kReplaceNoToAll:
        *reply = 'N';
        gSkipAll = 1;
        return;
      case kReplaceRename:
        if (DialogBoxParamA(gResourceInstance, kRenameDialog, gMainWindow, RenameDialogProc,
                            reinterpret_cast<LPARAM>(name)) == 1) {
          *reply = 'R';
          return;
        }
        break;  // the rename was cancelled: ask again
      case kReplaceCancel:
      default:
        // A dialog that could not be shown gives no answer: keeping every
        // existing file unasked would end the run as if all went well, so it
        // is a cancel, as the button is.
        *reply = 'C';
        gCancelState = kCancelRequested;
        return;
    }
  }
}

void ConfirmOverwrite(char* reply, char* name, const WideChar* wideName, uint32_t newDosTime,
                      uint64_t newSize, bool) {
  AskReplaceFile(reply, name, wideName, newSize, newDosTime);
}
