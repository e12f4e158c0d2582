// The log window and the error reporters the core calls. A line is one
// paragraph of the RichEdit (or of the template's edit control, where the
// character formats have no effect), ended by CR LF. Error lines are bold
// and RGB(160, 0, 0); the format returns to automatic colour and normal
// weight before the line break, so the next line starts plain. Every error
// line is counted in gLogErrorCount, which decides the summary, whether
// Setup runs and how Cancel behaves.
//
// Every message to the control is a round trip through the window system, so
// plain lines are gathered and go in together: the first at once, the others
// at most kFlushIntervalMs later (on a timer of the control, or with the next
// line past that time). An error line, a prompt, a result and the end of the
// dialog put the gathered lines in first, and so does anything that reads or
// replaces the control's text, from this process or another: whoever reads
// the log reads every line, in order.
#include "frontend/Log.h"

#include <richedit.h>
#include <stdarg.h>
#include <string.h>

#include "frontend/FrontendState.h"
#include "frontend/KeepAlive.h"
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
constexpr UINT_PTR kFlushTimerId = 1;
constexpr uint32_t kFlushIntervalMs = 50;
constexpr size_t kPendingSize = 16 * 1024;
constexpr char kLineEnd[] = "\r\n";
constexpr size_t kLineEndLength = sizeof kLineEnd - 1;
static_assert(kPendingSize > kLogLineSize + kLineEndLength, "a batch holds the longest line");

// The plain lines not yet in the control, each ended by CR LF.
char gPending[kPendingSize];
size_t gPendingLength;
uint32_t gLastFlush;
bool gFlushedOnce;
bool gTimerSet;
WNDPROC gControlProcedure;
// The log control of gLogOwner: a look-up by id is a round trip to the
// window system, and the log is looked up for every line.
HWND gLogOwner;
HWND gLogControl;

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

// The start of a plain line: automatic colour and the default weight at the
// caret, which is at the end.
void BeginPlainText(HWND log, CHARFORMATA& format) {
  MoveCaretToEnd(log);
  format = {};
  format.cbSize = sizeof format;
  SendMessageA(log, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  format.dwMask = CFM_BOLD;
}

// An error line goes in at once, in its own format.
void InsertErrorLine(HWND log, const char* text) {
  CHARFORMATA format;
  BeginPlainText(log, format);
  format.dwEffects = (format.dwEffects & ~CFE_AUTOCOLOR) | CFE_BOLD;
  format.crTextColor = kErrorColour;
  format.dwMask |= CFM_COLOR;
  ApplyFormat(log, format);
  Insert(log, text);
  MoveCaretToEnd(log);
  format.dwEffects = (format.dwEffects | CFE_AUTOCOLOR) & ~CFE_BOLD;
  ApplyFormat(log, format);
  Insert(log, kLineEnd);
}

// The batch is taken before it goes in, so a message the control sends
// itself meanwhile finds nothing to flush.
void FlushInto(HWND log) {
  if (gPendingLength == 0)
    return;
  gPendingLength = 0;
  gLastFlush = ReadClockMs();
  gFlushedOnce = true;
  if (gTimerSet)
    KillTimer(log, kFlushTimerId);
  gTimerSet = false;
  CHARFORMATA format;
  BeginPlainText(log, format);
  ApplyFormat(log, format);
  Insert(log, gPending);
}

// Anything that reads or sets the text sees the gathered lines in place, and
// they go in before the control goes.
bool TouchesText(UINT message) {
  switch (message) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SETTEXT:
    case EM_GETLINE:
    case EM_GETLINECOUNT:
    case EM_GETTEXTEX:
    case EM_GETTEXTLENGTHEX:
    case EM_GETTEXTRANGE:
    case EM_STREAMOUT:
    case WM_DESTROY:
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK LogControlProcedure(HWND log, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kFlushTimerId) {
    FlushInto(log);
    return 0;
  }
  if (TouchesText(message))
    FlushInto(log);
  return CallWindowProcA(gControlProcedure, log, message, wParam, lParam);
}

void WatchLogControl(HWND log) {
  gControlProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(log, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LogControlProcedure)));
}

bool FlushIsDue() { return !gFlushedOnce || ReadClockMs() - gLastFlush >= kFlushIntervalMs; }

// A plain line joins the gathered ones, which go in when they are due;
// otherwise a timer puts them in at the latest when they will be. Lines
// are at most kLogLineSize - 1 characters, as every caller formats them.
void GatherLine(HWND log, const char* text) {
  size_t length = strlen(text);
  if (length >= kLogLineSize)
    length = kLogLineSize - 1;
  if (gPendingLength + length + kLineEndLength >= kPendingSize)
    FlushInto(log);
  memcpy(gPending + gPendingLength, text, length);
  memcpy(gPending + gPendingLength + length, kLineEnd, kLineEndLength + 1);
  gPendingLength += length + kLineEndLength;
  if (FlushIsDue()) {
    FlushInto(log);
  } else if (!gTimerSet) {
    gTimerSet = SetTimer(log, kFlushTimerId, kFlushIntervalMs, nullptr) != 0;
  }
}

void AppendErrorLine(const char* text) {
  AppendLogLine(true, text);
  gLogErrorCount++;
}

}  // namespace

void ReplaceLogControl(HWND dialog) {
  gLogOwner = nullptr;
  gLogControl = nullptr;
  HWND old = GetDlgItem(dialog, kIdStartLog);
  RECT place;
  GetWindowRect(old, &place);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  HWND log = CreateWindowExA(0, "RichEdit", "", kLogStyle, place.left, place.top,
                             place.right - place.left + 1, place.bottom - place.top + 1, dialog,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdStartLog)),
                             gModuleInstance, nullptr);
  if (log == nullptr) {
    WatchLogControl(old);
    return;
  }
  WatchLogControl(log);
  SetWindowPos(log, old, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOOWNERZORDER);
  DestroyWindow(old);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  if (font != nullptr)
    SendMessageA(log, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageA(log, EM_EXLIMITTEXT, 0, kLogTextLimit);
}

HWND GetLogControl() {
  if (gMainWindow != gLogOwner) {
    gLogOwner = gMainWindow;
    gLogControl = gMainWindow != nullptr ? GetDlgItem(gMainWindow, kIdStartLog) : nullptr;
  }
  return gLogControl;
}

void ClearLogControl(HWND log) {
  FlushInto(log);
  SendMessageA(log, EM_SETSEL, 0, -1);
  Insert(log, "");
}

void FlushLog() { FlushInto(GetLogControl()); }

void AppendLogLine(bool isError, const char* text) {
  HWND log = GetLogControl();
  if (!gLogStarted)
    StartLog(log);
  if (log == nullptr)
    return;
  if (isError) {
    FlushInto(log);
    InsertErrorLine(log, text);
    return;
  }
  GatherLine(log, text);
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
