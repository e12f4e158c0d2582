// The file-exists prompt (REPLACEFILEDLG) and its answers. The dialog shows
// the name, then the existing file's size and time and the new file's.
// Every text line starts empty and is filled only when each conversion and
// format on its way succeeded, so a bad DOS time or a locale failure leaves
// a blank line, never stray bytes. "Yes to All" and "No to All" answer
// every later prompt of the process without asking.
#include "frontend/DialogSupport.h"
#include "frontend/FrontendState.h"
#include "frontend/NumberFormat.h"
#include "frontend/Prompts.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"
#include "resources/ResourceIds.h"

#include <shellapi.h>

namespace {

constexpr int kDateTimePartSize = 50;
constexpr int kLineSize = 256;

// The new file's values, for the dialog procedure.
uint64_t gReplaceNewSize;
uint32_t gReplaceNewTime;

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

void ShowExistingFile(HWND dialog, const WIN32_FIND_DATAA& found, HICON icon) {
  FILETIME local;
  SYSTEMTIME time;
  if (FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) &&
      FileTimeToSystemTime(&local, &time)) {
    ShowTimeLine(dialog, kIdReplaceOldTime, time);
  }
  const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!folder) {
    ShowSizeLine(dialog, kIdReplaceOldSize,
                 static_cast<uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow);
  }
  if (icon != nullptr)
    SendDlgItemMessageA(dialog, kIdReplaceNewIcon, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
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

void InitReplaceDialog(HWND dialog, const char* name) {
  char shown[kPathSize];
  CopyStringTruncated(shown, name, sizeof shown);
  ConvertSlashes(shown);
  SetDlgItemTextA(dialog, kIdReplaceName, shown);
  SHFILEINFOA info = {};
  SHGetFileInfoA(name, 0, &info, sizeof info, SHGFI_ICON);
  if (info.hIcon != nullptr) {
    SendDlgItemMessageA(dialog, kIdReplaceOldIcon, STM_SETICON,
                        reinterpret_cast<WPARAM>(info.hIcon), 0);
  }
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(name, &found);
  if (search == INVALID_HANDLE_VALUE)
    return;
  FindClose(search);
  ShowExistingFile(dialog, found, info.hIcon);
  ShowNewFile(dialog, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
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

int RunReplaceDialog(char* name) {
  if (gOverwriteAll)
    return kReplaceYes;
  if (gSkipAll)
    return kReplaceNo;
  return static_cast<int>(DialogBoxParamA(gResourceInstance, kReplaceFileDialog, gMainWindow,
                                          ReplaceFileDialogProc, reinterpret_cast<LPARAM>(name)));
}

}  // namespace

INT_PTR CALLBACK ReplaceFileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  PreprocessDialogMessage(dialog, message, kReplaceFileDialog);
  if (message == WM_INITDIALOG) {
    InitReplaceDialog(dialog, reinterpret_cast<const char*>(lParam));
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

void AskReplaceFile(char* reply, char* name, uint64_t newSize, uint32_t newTime) {
  for (;;) {
    gReplaceNewSize = newSize;
    gReplaceNewTime = newTime;
    switch (RunReplaceDialog(name)) {
      case kReplaceYes:
        *reply = 'Y';
        SetFileAttributesA(name, 0);  // a read-only file can be replaced too
        return;
      case kReplaceYesToAll:
        *reply = 'Y';
        gOverwriteAll = 1;
        SetFileAttributesA(name, 0);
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
        *reply = 'C';
        gCancelState = kCancelRequested;
        return;
      default:
        // The dialog could not be shown: keep the existing file.
        *reply = 'N';
        return;
    }
  }
}

void ConfirmOverwrite(char* reply, char* name, uint32_t newDosTime, uint64_t newSize, bool) {
  AskReplaceFile(reply, name, newSize, newDosTime);
}
