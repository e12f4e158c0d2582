// The log window and the error reporters the core calls. A line is one
// paragraph of the RichEdit (or of the template's edit control, where the
// character formats have no effect), ended by CR LF. Error lines are bold
// and RGB(160, 0, 0); the format returns to automatic colour and normal
// weight before the line break, so the next line starts plain. Every error
// line is counted in gLogErrorCount, which decides the summary, whether
// Setup runs and how Cancel behaves.
#include "frontend/Log.h"

#include <richedit.h>
#include <stdarg.h>

#include "frontend/FrontendState.h"
#include "platform/Text.h"
#include "platform/UiCallbacks.h"
#include "resources/ResourceIds.h"
#include "viewer/HtmlViewer.h"

namespace {

constexpr WPARAM kPastTheEnd = 100000000;
constexpr LPARAM kLogTextLimit = 4 * 1024 * 1024;
constexpr DWORD kLogStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP |
                            ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE;
constexpr COLORREF kErrorColour = RGB(160, 0, 0);

void MoveCaretToEnd(HWND log) { SendMessageA(log, EM_SETSEL, kPastTheEnd, kPastTheEnd); }

void ApplyFormat(HWND log, CHARFORMATA& format) {
  SendMessageA(log, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void Insert(HWND log, const char* text) {
  SendMessageA(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

// The start text stood where the log is; the first line takes its place.
void StartLog(HWND log) {
  if (gStartViewer != nullptr)
    gStartViewer->DestroyViewerWindow();
  ShowWindow(log, SW_SHOW);
  ClearLogControl(log);
  gLogStarted = true;
}

void AppendErrorLine(const char* text) {
  AppendLogLine(true, text);
  gLogErrorCount++;
}

}  // namespace

void ReplaceLogControl(HWND dialog) {
  HWND old = GetDlgItem(dialog, kIdStartLog);
  RECT place;
  GetWindowRect(old, &place);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  HWND log = CreateWindowExA(0, "RichEdit", "", kLogStyle, place.left, place.top,
                             place.right - place.left + 1, place.bottom - place.top + 1, dialog,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdStartLog)),
                             gModuleInstance, nullptr);
  if (log == nullptr)
    return;
  SetWindowPos(log, old, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOOWNERZORDER);
  DestroyWindow(old);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  if (font != nullptr)
    SendMessageA(log, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageA(log, EM_EXLIMITTEXT, 0, kLogTextLimit);
}

HWND GetLogControl() {
  return gMainWindow != nullptr ? GetDlgItem(gMainWindow, kIdStartLog) : nullptr;
}

void ClearLogControl(HWND log) {
  SendMessageA(log, EM_SETSEL, 0, -1);
  Insert(log, "");
}

void AppendLogLine(bool isError, const char* text) {
  HWND log = GetLogControl();
  if (!gLogStarted)
    StartLog(log);
  MoveCaretToEnd(log);
  CHARFORMATA format = {};
  format.cbSize = sizeof format;
  SendMessageA(log, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  format.dwMask = CFM_BOLD;
  if (isError) {
    format.dwEffects = (format.dwEffects & ~CFE_AUTOCOLOR) | CFE_BOLD;
    format.crTextColor = kErrorColour;
    format.dwMask |= CFM_COLOR;
  }
  ApplyFormat(log, format);
  Insert(log, text);
  MoveCaretToEnd(log);
  if (isError) {
    format.dwEffects = (format.dwEffects | CFE_AUTOCOLOR) & ~CFE_BOLD;
    ApplyFormat(log, format);
  }
  Insert(log, "\r\n");
}

void LogInfo(const char* format, ...) {
  char line[kLogLineSize];
  va_list arguments;
  va_start(arguments, format);
  FormatStringV(line, sizeof line, format, arguments);
  va_end(arguments);
  AppendLogLine(false, line);
}

void LogText(const char* text) {
  char line[kLogLineSize];
  CopyStringTruncated(line, text, sizeof line);
  AppendLogLine(false, line);
}

void LogError(const char* format, ...) {
  if (format == nullptr) {
    gLogErrorCount++;
    return;
  }
  if (*format == '\0')
    return;
  char line[kLogLineSize];
  va_list arguments;
  va_start(arguments, format);
  FormatStringV(line, sizeof line, format, arguments);
  va_end(arguments);
  AppendErrorLine(line);
}

// Callers read GetLastError after reporting (to pick their next step), so
// the report must not change it.
void ReportError(const char*, const char* format, ...) {
  if (gCancelState != kCancelNone || format == nullptr || *format == '\0')
    return;
  const DWORD lastError = GetLastError();
  char text[kLogLineSize];
  va_list arguments;
  va_start(arguments, format);
  FormatStringV(text, sizeof text, format, arguments);
  va_end(arguments);
  AppendErrorLine(text);
  if (lastError != 0)
    SetLastError(lastError);
}

void OnMessageLogged() {}
void OnErrorReported() {}
